/*
 * Polls the host's end of a link until unread input is there, and consumes none of it. A "unix:"
 * or "tcp:" address is matched against the peers of this process's open sockets; any other string
 * is opened as a path and polled through that new descriptor.
 */
#include "host_input.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace {

bool Readable(int fd, int timeoutMs) {
  pollfd p{fd, POLLIN, 0};
  // poll also returns 1 for a hang-up or an error alone, so POLLIN is tested as well.
  return poll(&p, 1, timeoutMs) == 1 && (p.revents & POLLIN) != 0;
}

bool PeerIs(int fd, const std::string& address) {
  sockaddr_storage peer{};
  socklen_t length = sizeof peer;
  if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0) return false;
  if (address.rfind("unix:", 0) == 0 && peer.ss_family == AF_UNIX) {
    const auto* un = reinterpret_cast<const sockaddr_un*>(&peer);
    return address.compare(5, std::string::npos, un->sun_path) == 0;
  }
  if (address.rfind("tcp:", 0) == 0 && peer.ss_family == AF_INET) {
    const auto* in = reinterpret_cast<const sockaddr_in*>(&peer);
    const std::string port = address.substr(address.rfind(':') + 1);
    return ntohl(in->sin_addr.s_addr) == INADDR_LOOPBACK && std::to_string(ntohs(in->sin_port)) == port;
  }
  return false;
}

// The simulator's accepted sockets have the port's address as their peer, not the endpoint's,
// so the one socket whose peer is the endpoint is the port's.
int ConnectedSocket(const std::string& address) {
  // With an error code, a directory that cannot be opened gives an empty loop and the result -1,
  // not an exception.
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
    const int fd = std::atoi(entry.path().filename().c_str());
    struct stat info {};
    if (fstat(fd, &info) == 0 && S_ISSOCK(info.st_mode) && PeerIs(fd, address)) return fd;
  }
  return -1;
}

}  // namespace

bool AwaitHostInput(const std::string& hostEnd, int timeoutMs) {
  if (hostEnd.rfind("unix:", 0) == 0 || hostEnd.rfind("tcp:", 0) == 0) {
    const int fd = ConnectedSocket(hostEnd);
    // This descriptor belongs to the port, so it is not closed here, unlike the one opened below.
    return fd >= 0 && Readable(fd, timeoutMs);
  }
  const int fd = open(hostEnd.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  const bool arrived = Readable(fd, timeoutMs);
  close(fd);
  return arrived;
}
