// The registry file the platform reports for messages is the one it reads and writes.
#include "registry_fixture.h"

namespace {

// Checks PlatformGetRegistryFile against what the registry calls do on disk. ReportedFile asks
// twice, first for the size and then for the text, and passes on whether the location is the
// default one. The tests compare that answer with the file that appears after a key is created,
// and check what a buffer that is too small gets.
std::string ReportedFile(BOOL &isDefault) {
  const DWORD needed = PlatformGetRegistryFile(nullptr, 0, &isDefault);
  // The size asked for includes the NUL, the length returned on success does not: a path of 10
  // characters gives 11, then 10, and the resize drops the NUL.
  std::string file(needed, '#');
  const DWORD length = PlatformGetRegistryFile(file.data(), needed, &isDefault);
  EXPECT_EQ(length + 1, needed);
  file.resize(length);
  return file;
}

TEST_F(RegistryTest, TheReportedFileIsTheOneNamedOrTheDefault) {
  BOOL isDefault = TRUE;
  EXPECT_EQ(ReportedFile(isDefault), file_);
  EXPECT_EQ(isDefault, FALSE);
  RegCloseKey(Create(u"Named"));
  EXPECT_TRUE(std::filesystem::exists(file_));

  const char *previous = std::getenv("XDG_CONFIG_HOME");
  const std::string saved = previous ? previous : "";
  ::unsetenv("TINTRA_REGISTRY");
  ::setenv("XDG_CONFIG_HOME", (folder_ + "/config").c_str(), 1);
  // Asked before any key is created there, so the answer cannot depend on the file existing.
  const std::string reported = ReportedFile(isDefault);
  const bool defaultIsTrue = isDefault == TRUE;
  RegCloseKey(Create(u"InDefault"));
  if (previous) {
    ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  } else {
    ::unsetenv("XDG_CONFIG_HOME");
  }
  EXPECT_EQ(reported, folder_ + "/config/tintra/registry");
  EXPECT_TRUE(defaultIsTrue);
  EXPECT_TRUE(std::filesystem::exists(reported)) << "written where it was reported";
}

TEST_F(RegistryTest, AReportedFileThatDoesNotFitWritesNothing) {
  const DWORD needed = PlatformGetRegistryFile(nullptr, 0, nullptr);
  ASSERT_EQ(needed, file_.size() + 1);
  std::string buffer(needed, '#');
  // One byte short, the call returns the size needed; a fit returns one less. A caller tells them
  // apart by comparing the result with its buffer size.
  EXPECT_EQ(PlatformGetRegistryFile(buffer.data(), needed - 1, nullptr), needed);
  EXPECT_EQ(buffer, std::string(needed, '#'));
  EXPECT_EQ(PlatformGetRegistryFile(buffer.data(), needed, nullptr), needed - 1);
  EXPECT_EQ(buffer.c_str(), file_);
}

}  // namespace
