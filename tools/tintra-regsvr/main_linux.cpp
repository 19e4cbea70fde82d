// Linux entry: the command line arrives as UTF-8.
#include "regsvr.h"

#include <cstdio>
#include <cstring>

int main(int argc, char **argv) {
  std::vector<CommandArgument> arguments;
  for (int i = 1; i < argc; ++i) {
    const int length = static_cast<int>(std::strlen(argv[i]));
    std::basic_string<OLECHAR> text;
    if (length > 0) {
      const int needed = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, argv[i], length, nullptr, 0);
      if (needed <= 0) {
        std::fprintf(stderr, "tintra-regsvr: argument is not UTF-8: %s\n", argv[i]);
        return kExitUsage;
      }
      text.resize(static_cast<std::size_t>(needed));
      MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, argv[i], length, text.data(), needed);
    }
    arguments.push_back({std::move(text), argv[i]});
  }
  return RunRegSvr(arguments);
}
