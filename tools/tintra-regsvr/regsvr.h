// tintra-regsvr's work, apart from how the platform hands over the command line.
#pragma once

#include <string>
#include <vector>

#include <windows.h>

struct CommandArgument {
  std::basic_string<OLECHAR> text;  // as the program uses it
  std::string display;              // as it is shown in messages
};

// Exit codes, one per kind of failure.
enum RegSvrExit : int {
  kExitSuccess = 0,
  kExitUsage = 1,
  kExitInitializeFailed = 2,
  kExitLoadFailed = 3,
  kExitEntryPointMissing = 4,
  kExitEntryPointFailed = 5,
};

int RunRegSvr(const std::vector<CommandArgument> &arguments);

// What differs per platform (main_linux.cpp, main_windows.cpp):
typedef HRESULT(STDAPICALLTYPE *RegistrationEntry)();
// Runs the module's DllRegisterServer or DllUnregisterServer so that the registry receives all of
// it or, when it fails, nothing, where the platform can; outcome says on success which registry
// was written (or that it already held the result).
HRESULT CallRegistrationEntry(RegistrationEntry entry, bool unregister, std::string &outcome);
// The platform's description of a failure with this code (with the code), or empty.
std::string FailureText(LONG code);
