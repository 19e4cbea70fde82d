// Linux entry: the command line arrives as UTF-8. A registration is one batch of the registry
// file: written once when it succeeds, left as it was when it fails.
#include "regsvr.h"

#include <platform/failure_text.h>
#include <platform/registry_batch.h>

#include <cstdio>
#include <cstring>

// Feeds a Linux process's arguments to RunRegSvr and supplies the two platform functions it calls
// back. CallRegistrationEntry opens a registry batch before the module's entry runs, and each
// return after that has first aborted or committed it. FailureText is asked for wording when
// loading or the call fails.
HRESULT CallRegistrationEntry(RegistrationEntry entry, bool unregister, std::string &outcome) {
  if (const LSTATUS status = PlatformRegistryBeginBatch(); status != ERROR_SUCCESS) return HRESULT_FROM_WIN32(status);
  const HRESULT result = entry();
  if (FAILED(result)) {
    PlatformRegistryAbortBatch();
    return result;
  }
  BOOL written = FALSE;
  // A failed commit is returned as an HRESULT, so RunRegSvr reports it like a failure of the entry
  // itself.
  if (const LSTATUS status = PlatformRegistryCommitBatch(&written); status != ERROR_SUCCESS)
    return HRESULT_FROM_WIN32(status);
  std::string file(PlatformGetRegistryFile(nullptr, 0, nullptr), '\0');  // with the NUL
  // The second call fills the buffer, and its result sets the final length.
  file.resize(file.empty() ? 0 : PlatformGetRegistryFile(file.data(), static_cast<DWORD>(file.size()), nullptr));
  const std::string registry = "registry file \"" + file + "\"";
  if (written) {
    outcome = "wrote " + registry;
  } else {
    outcome = registry + (unregister ? " held none of it" : " already held all of it");
  }
  return result;
}

std::string FailureText(LONG code) {
  const char *text = PlatformFailureText(code);
  return text ? text : "";
}

int main(int argc, char **argv) {
  std::vector<CommandArgument> arguments;
  for (int i = 1; i < argc; ++i) {
    const int length = static_cast<int>(std::strlen(argv[i]));
    std::basic_string<OLECHAR> text;
    // MultiByteToWideChar fails for length 0, which would look like bad UTF-8, so an empty
    // argument skips it and stays empty.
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
