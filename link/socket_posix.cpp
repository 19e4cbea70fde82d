// Stream sockets on POSIX: a UNIX path, or TCP to a loopback address.
#include <cerrno>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "link/endpoint_address.h"
#include "link/posix_line.h"

namespace tintra::link {
namespace {

constexpr int kConnectTimeoutMs = 2000;

// Connects with a bound on the wait; the socket is left non-blocking.
int ConnectWithin(int family, const sockaddr* address, socklen_t length) {
  int fd = socket(family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  if (connect(fd, address, length) == 0) return fd;
  if (errno == EINPROGRESS && posix::WaitWritable(fd, kConnectTimeoutMs) == posix::Wait::Ready) {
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

bool IsLoopback(const addrinfo& candidate) {
  char host[NI_MAXHOST];
  return getnameinfo(candidate.ai_addr, candidate.ai_addrlen, host, sizeof host, nullptr, 0, NI_NUMERICHOST) == 0 &&
         IsLoopbackHost(host);
}

int ConnectTcp(const std::string& host, const std::string& port) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0) return -1;
  int fd = -1;
  for (addrinfo* a = found; a && fd < 0; a = a->ai_next) {
    if (!IsLoopback(*a)) continue;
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

std::unique_ptr<Line> ConnectStream(const EndpointAddress& address) {
  const int fd = address.kind == EndpointAddress::Kind::Tcp ? ConnectTcp(address.host, address.port)
                                                            : ConnectUnix(address.path);
  if (fd < 0) return nullptr;
  return posix::MakeLine(fd, posix::Descriptor::Socket);
}

}  // namespace tintra::link
