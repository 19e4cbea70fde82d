// Each test uses its own runtime folder (XDG_RUNTIME_DIR) so that names never meet other runs.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

class MutexTest : public ::testing::Test {
 public:
  void SetUp() override {
    char pattern[] = "/tmp/tintra-mutex-test-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    folder_ = pattern;
    const char *previous = std::getenv("XDG_RUNTIME_DIR");
    hadRuntime_ = previous != nullptr;
    if (previous) previousRuntime_ = previous;
    ::setenv("XDG_RUNTIME_DIR", folder_.c_str(), 1);
  }
  void TearDown() override {
    if (hadRuntime_) {
      ::setenv("XDG_RUNTIME_DIR", previousRuntime_.c_str(), 1);
    } else {
      ::unsetenv("XDG_RUNTIME_DIR");
    }
    std::filesystem::remove_all(folder_);
  }

  // What the mutex folder holds: nothing once every handle is closed.
  std::vector<std::string> LockFiles() const {
    std::vector<std::string> names;
    const std::filesystem::path directory = folder_ + "/tintra";
    if (!std::filesystem::exists(directory)) return names;
    for (const auto &entry : std::filesystem::directory_iterator(directory))
      names.push_back(entry.path().filename().string());
    return names;
  }

  // CreateMutexW(nullptr, TRUE, name), returning the handle and GetLastError().
  static HANDLE Create(const std::u16string &name, DWORD &error) {
    SetLastError(0xDEAD);
    HANDLE handle = CreateMutexW(nullptr, TRUE, name.c_str());
    error = GetLastError();
    return handle;
  }

  std::string folder_;
  std::string previousRuntime_;
  bool hadRuntime_ = false;
};
