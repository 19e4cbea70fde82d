/*
 * Hands out a copied array of VARIANTs through IEnumVARIANT. The creation function copies the
 * caller's items into a snapshot, gives it to a new enumerator at position 0 and returns that as
 * IUnknown. Clones share the snapshot, which is constant once filled, and differ only in their
 * position, so later changes to the caller's array do not show.
 */
#include "enum_variant.h"

#include <oleauto.h>

#include <memory>
#include <new>
#include <vector>

#include "com_object.h"

namespace tintra {
namespace {

// Owns its VARIANTs and clears them on destruction; copying is disabled because two owners would
// clear the same contents twice.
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
      // The slot joins the vector and is initialised before the copy, so the destructor can clear
      // it even if the copy fails halfway through the array.
      items_.emplace_back();
      VariantInit(&items_.back());
      HRESULT hr = VariantCopy(&items_.back(), const_cast<VARIANT*>(&items[i]));  // some SDKs lack the const
      if (FAILED(hr)) return hr;
    }
    return S_OK;
  }

  ULONG size() const { return static_cast<ULONG>(items_.size()); }
  const VARIANT& operator[](ULONG index) const { return items_[index]; }

 private:
  std::vector<VARIANT> items_;
};

class CEnumVariant : public ComObjectRoot, public IEnumVARIANT {
 public:
  static const InterfaceEntry<CEnumVariant>* InterfaceMap() {
    static const InterfaceEntry<CEnumVariant> map[] = {
        MapEntry<CEnumVariant, IEnumVARIANT>(IID_IEnumVARIANT),
        {nullptr, nullptr},
    };
    return map;
  }

  // Must run before any other method is used, since Next and Skip dereference the snapshot
  // unchecked.
  void Init(std::shared_ptr<const VariantSnapshot> snapshot, ULONG position) {
    snapshot_ = std::move(snapshot);
    position_ = position;
  }

  STDMETHOD(Next)(ULONG count, VARIANT* items, ULONG* fetched) override {
    if (fetched != nullptr) *fetched = 0;
    if (count == 0) return S_OK;
    if (items == nullptr) return E_POINTER;
    if (count > 1 && fetched == nullptr) return E_INVALIDARG;  // the caller could not tell how many came
    ULONG done = 0;
    while (done < count && position_ < snapshot_->size()) {
      VariantInit(&items[done]);
      HRESULT hr = VariantCopy(&items[done], const_cast<VARIANT*>(&(*snapshot_)[position_]));
      if (FAILED(hr)) {
        // All or nothing: items already delivered are cleared and the position moves back, so the
        // caller owns nothing and can ask again.
        for (ULONG i = 0; i < done; ++i) VariantClear(&items[i]);
        position_ -= done;
        return hr;
      }
      ++done;
      ++position_;
    }
    if (fetched != nullptr) *fetched = done;
    return done == count ? S_OK : S_FALSE;
  }

  STDMETHOD(Skip)(ULONG count) override {
    // Comparing with what is left avoids overflow in position_ + count. With 5 items at position
    // 3, Skip(4) finds 2 left, stops at 5 and returns S_FALSE.
    const ULONG left = snapshot_->size() - position_;
    if (count > left) {
      position_ = snapshot_->size();
      return S_FALSE;
    }
    position_ += count;
    return S_OK;
  }

  STDMETHOD(Reset)() override {
    position_ = 0;
    return S_OK;
  }

  STDMETHOD(Clone)(IEnumVARIANT** clone) override {
    if (clone == nullptr) return E_POINTER;
    *clone = nullptr;
    ComObject<CEnumVariant>* copy = nullptr;
    HRESULT hr = ComObject<CEnumVariant>::CreateInstance(&copy);
    if (FAILED(hr)) return hr;
    copy->Init(snapshot_, position_);
    hr = copy->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(clone));
    // QueryInterface takes the caller's reference; if it fails nobody holds the object, so it is
    // deleted directly.
    if (FAILED(hr)) delete copy;
    return hr;
  }

 private:
  std::shared_ptr<const VariantSnapshot> snapshot_;
  ULONG position_ = 0;
};

}  // namespace

HRESULT CreateVariantEnumerator(const VARIANT* items, ULONG count, IUnknown** enumerator) {
  if (enumerator == nullptr) return E_POINTER;
  *enumerator = nullptr;
  if (items == nullptr && count != 0) return E_POINTER;
  try {
    auto snapshot = std::make_shared<VariantSnapshot>();
    HRESULT hr = snapshot->Fill(items, count);
    if (FAILED(hr)) return hr;
    ComObject<CEnumVariant>* created = nullptr;
    hr = ComObject<CEnumVariant>::CreateInstance(&created);
    if (FAILED(hr)) return hr;
    created->Init(std::move(snapshot), 0);
    hr = created->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(enumerator));
    if (FAILED(hr)) delete created;
    return hr;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

}  // namespace tintra
