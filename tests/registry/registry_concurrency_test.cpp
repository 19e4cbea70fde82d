// Several writers at once, in other processes and other threads: no change may be lost and no
// reader may see a half-written file.
#include "registry_fixture.h"

#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// Four writers with 40 keys each make 160 keys, each needing a create and a value write on the
// same file.
constexpr int kWriters = 4;
constexpr int kKeysPerWriter = 40;

// Gives each writer a subtree of its own: KeyName(2, 17) is Writer2\Key17. No two writers share a
// key, so a missing one means a lost change, not an overwrite.
std::u16string KeyName(int writer, int index) {
  std::u16string name = u"Writer";
  for (char c : std::to_string(writer)) name.push_back(static_cast<char16_t>(c));
  name += u"\\Key";
  for (char c : std::to_string(index)) name.push_back(static_cast<char16_t>(c));
  return name;
}

// Each writer registers its keys, each with a value, checking every result; a reader running
// meanwhile must never meet a corrupt file.
bool WriteKeys(int writer) {
  for (int index = 0; index < kKeysPerWriter; ++index) {
    HKEY key = nullptr;
    const std::u16string name = KeyName(writer, index);
    if (RegCreateKeyExW(HKEY_CLASSES_ROOT, name.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
      return false;
    const std::u16string text = u"value of " + name;
    // The size is in bytes and includes the terminator: "value of Writer0\Key0" has 21 characters,
    // so (21 + 1) * 2 = 44.
    const LSTATUS set = RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE *>(text.c_str()),
                                       static_cast<DWORD>((text.size() + 1) * 2));
    // Closed before the result is checked, so the failing return leaves no handle open.
    RegCloseKey(key);
    if (set != ERROR_SUCCESS) return false;
    HKEY probe = nullptr;
    const LSTATUS read = RegOpenKeyExW(HKEY_CLASSES_ROOT, u"Writer0", 0, KEY_READ, &probe);
    if (read == ERROR_SUCCESS) RegCloseKey(probe);
    // Writer 0 may not have created its first key yet, so "not found" is a valid answer; any other
    // error fails the writer.
    if (read != ERROR_SUCCESS && read != ERROR_FILE_NOT_FOUND) return false;
  }
  return true;
}

void ExpectAllKeys() {
  for (int writer = 0; writer < kWriters; ++writer) {
    for (int index = 0; index < kKeysPerWriter; ++index) {
      const std::u16string name = KeyName(writer, index);
      HKEY key = nullptr;
      ASSERT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, name.c_str(), 0, KEY_READ, &key), ERROR_SUCCESS)
          << "lost writer " << writer << " key " << index;
      EXPECT_EQ(RegistryTest::QueryText(key, nullptr), u"value of " + name);
      RegCloseKey(key);
    }
  }
}

TEST_F(RegistryTest, ProcessesWritingAtOnceLoseNothing) {
  std::vector<pid_t> children;
  for (int writer = 0; writer < kWriters; ++writer) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // _exit ends the child here with its result as the status; returning would let it run on
    // through the parent's test and cleanup.
    if (pid == 0) ::_exit(WriteKeys(writer) ? 0 : 1);
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a writer process failed";
  }
  ExpectAllKeys();
  // Files used only during a replacement must be gone once all writers have ended; the lock file
  // may stay.
  for (const auto &entry : std::filesystem::directory_iterator(folder_)) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(name == "registry" || name == "registry.lock") << "left behind: " << name;
  }
}

TEST_F(RegistryTest, ThreadsWritingAtOnceLoseNothing) {
  std::vector<std::thread> threads;
  // Each thread writes only its own element, and the array is read after the joins, so it needs no
  // lock.
  bool results[kWriters] = {};
  for (int writer = 0; writer < kWriters; ++writer)
    threads.emplace_back([writer, &results] { results[writer] = WriteKeys(writer); });
  for (auto &thread : threads) thread.join();
  for (bool ok : results) EXPECT_TRUE(ok);
  ExpectAllKeys();
}

}  // namespace
