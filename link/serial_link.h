// An opened serial port as the communication port drives it: a command goes out after any stale
// input is thrown away, and a reply is collected line by line into the caller's buffer, the
// bytes after it kept for the next receive. Written once over the platform's line.
#pragma once

#include <windows.h>

#include <cstddef>
#include <memory>

#include "link/line.h"

namespace tintra::link {

class SerialLink {
 public:
  virtual ~SerialLink() = default;
  // Sends the NUL-terminated `text`. 0, or PORT_E_RS_SEND.
  virtual LONG Send(const char* text, LONG ioOption) = 0;
  // Waits until `lineCount` carriage-return-terminated lines have arrived or `timeoutMs` has
  // passed, writing at most `capacity` bytes into `buffer`. 0, PORT_E_RS_RECEIVE (a failed or
  // hung-up line, or a reply longer than the buffer, whose rest is read and dropped) or
  // PORT_E_RS_TIMEOUT.
  virtual LONG Receive(char* buffer, std::size_t capacity, LONG lineCount, LONG timeoutMs, LONG ioOption) = 0;
};

// The serial link over an opened serial device.
std::unique_ptr<SerialLink> MakeSerialLink(std::unique_ptr<Line> device);

}  // namespace tintra::link
