// Opening the simulator's links: a pty for the serial link, a listening socket for the USB
// endpoint. Linux only.
#pragma once

#include <optional>
#include <string>

#include "endpoint_lock.h"

namespace krosim {

struct Pty {
  int master = -1;
  int slave = -1;          // kept open so clients can close and reopen the slave freely
  std::string slave_path;
};

// A new pty in raw mode (no echo, no line-end translation). Throws std::runtime_error.
Pty open_pty();
void close_pty(Pty& pty);

// Makes `link` a symbolic link to `target`, replacing an existing symbolic link atomically.
// Refuses (std::runtime_error) when `link` exists and is not a symbolic link.
void make_link(const std::string& link, const std::string& target);
// Removes `link` if it is still a symbolic link to `target`.
void remove_link(const std::string& link, const std::string& target);

struct Listener {
  int fd = -1;
  std::string address;     // "unix:PATH" or "tcp:127.0.0.1:PORT" with the actual port
  std::string unix_path;   // the socket file to remove at the end; empty for tcp
  EndpointLock lock;       // held on PATH while serving a UNIX socket
};

// Listens on "unix:PATH", a plain PATH, or "tcp:127.0.0.1:PORT". A socket file at PATH that
// nobody serves any more is replaced; one another simulator holds, one that still accepts
// connections, and any other file are refused and left alone. Throws std::runtime_error.
Listener listen_usb(const std::string& address);
void close_listener(Listener& listener);

void set_nonblocking(int fd);

}  // namespace krosim
