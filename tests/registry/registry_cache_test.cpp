// The parsed registry is kept while the file is unchanged: a file that has not changed is not
// read again, while every change, by another process or in place by an editor, is seen by the
// next call, also a rewrite of the same size right after the file was read.
#include "registry_fixture.h"

#include "file_events.h"

#include <chrono>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace {

class RegistryCacheTest : public RegistryTest {
 protected:
  std::u16string Value(const char16_t *path) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return u"<no key>";
    const std::u16string text = QueryText(key, nullptr);
    RegCloseKey(key);
    return text;
  }
  // Waits for the clock, not for work: until the file's last change lies more than 3 s back, the
  // longest any file system's times can stay the same across a change.
  void WaitUntilTheFileHasAged() const {
    struct stat info {};
    ASSERT_EQ(::stat(file_.c_str(), &info), 0);
    const auto changed = std::chrono::system_clock::time_point(
        std::chrono::seconds(std::max(info.st_mtim.tv_sec, info.st_ctim.tv_sec) + 4));
    std::this_thread::sleep_until(changed);
  }
};

TEST_F(RegistryCacheTest, SameSizeRewritesInPlaceAreSeenAtOnce) {
  // Each pair of writes lands well within one tick of a coarse file clock, where size and times
  // stay the same and only the bytes tell the versions apart (registry_settle_test.cpp tests
  // the rule on its own for kernels that stamp such writes apart).
  const auto version = [](char letter) {
    return std::string("tintra-registry 1\nkey \"Kept\"\nvalue \"\" 1 \"") + letter + "\"\nend 2\n";
  };
  for (int round = 0; round < 50; ++round) {
    SCOPED_TRACE(round);
    WriteFile(version('a'));
    ASSERT_EQ(Value(u"Kept"), u"a");
    WriteFile(version('b'));
    ASSERT_EQ(Value(u"Kept"), u"b");
  }
}

TEST_F(RegistryCacheTest, AnotherProcessesChangeIsSeenByTheNextCall) {
  HKEY key = Create(u"Kept");
  ASSERT_EQ(SetText(key, nullptr, u"before"), ERROR_SUCCESS);
  RegCloseKey(key);
  ASSERT_EQ(Value(u"Kept"), u"before");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    HKEY other = nullptr;
    const bool done =
        RegOpenKeyExW(HKEY_CLASSES_ROOT, u"Kept", 0, KEY_ALL_ACCESS, &other) == ERROR_SUCCESS &&
        SetText(other, nullptr, u"after") == ERROR_SUCCESS;
    ::_exit(done ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(Value(u"Kept"), u"after");
}

TEST_F(RegistryCacheTest, FileIsReadOncePerVersion) {
  HKEY key = Create(u"Kept");
  ASSERT_EQ(SetText(key, nullptr, u"first"), ERROR_SUCCESS);
  RegCloseKey(key);
  FileEvents events(folder_, "registry");
  ASSERT_TRUE(events.Watching());

  // Just written: the content is checked again at each call until its times are old enough to
  // prove it, but each call reads the file at most once.
  EXPECT_EQ(Value(u"Kept"), u"first");  // two calls: open the key, query the value
  EXPECT_LE(events.Take().opens, 2);

  WaitUntilTheFileHasAged();
  EXPECT_EQ(Value(u"Kept"), u"first");
  events.Take();
  for (int call = 0; call < 20; ++call) EXPECT_EQ(Value(u"Kept"), u"first");
  EXPECT_EQ(events.Take().opens, 0) << "an unchanged file was read again";

  // Replaced by another writer: read once, then kept.
  WriteFile("tintra-registry 1\nkey \"Kept\"\nvalue \"\" 1 \"second\"\nend 2\n");
  events.Take();
  EXPECT_EQ(Value(u"Kept"), u"second");
  EXPECT_EQ(events.Take().opens, 2);  // one per call, while the new version is young
}

}  // namespace
