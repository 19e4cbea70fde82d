// The line over a POSIX descriptor: every wait is a poll() that keeps only the time left after a
// signal, and nothing sleeps in a loop.
#pragma once

#include <memory>
#include <string>

#include "link/line.h"

namespace tintra::link::posix {

enum class Wait { Ready, TimedOut, Failed };

// Waits until `fd` is readable (or has hung up, which a read then reports) or writable.
Wait WaitReadable(int fd, int timeoutMs);
Wait WaitWritable(int fd, int timeoutMs);

enum class Descriptor {
  Stream,  // a pipe or a file
  Socket,  // writes never raise SIGPIPE on a closed peer
  Tty,     // input is flushed and output drained through termios
};

// The line over the non-blocking `fd`, which it owns and closes.
std::unique_ptr<Line> MakeLine(int fd, Descriptor kind);

// A tty that carries a USB unit: raw, at the speed it has; null when it is no tty.
std::unique_ptr<Line> OpenRawTty(const std::string& path);

}  // namespace tintra::link::posix
