// Where this platform's activation looks classes up, in words for the client's messages.
#pragma once

#include <string>

namespace kro {

// "the registry file PATH (...)" on Linux, "the Windows registry" on Windows.
std::string RegistryInWords();
// The module whose registration puts the classes there.
extern const char* const kModuleFile;

}  // namespace kro
