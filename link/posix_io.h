// Waiting and moving bytes on a file descriptor with a deadline, for the POSIX transports. Every
// wait is a poll(); nothing sleeps in a loop.
#pragma once

#include <chrono>
#include <cstddef>

namespace posix_io {

class Deadline {
 public:
  explicit Deadline(long milliseconds)
      : end_(std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds < 0 ? 0 : milliseconds)) {}
  // Milliseconds left, rounded up so a wait never ends early; 0 once passed.
  int RemainingMs() const;
  bool Passed() const { return std::chrono::steady_clock::now() >= end_; }

 private:
  std::chrono::steady_clock::time_point end_;
};

enum class Wait { Ready, TimedOut, Failed };

// Waits until `fd` is readable (or has hung up, which a read then reports) or writable.
Wait WaitReadable(int fd, int timeoutMs);
Wait WaitWritable(int fd, int timeoutMs);

// Reads what is there without waiting: the count (> 0), 0 when nothing is there, -1 on an error
// or at the end of the stream.
long ReadAvailable(int fd, char* destination, std::size_t capacity);
// Throws away everything readable now. False when the stream has ended or failed, or when it
// goes on delivering far beyond any stale reply (a line that never falls silent).
bool DiscardInput(int fd);
// Writes all bytes before the deadline; `socket` avoids SIGPIPE on a closed peer.
bool WriteAll(int fd, const char* data, std::size_t length, const Deadline& deadline, bool socket);
// Reads exactly `length` bytes before the deadline.
bool ReadExact(int fd, char* destination, std::size_t length, const Deadline& deadline);

}  // namespace posix_io
