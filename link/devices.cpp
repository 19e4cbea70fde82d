/*
 * Opens links through the device directory: a serial name becomes a path, the path an opened
 * device, and the device a SerialLink that owns it, while a USB unit goes straight to
 * OpenUsbEndpoint.
 */
#include "link/devices.h"

#include "link/comm_param.h"
#include "link/device_map.h"
#include "link/port_codes.h"

namespace tintra::link {
namespace {

class DirectoryDevices final : public Devices {
 public:
  OpenResult<SerialLink> OpenSerial(const std::string& name, const SerialFormat& format, LONG openOption) override {
    const auto path = SerialDevicePath(name);
    if (!path) return {nullptr, PORT_E_RS_OPEN};
    auto device = OpenSerialDevice(*path, format, (openOption & kRsOptionFlushAtOpen) != 0);
    // The device's own code is passed on, so a refused setting stays distinct from a missing port.
    if (!device.opened) return {nullptr, device.code};
    return {MakeSerialLink(std::move(device.opened)), 0};
  }

  std::unique_ptr<UsbEndpoint> OpenUsb(LONG unit) override { return OpenUsbEndpoint(unit); }
};

}  // namespace

std::unique_ptr<Devices> SystemDevices() { return std::make_unique<DirectoryDevices>(); }

}  // namespace tintra::link
