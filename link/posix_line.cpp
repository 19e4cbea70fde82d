#include "link/posix_line.h"

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

namespace tintra::link::posix {
namespace {

Wait WaitFor(int fd, short events, int timeoutMs) {
  // A signal ends the poll early; the wait then goes on for the time left, not the whole
  // time-out again, or signals arriving more often than the time-out would keep it waiting.
  const Deadline deadline(timeoutMs);
  for (bool first = true;; first = false) {
    pollfd p{fd, events, 0};
    const int n = poll(&p, 1, first || timeoutMs < 0 ? timeoutMs : deadline.RemainingMs());
    if (n > 0) {
      if (p.revents & POLLNVAL) return Wait::Failed;
      // A hang-up or an error is "ready": the read or write that follows reports it.
      return Wait::Ready;
    }
    if (n == 0) return Wait::TimedOut;
    if (errno != EINTR) return Wait::Failed;
  }
}

class DescriptorLine final : public Line {
 public:
  DescriptorLine(int fd, Descriptor kind) : fd_(fd), kind_(kind) {}
  ~DescriptorLine() override { close(fd_); }

  long ReadNow(char* destination, std::size_t capacity) override {
    for (;;) {
      const ssize_t n = read(fd_, destination, capacity);
      if (n > 0) return static_cast<long>(n);
      if (n == 0) return -1;  // end of stream: the peer has gone
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
      return -1;
    }
  }

  long Read(char* destination, std::size_t capacity, int timeoutMs) override {
    switch (WaitReadable(fd_, timeoutMs)) {
      case Wait::Ready: return ReadNow(destination, capacity);
      case Wait::TimedOut: return 0;
      case Wait::Failed: break;
    }
    return -1;
  }

  bool Write(const char* data, std::size_t length, int timeoutMs) override {
    const Deadline deadline(timeoutMs);
    std::size_t done = 0;
    while (done < length) {
      const ssize_t n = kind_ == Descriptor::Socket ? send(fd_, data + done, length - done, MSG_NOSIGNAL)
                                                    : write(fd_, data + done, length - done);
      if (n > 0) {
        done += static_cast<std::size_t>(n);
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        if (WaitWritable(fd_, deadline.RemainingMs()) != Wait::Ready) return false;
        continue;
      }
      return false;
    }
    return true;
  }

  void FlushInput() override {
    if (kind_ == Descriptor::Tty) tcflush(fd_, TCIFLUSH);
  }

  bool Drain() override {
    if (kind_ != Descriptor::Tty) return true;
    for (;;) {
      if (tcdrain(fd_) == 0) return true;
      if (errno == EINTR) continue;
      // A line that hangs up once the write has taken the whole command is left to the receive
      // that follows, which reports it as it reports a hang-up a moment later: which of the two
      // calls meets the hang-up must not depend on when the peer's close was scheduled.
      return errno == EIO && HungUp();
    }
  }

 private:
  bool HungUp() const {
    pollfd p{fd_, POLLOUT, 0};
    return poll(&p, 1, 0) == 1 && (p.revents & POLLHUP) != 0;
  }

  int fd_;
  Descriptor kind_;
};

}  // namespace

Wait WaitReadable(int fd, int timeoutMs) { return WaitFor(fd, POLLIN, timeoutMs); }
Wait WaitWritable(int fd, int timeoutMs) { return WaitFor(fd, POLLOUT, timeoutMs); }

std::unique_ptr<Line> MakeLine(int fd, Descriptor kind) { return std::make_unique<DescriptorLine>(fd, kind); }

}  // namespace tintra::link::posix
