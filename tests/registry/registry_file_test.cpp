// The registry file's form: a file that is not exactly in it fails every call with
// ERROR_REGISTRY_CORRUPT, is described for what it is (not a registry, truncated, corrupt at a
// line) and is never overwritten. An empty file is an empty registry.
#include "registry_fixture.h"

#include <functional>

namespace {

// Every call that touches the file must fail with "corrupt", say so in words about this file,
// and leave the bytes as they were.
void ExpectRefusedAndUntouched(const std::string &content, const std::function<std::string()> &read,
                               const std::string &label, const std::string &description) {
  SCOPED_TRACE(label);
  // Starts as a non-null dummy, so the null check below proves that the failed open cleared the
  // handle.
  HKEY key = reinterpret_cast<HKEY>(0x5A5A);
  EXPECT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, u"Kept", 0, KEY_READ, &key), ERROR_REGISTRY_CORRUPT);
  EXPECT_EQ(key, nullptr);
  // The text is fetched right after the failed open, so it must describe the file that this call
  // refused.
  EXPECT_NE(RegistryTest::FailureText(ERROR_REGISTRY_CORRUPT).find(description), std::string::npos)
      << RegistryTest::FailureText(ERROR_REGISTRY_CORRUPT);
  // Create, set and delete would each rewrite the file if they took the unreadable content for an
  // empty registry.
  EXPECT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, u"New", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_REGISTRY_CORRUPT);
  const std::u16string text = u"x";
  // Four bytes are the "x" and its terminator, two bytes each.
  EXPECT_EQ(RegSetValueExW(HKEY_CLASSES_ROOT, u"V", 0, REG_SZ, reinterpret_cast<const BYTE *>(text.c_str()), 4),
            ERROR_REGISTRY_CORRUPT);
  EXPECT_EQ(RegDeleteTreeW(HKEY_CLASSES_ROOT, u"Kept"), ERROR_REGISTRY_CORRUPT);
  DWORD size = 0;
  // A pure size query, with no type or data buffer, must also report corruption and not a missing
  // value.
  EXPECT_EQ(RegQueryValueExW(HKEY_CLASSES_ROOT, u"V", nullptr, nullptr, nullptr, &size), ERROR_REGISTRY_CORRUPT);
  EXPECT_NE(RegistryTest::FailureText(ERROR_REGISTRY_CORRUPT).find("it is left as it is"), std::string::npos);
  // The content comes through a callback so that it is read here, after all the calls, and not
  // when the arguments were built.
  EXPECT_EQ(read(), content) << "a corrupt registry file was rewritten";
}

class RegistryFileTest : public RegistryTest {
 protected:
  // Writes the content, then puts the file's path before the expected description, so each message
  // must name this very file as well as the fault.
  void ExpectCorrupt(const std::string &content, const std::string &label, const std::string &description) {
    WriteFile(content);
    ExpectRefusedAndUntouched(
        content, [this] { return FileContent(); }, label, "registry file \"" + file_ + "\" " + description);
  }
};

// Lets the API write a file with nested keys, a default text, a named text and a number, then cuts
// it at each length, so that cuts fall inside every kind of line as well as between lines.
TEST_F(RegistryFileTest, EveryTruncationIsDetected) {
  HKEY key = Create(u"Kept\\{00000000-0000-0000-0000-000000000001}\\InprocServer32");
  ASSERT_EQ(SetText(key, nullptr, u"/opt/tintra/TintraSrvr.so"), ERROR_SUCCESS);
  ASSERT_EQ(SetText(key, u"ThreadingModel", u"Apartment"), ERROR_SUCCESS);
  const DWORD number = 7;
  ASSERT_EQ(RegSetValueExW(key, u"N", 0, REG_DWORD, reinterpret_cast<const BYTE *>(&number), 4), ERROR_SUCCESS);
  RegCloseKey(key);
  const std::string whole = FileContent();
  // Guards against a nearly empty file, with which the loop would pass after trying very little.
  ASSERT_GT(whole.size(), 100u);
  // Length 0 is left out because an empty file is a valid registry. The last cut lacks only the
  // final newline and must still count as truncated, as must a cut inside the first line. The
  // description ends at the colon because the words after it depend on whether the cut falls
  // inside a line or between two.
  for (std::size_t length = 1; length < whole.size(); ++length)
    ExpectCorrupt(whole.substr(0, length), "truncated to " + std::to_string(length) + " bytes", "is truncated: ");

  // The last cut is still on disk, so the whole content is put back. Reading it also shows that an
  // earlier refusal does not stick once the file is good again.
  WriteFile(whole);  // the intact file still reads
  ASSERT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, u"Kept\\{00000000-0000-0000-0000-000000000001}\\InprocServer32", 0,
                          KEY_READ, &key),
            ERROR_SUCCESS);
  EXPECT_EQ(QueryText(key, u"ThreadingModel"), u"Apartment");
  RegCloseKey(key);
}

TEST_F(RegistryFileTest, MalformedFilesAreRefusedWithWhatIsWrong) {
  const std::string header = "tintra-registry 1\n";
  const std::string notARegistry = "is not a registry file: its first line is not \"tintra-registry 1\"";
  const std::string badName = "a key whose name part is not a well-formed quoted text";
  const std::string badType = "a value whose type is not a decimal number below 2^32";
  const std::string badHex = "a value whose data is neither a quoted text nor hex:BYTES";
  struct Case {
    const char *label;
    std::string content;
    std::string description;  // after `registry file "PATH" `
  };
  // Except in the cases about the end line itself, the count after "end" matches the lines before
  // it, so the intended fault is the one reported. In "embedded NUL" the explicit length 18 keeps
  // the bytes after the NUL, where a plain literal would stop. 4294967296 is 2^32, one above the
  // largest type. hex:41000000 spells "A" and its terminator, but text has to be quoted, which
  // leaves one spelling per value.
  const Case cases[] = {
      {"other format", "REGEDIT4\n\n[HKEY_CLASSES_ROOT\\Kept]\n", notARegistry},
      {"unknown version", "tintra-registry 2\nend 0\n", notARegistry},
      {"carriage returns", "tintra-registry 1\r\nkey \"Kept\"\r\nend 1\r\n", notARegistry},
      {"no end line", header + "key \"Kept\"\n", "is truncated: it stops before its end line"},
      {"end without newline", header + "key \"Kept\"\nend 1",
       "is truncated: it stops in the middle of a line, before its end line"},
      {"end count too small", header + "key \"Kept\"\nkey \"Kept\" \"A\"\nend 1\n",
       "is corrupt: line 4: its end line counts 1 key and value lines, but 2 come before it"},
      {"end count too large", header + "key \"Kept\"\nend 2\n",
       "is corrupt: line 3: its end line counts 2 key and value lines, but 1 come before it"},
      {"malformed end line", header + "key \"Kept\"\nend one\n", "is corrupt: line 3: a malformed end line"},
      {"data after the end", header + "key \"Kept\"\nend 1\nkey \"More\"\n", "is corrupt: line 4: text after the end line"},
      {"unknown line", header + "key \"Kept\"\nlink \"Kept\"\nend 2\n",
       "is corrupt: line 3: a line that is neither a key, a value nor the end line"},
      {"key before its parent", header + "key \"Kept\" \"Child\"\nend 1\n",
       "is corrupt: line 2: a key whose parent key has not appeared before it"},
      {"key twice, other case", header + "key \"Kept\"\nkey \"KEPT\"\nend 2\n", "is corrupt: line 3: a key given twice"},
      {"value twice, other case", header + "key \"Kept\"\nvalue \"V\" 1 \"a\"\nvalue \"v\" 1 \"b\"\nend 3\n",
       "is corrupt: line 4: a value given twice in one key"},
      {"empty key name", header + "key \"\"\nend 1\n",
       "is corrupt: line 2: a key name part that is empty, longer than 255 characters or holds a backslash"},
      {"backslash in a key name", header + "key \"Ke\\\\pt\"\nend 1\n",
       "is corrupt: line 2: a key name part that is empty, longer than 255 characters or holds a backslash"},
      {"unterminated quote", header + "key \"Kept\nend 1\n", "is corrupt: line 2: " + badName},
      {"unknown escape", header + "key \"Ke\\qpt\"\nend 1\n", "is corrupt: line 2: " + badName},
      {"short \\u escape", header + "key \"K\\u12\"\nend 1\n", "is corrupt: line 2: " + badName},
      {"non-ASCII byte", header + "key \"K\xc3\xa9\"\nend 1\n", "is corrupt: line 2: " + badName},
      {"two spaces", header + "key  \"Kept\"\nend 1\n", "is corrupt: line 2: " + badName},
      {"trailing space", header + "key \"Kept\" \nend 1\n", "is corrupt: line 2: " + badName},
      {"embedded NUL", header + std::string("key \"Ke\0pt\"\nend 1\n", 18), "is corrupt: line 2: " + badName},
      {"odd hex digits", header + "key \"Kept\"\nvalue \"V\" 3 hex:abc\nend 2\n", "is corrupt: line 3: " + badHex},
      {"not hex", header + "key \"Kept\"\nvalue \"V\" 3 hex:zz\nend 2\n", "is corrupt: line 3: " + badHex},
      {"text spelled as hex", header + "key \"Kept\"\nvalue \"V\" 1 hex:41000000\nend 2\n",
       "is corrupt: line 3: a text value written as hex bytes"},
      {"quoted data of a number", header + "key \"Kept\"\nvalue \"V\" 4 \"a\"\nend 2\n",
       "is corrupt: line 3: quoted data for a value whose type is not a text type (1 or 2)"},
      {"type beyond 32 bits", header + "key \"Kept\"\nvalue \"V\" 4294967296 hex:00\nend 2\n",
       "is corrupt: line 3: " + badType},
      {"type with a leading zero", header + "key \"Kept\"\nvalue \"V\" 01 \"a\"\nend 2\n",
       "is corrupt: line 3: " + badType},
      {"negative type", header + "key \"Kept\"\nvalue \"V\" -1 \"a\"\nend 2\n", "is corrupt: line 3: " + badType},
      {"missing data", header + "key \"Kept\"\nvalue \"V\" 1\nend 2\n", "is corrupt: line 3: a value without data"},
      {"more after the data", header + "key \"Kept\"\nvalue \"V\" 1 \"a\" \"b\"\nend 2\n",
       "is corrupt: line 3: a value line with more after its data"},
  };
  // The error code must follow the description directly, so a message with extra words between
  // them fails too. 1015 is ERROR_REGISTRY_CORRUPT.
  for (const Case &c : cases) ExpectCorrupt(c.content, c.label, c.description + " (error 1015)");
}

TEST_F(RegistryFileTest, HandWrittenFileInTheFormReads) {
  // Two keys and two values make the 4 of the end line. The number's bytes are little-endian, so
  // 0A000000 reads as 10.
  WriteFile(
      "tintra-registry 1\n"
      "key \"Kept\"\n"
      "value \"\" 1 \"Caf\\u00e9 \\\"quoted\\\" back\\\\slash\"\n"
      "value \"Size\" 4 hex:0A000000\n"
      "key \"Kept\" \"Child\"\n"
      "end 4\n");
  HKEY key = nullptr;
  // Opened in lower case although the file says "Kept": lookup ignores case, which is also why the
  // same name in another case counts as a duplicate.
  ASSERT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, u"kept", 0, KEY_READ, &key), ERROR_SUCCESS);
  EXPECT_EQ(QueryText(key, nullptr), u"Caf\u00e9 \"quoted\" back\\slash");
  // Passed in as the buffer's capacity in bytes, which must be at least the four that the value
  // holds.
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
  // Stricter than the check before it: a lock or temporary file beside the registry would fail
  // here.
  EXPECT_TRUE(std::filesystem::is_empty(folder_)) << "reading must leave nothing behind";
}

TEST_F(RegistryFileTest, EmptyFileIsAnEmptyRegistryAndTakesWrites) {
  WriteFile("");
  HKEY key = nullptr;
  EXPECT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, u"Kept", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
  // The header and end line are added by the first write, not by a read.
  EXPECT_EQ(FileContent(), "") << "reading an empty registry changed it";
  RegCloseKey(Create(u"Kept"));
  EXPECT_TRUE(KeyExists(u"Kept"));
  // Compares the exact bytes: one key, no values, so the end line counts 1.
  EXPECT_EQ(FileContent(), "tintra-registry 1\nkey \"Kept\"\nend 1\n");
}

}  // namespace
