// Where the port's names lead: COMn to a serial device, USB unit N to an endpoint, through the
// device directory (TINTRA_DEVICES, or a per-user default).
#pragma once

#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "link/usb_endpoint.h"

namespace tintra::link {

// The serial port number of a name of the form "COMn" (any case), n 1..255; nothing otherwise.
std::optional<int> SerialPortNumber(std::string_view name);

// The device to open for a serial port name; nothing for a name that is not "COMn".
std::optional<std::string> SerialDevicePath(std::string_view name);

// The device directory in use.
std::string DeviceDirectory();

// Opens USB unit `unit` as the device directory maps it; null when the unit is unmapped or its
// endpoint cannot be reached.
std::unique_ptr<UsbEndpoint> OpenUsbEndpoint(LONG unit);

}  // namespace tintra::link
