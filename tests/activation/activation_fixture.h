// A fresh registry file per test (TINTRA_REGISTRY), an initialised apartment, and helpers to
// run the test module's registration, to see whether a module is loaded, to replace the file as
// another writer would and to wait until it has aged.
#pragma once

#include "test_module_ids.h"

#include <platform/failure_text.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include <dlfcn.h>
#include <sys/stat.h>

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

  // Creates an object of the class and releases it at once.
  static HRESULT CreateAndRelease(REFCLSID clsid, REFIID iid = IID_IUnknown) {
    IUnknown *object = nullptr;
    const HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, reinterpret_cast<void **>(&object));
    if (object) object->Release();
    return hr;
  }

  std::string FileContent() const {
    std::ifstream in(file_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Another writer's replacement of the file: content written beside it and renamed onto it.
  void ReplaceFromOutside(const std::string &content) const {
    const std::string replacement = folder_ + "/replacement";
    std::ofstream(replacement, std::ios::binary) << content;
    ::chmod(replacement.c_str(), 0600);
    std::filesystem::rename(replacement, file_);
  }
  // Waits for the clock, not for work: until the file's last change lies more than 3 s back, after
  // which the registry trusts a version it has kept without reading the file again.
  void WaitUntilTheFileHasAged() const {
    struct stat info {};
    ASSERT_EQ(::stat(file_.c_str(), &info), 0);
    std::this_thread::sleep_until(std::chrono::system_clock::time_point(
        std::chrono::seconds(std::max(info.st_mtim.tv_sec, info.st_ctim.tv_sec) + 4)));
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
