#include <windows.h>

#include <gtest/gtest.h>

namespace {

TEST(CompareString, WholeTextsCaseSensitively) {
  struct Case {
    const OLECHAR *a;
    const OLECHAR *b;
    int expected;
  };
  const Case cases[] = {
      {OLESTR("KRO1"), OLESTR("KRO1"), CSTR_EQUAL},
      {OLESTR("P1"), OLESTR("P10"), CSTR_LESS_THAN},  // a prefix is not equal
      {OLESTR("P10"), OLESTR("P1"), CSTR_GREATER_THAN},
      {OLESTR(""), OLESTR(""), CSTR_EQUAL},
      {OLESTR(""), OLESTR("a"), CSTR_LESS_THAN},
      {OLESTR("KRO2"), OLESTR("KRO1"), CSTR_GREATER_THAN},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(CompareStringW(LOCALE_USER_DEFAULT, 0, c.a, -1, c.b, -1), c.expected);
  }
  // Case counts; which case sorts first is the collation's business.
  EXPECT_NE(CompareStringW(LOCALE_USER_DEFAULT, 0, OLESTR("KRO1"), -1, OLESTR("kro1"), -1), CSTR_EQUAL);
  EXPECT_NE(CompareStringW(LOCALE_USER_DEFAULT, 0, OLESTR("P1"), -1, OLESTR("p1"), -1), 0);
}

TEST(CompareString, IgnoringCase) {
  struct Case {
    const OLECHAR *a;
    const OLECHAR *b;
    int expected;
  };
  const Case cases[] = {
      {OLESTR("Kro1"), OLESTR("KRO1"), CSTR_EQUAL},
      {OLESTR("\u00e9t\u00e9"), OLESTR("\u00c9T\u00c9"), CSTR_EQUAL},  // Latin-1 letters
      {OLESTR("\u0161"), OLESTR("\u0160"), CSTR_EQUAL},                // Latin Extended-A
      {OLESTR("\u00ff"), OLESTR("\u0178"), CSTR_EQUAL},
      {OLESTR("\u03c3"), OLESTR("\u03a3"), CSTR_EQUAL},  // Greek
      {OLESTR("\u0434"), OLESTR("\u0414"), CSTR_EQUAL},  // Cyrillic
      {OLESTR("\u00f7"), OLESTR("\u00d7"), CSTR_GREATER_THAN},  // division and multiplication signs are no pair
      {OLESTR("a"), OLESTR("B"), CSTR_LESS_THAN},
      {OLESTR("kro2"), OLESTR("KRO1"), CSTR_GREATER_THAN},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, c.a, -1, c.b, -1), c.expected);
  }
}

TEST(CompareString, ExplicitCountsCompareExactlyThatMany) {
  EXPECT_EQ(CompareStringW(LOCALE_USER_DEFAULT, 0, OLESTR("KRO1xyz"), 4, OLESTR("KRO1"), -1), CSTR_EQUAL);
  EXPECT_EQ(CompareStringW(LOCALE_USER_DEFAULT, 0, OLESTR("KRO1"), 3, OLESTR("KRO1"), 4), CSTR_LESS_THAN);
  const OLECHAR withNul[] = {u'a', 0, u'b'};
  const OLECHAR other[] = {u'a', 0, u'c'};
  EXPECT_EQ(CompareStringW(LOCALE_USER_DEFAULT, 0, withNul, 3, other, 3), CSTR_LESS_THAN);
}

TEST(CompareString, BadArgumentsGiveZero) {
  SetLastError(0);
  EXPECT_EQ(CompareStringW(LOCALE_USER_DEFAULT, 0, nullptr, -1, OLESTR("a"), -1), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(CompareStringW(LOCALE_USER_DEFAULT, 0, OLESTR("a"), -1, nullptr, -1), 0);
  // This layer has no collation: options other than case folding are refused, not ignored.
  SetLastError(0);
  EXPECT_EQ(CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORESYMBOLS, OLESTR("a"), -1, OLESTR("a"), -1), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FLAGS));
}

TEST(CompareString, PlainFunctions) {
  EXPECT_EQ(lstrcmpW(OLESTR("P1"), OLESTR("P1")), 0);
  EXPECT_LT(lstrcmpW(OLESTR("P1"), OLESTR("P2")), 0);
  EXPECT_NE(lstrcmpW(OLESTR("p1"), OLESTR("P1")), 0);
  EXPECT_EQ(lstrcmpiW(OLESTR("p1"), OLESTR("P1")), 0);
  EXPECT_EQ(lstrlenW(OLESTR("KRO12")), 5);
  EXPECT_EQ(lstrlenW(nullptr), 0);
}

}  // namespace
