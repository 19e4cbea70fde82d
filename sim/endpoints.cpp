/*
 * Opens and closes the descriptors through which clients reach the simulator: a raw
 * pseudo-terminal that can be published under a symbolic link, and a listening TCP or UNIX socket.
 * Whatever prevents opening is thrown as std::runtime_error after the resources taken so far are
 * given back. For a UNIX path the order is lock, probe, unlink, bind; on closing, the lock is let
 * go last. The lock lives in the Listener, so close_listener serves failure paths as well as
 * shutdown.
 */
#include "endpoints.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "text.h"

namespace krosim {

namespace {

// Reads errno at the moment of the call, so a caller that cleans up first must save errno and put
// it back.
[[noreturn]] void fail(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

// 0 when something accepts connections on the socket file at `path`, else the errno of the
// attempt: ECONNREFUSED means nobody listens there any more.
int connect_error(const sockaddr_un& a) {
  // Non-blocking, so a listener with a full backlog makes the probe return EAGAIN at once instead
  // of hanging the start.
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return errno;
  const int result = connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0 ? 0 : errno;
  ::close(fd);
  return result == EAGAIN || result == EINPROGRESS ? 0 : result;  // a full backlog: alive
}

// The UNIX socket branch of listen_usb: claims PATH, clears away a socket file nobody serves,
// binds. Everything taken is given back when a step fails.
void bind_unix(Listener& l, const std::string& path, const std::string& address) {
  sockaddr_un a{};
  // The path needs room for its terminating NUL: with the 108 bytes of sun_path on Linux, the
  // longest accepted path has 107.
  if (path.empty() || path.size() >= sizeof a.sun_path) {
    throw std::runtime_error("USB endpoint address " + address + ": bad socket path");
  }
  a.sun_family = AF_UNIX;
  std::memcpy(a.sun_path, path.c_str(), path.size() + 1);
  // Taken before the probe, so two simulators starting together cannot both find the socket stale
  // and unlink each other's file.
  l.lock = lock_endpoint(path);
  try {
    struct stat st{};
    if (lstat(path.c_str(), &st) == 0) {
      if (!S_ISSOCK(st.st_mode)) {
        throw std::runtime_error(path + " exists and is not a socket");
      }
      const int probe = connect_error(a);
      if (probe == 0) {
        throw std::runtime_error(path + " is served by another program; it is left alone");
      }
      // ENOENT means the file vanished after lstat, which leaves nothing in the way. Other errors
      // say nothing certain about a server, so the file stays.
      if (probe != ECONNREFUSED && probe != ENOENT) {
        errno = probe;
        fail("cannot tell whether " + path + " is still served");
      }
      ::unlink(path.c_str());  // a stale socket of an earlier run
    }
    l.fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (l.fd < 0) fail("socket");
    if (bind(l.fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) fail("bind " + path);
  } catch (...) {
    // unix_path is still empty here, so this closes the descriptor and drops the lock but does not
    // unlink a file that belongs to another program.
    close_listener(l);
    throw;
  }
  l.unix_path = path;
  l.address = "unix:" + path;
}

}  // namespace

void set_nonblocking(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

Pty open_pty() {
  Pty p;
  p.master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (p.master < 0) fail("posix_openpt");
  char name[128];
  if (grantpt(p.master) != 0 || unlockpt(p.master) != 0 ||
      ptsname_r(p.master, name, sizeof name) != 0) {
    const int e = errno;
    ::close(p.master);
    errno = e;
    fail("pty setup");
  }
  p.slave_path = name;
  p.slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (p.slave < 0) {
    const int e = errno;
    ::close(p.master);
    errno = e;
    fail("open " + p.slave_path);
  }
  // Raw: an echo would send our replies back to us as commands, and CR must stay CR.
  termios t{};
  if (tcgetattr(p.slave, &t) == 0) {
    cfmakeraw(&t);
    tcsetattr(p.slave, TCSANOW, &t);
  }
  set_nonblocking(p.master);
  return p;
}

void close_pty(Pty& p) {
  if (p.master >= 0) ::close(p.master);
  if (p.slave >= 0) ::close(p.slave);
  p.master = p.slave = -1;
}

void make_link(const std::string& link, const std::string& target) {
  struct stat st{};
  if (lstat(link.c_str(), &st) == 0 && !S_ISLNK(st.st_mode)) {
    throw std::runtime_error(link + " exists and is not a symbolic link");
  }
  // The rename swaps the finished link in as one step, so clients do not find the name missing in
  // between. The process id keeps the temporary names of parallel runs apart.
  const std::string temp = link + ".kro-sim-" + std::to_string(getpid());
  ::unlink(temp.c_str());
  if (symlink(target.c_str(), temp.c_str()) != 0) fail("symlink " + temp);
  if (rename(temp.c_str(), link.c_str()) != 0) {
    const int e = errno;
    ::unlink(temp.c_str());
    errno = e;
    fail("rename to " + link);
  }
}

void remove_link(const std::string& link, const std::string& target) {
  char buf[4096];
  // readlink adds no terminating NUL; the returned length alone bounds the text.
  const ssize_t n = readlink(link.c_str(), buf, sizeof buf - 1);
  if (n < 0) return;
  if (std::string(buf, static_cast<std::size_t>(n)) == target) ::unlink(link.c_str());
}

Listener listen_usb(const std::string& address) {
  Listener l;
  if (address.rfind("tcp:", 0) == 0) {
    const std::string rest = address.substr(4);
    const auto colon = rest.rfind(':');
    // An address without a port colon gives an empty host and is refused just below, so colon + 1
    // is valid afterwards.
    const std::string host = colon == std::string::npos ? "" : rest.substr(0, colon);
    if (host != "127.0.0.1" && host != "localhost") {
      throw std::runtime_error("USB endpoint address " + address +
                               ": only tcp:127.0.0.1:PORT is served");
    }
    const auto port = parse_int(rest.substr(colon + 1));
    if (!port || *port < 0 || *port > 65535) {
      throw std::runtime_error("USB endpoint address " + address + ": bad port");
    }
    l.fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (l.fd < 0) fail("socket");
    const int one = 1;
    // Lets a restarted simulator bind while connections of the previous run are still in
    // TIME_WAIT.
    setsockopt(l.fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(*port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(l.fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      const int e = errno;
      ::close(l.fd);
      if (e == EADDRINUSE) {
        throw std::runtime_error(address + " is in use (another kro-sim or another program "
                                 "listens there)");
      }
      errno = e;
      fail("bind " + address);
    }
    socklen_t len = sizeof a;
    // With port 0 the kernel picks a free port, and only this call reveals the number clients
    // need.
    getsockname(l.fd, reinterpret_cast<sockaddr*>(&a), &len);
    l.address = "tcp:127.0.0.1:" + std::to_string(ntohs(a.sin_port));
  } else {
    const std::string path = address.rfind("unix:", 0) == 0 ? address.substr(5) : address;
    bind_unix(l, path, address);
  }
  if (listen(l.fd, 8) != 0) {
    const int e = errno;
    close_listener(l);
    errno = e;
    fail("listen " + address);
  }
  set_nonblocking(l.fd);
  return l;
}

// Each member is reset, so a second call does nothing. The socket file goes before the lock: the
// other way round, a newly started simulator could bind the path and lose its file here.
void close_listener(Listener& l) {
  if (l.fd >= 0) ::close(l.fd);
  l.fd = -1;
  if (!l.unix_path.empty()) ::unlink(l.unix_path.c_str());
  l.unix_path.clear();
  unlock_endpoint(l.lock);
}

}  // namespace krosim
