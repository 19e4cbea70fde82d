// The USB transport over the device directory: each open unit is an endpoint.
#include <map>

#include "link/device_map.h"
#include "link/usb_endpoint.h"
#include "link/usb_transport.h"

namespace {

class DeviceUsbTransport final : public UsbTransport {
 public:
  LONG Open(LONG unit) override {
    auto endpoint = OpenUsbEndpoint(unit);
    if (!endpoint) return USB_OPEN_NO_DEVICE;
    units_[unit] = std::move(endpoint);
    return USB_OPEN_OK;
  }
  void Close(LONG unit) override { units_.erase(unit); }
  LONG Send(LONG unit, const char* text, LONG timeoutMs, LONG length) override {
    auto found = units_.find(unit);
    if (found == units_.end() || length < 0) return -1;
    return found->second->Send(text, length, timeoutMs);
  }
  LONG ReadChunk(LONG unit, char* destination, LONG timeoutMs, LONG maxBytes) override {
    auto found = units_.find(unit);
    if (found == units_.end() || maxBytes < 0) return -1;
    return found->second->ReadChunk(destination, timeoutMs, maxBytes);
  }

 private:
  std::map<LONG, std::unique_ptr<UsbEndpoint>> units_;
};

}  // namespace

std::unique_ptr<UsbTransport> MakeDeviceUsbTransport() { return std::make_unique<DeviceUsbTransport>(); }
