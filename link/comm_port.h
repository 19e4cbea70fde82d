// The server's only path to an instrument: opens and closes the link, sends one command text and
// receives reply bytes or lines with a time-out. It knows nothing of commands or replies beyond
// the presence probe of a serial open; failures are returned as the negative codes of
// port_codes.h.
#pragma once

#include <windows.h>

#include <cstddef>
#include <memory>

#include "link/comm_param.h"
#include "link/devices.h"
#include "link/port_codes.h"

namespace tintra::link {

class CCommPort {
 public:
  static constexpr LONG kMaxTimeOut = 30000;

  // The port over the real devices.
  CCommPort();
  // The port over the given devices (tests script them).
  explicit CCommPort(std::unique_ptr<Devices> devices);
  virtual ~CCommPort();
  CCommPort(const CCommPort&) = delete;
  CCommPort& operator=(const CCommPort&) = delete;

  // 0, or PORT_E_TIMEOUT_DATA .. PORT_E_RS_GET_PARAM, PORT_E_RS_SEND (failed presence probe).
  LONG Open(CommParam param);
  // Closes the link of the last successful open (USB or serial, as IsUSB says).
  void Close();
  // `text` includes its final carriage return. 0, PORT_E_USB_SEND, PORT_E_RS_SEND or
  // PORT_E_RS_CLOSED.
  LONG Send(const char* text, LONG timeOut = 0);
  // Receives into `buffer`, never writing more than `capacity` bytes. On USB the caller's
  // capacity should be ceil(byteCount / 250) * 250 + 1; a reply that does not fit fails with the
  // receive code of its link. 0, PORT_E_RS_CLOSED, PORT_E_USB_RECEIVE, PORT_E_RS_RECEIVE or
  // PORT_E_RS_TIMEOUT.
  LONG Receive(char* buffer, std::size_t capacity, LONG lineCount, LONG byteCount, LONG timeOut = 0);
  // A new copy of the current PortID; always S_OK (E_POINTER for a null out-pointer).
  HRESULT GetPortID(BSTR* PortIDVal) const;

  const CommParam& Param() const { return param_; }
  LONG IsUSB() const { return isUSB_; }
  // The port belongs to the apartment thread that created it; exchanges check this.
  bool OnOwnerThread() const;

 private:
  LONG EffectiveTimeOut(LONG timeOut) const;
  LONG OpenSerial(CommParam param);
  bool ProbeSerialPresence();
  LONG ReceiveUsb(char* buffer, std::size_t capacity, LONG byteCount, LONG timeOut);

  std::unique_ptr<Devices> devices_;
  // The link of each kind opened last; Close closes the one IsUSB names.
  std::unique_ptr<UsbEndpoint> usb_;
  std::unique_ptr<SerialLink> serial_;
  CommParam param_;
  LONG isUSB_ = 0;
  DWORD ownerThread_;
};

}  // namespace tintra::link
