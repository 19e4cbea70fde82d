// What the communication port opens its links through: a serial port by its name, a USB unit by
// its number. The port over the real devices uses SystemDevices(); tests put scripted ones in.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "link/serial_device.h"
#include "link/serial_link.h"
#include "link/usb_endpoint.h"

namespace tintra::link {

class Devices {
 public:
  virtual ~Devices() = default;
  // The serial port `name` (8-bit text) with `format`; `openOption` as RsOpenOption. Fails with
  // PORT_E_RS_OPEN (no such port), PORT_E_RS_GET_PARAM or PORT_E_RS_SET_PARAM.
  virtual OpenResult<SerialLink> OpenSerial(const std::string& name, const SerialFormat& format, LONG openOption) = 0;
  // USB unit `unit`; null when it is absent or cannot be reached.
  virtual std::unique_ptr<UsbEndpoint> OpenUsb(LONG unit) = 0;
};

// The devices of the device directory (device_map.h).
std::unique_ptr<Devices> SystemDevices();

}  // namespace tintra::link
