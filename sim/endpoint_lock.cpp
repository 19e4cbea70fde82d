#include "endpoint_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string_view>

namespace krosim {

namespace {

// What a lock file holds; a file with other content is someone else's and is left alone.
constexpr std::string_view kMark = "kro-sim ";
constexpr std::size_t kMaxContent = 64;

std::string content_of(int fd) {
  char buf[kMaxContent];
  const ssize_t n = ::pread(fd, buf, sizeof buf, 0);
  return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
}

bool is_our_mark(const std::string& content) {
  return content.empty() || content.compare(0, kMark.size(), kMark) == 0;
}

// The holder's process id as the lock file states it ("kro-sim 1234\n"), or "".
std::string holder_of(const std::string& content) {
  if (content.compare(0, kMark.size(), kMark) != 0) return {};
  const std::string rest = content.substr(kMark.size());
  const std::size_t end = rest.find_first_not_of("0123456789");
  return rest.substr(0, end);
}

}  // namespace

EndpointLock lock_endpoint(const std::string& path) {
  const std::string lock_path = path + ".lock";
  // The holder removes its lock file while it still holds the lock; whoever opened the old file
  // just before then gets a lock on a file that is gone, sees that, and starts again.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const int fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
      throw std::runtime_error("cannot make the lock file " + lock_path + " for " + path + ": " +
                               std::strerror(errno));
    }
    struct stat held{};
    if (::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode)) {
      ::close(fd);
      throw std::runtime_error(lock_path + " is not a lock file (a regular file)");
    }
    const std::string content = content_of(fd);
    if (!is_our_mark(content)) {
      ::close(fd);
      throw std::runtime_error(lock_path + " exists and is not a kro-sim lock file; " + path +
                               " is left alone");
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int e = errno;
      ::close(fd);
      if (e == EWOULDBLOCK) {
        const std::string holder = holder_of(content);
        throw std::runtime_error(path + " is in use by another kro-sim" +
                                 (holder.empty() ? std::string() : " (process " + holder + ")") +
                                 "; stop that one first or choose another path");
      }
      throw std::runtime_error("cannot lock " + lock_path + ": " + std::strerror(e));
    }
    struct stat named{};
    if (::stat(lock_path.c_str(), &named) != 0 || named.st_dev != held.st_dev ||
        named.st_ino != held.st_ino) {
      ::close(fd);
      continue;
    }
    const std::string mark = std::string(kMark) + std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, mark.data(), mark.size(), 0) < 0) {
      const int e = errno;
      ::unlink(lock_path.c_str());
      ::close(fd);
      throw std::runtime_error("cannot write the lock file " + lock_path + ": " + std::strerror(e));
    }
    return {fd, lock_path};
  }
  throw std::runtime_error("cannot lock " + lock_path + ": it keeps being replaced");
}

void unlock_endpoint(EndpointLock& lock) {
  if (lock.fd < 0) return;
  ::unlink(lock.lock_path.c_str());  // while still held: see lock_endpoint
  ::close(lock.fd);
  lock.fd = -1;
  lock.lock_path.clear();
}

}  // namespace krosim
