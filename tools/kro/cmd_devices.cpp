// kro devices: what the device directory maps, the default serial ports, and the USB-serial
// adapters no entry maps; whether each can be opened, and what to do when it cannot.
#include <algorithm>
#include <cstdio>

#include "commands.h"
#include "device_report.h"
#include "failure.h"

namespace kro {
namespace {

// Prints a report and changes nothing: Devices finds the directory, has MakeDeviceReport collect
// the facts, and then only lays them out as mapped entries, default ports and unmapped adapters.
// The blocks share PrintLines, which aligns each block by itself. The command has no options, so
// this empty type only fills the place that WhenChosen and the handler have for them. The exit
// status is success whatever the verdicts say.
struct DevicesOptions {};

void PrintLines(const std::vector<DeviceLine>& lines) {
  // Minimum widths; longer text widens the column for this block only, so a five-character name
  // such as com12 makes the first column 5 wide.
  std::size_t nameWidth = 4, targetWidth = 10;
  for (const DeviceLine& line : lines) {
    nameWidth = std::max(nameWidth, line.name.size());
    targetWidth = std::max(targetWidth, line.pointsTo.size());
  }
  for (const DeviceLine& line : lines) {
    // The * in a printf format takes an int, hence the casts from size_t.
    std::printf("  %-*s  %-*s  %s\n", static_cast<int>(nameWidth), line.name.c_str(), static_cast<int>(targetWidth),
                line.pointsTo.c_str(), line.verdict.c_str());
  }
}

int Devices(const DevicesOptions&) {
  std::string source;
  // DeviceDirectory also fills source, which the heading prints to tell where the directory name
  // came from.
  const DeviceReport report = MakeDeviceReport(DeviceDirectory(&source));
  std::printf("device directory %s (%s)\n", report.directory.c_str(), source.c_str());
  if (!report.directoryExists) {
    std::printf("  does not exist: no USB unit is mapped and COMn is the system's n-th serial port\n");
  } else if (report.entries.empty()) {
    // Said only of a directory that exists, so the two messages exclude each other.
    std::printf("  no comN or usbN entries\n");
  }
  PrintLines(report.entries);
  if (!report.ignored.empty()) {
    std::string names;
    // The separator goes before each name but the first: two names a and b give "a, b".
    for (const std::string& name : report.ignored) names += (names.empty() ? "" : ", ") + name;
    std::printf("  not read by the driver: %s\n", names.c_str());
  }
  std::printf("default serial ports (COMn without an entry is /dev/ttyS<n-1>)\n");
  PrintLines(report.defaults);
  if (report.silentDefaults > 0) {
    std::printf("  %d more have no hardware behind them\n", report.silentDefaults);
  } else if (report.defaults.empty()) {
    // Printed only when there is neither a listed port nor a silent one to count.
    std::printf("  none\n");
  }
  if (!report.unmapped.empty()) {
    std::printf("USB-serial adapters no entry maps (map one with: ln -s DEVICE %s/comN)\n", report.directory.c_str());
    PrintLines(report.unmapped);
  }
  return kSuccess;
}

}  // namespace

void AddDevicesCommand(CLI::App& app, Runner& chosen) {
  auto options = std::make_shared<DevicesOptions>();
  CLI::App* command = app.add_subcommand("devices", "list the device directory and the serial ports, and whether each opens");
  command->footer(
      "comN entries map COM ports (a symbolic link to a tty, or a file holding its path); usbN entries\n"
      "map USB units (a link to a socket or tty, or a file holding unix:PATH or tcp:HOST:PORT).\n"
      "\"permission denied\" names the device's group: join it, or give the device a udev rule." +
      Examples({"kro devices", "TINTRA_DEVICES=/tmp/devices kro devices"}));
  WhenChosen(command, chosen, options, &Devices);
}

}  // namespace kro
