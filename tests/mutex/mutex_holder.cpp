// Helper process for the mutex tests: mutex_holder NAME. Creates the named mutex with initial
// ownership, prints "created" or "exists" (or "failed ERROR") and a newline, then follows
// commands from stdin, one per line: "close" closes the handle and prints "closed"; end of input
// exits. Stays alive until told, so that a test can kill it while it owns the mutex.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char **argv) {
  if (argc != 2) return 2;
  std::u16string name;
  for (const char *p = argv[1]; *p; ++p) name.push_back(static_cast<char16_t>(static_cast<unsigned char>(*p)));
  HANDLE mutex = CreateMutexW(nullptr, TRUE, name.c_str());
  const DWORD error = GetLastError();
  if (!mutex) {
    std::printf("failed %u\n", static_cast<unsigned>(error));
  } else {
    std::printf(error == ERROR_ALREADY_EXISTS ? "exists\n" : "created\n");
  }
  std::fflush(stdout);
  char line[64];
  while (std::fgets(line, sizeof line, stdin)) {
    if (std::strcmp(line, "close\n") == 0 && mutex) {
      CloseHandle(mutex);
      mutex = nullptr;
      std::printf("closed\n");
      std::fflush(stdout);
    }
  }
  if (mutex) CloseHandle(mutex);
  return 0;
}
