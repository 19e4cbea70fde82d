// A throw-away device directory for one test, named by TINTRA_DEVICES while it lives.
#pragma once

#include <string>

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
