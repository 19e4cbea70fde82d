// The device directory on Windows: COMn is the system's own "\\.\COMn"; entry usbN is a file
// holding a loopback "tcp:HOST:PORT" address.
#include <windows.h>

#include <fstream>

#include "link/device_map.h"
#include "link/endpoint_address.h"

namespace tintra::link {
namespace {

constexpr std::size_t kMaxEntryBytes = 4096;

std::string Environment(const char* name) {
  char value[MAX_PATH];
  DWORD n = GetEnvironmentVariableA(name, value, sizeof value);
  // The call returns the length without the NUL on success, but the size needed when the value
  // does not fit, which is never below the buffer size. An unset, empty or overlong variable
  // therefore reads as empty, and the caller takes its default.
  return n > 0 && n < sizeof value ? std::string(value, n) : std::string();
}

}  // namespace

std::string DeviceDirectory() {
  std::string dir = Environment("TINTRA_DEVICES");
  if (!dir.empty()) return dir;
  std::string local = Environment("LOCALAPPDATA");
  return (local.empty() ? std::string("C:") : local) + "\\TintraSrvr\\devices";
}

std::optional<std::string> SerialDevicePath(std::string_view name) {
  auto number = SerialPortNumber(name);
  if (!number) return std::nullopt;
  // The prefix is needed from COM10 up, where the plain name does not open.
  return "\\\\.\\COM" + std::to_string(*number);
}

std::unique_ptr<UsbEndpoint> OpenUsbEndpoint(LONG unit) {
  if (unit < 0) return nullptr;
  std::ifstream in(DeviceDirectory() + "\\usb" + std::to_string(unit), std::ios::binary);
  if (!in) return nullptr;
  std::string text(kMaxEntryBytes, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  // Entries are normally shorter than the buffer, so gcount, not the stream state, tells what
  // arrived. Cutting to it keeps the filler NULs out of the parse.
  text.resize(static_cast<std::size_t>(in.gcount()));
  auto address = ParseEndpointAddress(text);
  // A "unix:" or path entry parses but is refused here, as if the unit were absent.
  if (!address || address->kind != EndpointAddress::Kind::Tcp) return nullptr;
  auto stream = ConnectStream(*address);
  return stream ? MakeFramedEndpoint(std::move(stream)) : nullptr;
}

}  // namespace tintra::link
