/*
 * Creates a uniquely named temporary directory, publishes it through TINTRA_DEVICES, and deletes
 * it with its entries when the object goes.
 */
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
  // Creating a symbolic link fails if the name exists, so an earlier entry is removed first.
  std::filesystem::remove(Entry(name));
  std::filesystem::create_symlink(target, Entry(name));
}
