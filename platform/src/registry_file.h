// The registry file in the file system: where it is, whether it may be trusted, reading its bytes
// without blocking, and replacing it whole. Every failure records a description that names the
// file and says what is wrong (see failure_text.h).
#pragma once

#include <platform/activation.h>

#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <time.h>

namespace platform_registry {

// What tells one version of the file from another without reading it. Our own writers always
// replace the file, so every change of theirs gives a new inode; the size and both times catch
// the changes of anyone who writes in place, except a rewrite of the same size within one tick
// of the file system's clock, which Settled() covers.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};
  timespec changed{};
  bool operator==(const FileIdentity &other) const;
};

// Whether content read at readAt is certainly all the file with this identity will ever hold:
// a later write in place could keep every field of the identity only while the file's clock has
// not moved on from its times, and no file system's clock ticks more coarsely than 2 s.
bool Settled(const FileIdentity &identity, const timespec &readAt);
timespec Now();
FileIdentity IdentityOf(const struct stat &info);

// The path named (TINTRA_REGISTRY, else the per-user default) and the file it leads to.
struct Location {
  std::string named;
  std::string file;                  // after symbolic links: where the content is read and written
  bool isDefault = false;            // the default location gets its folders created on demand
  std::vector<std::string> folders;  // the folders of named, of each link's target and of file
  bool exists = false;               // a regular file is at file (anything else is refused by Locate)
  struct stat info {};               // of file, when it exists
};

// The path the registry is named by: TINTRA_REGISTRY, else the per-user default (*isDefault).
// False when there is none (no home folder for the default).
bool NameRegistry(std::string &named, bool &isDefault);

// Finds the file and looks at it without opening it (a FIFO or device is refused here, before
// anything could block on it). ERROR_SUCCESS also when there is no file.
LSTATUS Locate(Location &location);

// Refuses a file, or a folder on the way to it, that someone other than its user (or root) owns
// or may write into: the file names the modules every client loads.
LSTATUS CheckTrusted(const Location &location);

// Reads the whole file. *exists false: it is gone (an empty registry).
LSTATUS ReadFile(const Location &location, bool &exists, FileIdentity &identity, std::string &content);

// Replaces the file with content in one rename, keeping mode; identity of the new file.
LSTATUS ReplaceFile(const Location &location, const std::string &content, mode_t mode, FileIdentity &identity);

// The exclusive lock of the writers of one file, held while it lives. Creating it creates the
// default location's folders and refuses a missing or untrusted folder.
class WriteLock {
 public:
  static LSTATUS Take(const Location &location, std::unique_ptr<WriteLock> &lock);
  ~WriteLock();
  WriteLock(const WriteLock &) = delete;
  WriteLock &operator=(const WriteLock &) = delete;

 private:
  explicit WriteLock(int fd) : fd_(fd) {}
  int fd_;
};

// `registry file "NAMED"`, with the file it leads to when that is another path.
std::string FileInMessages(const Location &location);

}  // namespace platform_registry
