// An opened line: a serial device, a stream socket or a tty that carries a USB unit. Only the
// operating system's calls live behind it, one file per kind and platform; what a reply is, how
// a transfer is framed and how long an operation may take are decided above it, once for all.
#pragma once

#include <windows.h>

#include <cstddef>
#include <memory>

#include "link/deadline.h"

namespace tintra::link {

class Line {
 public:
  virtual ~Line() = default;
  // Reads what has arrived without waiting: the count (> 0), 0 when nothing is there, -1 when the
  // line has failed or ended (a hang-up, a peer that closed).
  virtual long ReadNow(char* destination, std::size_t capacity) = 0;
  // Waits at most `timeoutMs` for input, then reads as ReadNow. 0 can also come early (a wake-up
  // with nothing to read): the caller keeps its own deadline.
  virtual long Read(char* destination, std::size_t capacity, int timeoutMs) = 0;
  // Writes all `length` bytes within `timeoutMs`; false on failure or when they are not taken.
  virtual bool Write(const char* data, std::size_t length, int timeoutMs) = 0;
  // Drops at once the input the system still holds for the line; a socket has nothing to drop.
  virtual void FlushInput() {}
  // Returns once every byte written has left the host; a socket has nothing to wait for.
  virtual bool Drain() { return true; }
};

// What an open yields: the line, or the port code of the failure.
template <typename Opened>
struct OpenResult {
  std::unique_ptr<Opened> opened;
  LONG code = 0;
};

// Throws away whatever has arrived unread, so that a reply which came after its time-out never
// answers the next command. False when the line has failed or ended, or when it goes on
// delivering far beyond any late reply (a peer that never falls silent must not hold the send).
bool DiscardStaleInput(Line& line);

// Reads exactly `length` bytes before `deadline`; false on failure, end of stream or time-out.
bool ReadExact(Line& line, char* destination, std::size_t length, const Deadline& deadline);

}  // namespace tintra::link
