// A runtime folder (XDG_RUNTIME_DIR) of the test's own while it lives, so that the named port
// mutexes it takes never meet another test's.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

namespace test_support {

class RuntimeFolder {
 public:
  RuntimeFolder() {
    char pattern[] = "/tmp/tintra-kro-test-XXXXXX";
    if (::mkdtemp(pattern) != nullptr) folder_ = pattern;
    ::setenv("XDG_RUNTIME_DIR", folder_.c_str(), 1);
  }
  ~RuntimeFolder() {
    ::unsetenv("XDG_RUNTIME_DIR");
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  RuntimeFolder(const RuntimeFolder&) = delete;
  RuntimeFolder& operator=(const RuntimeFolder&) = delete;

 private:
  std::string folder_;
};

}  // namespace test_support
