// A batch makes all of one thread's changes one replacement of the file: nothing reaches the
// file before the commit, the commit writes once, an abort (or a thread that ends in a batch)
// writes nothing, and other writers wait for the commit without losing their own change.
#include "registry_fixture.h"

#include "file_events.h"

#include <platform/registry_batch.h>

#include <thread>

namespace {

class RegistryBatchTest : public RegistryTest {
 protected:
  void SetUp() override {
    RegistryTest::SetUp();
    WriteFile("tintra-registry 1\nkey \"Kept\"\nend 1\n");
  }
  static void WriteKeys(int count) {
    for (int index = 0; index < count; ++index) {
      const std::u16string name = u"Batch\\Key" + std::u16string(1, static_cast<char16_t>(u'A' + index));
      HKEY key = nullptr;
      ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, name.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                ERROR_SUCCESS);
      ASSERT_EQ(SetText(key, nullptr, u"value"), ERROR_SUCCESS);
      RegCloseKey(key);
    }
  }
  // What another thread, outside the batch, finds.
  static bool OtherThreadSees(const char16_t *path) {
    bool exists = false;
    std::thread([&] { exists = KeyExists(path); }).join();
    return exists;
  }
};

TEST_F(RegistryBatchTest, ChangesReachTheFileInOneReplacementAtTheCommit) {
  const std::string before = FileContent();
  FileEvents events(folder_, "registry");
  ASSERT_TRUE(events.Watching());
  ASSERT_EQ(PlatformRegistryBeginBatch(), ERROR_SUCCESS);
  WriteKeys(20);
  ASSERT_EQ(RegDeleteTreeW(HKEY_CLASSES_ROOT, u"Kept"), ERROR_SUCCESS);
  EXPECT_TRUE(KeyExists(u"Batch\\KeyT")) << "the batch's own thread sees its changes";
  EXPECT_FALSE(KeyExists(u"Kept"));
  EXPECT_FALSE(OtherThreadSees(u"Batch\\KeyA")) << "another thread saw part of a batch";
  EXPECT_TRUE(OtherThreadSees(u"Kept"));
  EXPECT_EQ(FileContent(), before) << "the file changed before the commit";
  EXPECT_EQ(events.Take().replacements, 0);

  BOOL written = FALSE;
  ASSERT_EQ(PlatformRegistryCommitBatch(&written), ERROR_SUCCESS);
  EXPECT_TRUE(written);
  EXPECT_EQ(events.Take().replacements, 1);
  EXPECT_TRUE(OtherThreadSees(u"Batch\\KeyT"));
  EXPECT_FALSE(OtherThreadSees(u"Kept"));
}

TEST_F(RegistryBatchTest, AbortAndUnchangedContentWriteNothing) {
  const std::string before = FileContent();
  const ino_t inode = FileIdentity();
  ASSERT_EQ(PlatformRegistryBeginBatch(), ERROR_SUCCESS);
  WriteKeys(3);
  PlatformRegistryAbortBatch();
  EXPECT_FALSE(KeyExists(u"Batch"));
  EXPECT_EQ(FileContent(), before);

  // Deleting and writing back the same keys, as a second registration does, is no change.
  ASSERT_EQ(PlatformRegistryBeginBatch(), ERROR_SUCCESS);
  ASSERT_EQ(RegDeleteTreeW(HKEY_CLASSES_ROOT, u"Kept"), ERROR_SUCCESS);
  RegCloseKey(Create(u"Kept"));
  BOOL written = TRUE;
  ASSERT_EQ(PlatformRegistryCommitBatch(&written), ERROR_SUCCESS);
  EXPECT_FALSE(written);
  EXPECT_EQ(FileIdentity(), inode) << "unchanged content was written";

  std::filesystem::remove(file_);  // nothing to remove from no file: none is made
  ASSERT_EQ(PlatformRegistryBeginBatch(), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteTreeW(HKEY_CLASSES_ROOT, u"Kept"), ERROR_FILE_NOT_FOUND);
  ASSERT_EQ(PlatformRegistryCommitBatch(&written), ERROR_SUCCESS);
  EXPECT_FALSE(written);
  EXPECT_FALSE(std::filesystem::exists(file_));
}

TEST_F(RegistryBatchTest, NestedBatchesWriteAtTheOutermostCommit) {
  ASSERT_EQ(PlatformRegistryBeginBatch(), ERROR_SUCCESS);
  ASSERT_EQ(PlatformRegistryBeginBatch(), ERROR_SUCCESS);
  WriteKeys(1);
  BOOL written = TRUE;
  ASSERT_EQ(PlatformRegistryCommitBatch(&written), ERROR_SUCCESS);
  EXPECT_FALSE(written);
  EXPECT_FALSE(OtherThreadSees(u"Batch\\KeyA"));
  ASSERT_EQ(PlatformRegistryCommitBatch(&written), ERROR_SUCCESS);
  EXPECT_TRUE(written);
  EXPECT_TRUE(OtherThreadSees(u"Batch\\KeyA"));
  EXPECT_EQ(PlatformRegistryCommitBatch(&written), ERROR_INVALID_HANDLE) << "no batch is open";
}

TEST_F(RegistryBatchTest, CorruptFileCannotBeginABatch) {
  const std::string corrupt = "tintra-registry 1\nkey \"Kept\"\nend 7\n";
  WriteFile(corrupt);
  EXPECT_EQ(PlatformRegistryBeginBatch(), ERROR_REGISTRY_CORRUPT);
  EXPECT_NE(FailureText(ERROR_REGISTRY_CORRUPT).find("registry file \"" + file_ + "\" is corrupt: line 3"),
            std::string::npos)
      << FailureText(ERROR_REGISTRY_CORRUPT);
  BOOL written = TRUE;
  EXPECT_EQ(PlatformRegistryCommitBatch(&written), ERROR_INVALID_HANDLE) << "a refused batch was left open";
  EXPECT_FALSE(written);
  EXPECT_EQ(FileContent(), corrupt);
}

TEST_F(RegistryBatchTest, OtherWritersWaitForTheCommitAndLoseNothing) {
  ASSERT_EQ(PlatformRegistryBeginBatch(), ERROR_SUCCESS);
  WriteKeys(2);
  LSTATUS other = ERROR_CANTREAD;  // anything but success until the thread has run
  // Whenever it runs, the other thread's write lands after the commit, never under it.
  std::thread writer([&] {
    HKEY key = nullptr;
    other = RegCreateKeyExW(HKEY_CLASSES_ROOT, u"Other", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    if (other == ERROR_SUCCESS) RegCloseKey(key);
  });
  BOOL written = FALSE;
  ASSERT_EQ(PlatformRegistryCommitBatch(&written), ERROR_SUCCESS);
  writer.join();
  EXPECT_EQ(other, ERROR_SUCCESS);
  EXPECT_TRUE(KeyExists(u"Other"));
  EXPECT_TRUE(KeyExists(u"Batch\\KeyB"));
  EXPECT_TRUE(KeyExists(u"Kept"));
}

TEST_F(RegistryBatchTest, ThreadThatEndsInABatchWritesNothingAndFreesTheFile) {
  const std::string before = FileContent();
  std::thread([] {
    if (PlatformRegistryBeginBatch() == ERROR_SUCCESS) WriteKeys(2);
  }).join();
  EXPECT_EQ(FileContent(), before);
  RegCloseKey(Create(u"After"));  // would wait forever on a lock left behind
  EXPECT_TRUE(KeyExists(u"After"));
  EXPECT_FALSE(KeyExists(u"Batch"));
}

}  // namespace
