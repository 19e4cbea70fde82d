// Named mutexes within one process: creation, "already exists", ownership and release.
#include "mutex_fixture.h"

#include <sys/stat.h>

#include <thread>

namespace {

TEST_F(MutexTest, SecondCreateFindsTheFirstAndDoesNotOwnIt) {
  DWORD error = 0;
  HANDLE first = Create(u"Mutex3", error);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_SUCCESS));
  HANDLE second = Create(u"Mutex3", error);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  EXPECT_NE(second, first);

  HANDLE other = Create(u"Mutex4", error);  // another name is another mutex
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_SUCCESS));
  HANDLE otherCase = Create(u"mutex3", error);  // names are case-sensitive
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_SUCCESS));

  // One release uses up the ownership. Had the second Create, which also asks for initial
  // ownership, added to the owner's count, the release through the second handle would succeed.
  EXPECT_TRUE(ReleaseMutex(first));
  SetLastError(0);
  EXPECT_FALSE(ReleaseMutex(second)) << "released a mutex nobody owns";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_OWNER));
  for (HANDLE handle : {first, second, other, otherCase}) EXPECT_TRUE(CloseHandle(handle));
  // front() runs only when the check fails, since the message is built only then; an empty list
  // has no first element to return.
  EXPECT_TRUE(LockFiles().empty()) << "left behind: " << LockFiles().front();
}

TEST_F(MutexTest, NameIsFreeOnceEveryHandleIsClosed) {
  DWORD error = 0;
  HANDLE first = Create(u"Mutex1", error);
  HANDLE second = Create(u"Mutex1", error);
  // The handle that created the mutex goes first, so what keeps the name alive is the handle still
  // open, not the creator's.
  ASSERT_TRUE(CloseHandle(first));
  HANDLE third = Create(u"Mutex1", error);  // the second handle still keeps it
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  ASSERT_TRUE(CloseHandle(second));
  ASSERT_TRUE(CloseHandle(third));
  HANDLE fresh = Create(u"Mutex1", error);
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_TRUE(ReleaseMutex(fresh)) << "a new mutex created with initial ownership is owned";
  ASSERT_TRUE(CloseHandle(fresh));
  EXPECT_TRUE(LockFiles().empty());
}

TEST_F(MutexTest, OwnershipBelongsToTheCreatingThread) {
  DWORD error = 0;
  HANDLE mutex = Create(u"Mutex9", error);
  ASSERT_NE(mutex, nullptr);
  BOOL releasedElsewhere = TRUE;
  DWORD elsewhereError = 0;
  std::thread([&] {
    releasedElsewhere = ReleaseMutex(mutex);
    // The last error is kept per thread, so it has to be read inside the thread that made the
    // failing call; join() then lets the test read both results.
    elsewhereError = GetLastError();
  }).join();
  EXPECT_FALSE(releasedElsewhere);
  EXPECT_EQ(elsewhereError, static_cast<DWORD>(ERROR_NOT_OWNER));
  EXPECT_TRUE(ReleaseMutex(mutex));
  EXPECT_FALSE(ReleaseMutex(mutex)) << "released once more than it was owned";
  EXPECT_TRUE(CloseHandle(mutex));
}

TEST_F(MutexTest, WithoutInitialOwnershipNothingIsOwned) {
  // Called directly because the fixture's Create asks for initial ownership each time.
  HANDLE mutex = CreateMutexW(nullptr, FALSE, u"Mutex5");
  ASSERT_NE(mutex, nullptr);
  SetLastError(0);
  EXPECT_FALSE(ReleaseMutex(mutex));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_OWNER));
  EXPECT_TRUE(CloseHandle(mutex));
}

TEST_F(MutexTest, UnnamedMutexesAreSeparate) {
  DWORD error = 0;
  HANDLE a = Create(u"", error);
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_SUCCESS));
  // A null name can't go through Create, which takes a string; the empty name above and the null
  // one here both give an unnamed mutex.
  HANDLE b = CreateMutexW(nullptr, TRUE, nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  // Both releases succeed only because there are two mutexes: if b had opened a, it would own
  // nothing and its release would fail.
  EXPECT_TRUE(ReleaseMutex(a));
  EXPECT_TRUE(ReleaseMutex(b));
  EXPECT_TRUE(CloseHandle(a));
  EXPECT_TRUE(CloseHandle(b));
  EXPECT_TRUE(LockFiles().empty());
}

TEST_F(MutexTest, BadNamesAndHandlesAreRefused) {
  struct Case {
    std::u16string name;
    DWORD expected;
  };
  // A lone surrogate has no UTF-8 form. MAX_PATH + 1 is 261 characters, while 200 times U+00E9 is
  // below MAX_PATH but takes 400 bytes in UTF-8, more than the 255 a Linux file name may have.
  const Case cases[] = {
      {u"a/b", ERROR_INVALID_NAME},
      {u"..\\x", ERROR_INVALID_NAME},
      {u"Global\\Mutex1", ERROR_INVALID_NAME},
      {std::u16string(u"bad\xD800", 4), ERROR_INVALID_NAME},
      {std::u16string(MAX_PATH + 1, u'm'), ERROR_FILENAME_EXCED_RANGE},
      {std::u16string(200, u'\u00e9'), ERROR_FILENAME_EXCED_RANGE},  // fits the count, not a file name
  };
  for (const Case &c : cases) {
    DWORD error = 0;
    EXPECT_EQ(Create(c.name, error), nullptr);
    EXPECT_EQ(error, c.expected);
  }
  SetLastError(0);
  EXPECT_FALSE(CloseHandle(reinterpret_cast<HANDLE>(0x4444)));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(ReleaseMutex(nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  DWORD error = 0;
  HANDLE mutex = Create(u"Mutex2", error);
  ASSERT_TRUE(CloseHandle(mutex));
  EXPECT_FALSE(CloseHandle(mutex)) << "closed twice";
}

TEST_F(MutexTest, UnsafeRuntimeFolderIsRefused) {
  const std::string directory = folder_ + "/tintra";
  ASSERT_EQ(::mkdir(directory.c_str(), 0777), 0);
  // mkdir's mode is cut down by the umask, so chmod is needed to get the full 0777.
  ASSERT_EQ(::chmod(directory.c_str(), 0777), 0);  // others could plant or remove lock files
  DWORD error = 0;
  EXPECT_EQ(Create(u"Mutex7", error), nullptr);
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_ACCESS_DENIED));
  ASSERT_EQ(::chmod(directory.c_str(), 0700), 0);
  HANDLE mutex = Create(u"Mutex7", error);
  ASSERT_NE(mutex, nullptr);
  CloseHandle(mutex);

  // rmdir removes only an empty folder, so this step also needs the closed mutex to have taken its
  // file away.
  ASSERT_EQ(::rmdir(directory.c_str()), 0);
  // TearDown's remove_all deletes the link itself and does not follow it into /tmp.
  ASSERT_EQ(::symlink("/tmp", directory.c_str()), 0);  // a link to someone else's folder
  EXPECT_EQ(Create(u"Mutex7", error), nullptr);
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

}  // namespace
