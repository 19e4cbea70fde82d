#include "enum_variant.h"

#include <oleauto.h>

#include <memory>
#include <new>
#include <vector>

#include "snapshot_enum.h"

namespace tintra {
namespace {

class VariantSnapshot {
 public:
  VariantSnapshot() = default;
  VariantSnapshot(const VariantSnapshot&) = delete;
  VariantSnapshot& operator=(const VariantSnapshot&) = delete;
  ~VariantSnapshot() {
    for (VARIANT& item : items_) VariantClear(&item);
  }

  HRESULT Fill(const VARIANT* items, ULONG count) {
    items_.reserve(count);
    for (ULONG i = 0; i < count; ++i) {
      items_.emplace_back();
      VariantInit(&items_.back());
      HRESULT hr = VariantCopy(&items_.back(), const_cast<VARIANT*>(&items[i]));  // some SDKs lack the const
      if (FAILED(hr)) return hr;
    }
    return S_OK;
  }

  ULONG size() const { return static_cast<ULONG>(items_.size()); }
  HRESULT CopyOut(ULONG index, VARIANT* to) const {
    VariantInit(to);
    return VariantCopy(to, const_cast<VARIANT*>(&items_[index]));
  }
  static void ClearOut(VARIANT* item) { VariantClear(item); }

 private:
  std::vector<VARIANT> items_;
};

using CEnumVariant = CSnapshotEnum<IEnumVARIANT, &IID_IEnumVARIANT, VARIANT, VariantSnapshot>;

}  // namespace

HRESULT CreateVariantEnumerator(const VARIANT* items, ULONG count, IUnknown** enumerator) {
  if (enumerator == nullptr) return E_POINTER;
  *enumerator = nullptr;
  if (items == nullptr && count != 0) return E_POINTER;
  try {
    auto snapshot = std::make_shared<VariantSnapshot>();
    HRESULT hr = snapshot->Fill(items, count);
    if (FAILED(hr)) return hr;
    IEnumVARIANT* created = nullptr;
    hr = CEnumVariant::Create(std::move(snapshot), 0, &created);
    *enumerator = created;  // the interface map's first row is also the IUnknown
    return hr;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

}  // namespace tintra
