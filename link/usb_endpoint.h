// One opened USB unit as the communication port drives it, whatever carries it: a stream socket
// with length-prefixed transfers, or a tty. Written once over the platform's line.
#pragma once

#include <windows.h>

#include <cstddef>
#include <memory>

#include "link/line.h"

namespace tintra::link {

// The most bytes one USB read delivers.
inline constexpr LONG kUsbChunkBytes = 250;

class UsbEndpoint {
 public:
  virtual ~UsbEndpoint() = default;
  // Throws away any reply still pending, then sends `length` bytes of `text` as one command.
  virtual bool Send(const char* text, std::size_t length, LONG timeoutMs) = 0;
  // Delivers at most `maxBytes` bytes of the reply into `destination`: the count, or -1 on a
  // failure (time-out, disconnect, a transfer longer than `maxBytes`).
  virtual LONG ReadChunk(char* destination, LONG timeoutMs, LONG maxBytes) = 0;
};

// A stream socket carrying transfers of a 16-bit little-endian length and that many bytes.
std::unique_ptr<UsbEndpoint> MakeFramedEndpoint(std::unique_ptr<Line> stream);
// An instrument that appears as a tty: the reply is a byte stream without transfers.
std::unique_ptr<UsbEndpoint> MakeTtyEndpoint(std::unique_ptr<Line> tty);

}  // namespace tintra::link
