// Values: every type keeps its exact bytes, and RegQueryValueExW reports sizes the system's way.
#include "registry_fixture.h"

#include <cctype>

namespace {

// Checks that values come back byte for byte and that queries, rights and deletions give the right
// codes. Bytes turns text into the stored form, ValueCases lists one value for each kind of data,
// and the parameterised test sends each through set, reopen and query. The plain tests after it
// cover names, failing queries, access rights, deletion and when the file is rewritten.
std::vector<BYTE> Bytes(std::u16string_view text, bool withNul) {
  std::vector<BYTE> data;
  for (char16_t c : text) {
    // Low byte first, as UTF-16 text lies in memory here: U+20AC becomes AC 20.
    data.push_back(static_cast<BYTE>(c & 0xFF));
    data.push_back(static_cast<BYTE>(c >> 8));
  }
  // The NUL is one UTF-16 unit, hence two bytes: "abc" takes 8 bytes with it and 6 without.
  if (withNul) data.insert(data.end(), {0, 0});
  return data;
}

// One value to store and expect back unchanged. The label also becomes part of the test's name, so
// labels must still differ after their punctuation has been replaced.
struct ValueCase {
  const char *label;
  const char16_t *name;
  DWORD type;
  std::vector<BYTE> data;
};

// Text with inner NULs is built with an explicit length, since it would otherwise end at the first
// one. The multi-text has 8 units, and the added NUL makes 9, so 18 bytes that end in the double
// NUL such lists need. The odd rows (no NUL, no data, unknown type) make sure that nothing is
// added, trimmed or rejected on account of the type.
std::vector<ValueCase> ValueCases() {
  return {
      {"text", u"Plain", REG_SZ, Bytes(u"Tintra Class", true)},
      {"default value", u"", REG_SZ, Bytes(u"default", true)},
      {"quotes, backslashes, controls", u"Odd \"name\"\\", REG_SZ, Bytes(u"a\"b\\c\td\ne", true)},
      {"non-ASCII and a lone surrogate", u"\u00e9t\u00e9", REG_SZ, Bytes(u"\u00e9\u20ac\xD800x", true)},
      {"expandable text", u"Path", REG_EXPAND_SZ, Bytes(u"%HOME%/x", true)},
      {"text stored without its NUL", u"Bare", REG_SZ, Bytes(u"abc", false)},
      {"text with an inner NUL", u"Inner", REG_SZ, Bytes(std::u16string(u"a\0b", 3), true)},
      {"multi-text", u"Multi", REG_MULTI_SZ, Bytes(std::u16string(u"one\0two\0", 8), true)},
      {"empty text", u"Empty", REG_SZ, Bytes(u"", true)},
      {"dword", u"Count", REG_DWORD, {0x0A, 0x00, 0x00, 0x80}},
      {"qword", u"Big", REG_QWORD, {1, 2, 3, 4, 5, 6, 7, 8}},
      {"binary of odd length", u"Blob", REG_BINARY, {0x00, 0xFF, 0x10}},
      {"no data at all", u"Nothing", REG_NONE, {}},
      {"a type the system never defined", u"Custom", 0x12345678u, {0x42}},
  };
}

class RegistryValueTest : public RegistryTest, public ::testing::WithParamInterface<ValueCase> {};

// Queries each value three ways: for its size alone, into a buffer with room to spare, and into
// one that is a byte too small.
TEST_P(RegistryValueTest, StoresExactBytesAndReportsSizes) {
  const ValueCase &value = GetParam();
  HKEY key = Create(u"Values");
  ASSERT_EQ(RegSetValueExW(key, value.name, 0, value.type, value.data.data(), static_cast<DWORD>(value.data.size())),
            ERROR_SUCCESS);
  RegCloseKey(key);

  // Through a fresh handle, so that the value comes back from the file.
  ASSERT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, u"VALUES", 0, KEY_READ, &key), ERROR_SUCCESS);
  const auto size = static_cast<DWORD>(value.data.size());

  // Both start with a value that no case expects, so a call that leaves them unset is noticed.
  DWORD type = 0xDEAD;
  DWORD reported = 0xDEAD;
  // Without a data buffer the call is a pure size query and succeeds; it does not report
  // ERROR_MORE_DATA.
  EXPECT_EQ(RegQueryValueExW(key, value.name, nullptr, &type, nullptr, &reported), ERROR_SUCCESS);
  EXPECT_EQ(reported, size);
  EXPECT_EQ(type, value.type);

  // The 8 extra bytes reveal a write past the end, and keep buffer[size] valid even for the value
  // without data.
  std::vector<BYTE> buffer(size + 8, 0xCC);
  reported = static_cast<DWORD>(buffer.size());
  EXPECT_EQ(RegQueryValueExW(key, value.name, nullptr, &type, buffer.data(), &reported), ERROR_SUCCESS);
  EXPECT_EQ(reported, size);
  EXPECT_EQ(std::vector<BYTE>(buffer.begin(), buffer.begin() + size), value.data);
  EXPECT_EQ(buffer[size], 0xCC) << "wrote past the value";

  // For an empty value, size - 1 would wrap round to the largest DWORD, and no buffer can be
  // smaller than nothing.
  if (size > 0) {
    // Holds size bytes, but the call is told of one less, so the last byte is a guard. For the
    // 3-byte binary value, 2 are stated and the third must stay 0xCC.
    std::vector<BYTE> small(size - 1 + 1, 0xCC);
    reported = size - 1;
    EXPECT_EQ(RegQueryValueExW(key, value.name, nullptr, &type, small.data(), &reported), ERROR_MORE_DATA);
    EXPECT_EQ(reported, size);
    EXPECT_EQ(small.back(), 0xCC) << "wrote past the buffer's stated size";
  }
  RegCloseKey(key);
}

INSTANTIATE_TEST_SUITE_P(Types, RegistryValueTest, ::testing::ValuesIn(ValueCases()),
                         [](const auto &info) {
                           std::string label;
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names: "binary of odd length" becomes binary_of_odd_length. The cast
                           // matters because isalnum is undefined for negative char values.
                           for (const char *p = info.param.label; *p; ++p)
                             label.push_back(std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_');
                           return label;
                         });

TEST_F(RegistryTest, ValueNamesIgnoreCaseAndKeepTheirSpelling) {
  HKEY key = Create(u"Case");
  ASSERT_EQ(SetText(key, u"ThreadingModel", u"Apartment"), ERROR_SUCCESS);
  EXPECT_EQ(QueryText(key, u"THREADINGMODEL"), u"Apartment");
  ASSERT_EQ(SetText(key, u"threadingmodel", u"Both"), ERROR_SUCCESS);  // the same value, replaced
  EXPECT_EQ(QueryText(key, u"ThreadingModel"), u"Both");
  // Looked up in the file itself, since a query by name cannot show which spelling was kept after
  // the second write.
  EXPECT_NE(FileContent().find("\"ThreadingModel\""), std::string::npos);
  RegCloseKey(key);
}

TEST_F(RegistryTest, DefaultValueIsTheNullOrEmptyName) {
  HKEY key = Create(u"Default");
  ASSERT_EQ(SetText(key, nullptr, u"by null"), ERROR_SUCCESS);
  EXPECT_EQ(QueryText(key, u""), u"by null");
  ASSERT_EQ(SetText(key, u"", u"by empty"), ERROR_SUCCESS);
  EXPECT_EQ(QueryText(key, nullptr), u"by empty");
  RegCloseKey(key);
}

TEST_F(RegistryTest, QueryFailuresLeaveOutputsAlone) {
  HKEY key = Create(u"Query");
  DWORD type = 0xDEAD;
  DWORD size = 0xBEEF;
  // A missing value must leave type and size as they were, so both hold marker values beforehand.
  EXPECT_EQ(RegQueryValueExW(key, u"Absent", nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(type, 0xDEADu);
  EXPECT_EQ(size, 0xBEEFu);
  BYTE buffer[4];
  // A buffer without a size is a caller's mistake and is reported ahead of the missing value; so
  // is a non-null reserved argument below.
  EXPECT_EQ(RegQueryValueExW(key, u"Absent", nullptr, &type, buffer, nullptr), ERROR_INVALID_PARAMETER);
  DWORD reserved = 0;
  EXPECT_EQ(RegQueryValueExW(key, u"Absent", &reserved, &type, nullptr, &size), ERROR_INVALID_PARAMETER);
  ASSERT_EQ(SetText(key, u"Present", u"x"), ERROR_SUCCESS);
  // With every output null the call only asks whether the value exists.
  EXPECT_EQ(RegQueryValueExW(key, u"Present", nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  RegCloseKey(key);
}

TEST_F(RegistryTest, RightsOfTheHandleAreEnforced) {
  RegCloseKey(Create(u"Rights"));
  HKEY readOnly = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, u"Rights", 0, KEY_READ, &readOnly), ERROR_SUCCESS);
  EXPECT_EQ(SetText(readOnly, u"V", u"x"), ERROR_ACCESS_DENIED);
  // There is no value V yet, so the code also shows that rights are checked before the lookup.
  EXPECT_EQ(RegDeleteValueW(readOnly, u"V"), ERROR_ACCESS_DENIED);
  HKEY created = nullptr;
  // Only KEY_READ is asked for the new key; it is the parent handle that lacks the right to create
  // subkeys.
  EXPECT_EQ(RegCreateKeyExW(readOnly, u"Sub", 0, nullptr, 0, KEY_READ, nullptr, &created, nullptr),
            ERROR_ACCESS_DENIED);
  RegCloseKey(readOnly);

  HKEY writeOnly = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, u"Rights", 0, KEY_WRITE, &writeOnly), ERROR_SUCCESS);
  ASSERT_EQ(SetText(writeOnly, u"V", u"x"), ERROR_SUCCESS);
  DWORD size = 0;
  // V exists by now, so the refusal can only come from the handle's missing read right.
  EXPECT_EQ(RegQueryValueExW(writeOnly, u"V", nullptr, nullptr, nullptr, &size), ERROR_ACCESS_DENIED);
  RegCloseKey(writeOnly);
}

TEST_F(RegistryTest, DeleteValue) {
  HKEY key = Create(u"Delete");
  ASSERT_EQ(SetText(key, u"V", u"x"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValueW(key, u"v"), ERROR_SUCCESS);
  EXPECT_EQ(QueryText(key, u"V"), u"<missing>");
  EXPECT_EQ(RegDeleteValueW(key, u"V"), ERROR_FILE_NOT_FOUND);
  RegCloseKey(key);
}

TEST_F(RegistryTest, RewritingTheSameValueLeavesTheFileAlone) {
  HKEY key = Create(u"Same");
  ASSERT_EQ(SetText(key, u"V", u"x"), ERROR_SUCCESS);
  const ino_t before = FileIdentity();
  // FileIdentity gives 0 on failure, and two failures would otherwise count as an unchanged file.
  ASSERT_NE(before, 0u);
  ASSERT_EQ(SetText(key, u"V", u"x"), ERROR_SUCCESS);
  HKEY again = Create(u"Same");  // an existing key is opened, not written
  EXPECT_EQ(FileIdentity(), before);
  ASSERT_EQ(SetText(key, u"V", u"y"), ERROR_SUCCESS);
  // The old file still exists while the new one is written, so the two cannot share an inode
  // number.
  EXPECT_NE(FileIdentity(), before) << "a change is written as a new file renamed into place";
  RegCloseKey(again);
  RegCloseKey(key);
}

}  // namespace
