/*
 * Words the client's registry messages for Linux from what the platform library reports about its
 * registry file and its last failure.
 */
#include "registry_hint.h"

#include <windows.h>
#include <ole2.h>
#include <platform/failure_text.h>

namespace kro {

const char* const kModuleFile = "TintraSrvr.so";

std::string RegistryInWords() {
  BOOL isDefault = FALSE;
  // The first call only asks for the size; the second fills a buffer of that size. A length that
  // does not fit below it counts as no file.
  const DWORD needed = PlatformGetRegistryFile(nullptr, 0, &isDefault);  // with the NUL
  std::string file(needed, '\0');
  const DWORD length = needed > 0 ? PlatformGetRegistryFile(file.data(), needed, &isDefault) : 0;
  if (length == 0 || length >= needed) {
    return "no registry file (TINTRA_REGISTRY is not set and there is no home folder)";
  }
  // Drops the NUL, which would otherwise end up inside the message.
  file.resize(length);
  return "the registry file " + file +
         (isDefault ? " (the per-user default; TINTRA_REGISTRY names another)" : " (named by TINTRA_REGISTRY)");
}

std::string ActivationFailureWords(long code) {
  const char* words = PlatformFailureText(code);
  return words != nullptr ? words : "";
}

}  // namespace kro
