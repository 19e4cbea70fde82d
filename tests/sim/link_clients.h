// Plain POSIX clients of the simulator's links, as a host would use them.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>

namespace krosim::test {

// Safety net against a hung test; no test measures time with it.
inline constexpr int kWaitMs = 5000;

class SerialClient {
 public:
  explicit SerialClient(const std::string& path) {
    fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY);
    if (fd_ < 0) throw std::runtime_error("open " + path + ": " + std::strerror(errno));
    termios t{};
    tcgetattr(fd_, &t);
    cfmakeraw(&t);
    cfsetispeed(&t, B38400);
    cfsetospeed(&t, B38400);
    tcsetattr(fd_, TCSANOW, &t);
  }
  ~SerialClient() { close(); }
  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  // All of `bytes` in one write call where the line takes them (a large write may come back
  // short; the rest follows).
  void send_raw(const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) throw std::runtime_error("serial write failed");
      done += static_cast<std::size_t>(n);
    }
  }
  void send(const std::string& command) { send_raw(command + "\r"); }
  // Exactly `count` bytes, read in large pieces; nullopt on a hang-up or time-out.
  std::optional<std::string> read_bytes(std::size_t count, int wait_ms = kWaitMs) {
    std::string out;
    while (out.size() < count) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, wait_ms) <= 0 || !(p.revents & POLLIN)) return std::nullopt;
      char buf[4096];
      const std::size_t want = std::min(count - out.size(), sizeof buf);
      const ssize_t n = ::read(fd_, buf, want);
      if (n <= 0) return std::nullopt;
      out.append(buf, static_cast<std::size_t>(n));
    }
    return out;
  }
  // Reads until `lines` carriage returns arrived; nullopt on a hang-up or time-out.
  std::optional<std::string> reply(int lines = 1, int wait_ms = kWaitMs) {
    std::string out;
    int seen = 0;
    while (seen < lines) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, wait_ms) <= 0 || !(p.revents & POLLIN)) return std::nullopt;
      char c = 0;
      if (::read(fd_, &c, 1) != 1) return std::nullopt;
      out += c;
      if (c == '\r') ++seen;
    }
    return out;
  }
  // True when the line was hung up (the slave reports a hang-up or an error).
  bool hung_up(int wait_ms = kWaitMs) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, wait_ms) <= 0) return false;
    if (p.revents & (POLLHUP | POLLERR)) return true;
    char c = 0;
    return ::read(fd_, &c, 1) <= 0;
  }
  std::string exchange(const std::string& command, int lines = 1) {
    send(command);
    return reply(lines).value_or("<no reply>");
  }

 private:
  int fd_ = -1;
};

class UsbClient {
 public:
  explicit UsbClient(const std::string& address) {
    if (address.rfind("tcp:", 0) == 0) {
      const int port = std::stoi(address.substr(address.rfind(':') + 1));
      fd_ = socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_port = htons(static_cast<uint16_t>(port));
      a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      if (connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) fail(address);
    } else {
      const std::string path = address.rfind("unix:", 0) == 0 ? address.substr(5) : address;
      fd_ = socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un a{};
      a.sun_family = AF_UNIX;
      std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
      if (connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) fail(address);
    }
  }
  ~UsbClient() { close(); }
  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  void send_raw(const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) throw std::runtime_error("usb send failed");
      done += static_cast<std::size_t>(n);
    }
  }
  // One command as one transfer.
  static std::string frame(const std::string& command) {
    const std::string payload = command + "\r";
    std::string out;
    out += static_cast<char>(payload.size() & 0xFF);
    out += static_cast<char>(payload.size() >> 8);
    return out + payload;
  }
  void send(const std::string& command) { send_raw(frame(command)); }
  // One transfer's payload; nullopt on end of stream or time-out.
  std::optional<std::string> transfer(int wait_ms = kWaitMs) {
    auto head = read_exact(2, wait_ms);
    if (!head) return std::nullopt;
    const std::size_t n = static_cast<unsigned char>((*head)[0]) |
                          static_cast<std::size_t>(static_cast<unsigned char>((*head)[1])) << 8;
    return read_exact(n, wait_ms);
  }
  bool at_end(int wait_ms = kWaitMs) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, wait_ms) <= 0) return false;
    char c = 0;
    return ::recv(fd_, &c, 1, 0) == 0;
  }
  std::string exchange(const std::string& command) {
    send(command);
    return transfer().value_or("<no reply>");
  }

 private:
  [[noreturn]] void fail(const std::string& what) {
    const std::string e = std::strerror(errno);
    close();
    throw std::runtime_error("connect " + what + ": " + e);
  }
  std::optional<std::string> read_exact(std::size_t n, int wait_ms) {
    std::string out;
    while (out.size() < n) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, wait_ms) <= 0) return std::nullopt;
      char buf[512];
      const std::size_t want = n - out.size() < sizeof buf ? n - out.size() : sizeof buf;
      const ssize_t got = ::recv(fd_, buf, want, 0);
      if (got <= 0) return std::nullopt;
      out.append(buf, static_cast<std::size_t>(got));
    }
    return out;
  }
  int fd_ = -1;
};

}  // namespace krosim::test
