/*
 * Pins the conversion between a GUID and its braced registry text, in both directions, against the
 * COM functions. The writing tests check the exact spelling and what happens at the edge of the
 * buffer; the reading tests cover digit case, a null text and a table of malformed spellings.
 * kSample serves both as the expected value and as a non-zero filler for output variables. Each
 * test stands alone and shares nothing but the constants.
 */
#include <windows.h>
#include <ole2.h>
#include <ocidl.h>

#include <gtest/gtest.h>

#include "test_text.h"

namespace {

// Counted in OLECHARs, not bytes. StringFromGUID2 returns the same number on success, because it
// counts the terminator too.
constexpr int kGuidChars = 39;  // braces, 32 digits, 4 hyphens and the terminator

// No two bytes are equal, so a swapped field or byte shows in the text. Data4 prints byte by byte,
// its first two bytes forming the fourth group: FE, DC gives FEDC.
const GUID kSample = {0x0123ABCD, 0x4567, 0x89EF, {0xFE, 0xDC, 0xBA, 0x98, 0x76, 0x54, 0x32, 0x10}};

TEST(GuidText, WritesUpperCaseRegistryForm) {
  OLECHAR text[kGuidChars + 1];
  // A guard just past the size passed in; it changes if the call writes a 40th character.
  text[kGuidChars] = 0x7777;
  EXPECT_EQ(StringFromGUID2(kSample, text, kGuidChars), 39);
  EXPECT_EQ(WideText(text), WideText(OLESTR("{0123ABCD-4567-89EF-FEDC-BA9876543210}")));
  EXPECT_EQ(text[kGuidChars], 0x7777);
  EXPECT_EQ(StringFromGUID2(IID_IDispatch, text, kGuidChars), 39);
  EXPECT_EQ(WideText(text), WideText(OLESTR("{00020400-0000-0000-C000-000000000046}")));
}

TEST(GuidText, TooSmallBufferGivesZero) {
  OLECHAR text[kGuidChars];
  text[0] = 0x7777;
  // 38 characters would hold the text but not its terminator, and even then nothing may be
  // written.
  EXPECT_EQ(StringFromGUID2(kSample, text, kGuidChars - 1), 0);
  EXPECT_EQ(text[0], 0x7777);
}

TEST(GuidText, RoundTrips) {
  const GUID samples[] = {kSample, GUID_NULL, IID_IErrorInfo, IID_IConnectionPoint,
                          {0xFFFFFFFF, 0xFFFF, 0xFFFF, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}}};
  for (const GUID &guid : samples) {
    LPOLESTR text = nullptr;
    ASSERT_EQ(StringFromCLSID(guid, &text), S_OK);
    // Differs from every sample but the first, so a success that wrote nothing would show.
    CLSID clsid = kSample;
    EXPECT_EQ(CLSIDFromString(text, &clsid), S_OK);
    EXPECT_TRUE(IsEqualGUID(clsid, guid)) << Printable(text);
    IID iid = kSample;
    EXPECT_EQ(IIDFromString(text, &iid), S_OK);
    EXPECT_TRUE(IsEqualGUID(iid, guid));
    // Each text is a task allocation of its own, freed before the pointer is reused.
    CoTaskMemFree(text);
    ASSERT_EQ(StringFromIID(guid, &text), S_OK);
    EXPECT_EQ(WideText(text).size(), 38u);
    CoTaskMemFree(text);
  }
}

TEST(GuidText, ReadsLowerCaseDigits) {
  CLSID clsid = GUID_NULL;
  EXPECT_EQ(CLSIDFromString(OLESTR("{0123abcd-4567-89ef-fedc-ba9876543210}"), &clsid), S_OK);
  EXPECT_TRUE(IsEqualGUID(clsid, kSample));
}

TEST(GuidText, NullTextIsTheNullGuid) {
  CLSID clsid = kSample;
  // A null pointer is not the empty text, which is refused below.
  EXPECT_EQ(CLSIDFromString(nullptr, &clsid), S_OK);
  EXPECT_TRUE(IsEqualGUID(clsid, GUID_NULL));
  IID iid = kSample;
  EXPECT_EQ(IIDFromString(nullptr, &iid), S_OK);
  EXPECT_TRUE(IsEqualGUID(iid, GUID_NULL));
}

TEST(GuidText, RejectsMalformedText) {
  const OLECHAR *bad[] = {
      OLESTR(""),
      OLESTR("{0123ABCD-4567-89EF-FEDC-BA9876543210"),     // no closing brace
      OLESTR("0123ABCD-4567-89EF-FEDC-BA9876543210"),      // no braces
      OLESTR("{0123ABCD-4567-89EF-FEDC-BA9876543210}x"),   // trailing text
      OLESTR("{0123ABCD-4567-89EF-FEDC-BA987654321}"),     // one digit short
      OLESTR("{0123ABCD-4567-89EF-FEDCBA9876543210-}"),    // hyphen misplaced
      OLESTR("{0123ABCD-4567-89EF-FEDC-BA98765432G0}"),    // not a hex digit
      OLESTR("{0123ABCD 4567-89EF-FEDC-BA9876543210}"),    // wrong separator
      OLESTR("{+123ABCD-4567-89EF-FEDC-BA9876543210}"),    // sign
      OLESTR("{"),
  };
  for (const OLECHAR *text : bad) {
    CLSID clsid = kSample;
    EXPECT_EQ(CLSIDFromString(text, &clsid), CO_E_CLASSSTRING) << Printable(text);
    IID iid = kSample;
    EXPECT_TRUE(FAILED(IIDFromString(text, &iid))) << Printable(text);
  }
  // The text is well formed, so the null output pointer alone causes the failure.
  EXPECT_EQ(CLSIDFromString(OLESTR("{0123ABCD-4567-89EF-FEDC-BA9876543210}"), nullptr), E_INVALIDARG);
}

}  // namespace
