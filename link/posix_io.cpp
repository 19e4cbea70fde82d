#include "link/posix_io.h"

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace posix_io {

int Deadline::RemainingMs() const {
  auto left = end_ - std::chrono::steady_clock::now();
  if (left <= std::chrono::steady_clock::duration::zero()) return 0;
  auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
  return ms > 0x7fffffff ? 0x7fffffff : static_cast<int>(ms);
}

namespace {

Wait WaitFor(int fd, short events, int timeoutMs) {
  // A signal ends the poll early; the wait then goes on for the time left, not the whole
  // time-out again, or signals arriving more often than the time-out would keep it waiting.
  const Deadline deadline(timeoutMs);
  for (bool first = true;; first = false) {
    pollfd p{fd, events, 0};
    int n = poll(&p, 1, first || timeoutMs < 0 ? timeoutMs : deadline.RemainingMs());
    if (n > 0) {
      if (p.revents & POLLNVAL) return Wait::Failed;
      // A hang-up or an error is "ready": the read or write that follows reports it.
      return Wait::Ready;
    }
    if (n == 0) return Wait::TimedOut;
    if (errno != EINTR) return Wait::Failed;
  }
}

}  // namespace

Wait WaitReadable(int fd, int timeoutMs) { return WaitFor(fd, POLLIN, timeoutMs); }
Wait WaitWritable(int fd, int timeoutMs) { return WaitFor(fd, POLLOUT, timeoutMs); }

long ReadAvailable(int fd, char* destination, std::size_t capacity) {
  for (;;) {
    ssize_t n = read(fd, destination, capacity);
    if (n > 0) return static_cast<long>(n);
    if (n == 0) return -1;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
    return -1;
  }
}

bool DiscardInput(int fd) {
  // Far more than any late reply; a peer that sends more without pause would keep the discard
  // (and the command after it) from ever ending.
  constexpr std::size_t kMostStaleBytes = 1 << 20;
  char scratch[512];
  for (std::size_t discarded = 0; discarded <= kMostStaleBytes;) {
    long n = ReadAvailable(fd, scratch, sizeof scratch);
    if (n == 0) return true;
    if (n < 0) return false;
    discarded += static_cast<std::size_t>(n);
  }
  return false;
}

bool WriteAll(int fd, const char* data, std::size_t length, const Deadline& deadline, bool socket) {
  std::size_t done = 0;
  while (done < length) {
    ssize_t n = socket ? send(fd, data + done, length - done, MSG_NOSIGNAL) : write(fd, data + done, length - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (WaitWritable(fd, deadline.RemainingMs()) != Wait::Ready) return false;
      continue;
    }
    return false;
  }
  return true;
}

bool ReadExact(int fd, char* destination, std::size_t length, const Deadline& deadline) {
  std::size_t done = 0;
  while (done < length) {
    long n = ReadAvailable(fd, destination + done, length - done);
    if (n < 0) return false;
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (WaitReadable(fd, deadline.RemainingMs()) != Wait::Ready) return false;
  }
  return true;
}

}  // namespace posix_io
