#include "registry_hint.h"

namespace kro {

const char* const kModuleFile = "TintraSrvr.dll";

std::string RegistryInWords() { return "the Windows registry"; }

// The Windows functions leave no words of their own beside their codes.
std::string ActivationFailureWords(long) { return ""; }

}  // namespace kro
