// Named mutexes between processes: another process's mutex exists for us until that process
// closes it or dies, and a killed owner leaves nothing behind.
#include "mutex_fixture.h"
#include "mutex_holder_process.h"

namespace {

TEST_F(MutexTest, AnotherProcessesMutexExistsUntilItCloses) {
  Holder holder("Mutex11");
  ASSERT_EQ(holder.ReadLine(), "created");
  DWORD error = 0;
  HANDLE mine = Create(u"Mutex11", error);
  ASSERT_NE(mine, nullptr);
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  SetLastError(0);
  EXPECT_FALSE(ReleaseMutex(mine)) << "the other process owns it, not this one";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_OWNER));
  ASSERT_TRUE(CloseHandle(mine));

  ASSERT_EQ(holder.Close(), "closed");
  HANDLE again = Create(u"Mutex11", error);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_TRUE(ReleaseMutex(again));
  ASSERT_TRUE(CloseHandle(again));
  EXPECT_TRUE(LockFiles().empty());
}

TEST_F(MutexTest, OurMutexExistsForAnotherProcess) {
  DWORD error = 0;
  HANDLE mine = Create(u"Mutex12", error);
  ASSERT_EQ(error, static_cast<DWORD>(ERROR_SUCCESS));
  {
    Holder holder("Mutex12");
    EXPECT_EQ(holder.ReadLine(), "exists");
  }
  ASSERT_TRUE(CloseHandle(mine));
  Holder later("Mutex12");
  EXPECT_EQ(later.ReadLine(), "created");
}

TEST_F(MutexTest, NameLivesWhileAnyProcessHasAHandle) {
  DWORD error = 0;
  HANDLE mine = Create(u"Mutex13", error);
  Holder second("Mutex13");
  ASSERT_EQ(second.ReadLine(), "exists");
  ASSERT_TRUE(CloseHandle(mine));  // the creator goes; the second process's handle remains
  Holder third("Mutex13");
  EXPECT_EQ(third.ReadLine(), "exists");
  ASSERT_EQ(third.Close(), "closed");
  ASSERT_EQ(second.Close(), "closed");
  EXPECT_TRUE(LockFiles().empty());
}

TEST_F(MutexTest, KilledOwnerFreesTheName) {
  Holder holder("Mutex14");
  ASSERT_EQ(holder.ReadLine(), "created");
  DWORD error = 0;
  HANDLE before = Create(u"Mutex14", error);
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  ASSERT_TRUE(CloseHandle(before));

  holder.Kill();
  HANDLE after = Create(u"Mutex14", error);
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_SUCCESS)) << "a dead process still holds the name";
  EXPECT_TRUE(ReleaseMutex(after));
  ASSERT_TRUE(CloseHandle(after));
  EXPECT_TRUE(LockFiles().empty()) << "the dead owner's file stayed behind";
}

TEST_F(MutexTest, ManyProcessesRacingForOneNameGetOneCreator) {
  std::vector<std::unique_ptr<Holder>> holders;
  for (int i = 0; i < 6; ++i) holders.push_back(std::make_unique<Holder>("Mutex15"));
  int created = 0;
  int existed = 0;
  for (auto &holder : holders) {
    const std::string answer = holder->ReadLine();
    created += answer == "created";
    existed += answer == "exists";
  }
  EXPECT_EQ(created, 1);
  EXPECT_EQ(existed, 5);
  holders.clear();
  EXPECT_TRUE(LockFiles().empty());
}

// A child forked without exec inherits the parent's handles; closing its copy must leave the
// parent's mutex as it is, or a third process could create the same name again while the parent
// still owns it.
TEST_F(MutexTest, ForkedChildClosingItsInheritedHandleLeavesTheParentsMutex) {
  DWORD error = 0;
  HANDLE mine = Create(u"Mutex16", error);
  ASSERT_NE(mine, nullptr);
  ASSERT_EQ(error, static_cast<DWORD>(ERROR_SUCCESS));
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Exit codes: 0 closed, 1 the parent's ownership was taken for the child's, 2 close failed.
    const BOOL released = ReleaseMutex(mine);
    ::_exit(released ? 1 : CloseHandle(mine) ? 0 : 2);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);

  EXPECT_EQ(LockFiles(), std::vector<std::string>{"mutex-Mutex16"});
  {
    Holder third("Mutex16");
    EXPECT_EQ(third.ReadLine(), "exists") << "a third process took a name the parent owns";
  }
  EXPECT_TRUE(ReleaseMutex(mine));
  ASSERT_TRUE(CloseHandle(mine));
  EXPECT_TRUE(LockFiles().empty());
  Holder later("Mutex16");
  EXPECT_EQ(later.ReadLine(), "created");
}

}  // namespace
