// The collection helper through a small collection of its own: Item by position and by ID, the
// refused index types, Count, ItemOfNumber and the snapshot enumeration, with both kinds of key
// order the object model uses.
#include <windows.h>
#include <ole2.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "error_info_seen.h"
#include "object/automation_collection.h"
#include "object/com_object.h"
#include "object/com_ptr.h"
#include "object/module_state.h"
#include "test_text.h"

namespace {

using test_support::Narrow;
using test_support::TakeErrorInfo;
using tintra::ComPtr;
using tintra::IdText;
using tintra::ObjectPtr;
using tintra::ServerDetail;

// Out-parameters start with this non-null value so that a call that fails without clearing them is
// noticed.
void* const kSentinel = reinterpret_cast<void*>(static_cast<ULONG_PTR>(0x5E5E5E5E));

const IID IID_IWidget = {0x2e6a8b31, 0x0d4c, 0x4f9a, {0xb2, 0x5e, 0x71, 0x3c, 0x08, 0xd4, 0x66, 0x01}};
const IID IID_IWidgets = {0x2e6a8b31, 0x0d4c, 0x4f9a, {0xb2, 0x5e, 0x71, 0x3c, 0x08, 0xd4, 0x66, 0x02}};
const CLSID CLSID_Widget = {0x2e6a8b31, 0x0d4c, 0x4f9a, {0xb2, 0x5e, 0x71, 0x3c, 0x08, 0xd4, 0x66, 0x03}};
const CLSID CLSID_Widgets = {0x2e6a8b31, 0x0d4c, 0x4f9a, {0xb2, 0x5e, 0x71, 0x3c, 0x08, 0xd4, 0x66, 0x04}};

struct IWidget : public IDispatch {
  virtual HRESULT STDMETHODCALLTYPE get_Number(LONG* number) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_ID(BSTR* id) = 0;
};

struct IWidgets : public IDispatch {
  virtual HRESULT STDMETHODCALLTYPE get_Item(VARIANT index, IWidget** item) = 0;
  virtual HRESULT STDMETHODCALLTYPE get__NewEnum(IUnknown** enumerator) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Count(LONG* count) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_ItemOfNumber(LONG number, IWidget** item) = 0;
};

// An item with a number and a current ID that may change after it was entered.
class CWidget : public tintra::AutomationObject<CWidget, IWidget, &IID_IWidget, &CLSID_Widget> {
 public:
  STDMETHOD(get_Number)(LONG* number) override {
    *number = Number;
    return S_OK;
  }
  STDMETHOD(get_ID)(BSTR* id) override {
    *id = SysAllocStringLen(ID.data(), static_cast<UINT>(ID.size()));
    // An empty ID still gives a non-null BSTR of length 0, so null here means that the allocation
    // failed. The caller frees the string.
    return *id != nullptr ? S_OK : E_OUTOFMEMORY;
  }
  // Tests change this directly after the item was entered. The collections are not told, so the
  // key they filed it under stays.
  IdText ID;

 protected:
  CWidget(LONG number, const OLECHAR* id) : ID(id), Number(number) {}

 private:
  LONG Number;
};

// Keys ascending by the ID comparison, as the probe collections keep them.
class CWidgets
    : public tintra::AutomationCollection<CWidgets, IWidgets, &IID_IWidgets, &CLSID_Widgets, IWidget, tintra::IdOrder> {
 public:
  // The base takes its refusals from these constants: a text that matches nothing gives 0x800401A6
  // here, and a number no item has gives 0x800401A5.
  static constexpr ServerDetail kIdNotFound = ServerDetail::kInvalidProbeId;
  static constexpr ServerDetail kNumberNotFound = ServerDetail::kInvalidProbeNumber;
  // Files the widget under the ID it has at this moment. A key already taken is not refused: the
  // new item replaces the earlier one and the count stays the same.
  HRESULT Add(IWidget* widget) { return AddUnderCurrentId(widget); }
};

// Keys descending by code unit, as the instrument collection keeps them, and a hook of its own
// for an index that is neither integer nor text.
struct DescendingCodeUnits {
  // Puts the greater text first, so P1, P3 and P5 are kept as P5, P3, P1. The comparison must stay
  // strict, since equal keys have to count as the same key.
  bool operator()(const IdText& a, const IdText& b) const { return a > b; }
};
class CReversedWidgets
    : public tintra::AutomationCollection<CReversedWidgets, IWidgets, &IID_IWidgets, &CLSID_Widgets, IWidget,
                                          DescendingCodeUnits> {
 public:
  static constexpr ServerDetail kIdNotFound = ServerDetail::kInvalidKroId;
  static constexpr ServerDetail kNumberNotFound = ServerDetail::kInvalidKroNumber;
  // CWidgets has no such constant and gets the default refusal 0x80040192. The detail here differs
  // from both that and kIdNotFound, so a result of 0x800401A6 can only come from this hook.
  static constexpr ServerDetail kIndexTypeRefused = ServerDetail::kInvalidProbeId;
  HRESULT Add(IWidget* widget) { return AddUnderCurrentId(widget); }
};

// The reference count of `object` as it stands.
ULONG References(IUnknown* object) {
  object->AddRef();
  return object->Release();
}

VARIANT IntegerIndex(VARTYPE type, LONG value) {
  VARIANT index;
  VariantInit(&index);
  index.vt = type;
  if (type == VT_I2) {
    index.iVal = static_cast<SHORT>(value);
  } else {
    index.lVal = value;
  }
  return index;
}

class Collection : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    SetErrorInfo(0, nullptr);
    locks_before_ = tintra::ModuleLockCount();
    ASSERT_EQ(tintra::MakeObject(&widgets_), S_OK);
    ASSERT_EQ(tintra::MakeObject(&reversed_), S_OK);
    // Entered out of order so that neither collection's order can come from the order of entry: 3,
    // 1, 5 becomes 1, 3, 5 in widgets_ and 5, 3, 1 in reversed_. Both collections hold the same
    // three objects.
    for (LONG number : {3, 1, 5}) {
      const IdText id = OLESTR("P") + IdText(1, static_cast<OLECHAR>(OLESTR('0') + number));
      ObjectPtr<CWidget> widget;
      ASSERT_EQ(tintra::MakeObject(&widget, number, id.c_str()), S_OK);
      ASSERT_EQ(widgets_->Add(widget.Get()), S_OK);
      ASSERT_EQ(reversed_->Add(widget.Get()), S_OK);
      widget_[number] = widget;
    }
  }
  void TearDown() override {
    // All references must go before the lock count is compared with the one from SetUp, and the
    // objects must be gone before CoUninitialize.
    widgets_.Reset();
    reversed_.Reset();
    for (auto& widget : widget_) widget.Reset();
    EXPECT_EQ(tintra::ModuleLockCount(), locks_before_) << "the collections released their items";
    SetErrorInfo(0, nullptr);
    CoUninitialize();
  }

  // The item at `index`, or null; `hr` gets the result and `described` the error text.
  IWidget* Item(IWidgets* collection, VARIANT index, HRESULT* hr, std::string* described = nullptr) {
    IWidget* item = reinterpret_cast<IWidget*>(kSentinel);
    *hr = collection->get_Item(index, &item);
    const std::string text = TakeErrorInfo().description;
    if (described != nullptr) *described = text;
    if (FAILED(*hr)) {
      EXPECT_EQ(item, nullptr) << "a refused request clears its out-parameter";
      return nullptr;
    }
    item->Release();  // the test's widgets hold their own references
    return item;
  }
  IWidget* ItemById(IWidgets* collection, const OLECHAR* id, HRESULT* hr, std::string* described = nullptr) {
    VARIANT index;
    VariantInit(&index);
    index.vt = VT_BSTR;
    // A null id makes a VT_BSTR holding a null pointer, which is still a text index and not an
    // empty VARIANT. VariantClear below frees the string once the lookup is done.
    index.bstrVal = id != nullptr ? SysAllocString(id) : nullptr;
    IWidget* item = Item(collection, index, hr, described);
    VariantClear(&index);
    return item;
  }
  IWidget* W(LONG number) { return widget_[number].Get(); }
  // IWidget has no way to set the ID, so tests rename through the concrete class. The number must
  // be 1, 3 or 5; the other slots of widget_ are null.
  CWidget& Edit(LONG number) { return *widget_[number].Get(); }

  ObjectPtr<CWidgets> widgets_;
  ObjectPtr<CReversedWidgets> reversed_;
  ObjectPtr<CWidget> widget_[6];
  LONG locks_before_ = 0;
};

TEST_F(Collection, IntegerIndexIsAPositionInKeyOrder) {
  // Positions count from 1 in key order: 1 finds P1 in widgets_ but P5 in reversed_. With three
  // items, 0, 4 and the negative ones lie outside, and 0x7FFFFFFF is the largest LONG.
  const struct {
    VARTYPE type;
    LONG index;
    LONG ascending, descending;  // the widget number found, 0 for 400/416
  } rows[] = {
      {VT_I4, 1, 1, 5}, {VT_I4, 2, 3, 3}, {VT_I4, 3, 5, 1}, {VT_I2, 1, 1, 5}, {VT_I2, 3, 5, 1},
      {VT_I4, 0, 0, 0}, {VT_I4, 4, 0, 0}, {VT_I4, -1, 0, 0}, {VT_I2, -1, 0, 0}, {VT_I4, 0x7FFFFFFF, 0, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(::testing::Message() << "vt " << row.type << " index " << row.index);
    HRESULT hr = S_OK;
    std::string described;
    EXPECT_EQ(Item(widgets_.Get(), IntegerIndex(row.type, row.index), &hr, &described),
              row.ascending != 0 ? W(row.ascending) : nullptr);
    if (row.ascending == 0) {
      // 0x800401A0 is a failure in FACILITY_ITF with code 0x1A0, which is 416 in decimal.
      EXPECT_EQ(hr, static_cast<HRESULT>(0x800401A0));
      EXPECT_EQ(described, "SDK Command Error\n--invalid index\n--check value");
    }
    EXPECT_EQ(Item(reversed_.Get(), IntegerIndex(row.type, row.index), &hr),
              row.descending != 0 ? W(row.descending) : nullptr);
  }
}

TEST_F(Collection, TextIndexFindsTheKeyFirstThenTheCurrentId) {
  // The keys remain P1, P3 and P5, while the current IDs of widgets 1, 3 and 5 become P1, Left and
  // P1. The text P1 thus fits widget 1 by key and widget 5 by current ID.
  Edit(3).ID = OLESTR("Left");
  Edit(5).ID = OLESTR("P1");  // a current ID equal to another item's key
  const struct {
    const OLECHAR* id;
    LONG found;  // 0: not found
  } rows[] = {
      {OLESTR("P3"), 3},    // the key stays after a rename
      {OLESTR("Left"), 3},  // the current ID
      {OLESTR("P1"), 1},    // keys are looked up before current IDs
      {OLESTR("P5"), 5},
      {OLESTR("left"), 0},  // IDs differ in case
      {OLESTR("P2"), 0},
      {OLESTR(""), 0},
      {nullptr, 0},  // a null text is the empty text
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.id != nullptr ? Narrow(row.id) : "null");
    HRESULT hr = S_OK;
    std::string described;
    EXPECT_EQ(ItemById(widgets_.Get(), row.id, &hr, &described), row.found != 0 ? W(row.found) : nullptr);
    if (row.found == 0) {
      EXPECT_EQ(hr, static_cast<HRESULT>(0x800401A6));
      EXPECT_EQ(described, "SDK Command Error\n--invalid Probe ID\n--check value");
    }
  }
  HRESULT hr = S_OK;
  std::string described;
  EXPECT_EQ(ItemById(reversed_.Get(), OLESTR("left"), &hr, &described), nullptr);
  EXPECT_EQ(hr, static_cast<HRESULT>(0x800401A1)) << "the class names its own refusal";
  EXPECT_EQ(described, "SDK Command Error\n--invalid KRO ID\n--check ID");

  // The same null text found nothing in the table above. Now widget 1 has an empty current ID and
  // is found, so a null text is compared as empty text rather than refused outright.
  Edit(1).ID = OLESTR("");
  EXPECT_EQ(ItemById(widgets_.Get(), nullptr, &hr), W(1)) << "an item whose ID is empty matches a null text";
}

TEST_F(Collection, OtherIndexTypesAreRefused) {
  // Each numeric index below carries 2, a valid position, so its refusal must come from the type
  // and not from the value.
  LONG value = 2;
  VARIANT by_reference;
  VariantInit(&by_reference);
  by_reference.vt = VT_I4 | VT_BYREF;
  by_reference.plVal = &value;
  VARIANT real;
  VariantInit(&real);
  real.vt = VT_R8;
  real.dblVal = 2.0;
  VARIANT empty;
  VariantInit(&empty);
  VARIANT unsigned_byte;
  VariantInit(&unsigned_byte);
  unsigned_byte.vt = VT_UI1;
  unsigned_byte.bVal = 2;
  VARIANT object;
  VariantInit(&object);
  object.vt = VT_DISPATCH;
  // Stored without AddRef and never passed to VariantClear, so the widget's count stays balanced;
  // the copies in the loop's list are plain struct copies as well.
  object.pdispVal = W(1);
  for (const VARIANT& index : {by_reference, real, empty, unsigned_byte, object}) {
    SCOPED_TRACE(index.vt);
    HRESULT hr = S_OK;
    std::string described;
    EXPECT_EQ(Item(widgets_.Get(), index, &hr, &described), nullptr);
    EXPECT_EQ(hr, static_cast<HRESULT>(0x80040192));
    EXPECT_EQ(described, "SDK Command Error\n--invalid argument\n--check value");
    EXPECT_EQ(Item(reversed_.Get(), index, &hr), nullptr);
    EXPECT_EQ(hr, static_cast<HRESULT>(0x800401A6)) << "the class's own hook";
  }
}

TEST_F(Collection, MissingResultPointersAreRefused) {
  EXPECT_EQ(widgets_->get_Item(IntegerIndex(VT_I4, 1), nullptr), E_POINTER);
  EXPECT_EQ(TakeErrorInfo().description, "SDK Command Error\n--null pointer\n--check program");
  EXPECT_EQ(widgets_->get_Count(nullptr), E_POINTER);
  EXPECT_EQ(TakeErrorInfo().description, "SDK Command Error\n--null pointer\n--check program");
  EXPECT_EQ(widgets_->get__NewEnum(nullptr), E_POINTER);
  EXPECT_EQ(TakeErrorInfo().description, "SDK Command Error\n--null pointer\n--check program");
  EXPECT_EQ(widgets_->get_ItemOfNumber(1, nullptr), E_POINTER);
  EXPECT_EQ(TakeErrorInfo().description, "SDK Command Error\n--null pointer\n--check program");
}

TEST_F(Collection, CountAndItemOfNumber) {
  LONG count = -1;
  EXPECT_EQ(widgets_->get_Count(&count), S_OK);
  EXPECT_EQ(count, 3);
  // Numbers are not positions: 5 is found among three items, while 2, a valid position, is refused
  // below because no widget has that number.
  for (LONG number : {1, 3, 5}) {
    ComPtr<IWidget> found;
    EXPECT_EQ(widgets_->get_ItemOfNumber(number, &found), S_OK);
    EXPECT_EQ(found.Get(), W(number));
  }
  for (LONG number : {2, 0, 6}) {
    IWidget* found = reinterpret_cast<IWidget*>(kSentinel);
    EXPECT_EQ(widgets_->get_ItemOfNumber(number, &found), static_cast<HRESULT>(0x800401A5));
    EXPECT_EQ(found, nullptr);
    EXPECT_EQ(TakeErrorInfo().description, "SDK Command Error\n--invalid Probe number\n--check value");
  }
}

// The widgets an enumerator yields, by number; -1 for anything that is not a widget's dispatch.
std::vector<LONG> Enumerate(IWidgets* collection) {
  ComPtr<IUnknown> unknown;
  EXPECT_EQ(collection->get__NewEnum(&unknown), S_OK);
  ComPtr<IEnumVARIANT> enumerator;
  EXPECT_EQ(unknown.As(IID_IEnumVARIANT, &enumerator), S_OK);
  std::vector<LONG> numbers;
  // A failed EXPECT above does not stop the function, so a null enumerator has to be caught here.
  if (!enumerator) return numbers;
  VARIANT item;
  VariantInit(&item);
  // Next gives S_FALSE once nothing is left, which ends the loop. The fetched count may be null
  // because one item is asked for.
  while (enumerator->Next(1, &item, nullptr) == S_OK) {
    LONG number = -1;
    ComPtr<IWidget> widget;
    if (item.vt == VT_DISPATCH && item.pdispVal != nullptr &&
        SUCCEEDED(item.pdispVal->QueryInterface(IID_IWidget, reinterpret_cast<void**>(&widget))))
      widget->get_Number(&number);
    numbers.push_back(number);
    // Drops the reference Next handed over before item is filled again; without it the widget
    // would leak and the lock count in TearDown would not match.
    VariantClear(&item);
  }
  return numbers;
}

TEST_F(Collection, EnumerationIsASnapshotInKeyOrder) {
  EXPECT_EQ(Enumerate(widgets_.Get()), (std::vector<LONG>{1, 3, 5}));
  EXPECT_EQ(Enumerate(reversed_.Get()), (std::vector<LONG>{5, 3, 1}));

  ComPtr<IUnknown> before;
  ASSERT_EQ(widgets_->get__NewEnum(&before), S_OK);
  ObjectPtr<CWidget> added;
  ASSERT_EQ(tintra::MakeObject(&added, 2, OLESTR("P2")), S_OK);
  ASSERT_EQ(widgets_->Add(added.Get()), S_OK);
  EXPECT_EQ(Enumerate(widgets_.Get()), (std::vector<LONG>{1, 2, 3, 5}));
  ComPtr<IEnumVARIANT> earlier;
  ASSERT_EQ(before.As(IID_IEnumVARIANT, &earlier), S_OK);
  // Three items use up the snapshot. Had it followed the collection it would hold four, and the
  // second Skip would return S_OK.
  EXPECT_EQ(earlier->Skip(3), S_OK);
  EXPECT_EQ(earlier->Skip(1), S_FALSE) << "the earlier enumeration does not see the item added later";

  // Four references while the snapshot lives: widget_, the two collections and the enumerator.
  // Both before and earlier refer to that enumerator, so both must be reset before the count drops
  // to three.
  const ULONG held = References(W(1));
  before.Reset();
  earlier.Reset();
  EXPECT_EQ(References(W(1)), held - 1) << "the snapshot held a reference of its own";
}

TEST_F(Collection, AnItemEnteredUnderAKeyAlreadyTakenReplacesTheEarlierOne) {
  ObjectPtr<CWidget> other;
  ASSERT_EQ(tintra::MakeObject(&other, 7, OLESTR("P3")), S_OK);
  ASSERT_EQ(widgets_->Add(other.Get()), S_OK);
  LONG count = 0;
  EXPECT_EQ(widgets_->get_Count(&count), S_OK);
  EXPECT_EQ(count, 3);
  HRESULT hr = S_OK;
  EXPECT_EQ(ItemById(widgets_.Get(), OLESTR("P3"), &hr), other.Get());
  // The two references left are those of widget_[3] and reversed_, which was not given the new
  // item.
  EXPECT_EQ(References(W(3)), 2u) << "the replaced item was released by the collection";
}

}  // namespace
