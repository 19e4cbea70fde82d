// One opened USB unit, whatever carries it (a socket with length-prefixed transfers, or a tty).
#pragma once

#include <windows.h>

#include <cstddef>
#include <memory>
#include <string>

#include "link/endpoint_address.h"

class UsbEndpoint {
 public:
  virtual ~UsbEndpoint() = default;
  // Discards any reply still pending, then sends one command. Negative on failure, else the count.
  virtual LONG Send(const char* text, LONG length, LONG timeoutMs) = 0;
  // Delivers at most `maxBytes` bytes of the reply into `destination`; negative on failure.
  virtual LONG ReadChunk(char* destination, LONG timeoutMs, LONG maxBytes) = 0;
};

// A stream socket carrying transfers of a 16-bit little-endian length and that many bytes.
// Only loopback addresses are accepted for tcp. Null when it cannot be reached.
std::unique_ptr<UsbEndpoint> ConnectSocketEndpoint(const EndpointAddress& address);
// An instrument that appears as a serial device (POSIX only).
std::unique_ptr<UsbEndpoint> OpenTtyEndpoint(const std::string& path);

// The length prefix of a transfer.
inline constexpr std::size_t kTransferHeaderBytes = 2;
inline constexpr std::size_t kMaxTransferBytes = 0xFFFF;
inline void EncodeTransferLength(std::size_t length, unsigned char header[kTransferHeaderBytes]) {
  header[0] = static_cast<unsigned char>(length & 0xFF);
  header[1] = static_cast<unsigned char>((length >> 8) & 0xFF);
}
inline std::size_t DecodeTransferLength(const unsigned char header[kTransferHeaderBytes]) {
  return static_cast<std::size_t>(header[0]) | (static_cast<std::size_t>(header[1]) << 8);
}
