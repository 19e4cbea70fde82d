// A fresh registry file per test (TINTRA_REGISTRY), an initialised apartment, and helpers to
// run the test module's registration and to see whether a module is loaded.
#pragma once

#include "test_module_ids.h"

#include <platform/failure_text.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <dlfcn.h>

inline std::u16string Wide(const std::string &text) { return std::u16string(text.begin(), text.end()); }

// True while the process has the module mapped; asks the loader without loading it.
inline bool IsLoaded(const char *path) {
  void *handle = ::dlopen(path, RTLD_NOW | RTLD_NOLOAD);
  if (handle) ::dlclose(handle);
  return handle != nullptr;
}

class ActivationTest : public ::testing::Test {
 public:
  void SetUp() override {
    char pattern[] = "/tmp/tintra-activation-test-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    folder_ = pattern;
    file_ = folder_ + "/registry";
    log_ = folder_ + "/module.log";
    ::setenv("TINTRA_REGISTRY", file_.c_str(), 1);
    ::setenv(kModuleLogVariable, log_.c_str(), 1);
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
  }
  void TearDown() override {
    CoFreeUnusedLibraries();
    CoUninitialize();
    ::unsetenv(kModuleLogVariable);
    ::unsetenv("TINTRA_REGISTRY");
    std::filesystem::remove_all(folder_);
  }

  // Runs one of the module's exports in a load of its own, as a registration tool would.
  static HRESULT CallExport(const char *module, const char *name) {
    HMODULE library = LoadLibraryW(Wide(module).c_str());
    if (!library) return E_FAIL;
    auto entry = reinterpret_cast<HRESULT (*)()>(reinterpret_cast<void (*)()>(GetProcAddress(library, name)));
    const HRESULT hr = entry ? entry() : E_NOTIMPL;
    FreeLibrary(library);
    return hr;
  }
  static HRESULT Register() { return CallExport(ACTIVATION_TEST_MODULE, "DllRegisterServer"); }
  static HRESULT Unregister() { return CallExport(ACTIVATION_TEST_MODULE, "DllUnregisterServer"); }

  std::string FileContent() const {
    std::ifstream in(file_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::string ModuleLog() const {
    std::ifstream in(log_);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // What this thread's last registry, activation or loader failure said, if it ended with code.
  static std::string FailureText(LONG code) {
    const char *text = PlatformFailureText(code);
    return text ? text : "<no description>";
  }
  static bool KeyExists(const OLECHAR *path) {
    HKEY key = nullptr;
    const LSTATUS status = RegOpenKeyExW(HKEY_CLASSES_ROOT, path, 0, KEY_READ, &key);
    if (status == ERROR_SUCCESS) RegCloseKey(key);
    return status == ERROR_SUCCESS;
  }
  static std::u16string QueryText(const std::u16string &path, const OLECHAR *name) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return u"<no key>";
    OLECHAR buffer[1024] = {};
    DWORD size = sizeof buffer - sizeof(OLECHAR);
    const LSTATUS status = RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE *>(buffer), &size);
    RegCloseKey(key);
    return status == ERROR_SUCCESS ? std::u16string(buffer) : u"<no value>";
  }
  static LSTATUS SetText(const std::u16string &path, const OLECHAR *name, const std::u16string &text) {
    HKEY key = nullptr;
    LSTATUS status =
        RegCreateKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    if (status != ERROR_SUCCESS) return status;
    status = RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE *>(text.c_str()),
                            static_cast<DWORD>((text.size() + 1) * sizeof(OLECHAR)));
    RegCloseKey(key);
    return status;
  }

  std::string folder_;
  std::string file_;
  std::string log_;
};
