// The few kernel services the object model calls: sleeping, the per-thread last error and the
// thread identifier.
#include <platform/automation.h>

#include <chrono>
#include <thread>

#include <unistd.h>

namespace {
thread_local DWORD lastError = ERROR_SUCCESS;
}

void Sleep(DWORD dwMilliseconds) {
  if (dwMilliseconds == 0) {
    std::this_thread::yield();
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(dwMilliseconds));
}

DWORD GetLastError() { return lastError; }

void SetLastError(DWORD dwErrCode) { lastError = dwErrCode; }

DWORD GetCurrentThreadId() { return static_cast<DWORD>(::gettid()); }
