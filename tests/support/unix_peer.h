// The far end of a USB unit's UNIX stream socket, for tests that need a peer to do what the
// simulator does not: cut a reply off, send transfers of a chosen shape. Blocking calls; a test
// runs the peer on a thread of its own.
#pragma once

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace test_support {

class UnixPeer {
 public:
  // Listens at `path`; throws std::runtime_error when it cannot.
  explicit UnixPeer(std::string path) : path_(std::move(path)) {
    listener_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (listener_ < 0 || path_.size() >= sizeof address.sun_path) throw std::runtime_error("socket " + path_);
    path_.copy(address.sun_path, path_.size());
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener_, 1) != 0) {
      close(listener_);
      throw std::runtime_error("listen " + path_);
    }
  }
  ~UnixPeer() {
    Hangup();
    close(listener_);
    unlink(path_.c_str());
  }
  UnixPeer(const UnixPeer&) = delete;
  UnixPeer& operator=(const UnixPeer&) = delete;

  // The address a device directory entry gives for this peer.
  std::string Address() const { return "unix:" + path_; }

  // Waits for the link to connect; returns the connection, which the peer keeps and closes.
  int Accept() {
    connection_ = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    return connection_;
  }

  // One transfer's bytes (a 16-bit little-endian length and that many bytes); nothing at the end.
  std::optional<std::string> ReadTransfer() {
    std::string header = ReadExact(2);
    if (header.size() != 2) return std::nullopt;
    const std::size_t length = static_cast<unsigned char>(header[0]) |
                               static_cast<std::size_t>(static_cast<unsigned char>(header[1])) << 8;
    std::string bytes = ReadExact(length);
    if (bytes.size() != length) return std::nullopt;
    return bytes;
  }

  bool Write(std::string_view bytes) {
    return send(connection_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
  }

  // Reads and drops everything until the link closes its end.
  void WaitForClose() {
    char scratch[512];
    while (recv(connection_, scratch, sizeof scratch, 0) > 0) {
    }
  }

  // Closes the connection: the link sees its peer gone.
  void Hangup() {
    if (connection_ >= 0) close(connection_);
    connection_ = -1;
  }

  // `payload` as one transfer.
  static std::string Transfer(std::string_view payload) {
    std::string frame;
    frame += static_cast<char>(payload.size() & 0xFF);
    frame += static_cast<char>((payload.size() >> 8) & 0xFF);
    frame += payload;
    return frame;
  }

 private:
  std::string ReadExact(std::size_t length) {
    std::string bytes(length, '\0');
    std::size_t done = 0;
    while (done < length) {
      const ssize_t n = recv(connection_, bytes.data() + done, length - done, 0);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    bytes.resize(done);
    return bytes;
  }

  std::string path_;
  int listener_ = -1;
  int connection_ = -1;
};

}  // namespace test_support
