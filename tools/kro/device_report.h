// What the device directory maps and whether each device can be opened: the first thing to look
// at when an instrument is not found. A device that exists but refuses us says why and how to
// fix it (the dialout group or a udev rule).
#pragma once

#include <string>
#include <vector>

namespace kro {

struct DeviceLine {
  std::string name;      // "com3", "usb0", "COM1"
  std::string pointsTo;  // "/dev/pts/4 (terminal device)", "unix:/run/x.sock (socket)"
  bool usable = false;   // it could be opened or connected to
  std::string verdict;   // "can be opened", "permission denied ...", "missing"
};

struct DeviceReport {
  std::string directory;
  bool directoryExists = false;
  std::vector<DeviceLine> entries;    // comN and usbN, in name order
  std::vector<std::string> ignored;   // other names in the directory
  std::vector<DeviceLine> defaults;   // COMn with no entry, whose default device answers
  int silentDefaults = 0;             // default devices with no hardware behind them
  std::vector<DeviceLine> unmapped;   // USB-serial adapters no entry points to
};

// The directory the driver reads: TINTRA_DEVICES, else $XDG_CONFIG_HOME/tintra/devices, else
// ~/.config/tintra/devices.
std::string DeviceDirectory(std::string* source = nullptr);

// `devRoot` is where the default serial devices and the adapters are looked for ("/dev").
DeviceReport MakeDeviceReport(const std::string& directory, const std::string& devRoot = "/dev");

// The words for a device that could not be opened with `error` (an errno value); for EACCES the
// remedy, naming the device's group.
std::string OpenFailureWords(int error, const std::string& device);

}  // namespace kro
