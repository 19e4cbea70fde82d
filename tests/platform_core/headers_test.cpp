// The stand-in system headers: every one compiles on its own terms, <initguid.h> turns
// declarations into definitions, and the system interfaces carry their published identifiers.
#include <windows.h>
#include <ole2.h>
#include <oleauto.h>
#include <oaidl.h>
#include <ocidl.h>
#include <olectl.h>
#include <objbase.h>
#include <unknwn.h>
#include <winerror.h>
#include <initguid.h>

#include <gtest/gtest.h>

#include <cstddef>

#include "test_text.h"

// Defined here because <initguid.h> came first.
DEFINE_GUID(TEST_GUID_DEFINED_HERE, 0x0A1B2C3D, 0x4E5F, 0x6071, 0x82, 0x93, 0xA4, 0xB5, 0xC6, 0xD7, 0xE8, 0xF9);

namespace {

constexpr int kGuidChars = 39;  // braces, 32 digits, 4 hyphens and the terminator

// Uses EXPECT because the fatal ASSERT macros need a function that returns void. The return
// statement builds a WideText from the characters up to the terminator, so nothing refers to the
// local array afterwards.
WideText TextOfGuid(const GUID &guid) {
  OLECHAR text[kGuidChars];
  EXPECT_EQ(StringFromGUID2(guid, text, kGuidChars), kGuidChars);
  return text;
}

// Linking is part of the test: were the constant only declared, this use of it would leave an
// unresolved symbol.
TEST(Headers, InitGuidDefinesTheConstant) {
  EXPECT_EQ(TextOfGuid(TEST_GUID_DEFINED_HERE), WideText(OLESTR("{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}")));
}

TEST(Headers, SystemInterfacesCarryTheirPublishedIds) {
  struct Case {
    // Points at the constant itself. GUID_NULL fits in the same table because IID is another name
    // for GUID.
    const IID *iid;
    const OLECHAR *text;
  };
  const Case cases[] = {
      {&IID_IUnknown, OLESTR("{00000000-0000-0000-C000-000000000046}")},
      {&IID_IClassFactory, OLESTR("{00000001-0000-0000-C000-000000000046}")},
      {&IID_IDispatch, OLESTR("{00020400-0000-0000-C000-000000000046}")},
      {&IID_ITypeInfo, OLESTR("{00020401-0000-0000-C000-000000000046}")},
      {&IID_ITypeLib, OLESTR("{00020402-0000-0000-C000-000000000046}")},
      {&IID_IEnumVARIANT, OLESTR("{00020404-0000-0000-C000-000000000046}")},
      {&IID_IErrorInfo, OLESTR("{1CF2B120-547D-101B-8E65-08002B2BD119}")},
      {&IID_ICreateErrorInfo, OLESTR("{22F03340-547D-101B-8E65-08002B2BD119}")},
      {&IID_ISupportErrorInfo, OLESTR("{DF0B3D60-548F-101B-8E65-08002B2BD119}")},
      {&IID_IProvideClassInfo, OLESTR("{B196B283-BAB4-101A-B69C-00AA00341D07}")},
      {&IID_IConnectionPointContainer, OLESTR("{B196B284-BAB4-101A-B69C-00AA00341D07}")},
      {&IID_IEnumConnectionPoints, OLESTR("{B196B285-BAB4-101A-B69C-00AA00341D07}")},
      {&IID_IConnectionPoint, OLESTR("{B196B286-BAB4-101A-B69C-00AA00341D07}")},
      {&IID_IEnumConnections, OLESTR("{B196B287-BAB4-101A-B69C-00AA00341D07}")},
      {&GUID_NULL, OLESTR("{00000000-0000-0000-0000-000000000000}")},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(TextOfGuid(*c.iid), WideText(c.text));
  }
}

// 24 bytes is the 64-bit size: 8 bytes up to the value union, then 16 for its widest member, a
// pair of pointers. With 4-byte pointers the structure takes 16 bytes, so this expectation ties
// the test to 64-bit builds.
TEST(Headers, VariantHasTheSystemLayout) {
  EXPECT_EQ(sizeof(OLECHAR), 2u);
  // LONG stays at 4 bytes even on platforms where the C++ long has 8.
  EXPECT_EQ(sizeof(LONG), 4u);
  EXPECT_EQ(sizeof(VARIANT), 24u);
  EXPECT_EQ(offsetof(VARIANT, vt), 0u);
  EXPECT_EQ(offsetof(VARIANT, lVal), 8u);
  EXPECT_EQ(offsetof(VARIANT, dblVal), 8u);
  EXPECT_EQ(offsetof(VARIANT, bstrVal), 8u);
  VARIANT v;
  // Written through the accessor macros and read through the plain fields, so both must name the
  // same storage. VT_I4 owns nothing, hence no VariantClear.
  V_VT(&v) = VT_I4;
  V_I4(&v) = 0x12345678;
  EXPECT_EQ(v.vt, VT_I4);
  EXPECT_EQ(v.lVal, 0x12345678);
}

}  // namespace
