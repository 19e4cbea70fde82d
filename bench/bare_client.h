// A bare client on a simulator's pty, the floor the driver's exchanges are measured against.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstddef>
#include <string>

#include "kro_sim.h"

// A bare client on the simulator's pty: raw mode, one write, then poll and read until the
// reply's last carriage return. Three system calls an exchange when the reply arrives at once.
class BareClient {
 public:
  explicit BareClient(krosim::Simulator& sim)
      : fd_(open(sim.start_serial().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC)) {
    termios raw{};
    if (fd_ < 0 || tcgetattr(fd_, &raw) != 0) return;
    cfmakeraw(&raw);
    ok_ = tcsetattr(fd_, TCSANOW, &raw) == 0;
  }
  ~BareClient() {
    if (fd_ >= 0) close(fd_);
  }
  bool ok() const { return ok_; }
  // Sends `command` (with its carriage return) and reads `lines` reply lines; the reply's bytes,
  // or 0 on a failure.
  // With `asDesigned`, the two calls the driver's design adds: a read that finds no stale input
  // before the write, and the drain after it.
  std::size_t Exchange(const std::string& command, int lines, bool asDesigned = false) {
    char stale[512];
    if (asDesigned && read(fd_, stale, sizeof stale) >= 0) return 0;
    if (write(fd_, command.data(), command.size()) != static_cast<ssize_t>(command.size())) return 0;
    if (asDesigned && tcdrain(fd_) != 0) return 0;
    std::size_t bytes = 0;
    for (int seen = 0; seen < lines;) {
      pollfd p{fd_, POLLIN, 0};
      char buffer[512];
      const ssize_t n = poll(&p, 1, 15000) == 1 ? read(fd_, buffer, sizeof buffer) : -1;
      if (n <= 0) return 0;
      for (ssize_t i = 0; i < n; ++i) seen += buffer[i] == '\r';
      bytes += static_cast<std::size_t>(n);
    }
    return bytes;
  }

 private:
  int fd_;
  bool ok_ = false;
};
