// Serial devices over termios: raw mode with the requested character format, no flow control.
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include "link/port_codes.h"
#include "link/posix_line.h"
#include "link/serial_device.h"

namespace tintra::link {
namespace {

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

bool ApplyFormat(termios& t, const SerialFormat& format) {
  speed_t speed;
  if (!BaudConstant(format.baudRate, speed)) return false;
  t.c_iflag = 0;  // no parity marking, no XON/XOFF, no CR/LF translation
  t.c_oflag = 0;
  t.c_lflag = 0;
  t.c_cflag = CREAD | CLOCAL;
  switch (format.byteSize) {
    case 5: t.c_cflag |= CS5; break;
    case 6: t.c_cflag |= CS6; break;
    case 7: t.c_cflag |= CS7; break;
    case 8: t.c_cflag |= CS8; break;
    default: return false;
  }
  switch (format.parity) {
    case 0: break;
    case 1: t.c_cflag |= PARENB | PARODD; break;
    case 2: t.c_cflag |= PARENB; break;
    case 3: t.c_cflag |= PARENB | PARODD | CMSPAR; break;
    case 4: t.c_cflag |= PARENB | CMSPAR; break;
    default: return false;
  }
  switch (format.stopBits) {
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

int OpenTty(const std::string& path) { return open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC); }

}  // namespace

OpenResult<Line> OpenSerialDevice(const std::string& path, const SerialFormat& format, bool flushAtOpen) {
  const int fd = OpenTty(path);
  if (fd < 0) return {nullptr, PORT_E_RS_OPEN};
  termios settings{};
  if (tcgetattr(fd, &settings) != 0) {
    close(fd);
    return {nullptr, PORT_E_RS_GET_PARAM};
  }
  if (!ApplyFormat(settings, format) || !SetFormat(fd, settings)) {
    close(fd);
    return {nullptr, PORT_E_RS_SET_PARAM};
  }
  if (flushAtOpen) tcflush(fd, TCIOFLUSH);
  return {posix::MakeLine(fd, posix::Descriptor::Tty), 0};
}

namespace posix {

std::unique_ptr<Line> OpenRawTty(const std::string& path) {
  const int fd = OpenTty(path);
  if (fd < 0) return nullptr;
  termios settings{};
  if (tcgetattr(fd, &settings) != 0) {
    close(fd);
    return nullptr;
  }
  cfmakeraw(&settings);
  settings.c_cflag |= CLOCAL | CREAD;
  settings.c_cc[VMIN] = 1;
  settings.c_cc[VTIME] = 0;
  if (tcsetattr(fd, TCSANOW, &settings) != 0) {
    close(fd);
    return nullptr;
  }
  return MakeLine(fd, Descriptor::Tty);
}

}  // namespace posix
}  // namespace tintra::link
