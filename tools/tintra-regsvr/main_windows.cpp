// Windows entry: the command line arrives as UTF-16; messages use the console's code page.
#include "regsvr.h"

#include <cstdio>

// Feeds a Windows process's arguments to RunRegSvr and supplies the functions it calls back. The
// entry runs directly, with no batch around it, and the outcome text matters only when it
// succeeds.
HRESULT CallRegistrationEntry(RegistrationEntry entry, bool, std::string &outcome) {
  outcome = "wrote the system registry";
  return entry();
}

std::string FailureText(LONG code) {
  char *buffer = nullptr;
  const DWORD length =
      FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<LPSTR>(&buffer), 0, nullptr);
  // When no message is found the length is 0 and the text stays empty. The copy must come before
  // LocalFree releases the buffer.
  std::string text(buffer ? buffer : "", length);
  LocalFree(buffer);
  // System messages end in a period and line break, while the caller adds its own period.
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.'))
    text.pop_back();
  if (text.empty()) return text;
  const unsigned long value = static_cast<DWORD>(code);
  char number[24];
  // Code 126 gives " (error 126)", 0x80070005 gives " (error 0x80070005)".
  if (value <= 0xFFFF) {
    std::snprintf(number, sizeof number, " (error %lu)", value);
  } else {
    std::snprintf(number, sizeof number, " (error 0x%08lX)", value);
  }
  return text + number;
}

int wmain(int argc, wchar_t **argv) {
  std::vector<CommandArgument> arguments;
  for (int i = 1; i < argc; ++i) {
    std::string display;
    // Length -1 counts the NUL: "abc" needs 4 and is cut back to 3.
    const int needed = WideCharToMultiByte(CP_ACP, 0, argv[i], -1, nullptr, 0, nullptr, nullptr);
    if (needed > 1) {
      display.resize(static_cast<std::size_t>(needed));
      WideCharToMultiByte(CP_ACP, 0, argv[i], -1, display.data(), needed, nullptr, nullptr);
      display.resize(static_cast<std::size_t>(needed - 1));
    }
    arguments.push_back({argv[i], std::move(display)});
  }
  return RunRegSvr(arguments);
}
