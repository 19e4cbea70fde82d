// A bare client on a simulator's USB endpoint (a UNIX stream socket): one framed write per
// command, then reads until one framed reply transfer is complete. The floor the driver's
// exchanges over a socket are measured against.
#pragma once

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

class BareSocketClient {
 public:
  // `path`: the socket file the simulator serves.
  explicit BareSocketClient(const std::string& path) : fd_(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (fd_ < 0 || path.size() >= sizeof address.sun_path) return;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    ok_ = connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~BareSocketClient() {
    if (fd_ >= 0) close(fd_);
  }
  BareSocketClient(const BareSocketClient&) = delete;
  BareSocketClient& operator=(const BareSocketClient&) = delete;
  bool ok() const { return ok_; }

  // Sends `command` (with its carriage return) as one transfer and reads one reply transfer; the
  // reply's bytes, or 0 on a failure. With `asDesigned`, the three calls the link's design adds
  // to the bare write and two reads: a read that finds no stale input before the write, and a
  // poll with the time-out before each of the two reads.
  std::size_t Exchange(const std::string& command, bool asDesigned = false) {
    char stale[512];
    if (asDesigned && recv(fd_, stale, sizeof stale, MSG_DONTWAIT) >= 0) return 0;
    char frame[2 + 256];
    if (command.size() > sizeof frame - 2) return 0;
    frame[0] = static_cast<char>(command.size() & 0xFF);
    frame[1] = static_cast<char>(command.size() >> 8);
    std::memcpy(frame + 2, command.data(), command.size());
    const std::size_t length = 2 + command.size();
    if (write(fd_, frame, length) != static_cast<ssize_t>(length)) return 0;
    unsigned char header[2];
    if (!ReadAll(header, sizeof header, asDesigned)) return 0;
    const std::size_t size = header[0] | (static_cast<std::size_t>(header[1]) << 8);
    char reply[65536];
    return ReadAll(reply, size, asDesigned) ? size : 0;
  }

 private:
  bool ReadAll(void* into, std::size_t size, bool pollFirst) {
    auto* at = static_cast<char*>(into);
    while (size > 0) {
      pollfd p{fd_, POLLIN, 0};
      if (pollFirst && poll(&p, 1, 15000) != 1) return false;
      const ssize_t n = read(fd_, at, size);
      if (n <= 0) return false;
      at += n;
      size -= static_cast<std::size_t>(n);
    }
    return true;
  }

  int fd_;
  bool ok_ = false;
};
