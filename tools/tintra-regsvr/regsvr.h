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
