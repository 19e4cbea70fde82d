#include <windows.h>
#include <ole2.h>

#include <gtest/gtest.h>

#include <cstring>

#include "test_text.h"

namespace {

TEST(Bstr, LengthPrefixAndTerminator) {
  OwnedBstr text(SysAllocString(OLESTR("Kro")));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(SysStringLen(text.get()), 3u);
  EXPECT_EQ(SysStringByteLen(text.get()), 6u);
  DWORD prefix = 0;
  std::memcpy(&prefix, reinterpret_cast<BYTE *>(text.get()) - sizeof(DWORD), sizeof prefix);
  EXPECT_EQ(prefix, 6u);
  EXPECT_EQ(text.get()[3], 0);
  EXPECT_EQ(TextOf(text.get()), WideText(OLESTR("Kro")));
}

TEST(Bstr, EmbeddedNulKeepsFullLength) {
  const OLECHAR source[] = {u'a', 0, u'b', 0};
  OwnedBstr text(SysAllocStringLen(source, 3));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(SysStringLen(text.get()), 3u);
  EXPECT_EQ(TextOf(text.get()), WideText(source, 3));
  EXPECT_EQ(text.get()[3], 0);
}

TEST(Bstr, NullInputs) {
  EXPECT_EQ(SysAllocString(nullptr), nullptr);
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  EXPECT_EQ(SysStringByteLen(nullptr), 0u);
  SysFreeString(nullptr);  // must be harmless
}

TEST(Bstr, EmptyTextIsNotNull) {
  OwnedBstr text(SysAllocString(OLESTR("")));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(SysStringLen(text.get()), 0u);
  EXPECT_EQ(text.get()[0], 0);
}

TEST(Bstr, UninitialisedRoomIsWritableAndTerminated) {
  OwnedBstr text(SysAllocStringLen(nullptr, 4));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(SysStringLen(text.get()), 4u);
  EXPECT_EQ(text.get()[4], 0);
  for (int i = 0; i < 4; ++i) text.get()[i] = static_cast<OLECHAR>(u'w' + i);
  EXPECT_EQ(TextOf(text.get()), WideText(OLESTR("wxyz")));
}

TEST(Bstr, ByteLengthAllocationKeepsOddLength) {
  OwnedBstr text(SysAllocStringByteLen("abc", 3));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(SysStringByteLen(text.get()), 3u);
  EXPECT_EQ(SysStringLen(text.get()), 1u);
  EXPECT_EQ(std::memcmp(text.get(), "abc", 4), 0);  // the bytes and a NUL byte after them
}

TEST(Bstr, ReallocationReplacesTheText) {
  BSTR text = SysAllocString(OLESTR("first"));
  ASSERT_TRUE(SysReAllocString(&text, OLESTR("second text")));
  EXPECT_EQ(TextOf(text), WideText(OLESTR("second text")));
  // The new text may come from inside the old one.
  ASSERT_TRUE(SysReAllocStringLen(&text, text + 7, 4));
  EXPECT_EQ(TextOf(text), WideText(OLESTR("text")));
  SysFreeString(text);
  EXPECT_FALSE(SysReAllocString(nullptr, OLESTR("x")));
}

TEST(Bstr, ImpossibleLengthFails) {
  EXPECT_EQ(SysAllocStringLen(nullptr, 0xFFFFFFFFu), nullptr);
  EXPECT_EQ(SysAllocStringByteLen(nullptr, 0xFFFFFFFFu), nullptr);
}

}  // namespace
