/*
 * Finds, checks, reads and replaces the file that holds the registry, and lets one writer at a
 * time work on it. Locate turns the environment into a Location, following links and noting the
 * folders it passes; CheckTrusted judges that Location by owners and modes. ReadFile does not make
 * that check itself, so it belongs before a read, while WriteLock::Take includes it. A writer
 * holds the lock across its read and ReplaceFile; since the new file is renamed into place whole,
 * readers need no lock. Failures are recorded as text before their code is returned.
 */
#include "registry_file.h"

#include "failure_text.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform_registry {
namespace {

using platform_failure::Quoted;

constexpr int kMaxLinks = 40;                     // as the kernel allows in one path
constexpr off_t kMaxFileSize = 64 * 1024 * 1024;  // far beyond any registration; bounds the read
constexpr time_t kClockTick = 2;                  // seconds; the coarsest file time there is (FAT)

// HOME wins if it is set and not empty, then the user database is asked. An empty result means
// there is no home folder, which NameRegistry turns into a failure.
std::string HomeDirectory() {
  if (const char *home = std::getenv("HOME"); home && *home) return home;
  if (const passwd *entry = getpwuid(geteuid()); entry && entry->pw_dir) return entry->pw_dir;
  return {};
}

// "/etc/registry" gives "/etc", "/registry" gives "/" and "registry" gives ".". Without the case
// for position 0 the root folder would come out as an empty string.
std::string DirectoryOf(const std::string &file) {
  const auto slash = file.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : file.substr(0, slash);
}

std::string ModeText(mode_t mode) {
  // The mask drops the file type bits, leaving at most four octal digits, which fit with the
  // terminator: 0100664 becomes "0664".
  char text[8];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

std::string ErrnoText(int error) { return std::strerror(error); }

// Returns the status it was given, so that a caller can record the reason and leave in one
// statement.
LSTATUS Fail(LSTATUS status, const Location &location, const std::string &what) {
  platform_failure::Record(status, FileInMessages(location) + " " + what + platform_failure::Win32CodeText(status));
  return status;
}

bool MakeDirectories(const std::string &directory) {
  // Starts behind the leading slash, so that the first part is never empty. For "/a/b" it makes
  // "/a" and then "/a/b"; folders that exist are passed over with their mode unchanged.
  std::size_t pos = 1;
  while (true) {
    pos = directory.find('/', pos);
    const std::string part = directory.substr(0, pos);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (pos == std::string::npos) return true;
    ++pos;
  }
}

// Root counts as trusted because it can change the user's files anyway.
bool TrustedOwner(uid_t owner) { return owner == ::geteuid() || owner == 0; }

// Who besides the owner may write: a folder with the sticky bit lets others add names but not
// replace or remove ours, and a file they add there is refused by its owner.
bool OthersMayWrite(const struct stat &info) {
  if ((info.st_mode & (S_IWGRP | S_IWOTH)) == 0) return false;
  // A folder of mode 1777, such as /tmp, passes and one of mode 0777 does not. On a regular file
  // the sticky bit excuses nothing.
  return !(S_ISDIR(info.st_mode) && (info.st_mode & S_ISVTX));
}

std::string KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  return "not a regular file";
}

bool ReadAll(int fd, std::string &content) {
  char buffer[65536];
  while (true) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) return true;
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // Locate has checked the size already, but the file may have grown or been replaced since.
    // Setting errno gives the caller's message its reason.
    if (content.size() + static_cast<std::size_t>(n) > static_cast<std::size_t>(kMaxFileSize)) {
      errno = EFBIG;
      return false;
    }
    content.append(buffer, static_cast<std::size_t>(n));
  }
}

bool WriteAll(int fd, const std::string &content) {
  std::size_t done = 0;
  while (done < content.size()) {
    const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // A write may take fewer bytes than asked: if 60 of 100 go out, the next round offers the
    // remaining 40 from offset 60.
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

// Equal identities stand for unchanged content. A file renamed into place normally differs in its
// inode; the change time is compared as well because programs can set the modification time back,
// but not that one.
bool FileIdentity::operator==(const FileIdentity &other) const {
  return device == other.device && inode == other.inode && size == other.size &&
         modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec &&
         changed.tv_sec == other.changed.tv_sec && changed.tv_nsec == other.changed.tv_nsec;
}

FileIdentity IdentityOf(const struct stat &info) {
  return FileIdentity{info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_ctim};
}

// The wall clock, since Settled compares this with file times, which are kept in the same clock.
timespec Now() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return now;
}

// Tells whether an identity can be relied on later. Two changes within one tick can leave the same
// times, so a file read soon after a change might change again without its identity showing it.
bool Settled(const FileIdentity &identity, const timespec &readAt) {
  const timespec &latest = std::max(identity.modified, identity.changed, [](const timespec &a, const timespec &b) {
    return a.tv_sec != b.tv_sec ? a.tv_sec < b.tv_sec : a.tv_nsec < b.tv_nsec;
  });
  // Whole seconds, rounded against trusting: more than one full tick lies between them.
  return readAt.tv_sec - latest.tv_sec > kClockTick;
}

std::string FileInMessages(const Location &location) {
  std::string text = "registry file " + Quoted(location.named);
  if (location.file != location.named) text += " (a link to " + Quoted(location.file) + ")";
  return text;
}

bool NameRegistry(std::string &named, bool &isDefault) {
  isDefault = false;
  // Taken as it stands, even if relative. isDefault stays false, so WriteLock::Take will not
  // create missing folders for it.
  if (const char *variable = std::getenv("TINTRA_REGISTRY"); variable && *variable) {
    named = variable;
    return true;
  }
  std::string config;
  // A relative XDG_CONFIG_HOME is ignored, as the XDG base directory specification asks, and the
  // home folder is used instead.
  if (const char *xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/') {
    config = xdg;
  } else {
    const std::string home = HomeDirectory();
    if (home.empty()) return false;
    config = home + "/.config";
  }
  named = config + "/tintra/registry";
  isDefault = true;
  return true;
}

LSTATUS Locate(Location &location) {
  location = Location{};
  if (!NameRegistry(location.named, location.isDefault)) {
    platform_failure::Record(ERROR_CANTREAD, "no registry file: TINTRA_REGISTRY is not set and there is no home folder" +
                                                 platform_failure::Win32CodeText(ERROR_CANTREAD));
    return ERROR_CANTREAD;
  }
  // Follows symbolic links by hand, so that a link whose target does not exist yet still leads
  // to the place where the file will be written.
  std::string path = location.named;
  // Collects the folder of the named path and of each link target, because whoever can write to
  // one of them could swap the link or the file in it.
  location.folders.push_back(DirectoryOf(path));
  for (int links = 0;; ++links) {
    // Set before the lookup, so that a link to a missing file leaves the target's path here, where
    // ReplaceFile will create it.
    location.file = path;
    if (::lstat(path.c_str(), &location.info) != 0) {
      if (errno == ENOENT || errno == ENOTDIR) return ERROR_SUCCESS;  // no file: an empty registry
      return Fail(ERROR_CANTREAD, location, "cannot be looked at: " + ErrnoText(errno));
    }
    if (!S_ISLNK(location.info.st_mode)) break;
    // The counter equals the links already followed, so a chain of 40 passes and the 41st link is
    // refused. This also ends a loop of links.
    if (links == kMaxLinks) return Fail(ERROR_CANTREAD, location, "is a chain of more than 40 symbolic links");
    std::string target(PATH_MAX, '\0');
    const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
    // readlink adds no terminator and cuts a long target without an error, so a result that fills
    // the whole buffer is treated as cut off.
    if (length <= 0 || static_cast<std::size_t>(length) >= target.size())
      return Fail(ERROR_CANTREAD, location, "is a symbolic link that cannot be read");
    target.resize(static_cast<std::size_t>(length));
    // A relative target counts from the folder of the link, not from the working directory: a link
    // /a/reg to "b/reg" leads to /a/b/reg.
    path = target.front() == '/' ? target : DirectoryOf(path) + "/" + target;
    location.folders.push_back(DirectoryOf(path));
  }
  if (!S_ISREG(location.info.st_mode))
    return Fail(ERROR_CANTREAD, location, "is " + KindOf(location.info.st_mode) + ", not a registry file");
  if (location.info.st_size > kMaxFileSize)
    return Fail(ERROR_CANTREAD, location, "is larger than 64 MiB, far more than any registry holds");
  location.exists = true;
  return ERROR_SUCCESS;
}

// Works on the file details that Locate stored, but looks at the folders afresh. A file that does
// not exist yet is judged by its folders alone.
LSTATUS CheckTrusted(const Location &location) {
  std::vector<std::string> folders = location.folders;
  // Sorting brings equal names together so that unique can drop them; links within one folder
  // would otherwise have it checked repeatedly.
  std::sort(folders.begin(), folders.end());
  folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
  for (const std::string &folder : folders) {
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0) continue;  // no folder, no file in it to distrust
    if (!TrustedOwner(info.st_uid))
      return Fail(ERROR_ACCESS_DENIED, location,
                  "is refused: its folder " + Quoted(folder) + " belongs to user " + std::to_string(info.st_uid) +
                      ", who could replace it");
    if (OthersMayWrite(info))
      return Fail(ERROR_ACCESS_DENIED, location,
                  "is refused: its folder " + Quoted(folder) + " may be written by its group or others (mode " +
                      ModeText(info.st_mode) + "), who could replace it; chmod go-w the folder");
  }
  if (!location.exists) return ERROR_SUCCESS;
  if (!TrustedOwner(location.info.st_uid))
    return Fail(ERROR_ACCESS_DENIED, location,
                "is refused: it belongs to user " + std::to_string(location.info.st_uid) + ", neither you nor root");
  if (OthersMayWrite(location.info))
    return Fail(ERROR_ACCESS_DENIED, location,
                "is refused: it may be written by its group or others (mode " + ModeText(location.info.st_mode) +
                    "), who could make every client load a module of theirs; chmod go-w the file");
  return ERROR_SUCCESS;
}

LSTATUS ReadFile(const Location &location, bool &exists, FileIdentity &identity, std::string &content) {
  exists = false;
  content.clear();
  // O_NONBLOCK: should a FIFO have taken the file's place since Locate, opening it does not wait
  // for a writer, and fstat then refuses it.
  const int fd = ::open(location.file.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    // A missing file is no failure: the call succeeds with exists false and empty content.
    if (errno == ENOENT) return ERROR_SUCCESS;
    if (errno == EACCES) return Fail(ERROR_ACCESS_DENIED, location, "cannot be read: " + ErrnoText(errno));
    // O_NOFOLLOW makes open fail with ELOOP on a link. Locate has already resolved the links, so
    // one found here has appeared since.
    if (errno == ELOOP) return Fail(ERROR_CANTREAD, location, "was replaced by a symbolic link while being read");
    return Fail(ERROR_CANTREAD, location, "cannot be opened: " + ErrnoText(errno));
  }
  struct stat info {};
  LSTATUS status = ERROR_SUCCESS;
  // Asks the open descriptor, not the path, so the answer is about the very file that is read
  // below.
  if (::fstat(fd, &info) != 0) {
    status = Fail(ERROR_CANTREAD, location, "cannot be looked at: " + ErrnoText(errno));
  } else if (!S_ISREG(info.st_mode)) {
    status = Fail(ERROR_CANTREAD, location, "is " + KindOf(info.st_mode) + ", not a registry file");
  } else if (!ReadAll(fd, content)) {
    status = Fail(ERROR_CANTREAD, location, "cannot be read: " + ErrnoText(errno));
  } else {
    exists = true;
    // These details were taken before the reading. If the file is changed during it, the identity
    // is the older one and will not match the changed file later.
    identity = IdentityOf(info);
  }
  ::close(fd);
  return status;
}

LSTATUS ReplaceFile(const Location &location, const std::string &content, mode_t mode, FileIdentity &identity) {
  // The new file is made beside the old one because rename cannot move a file to another file
  // system.
  std::string temporary = location.file + ".XXXXXX";
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return Fail(ERROR_CANTWRITE, location, "cannot be written: no new file beside it: " + ErrnoText(errno));
  int error = 0;
  // mkostemp creates the file with mode 0600, so the wanted mode is set explicitly. The content is
  // flushed before the rename below; otherwise a crash could leave the registry's name on an
  // incomplete file.
  if (::fchmod(fd, mode & 0777) != 0 || !WriteAll(fd, content) || ::fsync(fd) != 0) error = errno;
  if (error == 0 && ::rename(temporary.c_str(), location.file.c_str()) != 0) error = errno;
  struct stat info {};
  if (error == 0 && ::fstat(fd, &info) != 0) error = errno;  // after the rename, which changes ctime
  // Closing can report a write error that was held back until then. An earlier error is kept, as
  // it is the real cause.
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error != 0) {
    ::unlink(temporary.c_str());
    return Fail(ERROR_CANTWRITE, location, "cannot be written: " + ErrnoText(error) + "; it is left as it was");
  }
  identity = IdentityOf(info);
  // The rename itself is durable only once the folder is flushed.
  if (const int folder = ::open(DirectoryOf(location.file).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); folder >= 0) {
    ::fsync(folder);
    ::close(folder);
  }
  return ERROR_SUCCESS;
}

LSTATUS WriteLock::Take(const Location &location, std::unique_ptr<WriteLock> &lock) {
  const std::string folder = DirectoryOf(location.file);
  // Only the default location gets its folders created; for a path the user named, a missing
  // folder is reported below.
  if (location.isDefault && !MakeDirectories(folder))
    return Fail(ERROR_CANTWRITE, location, "cannot be written: its folder cannot be created: " + ErrnoText(errno));
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
    return Fail(ERROR_PATH_NOT_FOUND, location, "cannot be written: its folder " + Quoted(folder) + " does not exist");
  // Comes after the folders are made, so that they are checked too, and before the lock file is
  // created in them.
  if (LSTATUS status = CheckTrusted(location); status != ERROR_SUCCESS) return status;
  // The lock is on a file of its own because ReplaceFile puts a new inode under the registry's
  // name: a lock on the old inode would not hold back a writer that opens the new one.
  const std::string lockFile = location.file + ".lock";
  const int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600);
  if (fd < 0) {
    const LSTATUS status = errno == EACCES || errno == EROFS ? ERROR_ACCESS_DENIED : ERROR_CANTWRITE;
    return Fail(status, location, "cannot be written: its lock file " + Quoted(lockFile) + ": " + ErrnoText(errno));
  }
  // The lock file may have existed before, so its kind and owner are checked on the descriptor.
  // O_NONBLOCK above keeps the open from waiting on a FIFO.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || !TrustedOwner(info.st_uid)) {
    ::close(fd);
    return Fail(ERROR_ACCESS_DENIED, location,
                "cannot be written: its lock file " + Quoted(lockFile) + " is not a regular file of yours");
  }
  int result;
  do {
    // Waits until the writer holding the lock lets go; a signal during the wait just starts it
    // again.
    result = ::flock(fd, LOCK_EX);
  } while (result != 0 && errno == EINTR);
  if (result != 0) {
    // Saved first, because close may overwrite errno.
    const int error = errno;
    ::close(fd);
    return Fail(ERROR_CANTWRITE, location, "cannot be locked for writing: " + ErrnoText(error));
  }
  // From here the object owns the descriptor. On the failure paths above, lock is left as the
  // caller passed it.
  lock.reset(new WriteLock(fd));
  return ERROR_SUCCESS;
}

// The lock file itself stays on disk. Were it removed, a writer waiting on the old file and one
// creating a new file could both believe they hold the lock.
WriteLock::~WriteLock() { ::close(fd_); }  // closing drops the lock

}  // namespace platform_registry
