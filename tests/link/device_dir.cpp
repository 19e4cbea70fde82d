#include "device_dir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <unistd.h>

DeviceDir::DeviceDir() {
  char pattern[] = "/tmp/tintra-link-XXXXXX";
  if (!mkdtemp(pattern)) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
  setenv("TINTRA_DEVICES", path_.c_str(), 1);
}

DeviceDir::~DeviceDir() {
  unsetenv("TINTRA_DEVICES");
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void DeviceDir::WriteEntry(const std::string& name, const std::string& text) const {
  std::ofstream(Entry(name)) << text << "\n";
}

void DeviceDir::LinkEntry(const std::string& name, const std::string& target) const {
  std::filesystem::remove(Entry(name));
  std::filesystem::create_symlink(target, Entry(name));
}

CommParam SerialParam(int number, LONG timeOut, LONG baud) {
  CommParam p;
  p.PortNO = number;
  std::string id = "COM" + std::to_string(number);
  p.PortID.assign(id.begin(), id.end());
  p.BaudRate = baud;
  p.ByteSize = 7;
  p.Parity = 2;
  p.StopBits = 2;
  p.RsOpenOption = 1;
  p.TimeOut = timeOut;
  p.RsIOOption = 1;
  return p;
}

CommParam UsbParam(int unit, LONG timeOut) {
  CommParam p;
  p.PortNO = unit;
  p.PortID = OLESTR("USB");
  p.TimeOut = timeOut;
  return p;
}
