// LoadLibraryW / FreeLibrary / GetProcAddress / GetModuleFileNameW over the dynamic loader.
#include "activation_fixture.h"

#include <cstdio>

#include <unistd.h>

namespace {

using ModuleLoaderTest = ActivationTest;

// The module's log shows when its entry point ran: loads are counted, and only the first load and
// the last release reach it.
TEST_F(ModuleLoaderTest, DllMainSeesTheFirstLoadAndTheLastRelease) {
  const std::u16string path = Wide(ACTIVATION_TEST_MODULE);
  HMODULE first = LoadLibraryW(path.c_str());
  ASSERT_NE(first, nullptr);
  HMODULE second = LoadLibraryW(path.c_str());
  // Loading the same path again returns the same handle, yet it must be released once more.
  EXPECT_EQ(second, first);
  EXPECT_EQ(ModuleLog(), "attach\n");
  ASSERT_TRUE(FreeLibrary(second));
  EXPECT_EQ(ModuleLog(), "attach\n");
  EXPECT_TRUE(IsLoaded(ACTIVATION_TEST_MODULE));
  ASSERT_TRUE(FreeLibrary(first));
  EXPECT_EQ(ModuleLog(), "attach\ndetach\n");
  EXPECT_FALSE(IsLoaded(ACTIVATION_TEST_MODULE));
  SetLastError(0);
  // The handle went stale with the last release. It must be refused with an error of its own,
  // which the cleared last-error value makes visible.
  EXPECT_FALSE(FreeLibrary(first));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

// The variable makes the module refuse in its DllMain. It is set only around the load, so later
// loads in the process attach normally.
TEST_F(ModuleLoaderTest, RefusedAttachFailsTheLoad) {
  ::setenv(kRefuseAttachVariable, "1", 1);
  SetLastError(0);
  HMODULE module = LoadLibraryW(Wide(ACTIVATION_TEST_MODULE).c_str());
  ::unsetenv(kRefuseAttachVariable);
  EXPECT_EQ(module, nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DLL_INIT_FAILED));
  EXPECT_EQ(FailureText(ERROR_DLL_INIT_FAILED),
            "\"" + std::string(ACTIVATION_TEST_MODULE) + "\": its DllMain refused to attach (error 1114)");
  // A refused attach is still followed by a detach, and the library does not stay mapped.
  EXPECT_EQ(ModuleLog(), "attach\ndetach\n");
  EXPECT_FALSE(IsLoaded(ACTIVATION_TEST_MODULE));
}

TEST_F(ModuleLoaderTest, LoadFailuresSayWhy) {
  const std::string text = folder_ + "/text.so";
  std::FILE *file = std::fopen(text.c_str(), "w");
  ASSERT_NE(file, nullptr);
  std::fputs("not a module\n", file);
  std::fclose(file);
  // The loader's own words, with the error code beside them.
  struct Case {
    std::string path;
    DWORD expected;
    std::string description;
  };
  // A missing file, with or without a folder in its name, is ERROR_MOD_NOT_FOUND; a file that
  // exists but is no shared object is ERROR_BAD_EXE_FORMAT.
  const Case cases[] = {
      {folder_ + "/missing.so", ERROR_MOD_NOT_FOUND,
       folder_ + "/missing.so: cannot open shared object file: No such file or directory (error 126)"},
      {"libtintra-no-such-module.so", ERROR_MOD_NOT_FOUND,
       "libtintra-no-such-module.so: cannot open shared object file: No such file or directory (error 126)"},
      {text, ERROR_BAD_EXE_FORMAT, text + ": file too short (error 193)"},
  };
  for (const Case &c : cases) {
    SetLastError(0);
    EXPECT_EQ(LoadLibraryW(Wide(c.path).c_str()), nullptr) << c.path;
    EXPECT_EQ(GetLastError(), c.expected) << c.path;
    EXPECT_EQ(FailureText(static_cast<LONG>(c.expected)), c.description);
    // Error 126 becomes 0x8007007E as an HRESULT; both forms must find the same description.
    EXPECT_EQ(FailureText(HRESULT_FROM_WIN32(c.expected)), c.description) << "the same failure as an HRESULT";
  }
  SetLastError(0);
  EXPECT_EQ(LoadLibraryW(OLESTR("")), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(FailureText(ERROR_INVALID_PARAMETER), "the module name is empty (error 87)");
  // The empty name was the last failure, so asking for the code of an earlier one must give
  // nothing.
  EXPECT_EQ(PlatformFailureText(ERROR_MOD_NOT_FOUND), nullptr) << "an earlier failure's words beside a later one";
}

TEST_F(ModuleLoaderTest, GetProcAddressFindsOnlyTheModulesOwnExports) {
  HMODULE module = LoadLibraryW(Wide(ACTIVATION_TEST_MODULE).c_str());
  ASSERT_NE(module, nullptr);
  EXPECT_NE(GetProcAddress(module, "DllGetClassObject"), nullptr);
  // The module links the platform library, whose functions the loader would find through it.
  SetLastError(0);
  EXPECT_EQ(GetProcAddress(module, "RegCreateKeyExW"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
  EXPECT_EQ(GetProcAddress(module, "NoSuchExport"), nullptr);
  // A pointer value this small stands for an ordinal, not a name, and must not be read as a
  // string.
  EXPECT_EQ(GetProcAddress(module, reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(1))), nullptr);  // ordinal
  // No load returned this handle value, so the lookup must reject it.
  EXPECT_EQ(GetProcAddress(reinterpret_cast<HMODULE>(0x1230), "DllGetClassObject"), nullptr);
  FreeLibrary(module);
}

TEST_F(ModuleLoaderTest, ModuleFileNameIsAbsoluteAndBounded) {
  const std::filesystem::path modulePath = std::filesystem::canonical(ACTIVATION_TEST_MODULE);
  const std::filesystem::path previous = std::filesystem::current_path();
  // The module is loaded by a relative path, which works only from its own folder. The former
  // folder is restored before anything is asserted, so a failed load cannot leave later tests in
  // the wrong place.
  std::filesystem::current_path(modulePath.parent_path());
  HMODULE module = LoadLibraryW(Wide("./" + modulePath.filename().string()).c_str());
  std::filesystem::current_path(previous);
  ASSERT_NE(module, nullptr);

  const std::u16string expected = Wide(modulePath.string());
  OLECHAR buffer[1024];
  // The returned length leaves out the terminating zero.
  ASSERT_EQ(GetModuleFileNameW(module, buffer, 1024), expected.size());
  EXPECT_EQ(std::u16string(buffer), expected);

  OLECHAR small[8];
  std::fill(std::begin(small), std::end(small), u'#');
  SetLastError(0);
  // Room for five characters holds four of the path and the terminator, and the full size is
  // returned. The marker at index 5 proves that nothing was written past the given size.
  EXPECT_EQ(GetModuleFileNameW(module, small, 5), 5u);
  EXPECT_EQ(std::u16string(small), expected.substr(0, 4));
  EXPECT_EQ(small[5], u'#');
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));

  // A null module asks for the path of the running program, which must be absolute too.
  const DWORD programLength = GetModuleFileNameW(nullptr, buffer, 1024);
  ASSERT_GT(programLength, 0u);
  EXPECT_EQ(buffer[0], u'/');
  FreeLibrary(module);
}

}  // namespace
