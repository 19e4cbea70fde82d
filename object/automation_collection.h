// What every collection of the object model shares: `Item` by position or by ID, `Count`,
// `_NewEnum` and `ItemOfNumber` over an ordered map from key text to a counted item. The class
// names, besides what AutomationObject takes, its item interface (which has get_ID and
// get_Number) and the order of its keys, and states its refusals as public members:
//   static constexpr ServerDetail kIdNotFound;       // a text index that matches no item
//   static constexpr ServerDetail kNumberNotFound;   // ItemOfNumber without such an item
//   static constexpr ServerDetail kIndexTypeRefused; // optional: an index neither integer nor text
//
// Item(index): a 2- or 4-byte integer is a position from 1 in key order (outside 1..Count:
// 400/416); a text is looked up among the keys first, then among the items' current IDs in key
// order (a null text is the empty text); any other VARIANT, by-reference ones included, is
// refused. _NewEnum is a snapshot of the items as dispatch references, in key order.
#pragma once

#include <windows.h>
#include <oaidl.h>
#include <oleauto.h>

#include <iterator>
#include <map>
#include <new>
#include <vector>

#include "automation_object.h"
#include "com_ptr.h"
#include "enum_variant.h"
#include "id_table.h"
#include "id_text.h"

namespace tintra {

template <class T, class Itf, const IID* ItfIid, const CLSID* Coclass, class Item, class KeyOrder>
class AutomationCollection : public AutomationObject<T, Itf, ItfIid, Coclass> {
 public:
  using Key = IdText;
  using ItemMap = std::map<Key, ComPtr<Item>, KeyOrder>;

  static constexpr ServerDetail kIndexTypeRefused = ServerDetail::kInvalidArgument;

  STDMETHOD(get_Item)(VARIANT index, Item** item) override {
    return this->Guarded([&]() -> HRESULT {
      if (item == nullptr) return this->Fail(ServerDetail::kNullPointer);
      *item = nullptr;
      Item* found = nullptr;
      switch (index.vt) {
        case VT_I2:
        case VT_I4:
          found = AtPosition(index.vt == VT_I2 ? index.iVal : index.lVal);
          if (found == nullptr) return this->Fail(ServerDetail::kInvalidIndex);
          break;
        case VT_BSTR:
          found = WithId(index.bstrVal != nullptr ? Key(index.bstrVal, SysStringLen(index.bstrVal)) : Key());
          if (found == nullptr) return this->Fail(T::kIdNotFound);
          break;
        default:
          return this->Fail(T::kIndexTypeRefused);
      }
      found->AddRef();
      *item = found;
      return S_OK;
    });
  }

  STDMETHOD(get__NewEnum)(IUnknown** enumerator) override {
    return this->Guarded([&]() -> HRESULT {
      if (enumerator == nullptr) return this->Fail(ServerDetail::kNullPointer);
      *enumerator = nullptr;
      // The enumerator copies the items and takes its own references; this array holds none.
      std::vector<VARIANT> snapshot(items_.size());
      auto slot = snapshot.begin();
      for (const auto& entry : items_) {
        VariantInit(&*slot);
        slot->vt = VT_DISPATCH;
        slot->pdispVal = entry.second.Get();
        ++slot;
      }
      return CreateVariantEnumerator(snapshot.data(), static_cast<ULONG>(snapshot.size()), enumerator);
    });
  }

  STDMETHOD(get_Count)(LONG* count) override {
    return this->Guarded([&]() -> HRESULT {
      if (count == nullptr) return this->Fail(ServerDetail::kNullPointer);
      *count = static_cast<LONG>(items_.size());
      return S_OK;
    });
  }

  // The first item, in key order, whose get_Number is `number`; numbers are not range-checked.
  STDMETHOD(get_ItemOfNumber)(LONG number, Item** item) override {
    return this->Guarded([&]() -> HRESULT {
      if (item == nullptr) return this->Fail(ServerDetail::kNullPointer);
      *item = nullptr;
      for (const auto& entry : items_) {
        LONG its_number = 0;
        if (SUCCEEDED(entry.second->get_Number(&its_number)) && its_number == number) {
          entry.second.CopyTo(item);
          return S_OK;
        }
      }
      return this->Fail(T::kNumberNotFound);
    });
  }

 protected:
  AutomationCollection() = default;
  ~AutomationCollection() = default;

  ItemMap& Items() { return items_; }
  const ItemMap& Items() const { return items_; }

  // The ID-renaming member of a collection numbered 1 to Count: gives `number` the ID `id` in
  // `table`, which no number may hold yet (its own included). A null ID is refused first, then a
  // number outside the table, then an ID in use (400/403).
  template <LONG Count>
  HRESULT RenameNumber(IdTable<Count>& table, LONG number, BSTR id) {
    if (id == nullptr) return this->Fail(T::kIdNotFound);
    if (number < 1 || number > Count) return this->Fail(T::kNumberNotFound);
    const Key text(id, SysStringLen(id));
    if (table.FindID(text) >= 0) return this->Fail(ServerDetail::kDuplicateId);
    table.SetID(number, text);
    return S_OK;
  }

  // Enters `item` under its current ID (replacing an item of the same key) and takes a reference;
  // when the ID cannot be read, that failure is returned and nothing is added.
  HRESULT AddUnderCurrentId(Item* item) {
    if (item == nullptr) return E_POINTER;
    try {
      Key id;
      const HRESULT hr = CurrentId(item, &id);
      if (FAILED(hr)) return hr;
      items_[id] = ComPtr<Item>(item);
      return S_OK;
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
  }

 private:
  Item* AtPosition(LONG position) const {
    if (position < 1 || static_cast<unsigned long>(position) > items_.size()) return nullptr;
    return std::next(items_.begin(), position - 1)->second.Get();
  }

  Item* WithId(const Key& id) const {
    if (auto keyed = items_.find(id); keyed != items_.end()) return keyed->second.Get();
    for (const auto& entry : items_) {
      Key current;
      if (SUCCEEDED(CurrentId(entry.second.Get(), &current)) && IdsEqual(current, id)) return entry.second.Get();
    }
    return nullptr;
  }

  static HRESULT CurrentId(Item* item, Key* id) {
    BSTR text = nullptr;
    const HRESULT hr = item->get_ID(&text);
    if (SUCCEEDED(hr) && text != nullptr) id->assign(text, SysStringLen(text));
    SysFreeString(text);
    return hr;
  }

  ItemMap items_;
};

}  // namespace tintra
