// Whole files on POSIX systems. Names are turned into UTF-8, the encoding file names have here.
#include "whole_file.h"
#include "whole_file_chunks.h"

#include <windows.h>

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>

namespace tintra {

namespace {

// The file name as UTF-8; none for an empty name, one holding a NUL (which would name another
// file) or one that is no valid UTF-16.
std::optional<std::string> SystemPath(const IdText& name) {
  if (name.empty() || name.size() > PATH_MAX) return std::nullopt;
  for (const OLECHAR c : name) {
    if (c == 0) return std::nullopt;
  }
  const int length = static_cast<int>(name.size());
  const int needed = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, name.data(), length, nullptr, 0, nullptr,
                                         nullptr);
  if (needed <= 0) return std::nullopt;
  std::string path(static_cast<std::size_t>(needed), '\0');
  if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, name.data(), length, path.data(), needed, nullptr,
                          nullptr) != needed) {
    return std::nullopt;
  }
  return path;
}

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() { Close(); }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // False when closing reported an error (a write the system could not complete).
  bool Close() {
    if (fd_ < 0) return true;
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// What a name that is a symbolic link stands for, so that the link stays and its file is
// replaced; the name itself otherwise (also for a link to nothing).
std::string ResolvedTarget(const std::string& path) {
  struct stat link {};
  if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return path;
  std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
  return real ? std::string(real.get()) : path;
}

// Splits "dir/name" into "dir/" (empty for the current directory) and "name".
std::pair<std::string, std::string> DirectoryAndName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {std::string(), path};
  return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

std::string TemporaryName(const std::string& directory, const std::string& name) {
  static std::atomic<unsigned> counter{0};
  const auto ticks = static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
  char suffix[64];
  std::snprintf(suffix, sizeof suffix, ".%ld-%u-%llx.tmp", static_cast<long>(::getpid()), counter.fetch_add(1),
                ticks & 0xFFFFFFFFull);
  return directory + "." + name.substr(0, kNamePrefixLength) + suffix;
}

// A device, a pipe or the like has nothing to protect: it takes the bytes as an open for writing
// gives them.
bool WriteInPlace(const std::string& path, std::string_view bytes) {
  FileDescriptor file(::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY));
  if (!file.valid()) return false;
  const bool written = WriteAll(file.get(), bytes);
  return file.Close() && written;
}

// Makes the rename itself durable; a directory that cannot be synchronised leaves the rename done.
void SyncDirectory(const std::string& directory) {
  FileDescriptor dir(::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.valid()) ::fsync(dir.get());
}

}  // namespace

bool ReadWholeFile(const IdText& name, std::size_t limit, std::string& bytes) {
  bytes.clear();
  const std::optional<std::string> path = SystemPath(name);
  if (!path) return false;
  FileDescriptor file(::open(path->c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
  if (!file.valid()) return false;
  return ReadChunksUpTo(limit, bytes, [&](char* buffer, std::size_t size) -> long {
    ssize_t got;
    do {
      got = ::read(file.get(), buffer, size);
    } while (got < 0 && errno == EINTR);
    return static_cast<long>(got);
  });
}

bool ReplaceWholeFile(const IdText& name, std::string_view bytes) {
  const std::optional<std::string> path = SystemPath(name);
  if (!path) return false;
  const std::string target = ResolvedTarget(*path);
  struct stat existing {};
  const bool exists = ::stat(target.c_str(), &existing) == 0;
  if (exists && S_ISDIR(existing.st_mode)) return false;
  if (exists && !S_ISREG(existing.st_mode)) return WriteInPlace(target, bytes);
  // A file its owner made read-only stays as it is, as an open for writing would leave it.
  if (exists && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return false;

  const auto [directory, fileName] = DirectoryAndName(target);
  if (fileName.empty()) return false;
  std::string temporary;
  int fd = -1;
  for (int attempt = 0; attempt < kTemporaryNameAttempts && fd < 0; ++attempt) {
    temporary = TemporaryName(directory, fileName);
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0 && errno != EEXIST) return false;
  }
  FileDescriptor file(fd);
  if (!file.valid()) return false;
  // The replacement keeps the permissions of the file it replaces.
  if (exists) ::fchmod(file.get(), existing.st_mode & 07777);
  const bool complete = WriteAll(file.get(), bytes) && ::fsync(file.get()) == 0;
  if (!file.Close() || !complete || ::rename(temporary.c_str(), target.c_str()) != 0) {
    ::unlink(temporary.c_str());
    return false;
  }
  SyncDirectory(directory);
  return true;
}

}  // namespace tintra
