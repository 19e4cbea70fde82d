// The instrument collection of a root with instruments 1, 2 and 3: positions, the enumeration, IDs
// by key and by current ID, numbers, and renaming through SetKroID and the instrument's put_ID.
#include "root_fixture.h"

#include <oleauto.h>

namespace root_test {
namespace {

const std::string kSdk = "SDK Command Error\n";

class Collection : public RootLinkTest {
 protected:
  // Instruments 2, 3 and 1, configured in that order: the collection's order is its keys'.
  void SetUp() override {
    RootLinkTest::SetUp();
    for (LONG number : {2, 3, 1}) {
      StartSim(link(), PortOf(number), InstrumentConfig(number));
      ASSERT_EQ(Configure(number, OLESTR("1"), PortOf(number)), S_OK) << "instrument " << number;
    }
    kros = Kros();
    ASSERT_TRUE(kros);
  }
  void TearDown() override {
    kros.Reset();
    RootLinkTest::TearDown();
  }

  HRESULT ItemAt(VARIANT index, ComPtr<IKro>* kro) { return kros->get_Item(index, &*kro); }

  // The number of the instrument that `index` gives, or the failure code.
  LONG NumberAt(VARIANT index) {
    ComPtr<IKro> kro;
    const HRESULT hr = kros->get_Item(index, &kro);
    return SUCCEEDED(hr) ? NumberOf(kro.Get()) : hr;
  }
  LONG NumberAt(LONG position) {
    VARIANT index;
    VariantInit(&index);
    index.vt = VT_I4;
    index.lVal = position;
    return NumberAt(index);
  }
  LONG NumberAt(const OLECHAR* id) {
    VARIANT index;
    VariantInit(&index);
    index.vt = VT_BSTR;
    index.bstrVal = id != nullptr ? SysAllocString(id) : nullptr;
    const LONG number = NumberAt(index);
    VariantClear(&index);
    return number;
  }

  ComPtr<IKros> kros;
};

TEST_P(Collection, PositionsRunFromTheHighestNumber) {
  LONG count = 0;
  ASSERT_EQ(kros->get_Count(&count), S_OK);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(NumberAt(1), 3);
  EXPECT_EQ(NumberAt(2), 2);
  EXPECT_EQ(NumberAt(3), 1);
  VARIANT small;
  VariantInit(&small);
  small.vt = VT_I2;
  small.iVal = 3;
  EXPECT_EQ(NumberAt(small), 1) << "a 16-bit index";
  for (LONG outside : {0L, 4L, -1L}) {
    EXPECT_EQ(NumberAt(outside), ServerCode(416)) << outside;
    EXPECT_EQ(Description(), kSdk + "--invalid index\n--check value");
  }
  EXPECT_EQ(kros->get_Count(nullptr), E_POINTER);
}

TEST_P(Collection, EnumerationIsASnapshotInTheSameOrder) {
  ComPtr<IUnknown> unknown;
  ASSERT_EQ(kros->get__NewEnum(&unknown), S_OK);
  ComPtr<IEnumVARIANT> items;
  ASSERT_EQ(unknown.As(IID_IEnumVARIANT, &items), S_OK);

  // An instrument configured after the enumerator was made does not appear in it.
  StartSim(link(), PortOf(5), InstrumentConfig(5));
  ASSERT_EQ(Configure(5, OLESTR("1"), PortOf(5)), S_OK);

  std::vector<LONG> numbers;
  VARIANT item;
  VariantInit(&item);
  ULONG fetched = 0;
  while (items->Next(1, &item, &fetched) == S_OK) {
    EXPECT_EQ(item.vt, VT_DISPATCH);
    ComPtr<IKro> kro;
    ASSERT_EQ(item.pdispVal->QueryInterface(IID_IKro, reinterpret_cast<void**>(&kro)), S_OK);
    numbers.push_back(NumberOf(kro.Get()));
    VariantClear(&item);
  }
  EXPECT_EQ(numbers, (std::vector<LONG>{3, 2, 1}));
  EXPECT_EQ(NumberAt(1), 5) << "the collection itself has the new instrument first";
}

TEST_P(Collection, TextsFindTheKeyFirstThenTheCurrentId) {
  EXPECT_EQ(NumberAt(OLESTR("KRO2")), 2);
  Bstr left(OLESTR("LEFT"));
  ASSERT_EQ(kros->SetKroID(2, left), S_OK);
  EXPECT_EQ(NumberAt(OLESTR("LEFT")), 2);
  EXPECT_EQ(NumberAt(OLESTR("KRO2")), 2) << "the key stays the default ID";
  EXPECT_EQ(NumberAt(OLESTR("left")), ServerCode(417)) << "IDs are case-sensitive";
  EXPECT_EQ(Description(), kSdk + "--invalid KRO ID\n--check ID");
  EXPECT_EQ(NumberAt(static_cast<const OLECHAR*>(nullptr)), ServerCode(417)) << "a null text is the empty ID";

  // The instrument's own put_ID writes the same table.
  ComPtr<IKro> third;
  ASSERT_EQ(kros->get_ItemOfNumber(3, &third), S_OK);
  Bstr right(OLESTR("RIGHT"));
  ASSERT_EQ(third->put_ID(right), S_OK);
  EXPECT_EQ(NumberAt(OLESTR("RIGHT")), 3);
  EXPECT_EQ(kros->SetKroID(1, right), ServerCode(403));
  EXPECT_EQ(NumberAt(1), 3) << "renaming does not move an instrument";
  BSTR id = nullptr;
  ASSERT_EQ(third->get_ID(&id), S_OK);
  EXPECT_EQ(TakeText(id), "RIGHT");

  // An ID equal to another instrument's key: the key wins.
  Bstr kro3(OLESTR("KRO3"));
  ASSERT_EQ(kros->SetKroID(1, kro3), S_OK);
  EXPECT_EQ(NumberAt(OLESTR("KRO3")), 3);
}

TEST_P(Collection, OtherIndexTypesAreRefused) {
  VARIANT index;
  VariantInit(&index);
  index.vt = VT_R8;
  index.dblVal = 1.0;
  EXPECT_EQ(NumberAt(index), ServerCode(402));
  EXPECT_EQ(Description(), kSdk + "--invalid argument\n--check value");
  LONG position = 1;
  index.vt = VT_BYREF | VT_I4;
  index.plVal = &position;
  EXPECT_EQ(NumberAt(index), ServerCode(402));
  VariantInit(&index);
  EXPECT_EQ(NumberAt(index), ServerCode(402)) << "VT_EMPTY";
  index.vt = VT_I4;
  index.lVal = 1;
  EXPECT_EQ(kros->get_Item(index, nullptr), E_POINTER);
}

TEST_P(Collection, ItemOfNumberFindsConfiguredNumbersOnly) {
  for (LONG number : {1L, 2L, 3L}) {
    ComPtr<IKro> kro;
    ASSERT_EQ(kros->get_ItemOfNumber(number, &kro), S_OK);
    EXPECT_EQ(NumberOf(kro.Get()), number);
  }
  for (LONG number : {4L, 0L, 9L}) {
    IKro* kro = reinterpret_cast<IKro*>(static_cast<ULONG_PTR>(0x5E5E5E5E));
    EXPECT_EQ(kros->get_ItemOfNumber(number, &kro), ServerCode(407)) << number;
    EXPECT_EQ(kro, nullptr);
    EXPECT_EQ(Description(), kSdk + "--invalid KRO number\n--check value");
  }
  EXPECT_EQ(kros->get_ItemOfNumber(1, nullptr), E_POINTER);
}

TEST_P(Collection, SetKroIdRefusesInItsOrder) {
  struct Case {
    LONG number;
    const OLECHAR* id;  // null: a null text
    HRESULT expected;
  } const cases[] = {
      {9, nullptr, ServerCode(417)},        // the text first
      {6, OLESTR("A"), ServerCode(407)},    // then the number
      {0, OLESTR("A"), ServerCode(407)},
      {6, OLESTR("KRO2"), ServerCode(407)}, // the number before the duplicate
      {1, OLESTR("KRO2"), ServerCode(403)}, // instrument 2's current ID
      {1, OLESTR(""), ServerCode(403)},     // numbers 4 and 5 still hold the empty ID
      {1, OLESTR("A"), S_OK},
      {1, OLESTR("A"), ServerCode(403)},    // its own ID counts too
      {4, OLESTR("KRO1"), S_OK},            // a default ID nobody holds now is no duplicate
  };
  for (const Case& c : cases) {
    std::unique_ptr<Bstr> id = c.id != nullptr ? std::make_unique<Bstr>(c.id) : nullptr;
    EXPECT_EQ(kros->SetKroID(c.number, id ? static_cast<BSTR>(*id) : nullptr), c.expected)
        << c.number << " " << (c.id ? test_support::Narrow(c.id) : "(null)");
  }
  EXPECT_EQ(TextOf(1, &IKro::get_ID), "A");
}

INSTANTIATE_TEST_SUITE_P(Links, Collection, ::testing::Values(Link::Serial, Link::Usb), LinkName);

}  // namespace
}  // namespace root_test
