// Stream sockets through Winsock: TCP to a loopback address.
#include <winsock2.h>
#include <ws2tcpip.h>

#include "link/endpoint_address.h"

namespace tintra::link {
namespace {

constexpr int kConnectTimeoutMs = 2000;

bool WinsockReady() {
  static const bool ready = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return ready;
}

// Waits for the socket to become readable (or closed, which the read then reports) or writable;
// false on time-out or failure.
bool WaitFor(SOCKET s, bool write, int ms) {
  fd_set set;
  FD_ZERO(&set);
  FD_SET(s, &set);
  fd_set failed;
  FD_ZERO(&failed);
  FD_SET(s, &failed);
  timeval tv{ms / 1000, (ms % 1000) * 1000};
  const int n = select(0, write ? nullptr : &set, write ? &set : nullptr, &failed, &tv);
  return n > 0 && FD_ISSET(s, &set);
}

class SocketLine final : public Line {
 public:
  explicit SocketLine(SOCKET s) : socket_(s) {}
  ~SocketLine() override { closesocket(socket_); }

  long ReadNow(char* destination, std::size_t capacity) override {
    const int n = recv(socket_, destination, capacity > 0x7fffffff ? 0x7fffffff : static_cast<int>(capacity), 0);
    if (n > 0) return n;
    if (n == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK) return 0;
    return -1;  // closed or failed
  }

  long Read(char* destination, std::size_t capacity, int timeoutMs) override {
    if (!WaitFor(socket_, false, timeoutMs < 0 ? 0 : timeoutMs)) return 0;
    return ReadNow(destination, capacity);
  }

  bool Write(const char* data, std::size_t length, int timeoutMs) override {
    const Deadline deadline(timeoutMs);
    std::size_t done = 0;
    while (done < length) {
      const std::size_t part = length - done > 0x7fffffff ? 0x7fffffff : length - done;
      const int n = send(socket_, data + done, static_cast<int>(part), 0);
      if (n > 0) {
        done += static_cast<std::size_t>(n);
      } else if (n == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK) {
        if (!WaitFor(socket_, true, deadline.RemainingMs())) return false;
      } else {
        return false;
      }
    }
    return true;
  }

 private:
  SOCKET socket_;
};

bool IsLoopback(const addrinfo& candidate) {
  char host[NI_MAXHOST];
  return getnameinfo(candidate.ai_addr, static_cast<socklen_t>(candidate.ai_addrlen), host, sizeof host, nullptr, 0,
                     NI_NUMERICHOST) == 0 &&
         IsLoopbackHost(host);
}

SOCKET ConnectWithin(const addrinfo& a) {
  SOCKET s = socket(a.ai_family, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) return s;
  u_long nonBlocking = 1;
  ioctlsocket(s, FIONBIO, &nonBlocking);
  if (connect(s, a.ai_addr, static_cast<int>(a.ai_addrlen)) == 0 ||
      (WSAGetLastError() == WSAEWOULDBLOCK && WaitFor(s, true, kConnectTimeoutMs))) {
    BOOL on = TRUE;
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
    return s;
  }
  closesocket(s);
  return INVALID_SOCKET;
}

}  // namespace

std::unique_ptr<Line> ConnectStream(const EndpointAddress& address) {
  // UNIX sockets are a POSIX endpoint only.
  if (address.kind != EndpointAddress::Kind::Tcp || !WinsockReady()) return nullptr;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(address.host.c_str(), address.port.c_str(), &hints, &found) != 0) return nullptr;
  SOCKET s = INVALID_SOCKET;
  for (addrinfo* a = found; a && s == INVALID_SOCKET; a = a->ai_next) {
    if (IsLoopback(*a)) s = ConnectWithin(*a);
  }
  freeaddrinfo(found);
  if (s == INVALID_SOCKET) return nullptr;
  return std::make_unique<SocketLine>(s);
}

}  // namespace tintra::link
