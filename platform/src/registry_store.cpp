#include "registry_store.h"

#include "registry_format.h"

#include <cerrno>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform_registry {
namespace {

struct Location {
  std::string file;
  bool isDefault = false;  // only the default location has its folders created on demand
};

std::string HomeDirectory() {
  if (const char *home = std::getenv("HOME"); home && *home) return home;
  if (const passwd *entry = getpwuid(geteuid()); entry && entry->pw_dir) return entry->pw_dir;
  return {};
}

Location RegistryLocation() {
  if (const char *named = std::getenv("TINTRA_REGISTRY"); named && *named) return {named, false};
  std::string config;
  if (const char *xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/') {
    config = xdg;
  } else {
    const std::string home = HomeDirectory();
    if (home.empty()) return {};
    config = home + "/.config";
  }
  return {config + "/tintra/registry", true};
}

std::string DirectoryOf(const std::string &file) {
  const auto slash = file.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : file.substr(0, slash);
}

bool MakeDirectories(const std::string &directory) {
  std::size_t pos = 1;
  while (true) {
    pos = directory.find('/', pos);
    const std::string part = directory.substr(0, pos);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (pos == std::string::npos) return true;
    ++pos;
  }
}

// Writes go through a symbolic link to the file it names, not over the link.
std::string ResolvedFile(const std::string &file) {
  if (char *real = ::realpath(file.c_str(), nullptr)) {
    std::string resolved = real;
    std::free(real);
    return resolved;
  }
  return file;
}

class FileLock {
 public:
  FileLock(const std::string &lockFile, int operation) {
    fd_ = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0 && operation == LOCK_SH) fd_ = ::open(lockFile.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) return;
    int result;
    do {
      result = ::flock(fd_, operation);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  ~FileLock() {
    if (fd_ >= 0) ::close(fd_);  // closing drops the lock
  }
  FileLock(const FileLock &) = delete;
  FileLock &operator=(const FileLock &) = delete;
  bool Held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

bool ReadAll(int fd, std::string &content) {
  char buffer[65536];
  while (true) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) return true;
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    content.append(buffer, static_cast<std::size_t>(n));
  }
}

// Reads and parses the file; *mode receives its permissions when it exists.
LSTATUS Load(const std::string &file, Key &root, mode_t *mode) {
  root = Key{};
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return (errno == ENOENT || errno == ENOTDIR) ? ERROR_SUCCESS : ERROR_CANTREAD;
  struct stat info {};
  std::string content;
  const bool read = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ReadAll(fd, content);
  ::close(fd);
  if (!read) return ERROR_CANTREAD;
  if (mode) *mode = info.st_mode & 07777;
  return Parse(content, root) ? ERROR_SUCCESS : ERROR_REGISTRY_CORRUPT;
}

bool WriteAll(int fd, const std::string &content) {
  std::size_t done = 0;
  while (done < content.size()) {
    const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

LSTATUS Store(const std::string &file, const Key &root, mode_t mode) {
  const std::string directory = DirectoryOf(file);
  std::string temporary = file + ".XXXXXX";
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return ERROR_CANTWRITE;
  const bool written = ::fchmod(fd, mode) == 0 && WriteAll(fd, Serialize(root)) && ::fsync(fd) == 0;
  const bool closed = ::close(fd) == 0;
  if (!written || !closed || ::rename(temporary.c_str(), file.c_str()) != 0) {
    ::unlink(temporary.c_str());
    return ERROR_CANTWRITE;
  }
  // The rename itself is durable only once the folder is flushed.
  if (const int dirFd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
  return ERROR_SUCCESS;
}

}  // namespace

std::string RegistryFile(bool &isDefault) {
  const Location location = RegistryLocation();
  isDefault = location.isDefault;
  return location.file;
}

LSTATUS ReadRegistry(Key &root) {
  const Location location = RegistryLocation();
  if (location.file.empty()) return ERROR_CANTREAD;
  const std::string file = ResolvedFile(location.file);
  // Readers need the lock only for company: every replacement is a whole-file rename.
  FileLock lock(file + ".lock", LOCK_SH);
  return Load(file, root, nullptr);
}

LSTATUS ChangeRegistry(const Change &change) {
  const Location location = RegistryLocation();
  if (location.file.empty()) return ERROR_CANTWRITE;
  if (location.isDefault && !MakeDirectories(DirectoryOf(location.file))) return ERROR_CANTWRITE;
  const std::string file = ResolvedFile(location.file);
  FileLock lock(file + ".lock", LOCK_EX);
  if (!lock.Held()) return ERROR_CANTWRITE;
  Key root;
  mode_t mode = 0600;
  if (const LSTATUS status = Load(file, root, &mode); status != ERROR_SUCCESS) return status;
  bool modified = false;
  if (const LSTATUS status = change(root, modified); status != ERROR_SUCCESS) return status;
  return modified ? Store(file, root, mode) : ERROR_SUCCESS;
}

}  // namespace platform_registry
