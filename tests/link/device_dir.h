// A throw-away device directory for one test, named by TINTRA_DEVICES while it lives.
#pragma once

#include <string>

#include "link/comm_param.h"

class DeviceDir {
 public:
  DeviceDir();
  ~DeviceDir();
  DeviceDir(const DeviceDir&) = delete;
  DeviceDir& operator=(const DeviceDir&) = delete;

  const std::string& path() const { return path_; }
  std::string Entry(const std::string& name) const { return path_ + "/" + name; }
  void WriteEntry(const std::string& name, const std::string& text) const;
  void LinkEntry(const std::string& name, const std::string& target) const;

 private:
  std::string path_;
};

// The record the connect routine fills, for a serial port "COMn" or a USB unit.
CommParam SerialParam(int number, LONG timeOut = 15000, LONG baud = 38400);
CommParam UsbParam(int unit, LONG timeOut = 15000);
