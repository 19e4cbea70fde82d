// The serial transport over termios: raw mode with the requested character format, no flow
// control, waits with poll() up to the time-out.
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <map>
#include <string>

#include "link/device_map.h"
#include "link/posix_io.h"
#include "link/serial_lines.h"
#include "link/serial_transport.h"

namespace {

// The serial send has no time-out of its own; this bounds a write the line never takes.
constexpr int kSendLimitMs = 5000;

bool BaudConstant(LONG rate, speed_t& speed) {
  switch (rate) {
    case 300: speed = B300; return true;
    case 600: speed = B600; return true;
    case 1200: speed = B1200; return true;
    case 2400: speed = B2400; return true;
    case 4800: speed = B4800; return true;
    case 9600: speed = B9600; return true;
    case 19200: speed = B19200; return true;
    case 38400: speed = B38400; return true;
    case 57600: speed = B57600; return true;
    case 115200: speed = B115200; return true;
    default: return false;
  }
}

// Applies the character format in the Windows coding of the parameter record.
bool ApplyFormat(termios& t, LONG baudRate, BYTE byteSize, BYTE parity, BYTE stopBits) {
  speed_t speed;
  if (!BaudConstant(baudRate, speed)) return false;
  t.c_iflag = 0;  // no parity marking, no XON/XOFF, no CR/LF translation
  t.c_oflag = 0;
  t.c_lflag = 0;
  t.c_cflag = CREAD | CLOCAL;
  switch (byteSize) {
    case 5: t.c_cflag |= CS5; break;
    case 6: t.c_cflag |= CS6; break;
    case 7: t.c_cflag |= CS7; break;
    case 8: t.c_cflag |= CS8; break;
    default: return false;
  }
  switch (parity) {
    case 0: break;
    case 1: t.c_cflag |= PARENB | PARODD; break;
    case 2: t.c_cflag |= PARENB; break;
    case 3: t.c_cflag |= PARENB | PARODD | CMSPAR; break;
    case 4: t.c_cflag |= PARENB | CMSPAR; break;
    default: return false;
  }
  switch (stopBits) {
    case 0: break;
    case 2: t.c_cflag |= CSTOPB; break;
    default: return false;  // one and a half stop bits do not exist here
  }
  t.c_cc[VMIN] = 1;  // with O_NONBLOCK: no data is EAGAIN, and 0 only means the line has gone
  t.c_cc[VTIME] = 0;
  return cfsetispeed(&t, speed) == 0 && cfsetospeed(&t, speed) == 0;
}

// A pseudo-terminal (the simulator's line) has no character format: the kernel keeps it at eight
// bits without parity, and the C library then reports the requested format as refused.
bool IsPseudoTerminal(int fd) {
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISCHR(info.st_mode)) return false;
  const unsigned kind = major(info.st_rdev);
  return kind >= 136 && kind <= 143;  // the Unix98 pty slaves
}

bool SetFormat(int fd, const termios& settings) {
  if (tcsetattr(fd, TCSANOW, &settings) == 0) return true;
  return errno == EINVAL && IsPseudoTerminal(fd);
}

bool HungUp(int fd) {
  pollfd p{fd, POLLOUT, 0};
  return poll(&p, 1, 0) == 1 && (p.revents & POLLHUP) != 0;
}

// Waits until the written command has left the host. A line that hangs up once the write has
// taken the whole command is left to the receive that follows, which reports it as it reports
// a hang-up a moment later: which of the two calls meets the hang-up must not depend on when
// the peer's close was scheduled.
bool Drain(int fd) {
  for (;;) {
    if (tcdrain(fd) == 0) return true;
    if (errno == EINTR) continue;
    return errno == EIO && HungUp(fd);
  }
}

class TermiosSerialTransport final : public SerialTransport {
 public:
  ~TermiosSerialTransport() override {
    for (auto& [name, port] : ports_) close(port.fd);
  }

  LONG Open(const char* name, LONG baudRate, BYTE byteSize, BYTE parity, BYTE stopBits, LONG option) override {
    auto path = SerialDevicePath(name);
    if (!path) return RS_OPEN_FAILED;
    int fd = open(path->c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return RS_OPEN_FAILED;
    termios settings{};
    if (tcgetattr(fd, &settings) != 0) {
      close(fd);
      return RS_GET_PARAM_FAILED;
    }
    if (!ApplyFormat(settings, baudRate, byteSize, parity, stopBits) || !SetFormat(fd, settings)) {
      close(fd);
      return RS_SET_PARAM_FAILED;
    }
    if (option & kRsOptionFlushAtOpen) tcflush(fd, TCIOFLUSH);
    Close(name);  // a second open of the same name replaces the first
    ports_[name] = Port{fd, {}};
    return RS_OK;
  }

  void Close(const char* name) override {
    auto found = ports_.find(name);
    if (found == ports_.end()) return;
    close(found->second.fd);
    ports_.erase(found);
  }

  LONG Send(const char* name, const char* text, LONG option) override {
    auto found = ports_.find(name);
    if (found == ports_.end()) return RS_NOT_OPEN;
    Port& port = found->second;
    // Input still pending is a reply that came after its time-out; it must not answer this one.
    port.pending.clear();
    tcflush(port.fd, TCIFLUSH);
    if (!posix_io::DiscardInput(port.fd)) return RS_SEND_FAILED;
    posix_io::Deadline deadline(kSendLimitMs);
    if (!posix_io::WriteAll(port.fd, text, std::char_traits<char>::length(text), deadline, false)) {
      return RS_SEND_FAILED;
    }
    if ((option & kRsOptionDrainSend) && !Drain(port.fd)) return RS_SEND_FAILED;
    return RS_OK;
  }

  LONG Receive(const char* name, char* buffer, std::size_t capacity, LONG lineCount, LONG timeoutMs,
               LONG /*option*/) override {
    auto found = ports_.find(name);
    if (found == ports_.end()) return RS_RECEIVE_NOT_OPEN;
    Port& port = found->second;
    SerialLineCollector lines(buffer, capacity, lineCount);
    // Bytes read past the previous reply belong to this one.
    port.pending.erase(0, lines.Feed(port.pending.data(), port.pending.size()));
    posix_io::Deadline deadline(timeoutMs);
    while (!lines.Complete()) {
      posix_io::Wait ready = posix_io::WaitReadable(port.fd, deadline.RemainingMs());
      if (ready == posix_io::Wait::Failed) return RS_RECEIVE_FAILED;
      if (ready == posix_io::Wait::TimedOut) return lines.Overflowed() ? RS_RECEIVE_FAILED : RS_TIMEOUT;
      char scratch[512];
      long n = posix_io::ReadAvailable(port.fd, scratch, sizeof scratch);
      if (n < 0) return RS_RECEIVE_FAILED;  // hang-up or read error
      std::size_t taken = lines.Feed(scratch, static_cast<std::size_t>(n));
      port.pending.append(scratch + taken, static_cast<std::size_t>(n) - taken);
      // A peer that never pauses must not stretch the receive past its time-out.
      if (!lines.Complete() && deadline.Passed()) return lines.Overflowed() ? RS_RECEIVE_FAILED : RS_TIMEOUT;
    }
    return lines.Overflowed() ? RS_RECEIVE_FAILED : RS_OK;
  }

 private:
  struct Port {
    int fd;
    std::string pending;  // bytes that arrived after the last complete reply
  };
  std::map<std::string, Port> ports_;
};

}  // namespace

std::unique_ptr<SerialTransport> MakeSystemSerialTransport() { return std::make_unique<TermiosSerialTransport>(); }
