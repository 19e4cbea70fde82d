// What stands at the registry's path decides whether it is read: only a regular file that no one
// but its user (or root) can change. Anything else is refused at once, with a description that
// names the path and says why, and is left exactly as it was. A symbolic link is followed, also
// to a file that does not exist yet, and stays a link when the file is written.
#include "registry_fixture.h"

#include <functional>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

class RegistrySafetyTest : public RegistryTest {
 protected:
  void TearDown() override {
    ::chmod(folder_.c_str(), 0700);  // a case may have opened it up
    RegistryTest::TearDown();
  }

  // Everything of the folder that a call could change: names, kinds, modes and regular files' bytes.
  std::string FolderState() const {
    std::string state;
    std::vector<std::filesystem::path> entries;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(folder_)) entries.push_back(entry.path());
    std::sort(entries.begin(), entries.end());
    for (const auto &path : entries) {
      struct stat info {};
      ::lstat(path.c_str(), &info);
      state += path.string() + " " + std::to_string(info.st_mode) + " " + std::to_string(info.st_size) + "\n";
      if (S_ISREG(info.st_mode) && info.st_size < 4096) {
        std::ifstream in(path, std::ios::binary);
        state += std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()) + "\n";
      }
    }
    return state;
  }

  void UseRegistry(const std::string &path) { ::setenv("TINTRA_REGISTRY", path.c_str(), 1); }
};

TEST_F(RegistrySafetyTest, WhatIsNoTrustworthyRegistryFileIsRefusedAndLeftAlone) {
  const std::string registry = "tintra-registry 1\nkey \"Kept\"\nend 1\n";
  struct Case {
    const char *label;
    std::function<void()> setUp;  // makes the situation at file_ (or elsewhere, naming it)
    LSTATUS expected;             // of every read and every write
    std::string description;      // expected in the description, after the quoted path
  };
  const Case cases[] = {
      {"a directory", [&] { std::filesystem::create_directory(file_); }, ERROR_CANTREAD,
       "\" is a directory, not a registry file (error 1012)"},
      // Opening a FIFO for reading would wait for a writer: every call would hang.
      {"a FIFO", [&] { ASSERT_EQ(::mkfifo(file_.c_str(), 0600), 0); }, ERROR_CANTREAD,
       "\" is a FIFO, not a registry file (error 1012)"},
      {"a socket",
       [&] {
         const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         ASSERT_LT(file_.size(), sizeof address.sun_path);
         file_.copy(address.sun_path, file_.size());
         ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
         ::close(fd);
       },
       ERROR_CANTREAD, "\" is a socket, not a registry file (error 1012)"},
      {"a device", [&] { UseRegistry("/dev/null"); }, ERROR_CANTREAD, "\" is a device, not a registry file"},
      {"a file its group may write",
       [&] {
         WriteFile(registry);
         ::chmod(file_.c_str(), 0620);
       },
       ERROR_ACCESS_DENIED, "\" is refused: it may be written by its group or others (mode 0620)"},
      {"a file others may write",
       [&] {
         WriteFile(registry);
         ::chmod(file_.c_str(), 0606);
       },
       ERROR_ACCESS_DENIED, "\" is refused: it may be written by its group or others (mode 0606)"},
      {"a folder its group may write",
       [&] {
         WriteFile(registry);
         ::chmod(folder_.c_str(), 0770);
       },
       ERROR_ACCESS_DENIED,
       "\" is refused: its folder \"" + folder_ + "\" may be written by its group or others (mode 0770)"},
      {"a link into a folder others may write",
       [&] {
         std::filesystem::create_directory(folder_ + "/open");
         ::chmod((folder_ + "/open").c_str(), 0777);
         std::ofstream(folder_ + "/open/registry") << registry;
         ::chmod((folder_ + "/open/registry").c_str(), 0600);
         std::filesystem::create_symlink(folder_ + "/open/registry", file_);
       },
       ERROR_ACCESS_DENIED,
       "\" (a link to \"" + folder_ + "/open/registry\") is refused: its folder \"" + folder_ +
           "/open\" may be written by its group or others (mode 0777)"},
      {"a loop of symbolic links",
       [&] {
         std::filesystem::create_symlink(folder_ + "/other", file_);
         std::filesystem::create_symlink(file_, folder_ + "/other");
       },
       ERROR_CANTREAD, "is a chain of more than 40 symbolic links (error 1012)"},
      {"a file beyond any registry's size",
       [&] {
         WriteFile(registry);
         std::filesystem::resize_file(file_, 65 * 1024 * 1024);  // sparse: costs no disk
       },
       ERROR_CANTREAD, "\" is larger than 64 MiB, far more than any registry holds (error 1012)"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directory(folder_);
    ::chmod(folder_.c_str(), 0700);
    UseRegistry(file_);
    c.setUp();
    const std::string before = FolderState();
    HKEY key = reinterpret_cast<HKEY>(0x5A5A);
    EXPECT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, u"Kept", 0, KEY_READ, &key), c.expected);
    EXPECT_EQ(key, nullptr);
    EXPECT_NE(FailureText(c.expected).find(c.description), std::string::npos) << FailureText(c.expected);
    EXPECT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, u"New", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              c.expected);
    EXPECT_NE(FailureText(c.expected).find(c.description), std::string::npos) << FailureText(c.expected);
    EXPECT_EQ(RegDeleteTreeW(HKEY_CLASSES_ROOT, u"Kept"), c.expected);
    EXPECT_EQ(FolderState(), before) << "a refused registry was changed";
  }
}

TEST_F(RegistrySafetyTest, FileOfAnotherUserIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
  WriteFile("tintra-registry 1\nkey \"Kept\"\nend 1\n");
  ASSERT_EQ(::chown(file_.c_str(), 4321, 4321), 0);
  HKEY key = nullptr;
  EXPECT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, u"Kept", 0, KEY_READ, &key), ERROR_ACCESS_DENIED);
  EXPECT_NE(FailureText(ERROR_ACCESS_DENIED).find("\" is refused: it belongs to user 4321, neither you nor root"),
            std::string::npos)
      << FailureText(ERROR_ACCESS_DENIED);
}

TEST_F(RegistrySafetyTest, FolderThatDoesNotExistIsAnEmptyRegistryThatCannotBeWritten) {
  const std::string missing = folder_ + "/missing";
  UseRegistry(missing + "/registry");
  HKEY key = nullptr;
  EXPECT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, u"Kept", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, u"New", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(FailureText(ERROR_PATH_NOT_FOUND), "registry file \"" + missing + "/registry\" cannot be written: its folder \"" +
                                                   missing + "\" does not exist (error 3)");
  EXPECT_FALSE(std::filesystem::exists(missing)) << "only the default location gets its folders made";
}

TEST_F(RegistrySafetyTest, StickyFolderOthersMayWriteIsAccepted) {
  ::chmod(folder_.c_str(), 01777);  // as /tmp: others may add names but not replace ours
  RegCloseKey(Create(u"Kept"));
  EXPECT_TRUE(KeyExists(u"Kept"));
}

TEST_F(RegistrySafetyTest, LinkIsWrittenWhereItPointsAndStaysALink) {
  struct Case {
    const char *label;
    bool targetExists;
  };
  for (const Case c : {Case{"to a file", true}, Case{"to a file not yet made", false}}) {
    SCOPED_TRACE(c.label);
    const std::string target = folder_ + "/target";
    std::filesystem::remove(file_);
    std::filesystem::remove(target);
    if (c.targetExists) {
      std::ofstream(target) << "tintra-registry 1\nkey \"Old\"\nend 1\n";
      ::chmod(target.c_str(), 0600);
    }
    std::filesystem::create_symlink("target", file_);  // relative to the link's folder
    RegCloseKey(Create(u"New"));
    EXPECT_TRUE(std::filesystem::is_symlink(file_)) << "the link was replaced by a plain file";
    std::ifstream in(target);
    const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, c.targetExists ? "tintra-registry 1\nkey \"New\"\nkey \"Old\"\nend 2\n"
                                      : "tintra-registry 1\nkey \"New\"\nend 1\n");
    EXPECT_TRUE(KeyExists(u"New"));
  }
}

}  // namespace
