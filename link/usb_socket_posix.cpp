// The USB endpoint over a POSIX stream socket (UNIX path or loopback TCP).
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "link/posix_io.h"
#include "link/usb_endpoint.h"

namespace {

constexpr int kConnectTimeoutMs = 2000;

class SocketEndpoint final : public UsbEndpoint {
 public:
  explicit SocketEndpoint(int fd) : fd_(fd) {}
  ~SocketEndpoint() override { close(fd_); }

  LONG Send(const char* text, LONG length, LONG timeoutMs) override {
    if (length < 0 || static_cast<std::size_t>(length) > kMaxTransferBytes) return -1;
    // Whatever is still unread is a reply that came after its time-out.
    if (!posix_io::DiscardInput(fd_)) return -1;
    std::string frame(kTransferHeaderBytes, '\0');
    EncodeTransferLength(static_cast<std::size_t>(length), reinterpret_cast<unsigned char*>(frame.data()));
    frame.append(text, static_cast<std::size_t>(length));
    posix_io::Deadline deadline(timeoutMs);
    return posix_io::WriteAll(fd_, frame.data(), frame.size(), deadline, true) ? length : -1;
  }

  LONG ReadChunk(char* destination, LONG timeoutMs, LONG maxBytes) override {
    posix_io::Deadline deadline(timeoutMs);
    unsigned char header[kTransferHeaderBytes];
    if (!posix_io::ReadExact(fd_, reinterpret_cast<char*>(header), sizeof header, deadline)) return -1;
    const std::size_t length = DecodeTransferLength(header);
    // A transfer that does not fit is refused, and read to its end: the next read (the next
    // line of the same reply) must start at a transfer, not inside this one.
    if (maxBytes < 0 || length > static_cast<std::size_t>(maxBytes)) {
      Skip(length, deadline);
      return -1;
    }
    if (!posix_io::ReadExact(fd_, destination, length, deadline)) return -1;
    return static_cast<LONG>(length);
  }

 private:
  void Skip(std::size_t length, const posix_io::Deadline& deadline) {
    char scratch[512];
    while (length > 0) {
      const std::size_t part = length < sizeof scratch ? length : sizeof scratch;
      if (!posix_io::ReadExact(fd_, scratch, part, deadline)) return;
      length -= part;
    }
  }

  int fd_;
};

bool IsLoopback(const sockaddr* address) {
  if (address->sa_family == AF_INET) {
    auto* in = reinterpret_cast<const sockaddr_in*>(address);
    return (ntohl(in->sin_addr.s_addr) >> 24) == 127;
  }
  if (address->sa_family == AF_INET6) {
    auto* in6 = reinterpret_cast<const sockaddr_in6*>(address);
    return IN6_IS_ADDR_LOOPBACK(&in6->sin6_addr);
  }
  return false;
}

// Connects with a bound on the wait; the socket is left non-blocking.
int ConnectWithin(int family, const sockaddr* address, socklen_t length) {
  int fd = socket(family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  if (connect(fd, address, length) == 0) return fd;
  if (errno == EINPROGRESS &&
      posix_io::WaitWritable(fd, kConnectTimeoutMs) == posix_io::Wait::Ready) {
    int error = 0;
    socklen_t size = sizeof error;
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0) return fd;
  }
  close(fd);
  return -1;
}

int ConnectUnix(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return -1;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return ConnectWithin(AF_UNIX, reinterpret_cast<sockaddr*>(&address), sizeof address);
}

int ConnectTcp(const std::string& host, const std::string& port) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0) return -1;
  int fd = -1;
  for (addrinfo* a = found; a && fd < 0; a = a->ai_next) {
    // The endpoint is a local stand-in for the unit; nothing is sent off the machine.
    if (!IsLoopback(a->ai_addr)) continue;
    fd = ConnectWithin(a->ai_family, a->ai_addr, a->ai_addrlen);
    if (fd >= 0) {
      int on = 1;
      setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    }
  }
  freeaddrinfo(found);
  return fd;
}

}  // namespace

std::unique_ptr<UsbEndpoint> ConnectSocketEndpoint(const EndpointAddress& address) {
  int fd = -1;
  switch (address.kind) {
    case EndpointAddress::Kind::Unix: fd = ConnectUnix(address.path); break;
    case EndpointAddress::Kind::Tcp: fd = ConnectTcp(address.host, address.port); break;
    case EndpointAddress::Kind::Path: fd = ConnectUnix(address.path); break;
  }
  if (fd < 0) return nullptr;
  return std::make_unique<SocketEndpoint>(fd);
}
