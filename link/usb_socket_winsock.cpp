// The USB endpoint over a loopback TCP socket through Winsock (the same transfers as on POSIX).
#include <winsock2.h>
#include <ws2tcpip.h>

#include <chrono>
#include <string>

#include "link/usb_endpoint.h"

namespace {

constexpr int kConnectTimeoutMs = 2000;

bool WinsockReady() {
  static const bool ready = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return ready;
}

class Deadline {
 public:
  explicit Deadline(LONG ms) : end_(std::chrono::steady_clock::now() + std::chrono::milliseconds(ms < 0 ? 0 : ms)) {}
  long RemainingMs() const {
    auto left = std::chrono::ceil<std::chrono::milliseconds>(end_ - std::chrono::steady_clock::now()).count();
    return left < 0 ? 0 : static_cast<long>(left);
  }

 private:
  std::chrono::steady_clock::time_point end_;
};

// Waits for the socket to become readable or writable; false on time-out or failure.
bool WaitFor(SOCKET s, bool write, long ms) {
  fd_set set;
  FD_ZERO(&set);
  FD_SET(s, &set);
  fd_set failed;
  FD_ZERO(&failed);
  FD_SET(s, &failed);
  timeval tv{ms / 1000, (ms % 1000) * 1000};
  int n = select(0, write ? nullptr : &set, write ? &set : nullptr, &failed, &tv);
  return n > 0 && FD_ISSET(s, &set);
}

class WinsockEndpoint final : public UsbEndpoint {
 public:
  explicit WinsockEndpoint(SOCKET s) : socket_(s) {}
  ~WinsockEndpoint() override { closesocket(socket_); }

  LONG Send(const char* text, LONG length, LONG timeoutMs) override {
    if (length < 0 || static_cast<std::size_t>(length) > kMaxTransferBytes) return -1;
    // Whatever is still unread is a reply that came after its time-out.
    if (!Discard()) return -1;
    std::string frame(kTransferHeaderBytes, '\0');
    EncodeTransferLength(static_cast<std::size_t>(length), reinterpret_cast<unsigned char*>(frame.data()));
    frame.append(text, static_cast<std::size_t>(length));
    Deadline deadline(timeoutMs);
    std::size_t done = 0;
    while (done < frame.size()) {
      int n = send(socket_, frame.data() + done, static_cast<int>(frame.size() - done), 0);
      if (n > 0) {
        done += static_cast<std::size_t>(n);
      } else if (n == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK) {
        if (!WaitFor(socket_, true, deadline.RemainingMs())) return -1;
      } else {
        return -1;
      }
    }
    return length;
  }

  LONG ReadChunk(char* destination, LONG timeoutMs, LONG maxBytes) override {
    Deadline deadline(timeoutMs);
    unsigned char header[kTransferHeaderBytes];
    if (!ReadExact(reinterpret_cast<char*>(header), sizeof header, deadline)) return -1;
    const std::size_t length = DecodeTransferLength(header);
    // A transfer that does not fit is refused, and read to its end: the next read (the next
    // line of the same reply) must start at a transfer, not inside this one.
    if (maxBytes < 0 || length > static_cast<std::size_t>(maxBytes)) {
      Skip(length, deadline);
      return -1;
    }
    if (!ReadExact(destination, length, deadline)) return -1;
    return static_cast<LONG>(length);
  }

 private:
  void Skip(std::size_t length, const Deadline& deadline) {
    char scratch[512];
    while (length > 0) {
      const std::size_t part = length < sizeof scratch ? length : sizeof scratch;
      if (!ReadExact(scratch, part, deadline)) return;
      length -= part;
    }
  }

  bool ReadExact(char* destination, std::size_t length, const Deadline& deadline) {
    std::size_t done = 0;
    while (done < length) {
      int n = recv(socket_, destination + done, static_cast<int>(length - done), 0);
      if (n > 0) {
        done += static_cast<std::size_t>(n);
      } else if (n == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK) {
        if (!WaitFor(socket_, false, deadline.RemainingMs())) return false;
      } else {
        return false;  // closed or failed
      }
    }
    return true;
  }

  bool Discard() {
    // Far more than any late reply; a peer that sends more without pause would keep the discard
    // (and the command after it) from ever ending.
    constexpr std::size_t kMostStaleBytes = 1 << 20;
    char scratch[512];
    for (std::size_t discarded = 0; discarded <= kMostStaleBytes;) {
      int n = recv(socket_, scratch, sizeof scratch, 0);
      if (n <= 0) return n == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK;
      discarded += static_cast<std::size_t>(n);
    }
    return false;
  }

  SOCKET socket_;
};

bool IsLoopback(const sockaddr* address) {
  if (address->sa_family == AF_INET) {
    auto* in = reinterpret_cast<const sockaddr_in*>(address);
    return (ntohl(in->sin_addr.s_addr) >> 24) == 127;
  }
  if (address->sa_family == AF_INET6) {
    auto* in6 = reinterpret_cast<const sockaddr_in6*>(address);
    static const unsigned char loopback[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    return std::char_traits<char>::compare(reinterpret_cast<const char*>(&in6->sin6_addr),
                                           reinterpret_cast<const char*>(loopback), 16) == 0;
  }
  return false;
}

SOCKET ConnectWithin(const addrinfo* a) {
  SOCKET s = socket(a->ai_family, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) return s;
  u_long nonBlocking = 1;
  ioctlsocket(s, FIONBIO, &nonBlocking);
  if (connect(s, a->ai_addr, static_cast<int>(a->ai_addrlen)) == 0 ||
      (WSAGetLastError() == WSAEWOULDBLOCK && WaitFor(s, true, kConnectTimeoutMs))) {
    BOOL on = TRUE;
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
    return s;
  }
  closesocket(s);
  return INVALID_SOCKET;
}

}  // namespace

std::unique_ptr<UsbEndpoint> ConnectSocketEndpoint(const EndpointAddress& address) {
  // UNIX sockets are a POSIX endpoint only.
  if (address.kind != EndpointAddress::Kind::Tcp || !WinsockReady()) return nullptr;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(address.host.c_str(), address.port.c_str(), &hints, &found) != 0) return nullptr;
  SOCKET s = INVALID_SOCKET;
  for (addrinfo* a = found; a && s == INVALID_SOCKET; a = a->ai_next) {
    // The endpoint is a local stand-in for the unit; nothing is sent off the machine.
    if (IsLoopback(a->ai_addr)) s = ConnectWithin(a);
  }
  freeaddrinfo(found);
  if (s == INVALID_SOCKET) return nullptr;
  return std::make_unique<WinsockEndpoint>(s);
}
