// The USB endpoint for an instrument that appears as a serial device: the reply is a byte stream
// without transfers, so a chunk ends when a carriage return has come and the line then stays
// quiet briefly (more lines of the same reply follow at once), or when the chunk is full.
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "link/posix_io.h"
#include "link/usb_endpoint.h"

namespace {

constexpr int kQuietAfterLineMs = 20;

class TtyEndpoint final : public UsbEndpoint {
 public:
  explicit TtyEndpoint(int fd) : fd_(fd) {}
  ~TtyEndpoint() override { close(fd_); }

  LONG Send(const char* text, LONG length, LONG timeoutMs) override {
    if (length < 0) return -1;
    pending_.clear();
    tcflush(fd_, TCIFLUSH);
    if (!posix_io::DiscardInput(fd_)) return -1;
    posix_io::Deadline deadline(timeoutMs);
    return posix_io::WriteAll(fd_, text, static_cast<std::size_t>(length), deadline, false) ? length : -1;
  }

  LONG ReadChunk(char* destination, LONG timeoutMs, LONG maxBytes) override {
    if (maxBytes <= 0) return maxBytes == 0 ? 0 : -1;
    const auto wanted = static_cast<std::size_t>(maxBytes);
    posix_io::Deadline deadline(timeoutMs);
    for (;;) {
      if (pending_.size() >= wanted) return Deliver(destination, wanted);
      bool lineEnded = !pending_.empty() && pending_.back() == '\r';
      int wait = deadline.RemainingMs();
      if (lineEnded) wait = std::min(wait, kQuietAfterLineMs);
      posix_io::Wait ready = posix_io::WaitReadable(fd_, wait);
      if (ready == posix_io::Wait::Failed) return -1;
      if (ready == posix_io::Wait::TimedOut) {
        if (lineEnded) return Deliver(destination, pending_.size());
        return -1;  // nothing, or an unfinished line, by the time-out
      }
      char scratch[256];
      long n = posix_io::ReadAvailable(fd_, scratch, sizeof scratch);
      if (n < 0) return -1;
      pending_.append(scratch, static_cast<std::size_t>(n));
    }
  }

 private:
  LONG Deliver(char* destination, std::size_t count) {
    std::memcpy(destination, pending_.data(), count);
    pending_.erase(0, count);
    return static_cast<LONG>(count);
  }

  int fd_;
  std::string pending_;  // bytes read beyond the chunk delivered
};

}  // namespace

std::unique_ptr<UsbEndpoint> OpenTtyEndpoint(const std::string& path) {
  int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  termios settings{};
  if (tcgetattr(fd, &settings) != 0) {
    close(fd);
    return nullptr;
  }
  cfmakeraw(&settings);
  settings.c_cflag |= CLOCAL | CREAD;
  settings.c_cc[VMIN] = 1;  // with O_NONBLOCK: no data is EAGAIN, and 0 only means the line has gone
  settings.c_cc[VTIME] = 0;
  if (tcsetattr(fd, TCSANOW, &settings) != 0) {
    close(fd);
    return nullptr;
  }
  return std::make_unique<TtyEndpoint>(fd);
}
