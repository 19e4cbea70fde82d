// The server's only path to an instrument: opens and closes the link, sends one command text and
// receives reply bytes or lines with a time-out. It knows nothing of commands or replies beyond
// the presence probe of a serial open; failures are returned as the negative codes of
// port_codes.h.
#pragma once

#include <windows.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "link/comm_param.h"
#include "link/port_codes.h"
#include "link/reply_parsing.h"
#include "link/serial_transport.h"
#include "link/usb_transport.h"

class CCommPort {
 public:
  static constexpr LONG kMaxTimeOut = 30000;

  // The port over the real devices.
  CCommPort();
  // The port over the given transports (tests script them).
  CCommPort(std::unique_ptr<UsbTransport> usb, std::unique_ptr<SerialTransport> serial);
  virtual ~CCommPort();
  CCommPort(const CCommPort&) = delete;
  CCommPort& operator=(const CCommPort&) = delete;

  // 0, or PORT_E_TIMEOUT_DATA .. PORT_E_RS_GET_PARAM, PORT_E_RS_SEND (failed presence probe).
  LONG Open(CommParam param);
  void Close();
  // `text` includes its final carriage return. 0, PORT_E_USB_SEND, PORT_E_RS_SEND or
  // PORT_E_RS_CLOSED.
  LONG Send(const char* text, LONG timeOut = 0);
  // Receives into `buffer`, never writing more than `capacity` bytes. On USB the caller's
  // capacity should be ceil(byteCount / 250) * 250 + 1; a reply that does not fit fails with the
  // transport's receive code. 0, PORT_E_RS_CLOSED, PORT_E_USB_RECEIVE, PORT_E_RS_RECEIVE or
  // PORT_E_RS_TIMEOUT.
  LONG Receive(char* buffer, std::size_t capacity, LONG lineCount, LONG byteCount, LONG timeOut = 0);
  // A new copy of the current PortID; always S_OK (E_POINTER for a null out-pointer).
  HRESULT GetPortID(BSTR* PortIDVal) const;

  // Reply parsing (no port state; see reply_parsing.h).
  static LONG SplitFields(char* buffer, LONG length, LONG lineCount, LONG* fieldOffsets,
                          LONG maxFields, LONG* lineStarts, LONG lineStartCapacity) {
    return ::SplitFields(buffer, length, lineCount, fieldOffsets, maxFields, lineStarts,
                         lineStartCapacity);
  }
  static KroResult ParseResult(std::string_view text) { return ::ParseResult(text); }

  const CommParam& Param() const { return param_; }
  LONG IsUSB() const { return isUSB_; }
  // The port belongs to the apartment thread that created it; exchanges check this.
  bool OnOwnerThread() const { return GetCurrentThreadId() == ownerThread_; }

 private:
  LONG EffectiveTimeOut(LONG timeOut) const;
  bool ProbeSerialPresence();
  std::string SerialName() const;

  std::unique_ptr<UsbTransport> usb_;
  std::unique_ptr<SerialTransport> serial_;
  CommParam param_;
  LONG isUSB_ = 0;
  DWORD ownerThread_;
};
