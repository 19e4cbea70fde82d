// The USB transport as the port sees it: a unit number per call and a small set of result
// values, which the port maps to its own codes.
#pragma once

#include <windows.h>

#include <cstddef>
#include <memory>

inline constexpr LONG kUsbChunkBytes = 250;

// Results of UsbTransport::Open.
inline constexpr LONG USB_OPEN_OK = 0;
inline constexpr LONG USB_OPEN_NO_DEVICE = -1;   // unit unmapped or unreachable; the connect routine then tries COM
inline constexpr LONG USB_OPEN_FIFO_SEND = -2;
inline constexpr LONG USB_OPEN_FIFO_RECEIVE = -3;
inline constexpr LONG USB_OPEN_DMA_SEND = -4;

class UsbTransport {
 public:
  virtual ~UsbTransport() = default;
  // 0 on success, otherwise one of the USB_OPEN_ failures (or another non-zero value).
  virtual LONG Open(LONG unit) = 0;
  virtual void Close(LONG unit) = 0;
  // Sends `length` bytes of `text` as one transfer. Negative on failure, otherwise >= 0.
  virtual LONG Send(LONG unit, const char* text, LONG timeoutMs, LONG length) = 0;
  // Delivers at most `maxBytes` bytes of the next reply transfer into `destination`. Negative on
  // failure (time-out, disconnect, a transfer longer than `maxBytes`), otherwise the byte count.
  virtual LONG ReadChunk(LONG unit, char* destination, LONG timeoutMs, LONG maxBytes) = 0;
};

// The transport over the devices of the device directory (sockets, ttys).
std::unique_ptr<UsbTransport> MakeDeviceUsbTransport();
