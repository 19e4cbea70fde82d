// Where this platform's activation looks classes up, in words for the client's messages.
#pragma once

#include <string>

namespace kro {

// "the registry file PATH (...)" on Linux, "the Windows registry" on Windows.
std::string RegistryInWords();
// The platform's own words for the last activation or registry failure with this code (the file
// or module it is about and what is wrong), or the empty text where it has none.
std::string ActivationFailureWords(long code);
// The module whose registration puts the classes there.
extern const char* const kModuleFile;

}  // namespace kro
