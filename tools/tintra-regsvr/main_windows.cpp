// Windows entry: the command line arrives as UTF-16; messages use the console's code page.
#include "regsvr.h"

int wmain(int argc, wchar_t **argv) {
  std::vector<CommandArgument> arguments;
  for (int i = 1; i < argc; ++i) {
    std::string display;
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
