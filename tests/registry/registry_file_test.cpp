// The registry file: a file that is not exactly in the registry's form fails every call with
// ERROR_REGISTRY_CORRUPT and is never overwritten.
#include "registry_fixture.h"

#include <functional>

namespace {

// Every call that touches the file must fail with "corrupt" and leave the bytes as they were.
void ExpectRefusedAndUntouched(const std::string &content, const std::function<std::string()> &read,
                               const std::string &label) {
  SCOPED_TRACE(label);
  HKEY key = reinterpret_cast<HKEY>(0x5A5A);
  EXPECT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, u"Kept", 0, KEY_READ, &key), ERROR_REGISTRY_CORRUPT);
  EXPECT_EQ(key, nullptr);
  EXPECT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, u"New", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_REGISTRY_CORRUPT);
  const std::u16string text = u"x";
  EXPECT_EQ(RegSetValueExW(HKEY_CLASSES_ROOT, u"V", 0, REG_SZ, reinterpret_cast<const BYTE *>(text.c_str()), 4),
            ERROR_REGISTRY_CORRUPT);
  EXPECT_EQ(RegDeleteTreeW(HKEY_CLASSES_ROOT, u"Kept"), ERROR_REGISTRY_CORRUPT);
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueExW(HKEY_CLASSES_ROOT, u"V", nullptr, nullptr, nullptr, &size), ERROR_REGISTRY_CORRUPT);
  EXPECT_EQ(read(), content) << "a corrupt registry file was rewritten";
}

class RegistryFileTest : public RegistryTest {
 protected:
  void ExpectCorrupt(const std::string &content, const std::string &label) {
    WriteFile(content);
    ExpectRefusedAndUntouched(content, [this] { return FileContent(); }, label);
  }
};

TEST_F(RegistryFileTest, EveryTruncationIsDetected) {
  HKEY key = Create(u"Kept\\{00000000-0000-0000-0000-000000000001}\\InprocServer32");
  ASSERT_EQ(SetText(key, nullptr, u"/opt/tintra/TintraSrvr.so"), ERROR_SUCCESS);
  ASSERT_EQ(SetText(key, u"ThreadingModel", u"Apartment"), ERROR_SUCCESS);
  const DWORD number = 7;
  ASSERT_EQ(RegSetValueExW(key, u"N", 0, REG_DWORD, reinterpret_cast<const BYTE *>(&number), 4), ERROR_SUCCESS);
  RegCloseKey(key);
  const std::string whole = FileContent();
  ASSERT_GT(whole.size(), 100u);
  for (std::size_t length = 0; length < whole.size(); ++length)
    ExpectCorrupt(whole.substr(0, length), "truncated to " + std::to_string(length) + " bytes");

  WriteFile(whole);  // the intact file still reads
  ASSERT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, u"Kept\\{00000000-0000-0000-0000-000000000001}\\InprocServer32", 0,
                          KEY_READ, &key),
            ERROR_SUCCESS);
  EXPECT_EQ(QueryText(key, u"ThreadingModel"), u"Apartment");
  RegCloseKey(key);
}

TEST_F(RegistryFileTest, MalformedFilesAreRefused) {
  const std::string header = "tintra-registry 1\n";
  struct Case {
    const char *label;
    std::string content;
  };
  const Case cases[] = {
      {"empty file", ""},
      {"other format", "REGEDIT4\n\n[HKEY_CLASSES_ROOT\\Kept]\n"},
      {"unknown version", "tintra-registry 2\nend 0\n"},
      {"no end line", header + "key \"Kept\"\n"},
      {"end count too small", header + "key \"Kept\"\nkey \"Kept\" \"A\"\nend 1\n"},
      {"end count too large", header + "key \"Kept\"\nend 2\n"},
      {"data after the end", header + "key \"Kept\"\nend 1\nkey \"More\"\n"},
      {"end without newline", header + "key \"Kept\"\nend 1"},
      {"carriage returns", "tintra-registry 1\r\nkey \"Kept\"\r\nend 1\r\n"},
      {"unknown line", header + "key \"Kept\"\nlink \"Kept\"\nend 2\n"},
      {"key before its parent", header + "key \"Kept\" \"Child\"\nend 1\n"},
      {"key twice, other case", header + "key \"Kept\"\nkey \"KEPT\"\nend 2\n"},
      {"value twice, other case", header + "key \"Kept\"\nvalue \"V\" 1 \"a\"\nvalue \"v\" 1 \"b\"\nend 3\n"},
      {"empty key name", header + "key \"\"\nend 1\n"},
      {"backslash in a key name", header + "key \"Ke\\\\pt\"\nend 1\n"},
      {"unterminated quote", header + "key \"Kept\nend 1\n"},
      {"unknown escape", header + "key \"Ke\\qpt\"\nend 1\n"},
      {"short \\u escape", header + "key \"K\\u12\"\nend 1\n"},
      {"non-ASCII byte", header + "key \"K\xc3\xa9\"\nend 1\n"},
      {"odd hex digits", header + "key \"Kept\"\nvalue \"V\" 3 hex:abc\nend 2\n"},
      {"not hex", header + "key \"Kept\"\nvalue \"V\" 3 hex:zz\nend 2\n"},
      {"text spelled as hex", header + "key \"Kept\"\nvalue \"V\" 1 hex:41000000\nend 2\n"},
      {"type beyond 32 bits", header + "key \"Kept\"\nvalue \"V\" 4294967296 hex:00\nend 2\n"},
      {"type with a leading zero", header + "key \"Kept\"\nvalue \"V\" 01 \"a\"\nend 2\n"},
      {"negative type", header + "key \"Kept\"\nvalue \"V\" -1 \"a\"\nend 2\n"},
      {"missing data", header + "key \"Kept\"\nvalue \"V\" 1\nend 2\n"},
      {"two spaces", header + "key  \"Kept\"\nend 1\n"},
      {"trailing space", header + "key \"Kept\" \nend 1\n"},
      {"embedded NUL", header + std::string("key \"Ke\0pt\"\nend 1\n", 18)},
  };
  for (const Case &c : cases) ExpectCorrupt(c.content, c.label);
}

TEST_F(RegistryFileTest, HandWrittenFileInTheFormReads) {
  WriteFile(
      "tintra-registry 1\n"
      "key \"Kept\"\n"
      "value \"\" 1 \"Caf\\u00e9 \\\"quoted\\\" back\\\\slash\"\n"
      "value \"Size\" 4 hex:0A000000\n"
      "key \"Kept\" \"Child\"\n"
      "end 4\n");
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, u"kept", 0, KEY_READ, &key), ERROR_SUCCESS);
  EXPECT_EQ(QueryText(key, nullptr), u"Caf\u00e9 \"quoted\" back\\slash");
  DWORD size = 4;
  DWORD value = 0;
  EXPECT_EQ(RegQueryValueExW(key, u"Size", nullptr, nullptr, reinterpret_cast<BYTE *>(&value), &size), ERROR_SUCCESS);
  EXPECT_EQ(value, 10u);
  RegCloseKey(key);
  EXPECT_TRUE(KeyExists(u"Kept\\Child"));
}

TEST_F(RegistryFileTest, MissingFileIsAnEmptyRegistry) {
  HKEY key = nullptr;
  EXPECT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, u"Kept", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(std::filesystem::exists(file_)) << "reading must not create the file";
}

TEST_F(RegistryFileTest, UnreadableFileIsAFailureNotAnEmptyRegistry) {
  std::filesystem::create_directory(file_);  // a folder where the file should be
  HKEY key = nullptr;
  EXPECT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, u"Kept", 0, KEY_READ, &key), ERROR_CANTREAD);
  EXPECT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, u"New", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_CANTREAD);
  EXPECT_TRUE(std::filesystem::is_directory(file_));
}

}  // namespace
