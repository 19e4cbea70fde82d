// Every test gets its own registry file in a fresh folder, named through TINTRA_REGISTRY.
#pragma once

#include <windows.h>
#include <platform/failure_text.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/stat.h>

// Gives each test a private registry, plus helpers for the calls under test. SetUp makes a new
// folder and points TINTRA_REGISTRY at a path in it where no file exists yet; TearDown unsets the
// variable and removes the folder with all it holds. Some helpers go through the registry calls,
// others look at the file on disk directly, so a test can compare the two views. A handle returned
// by Create belongs to the test, which has to close it.
class RegistryTest : public ::testing::Test {
 public:
  void SetUp() override {
    // mkdtemp overwrites the six X in place, so this must be a writable array and not a pointer to
    // a literal.
    char pattern[] = "/tmp/tintra-registry-test-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    folder_ = pattern;
    file_ = folder_ + "/registry";
    ::setenv("TINTRA_REGISTRY", file_.c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("TINTRA_REGISTRY");
    std::filesystem::remove_all(folder_);
  }

  std::string FileContent() const {
    std::ifstream in(file_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Writes in place, as an editor might; private to its user whatever the umask.
  void WriteFile(const std::string &content) const {
    {
      std::ofstream out(file_, std::ios::binary | std::ios::trunc);
      out << content;
    }
    ::chmod(file_.c_str(), 0600);
  }
  ino_t FileIdentity() const {
    struct stat info {};
    // 0 stands for a file that cannot be examined, so check for it before comparing two
    // identities.
    return ::stat(file_.c_str(), &info) == 0 ? info.st_ino : 0;
  }

  // Creates HKCR\path (with KEY_ALL_ACCESS) and returns it open.
  HKEY Create(const char16_t *path) {
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    return key;
  }
  static LSTATUS SetText(HKEY key, const char16_t *name, const std::u16string &text) {
    // The size is in bytes and includes the NUL: "x" is stored as (1 + 1) * 2 = 4 bytes.
    return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE *>(text.c_str()),
                          static_cast<DWORD>((text.size() + 1) * sizeof(char16_t)));
  }
  static std::u16string QueryText(HKEY key, const char16_t *name) {
    std::vector<char16_t> buffer(512, u'\0');
    DWORD size = static_cast<DWORD>(buffer.size() * sizeof(char16_t));
    DWORD type = 0;
    // Any failure gives the marker, also a value larger than the 1024 bytes of the buffer.
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE *>(buffer.data()), &size) != ERROR_SUCCESS)
      return u"<missing>";
    return std::u16string(buffer.data());
  }
  // What this thread's last registry failure said, if it ended with code.
  static std::string FailureText(LONG code) {
    const char *text = PlatformFailureText(code);
    return text ? text : "<no description>";
  }
  static bool KeyExists(const char16_t *path) {
    HKEY key = nullptr;
    const LSTATUS status = RegOpenKeyExW(HKEY_CLASSES_ROOT, path, 0, KEY_READ, &key);
    if (status == ERROR_SUCCESS) RegCloseKey(key);
    return status == ERROR_SUCCESS;
  }

  std::string folder_;
  std::string file_;
};
