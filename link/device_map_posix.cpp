// The device directory on POSIX: entries are symbolic links to devices or sockets, or small files
// holding a device path or an endpoint address.
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

#include "link/device_map.h"
#include "link/endpoint_address.h"
#include "link/posix_line.h"

namespace tintra::link {
namespace {

constexpr std::size_t kMaxEntryBytes = 4096;

std::string EntryPath(const std::string& name) { return DeviceDirectory() + "/" + name; }

// The text of a regular file entry (a symbolic link to a device is no text entry).
std::optional<std::string> EntryText(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text(kMaxEntryBytes, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(in.gcount()));
  return text;
}

// The entry itself, not its target: a dangling link (a line being remade) still overrides the
// default device and makes the port absent for now.
bool EntryExists(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0;
}

}  // namespace

std::string DeviceDirectory() {
  if (const char* dir = std::getenv("TINTRA_DEVICES"); dir && *dir) return dir;
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config) {
    return std::string(config) + "/tintra/devices";
  }
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : "/tmp") + "/.config/tintra/devices";
}

std::optional<std::string> SerialDevicePath(std::string_view name) {
  auto number = SerialPortNumber(name);
  if (!number) return std::nullopt;
  const std::string entry = EntryPath("com" + std::to_string(*number));
  if (auto text = EntryText(entry)) {
    auto address = ParseEndpointAddress(*text);
    if (address && address->kind == EndpointAddress::Kind::Path) return address->path;
    return std::nullopt;  // an entry that names no device makes the port absent
  }
  if (EntryExists(entry)) return entry;  // a symbolic link to the tty
  return "/dev/ttyS" + std::to_string(*number - 1);
}

std::unique_ptr<UsbEndpoint> OpenUsbEndpoint(LONG unit) {
  if (unit < 0) return nullptr;
  const std::string entry = EntryPath("usb" + std::to_string(unit));
  EndpointAddress address;
  if (auto text = EntryText(entry)) {
    auto parsed = ParseEndpointAddress(*text);
    if (!parsed) return nullptr;
    address = *parsed;
  } else {
    address.kind = EndpointAddress::Kind::Path;
    address.path = entry;
  }
  if (address.kind == EndpointAddress::Kind::Path) {
    struct stat info {};
    if (stat(address.path.c_str(), &info) != 0) return nullptr;
    if (S_ISSOCK(info.st_mode)) {
      address.kind = EndpointAddress::Kind::Unix;
    } else if (S_ISCHR(info.st_mode)) {
      auto tty = posix::OpenRawTty(address.path);
      return tty ? MakeTtyEndpoint(std::move(tty)) : nullptr;
    } else {
      return nullptr;
    }
  }
  auto stream = ConnectStream(address);
  return stream ? MakeFramedEndpoint(std::move(stream)) : nullptr;
}

}  // namespace tintra::link
