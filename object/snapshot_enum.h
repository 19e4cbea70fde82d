// An enumerator over a snapshot that holds its own references to the items; clones share the
// snapshot. CountedSnapshot serves counted items (CONNECTDATA, interface pointers) for
// IEnumConnections and IEnumConnectionPoints; another snapshot class may stand in for it when
// it offers size(), CopyOut(index, to) and ClearOut(item) (IEnumVARIANT does).
#pragma once

#include <windows.h>
#include <ocidl.h>

#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "com_object.h"

namespace tintra {

inline void AddRefItem(const CONNECTDATA& item) {
  if (item.pUnk != nullptr) item.pUnk->AddRef();
}
inline void ReleaseItem(const CONNECTDATA& item) {
  if (item.pUnk != nullptr) item.pUnk->Release();
}
inline void AddRefItem(IUnknown* item) {
  if (item != nullptr) item->AddRef();
}
inline void ReleaseItem(IUnknown* item) {
  if (item != nullptr) item->Release();
}

template <class Item>
class CountedSnapshot {
 public:
  explicit CountedSnapshot(std::vector<Item> items) : items_(std::move(items)) {
    for (const Item& item : items_) AddRefItem(item);
  }
  ~CountedSnapshot() {
    for (const Item& item : items_) ReleaseItem(item);
  }
  CountedSnapshot(const CountedSnapshot&) = delete;
  CountedSnapshot& operator=(const CountedSnapshot&) = delete;

  ULONG size() const { return static_cast<ULONG>(items_.size()); }
  // Hands out item `index` with a reference of the receiver's own.
  HRESULT CopyOut(ULONG index, Item* to) const {
    *to = items_[index];
    AddRefItem(*to);
    return S_OK;
  }
  static void ClearOut(Item* item) { ReleaseItem(*item); }

 private:
  std::vector<Item> items_;
};

template <class Itf, const IID* ItfIid, class Item, class SnapshotType = CountedSnapshot<Item>>
class CSnapshotEnum : public ComObjectRoot, public Itf {
 public:
  using Snapshot = SnapshotType;

  static const InterfaceEntry<CSnapshotEnum>* InterfaceMap() {
    static const InterfaceEntry<CSnapshotEnum> map[] = {
        MapEntry<CSnapshotEnum, Itf>(*ItfIid),
        {nullptr, nullptr},
    };
    return map;
  }

  // Takes its own references to `items`.
  static HRESULT Create(std::vector<Item> items, Itf** enumerator) {
    if (enumerator == nullptr) return E_POINTER;
    *enumerator = nullptr;
    try {
      return Create(std::make_shared<const Snapshot>(std::move(items)), 0, enumerator);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
  }

  STDMETHOD(Next)(ULONG count, Item* items, ULONG* fetched) override {
    if (fetched != nullptr) *fetched = 0;
    if (count == 0) return S_OK;
    if (items == nullptr) return E_POINTER;
    if (count > 1 && fetched == nullptr) return E_INVALIDARG;
    ULONG done = 0;
    for (; done < count && position_ < snapshot_->size(); ++done, ++position_) {
      HRESULT hr = snapshot_->CopyOut(position_, &items[done]);
      if (FAILED(hr)) {  // hand out all or nothing
        for (ULONG i = 0; i < done; ++i) Snapshot::ClearOut(&items[i]);
        position_ -= done;
        return hr;
      }
    }
    if (fetched != nullptr) *fetched = done;
    return done == count ? S_OK : S_FALSE;
  }

  STDMETHOD(Skip)(ULONG count) override {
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

  STDMETHOD(Clone)(Itf** clone) override {
    if (clone == nullptr) return E_POINTER;
    *clone = nullptr;
    return Create(snapshot_, position_, clone);
  }

  // An enumerator at `position` of a snapshot made by the caller; *enumerator must be writable.
  static HRESULT Create(std::shared_ptr<const Snapshot> snapshot, ULONG position, Itf** enumerator) {
    ComObject<CSnapshotEnum>* created = nullptr;
    HRESULT hr = ComObject<CSnapshotEnum>::CreateInstance(&created);
    if (FAILED(hr)) return hr;
    created->snapshot_ = std::move(snapshot);
    created->position_ = position;
    hr = created->QueryInterface(*ItfIid, reinterpret_cast<void**>(enumerator));
    if (FAILED(hr)) delete created;
    return hr;
  }

 private:
  std::shared_ptr<const Snapshot> snapshot_;
  ULONG position_ = 0;
};

}  // namespace tintra
