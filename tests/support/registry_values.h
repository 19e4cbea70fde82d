// Reading what registration left under HKEY_CLASSES_ROOT.
#pragma once

#include <windows.h>

#include <string>

#include "test_text.h"

namespace test_support {

// Opens the key under HKEY_CLASSES_ROOT for reading on each call and closes it before returning,
// so no handle outlives a question. Failures come back as false or "<missing>".
inline bool KeyExists(const Text& key) {
  HKEY handle = nullptr;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS) return false;
  RegCloseKey(handle);
  return true;
}

// The REG_SZ value, or "<missing>".
inline std::string ReadValue(const Text& key, const OLECHAR* name) {
  HKEY handle = nullptr;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS) return "<missing>";
  OLECHAR buffer[1024] = {};
  // One character is held back and the buffer starts zeroed, so a value stored without its
  // terminator still ends in a NUL.
  DWORD type = 0, size = sizeof(buffer) - sizeof(OLECHAR);
  const LSTATUS status = RegQueryValueExW(handle, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
  RegCloseKey(handle);
  if (status != ERROR_SUCCESS || type != REG_SZ) return "<missing>";
  return Narrow(buffer);
}

}  // namespace test_support
