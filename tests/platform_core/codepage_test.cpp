#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "test_text.h"

namespace {

WideText ToWide(UINT codePage, const std::string &bytes) {
  int needed = MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  WideText out(static_cast<std::size_t>(needed), 0);
  int written = MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), out.data(), needed);
  EXPECT_EQ(written, needed);
  return out;
}

std::string ToBytes(UINT codePage, const WideText &text, BOOL *usedDefault = nullptr, DWORD flags = 0) {
  int needed = WideCharToMultiByte(codePage, flags, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                   usedDefault);
  std::string out(static_cast<std::size_t>(needed), '\0');
  int written = WideCharToMultiByte(codePage, flags, text.data(), static_cast<int>(text.size()), out.data(), needed,
                                    nullptr, usedDefault);
  EXPECT_EQ(written, needed);
  return out;
}

TEST(CodePage, EveryByteRoundTripsThroughTheAnsiCodePage) {
  std::string all;
  for (int b = 1; b < 256; ++b) all.push_back(static_cast<char>(b));
  for (UINT page : {UINT{CP_ACP}, UINT{1252}}) {
    WideText wide = ToWide(page, all);
    ASSERT_EQ(wide.size(), all.size());
    BOOL usedDefault = TRUE;
    EXPECT_EQ(ToBytes(page, wide, &usedDefault), all) << "code page " << page;
    EXPECT_FALSE(usedDefault);
  }
}

TEST(CodePage, Windows1252SpecialCharacters) {
  struct Case {
    unsigned char byte;
    OLECHAR wide;
  };
  const Case cases[] = {
      {0x41, u'A'},    {0x80, 0x20AC}, {0x81, 0x0081}, {0x82, 0x201A}, {0x83, 0x0192}, {0x84, 0x201E},
      {0x85, 0x2026},  {0x86, 0x2020}, {0x87, 0x2021}, {0x88, 0x02C6}, {0x89, 0x2030}, {0x8A, 0x0160},
      {0x8B, 0x2039},  {0x8C, 0x0152}, {0x8D, 0x008D}, {0x8E, 0x017D}, {0x8F, 0x008F}, {0x90, 0x0090},
      {0x91, 0x2018},  {0x92, 0x2019}, {0x93, 0x201C}, {0x94, 0x201D}, {0x95, 0x2022}, {0x96, 0x2013},
      {0x97, 0x2014},  {0x98, 0x02DC}, {0x99, 0x2122}, {0x9A, 0x0161}, {0x9B, 0x203A}, {0x9C, 0x0153},
      {0x9D, 0x009D},  {0x9E, 0x017E}, {0x9F, 0x0178}, {0xA0, 0x00A0}, {0xB0, 0x00B0}, {0xE9, 0x00E9},
      {0xFF, 0x00FF},
  };
  for (const Case &c : cases) {
    std::string byte(1, static_cast<char>(c.byte));
    EXPECT_EQ(ToWide(CP_ACP, byte), WideText(1, c.wide)) << "byte " << int{c.byte};
    EXPECT_EQ(ToBytes(CP_ACP, WideText(1, c.wide)), byte) << "byte " << int{c.byte};
  }
}

// This layer never substitutes a similar-looking character, so the tests ask for that explicitly.
TEST(CodePage, UnmappableCharactersUseTheDefaultCharacter) {
  const WideText text = {u'a', 0x0100, 0x4E2D, 0x0080, u'b'};
  BOOL usedDefault = FALSE;
  EXPECT_EQ(ToBytes(CP_ACP, text, &usedDefault, WC_NO_BEST_FIT_CHARS), "a???b");
  EXPECT_TRUE(usedDefault);

  char out[8] = {};
  const char star = '*';
  usedDefault = FALSE;
  int written =
      WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(), 2, out, sizeof out, &star, &usedDefault);
  EXPECT_EQ(written, 2);
  EXPECT_EQ(std::string(out, 2), "a*");
  EXPECT_TRUE(usedDefault);
}

TEST(CodePage, TerminatedInputCountsTheTerminator) {
  OLECHAR wide[8];
  wide[3] = 0x7777;
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "ab", -1, nullptr, 0), 3);
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "ab", -1, wide, 8), 3);
  EXPECT_EQ(WideText(wide, 3), WideText(OLESTR("ab"), 3));
  EXPECT_EQ(wide[3], 0x7777);  // nothing written past the result

  char bytes[8];
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, OLESTR("xyz"), -1, nullptr, 0, nullptr, nullptr), 4);
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, OLESTR("xyz"), -1, bytes, 8, nullptr, nullptr), 4);
  EXPECT_STREQ(bytes, "xyz");
}

TEST(CodePage, TooSmallBufferFails) {
  OLECHAR wide[2] = {0x7777, 0x7777};
  SetLastError(0);
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", 3, wide, 2), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));

  char bytes[3] = {'#', '#', '#'};
  SetLastError(0);
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, OLESTR("\u00e9\u00e9"), 2, bytes, 3, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
}

// This layer is stricter than the system here: a destination without room, a flag it does not
// know and a default character for UTF-8 are all refused.
TEST(CodePage, BadArguments) {
  OLECHAR wide[4];
  char bytes[4];
  BOOL used = FALSE;
  const char dflt = '?';
  struct Case {
    const char *name;
    std::function<int()> call;
    DWORD error;
  };
  const Case cases[] = {
      {"null source", [&] { return MultiByteToWideChar(CP_ACP, 0, nullptr, 1, wide, 4); }, ERROR_INVALID_PARAMETER},
      {"zero length", [&] { return MultiByteToWideChar(CP_ACP, 0, "a", 0, wide, 4); }, ERROR_INVALID_PARAMETER},
      {"negative length", [&] { return MultiByteToWideChar(CP_ACP, 0, "a", -2, wide, 4); }, ERROR_INVALID_PARAMETER},
      {"null destination", [&] { return MultiByteToWideChar(CP_ACP, 0, "a", 1, nullptr, 4); },
       ERROR_INVALID_PARAMETER},
      {"unknown code page", [&] { return MultiByteToWideChar(54321, 0, "a", 1, wide, 4); }, ERROR_INVALID_PARAMETER},
      {"unknown flag", [&] { return MultiByteToWideChar(CP_ACP, 0x100, "a", 1, wide, 4); }, ERROR_INVALID_FLAGS},
      {"utf8 precomposed", [&] { return MultiByteToWideChar(CP_UTF8, MB_PRECOMPOSED, "a", 1, wide, 4); },
       ERROR_INVALID_FLAGS},
      {"wide null source", [&] { return WideCharToMultiByte(CP_ACP, 0, nullptr, 1, bytes, 4, nullptr, nullptr); },
       ERROR_INVALID_PARAMETER},
      {"wide zero length",
       [&] { return WideCharToMultiByte(CP_ACP, 0, OLESTR("a"), 0, bytes, 4, nullptr, nullptr); },
       ERROR_INVALID_PARAMETER},
      {"wide null destination",
       [&] { return WideCharToMultiByte(CP_ACP, 0, OLESTR("a"), 1, nullptr, 4, nullptr, nullptr); },
       ERROR_INVALID_PARAMETER},
      {"wide unknown flag",
       [&] { return WideCharToMultiByte(CP_ACP, MB_ERR_INVALID_CHARS, OLESTR("a"), 1, bytes, 4, nullptr, nullptr); },
       ERROR_INVALID_FLAGS},
      {"utf8 default char", [&] { return WideCharToMultiByte(CP_UTF8, 0, OLESTR("a"), 1, bytes, 4, &dflt, nullptr); },
       ERROR_INVALID_PARAMETER},
      {"utf8 used flag", [&] { return WideCharToMultiByte(CP_UTF8, 0, OLESTR("a"), 1, bytes, 4, nullptr, &used); },
       ERROR_INVALID_PARAMETER},
  };
  for (const Case &c : cases) {
    SetLastError(0);
    EXPECT_EQ(c.call(), 0) << c.name;
    EXPECT_EQ(GetLastError(), c.error) << c.name;
  }
}

TEST(CodePage, Utf8RoundTripIncludingSurrogatePairs) {
  const std::string utf8 = "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z";  // A, e-acute, euro, emoji, z
  const WideText wide = {u'A', 0x00E9, 0x20AC, 0xD83D, 0xDE00, u'z'};
  EXPECT_EQ(ToWide(CP_UTF8, utf8), wide);
  EXPECT_EQ(ToBytes(CP_UTF8, wide), utf8);
}

TEST(CodePage, Utf8IllFormedInput) {
  struct Case {
    const char *name;
    std::string bytes;
    WideText expected;
  };
  const Case cases[] = {
      {"stray continuation", "a\x80" "b", {u'a', 0xFFFD, u'b'}},
      {"invalid byte", "a\xFF" "b", {u'a', 0xFFFD, u'b'}},
      {"truncated sequence is one replacement", "\xE2\x82", {0xFFFD}},
      {"overlong form", "\xC0\xAF", {0xFFFD, 0xFFFD}},
      {"encoded surrogate", "\xED\xA0\x80", {0xFFFD, 0xFFFD, 0xFFFD}},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(ToWide(CP_UTF8, c.bytes), c.expected) << c.name;
    OLECHAR out[8];
    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, c.bytes.data(), static_cast<int>(c.bytes.size()),
                                  out, 8),
              0)
        << c.name;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION)) << c.name;
  }
  // An unpaired surrogate has no UTF-8 form.
  const WideText lone = {u'x', 0xD800, u'y'};
  EXPECT_EQ(ToBytes(CP_UTF8, lone), "x\xEF\xBF\xBDy");
  char bytes[8];
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, lone.data(), 3, bytes, 8, nullptr, nullptr), 0);
}

}  // namespace
