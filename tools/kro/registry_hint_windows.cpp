#include "registry_hint.h"

namespace kro {

const char* const kModuleFile = "TintraSrvr.dll";

std::string RegistryInWords() { return "the Windows registry"; }

}  // namespace kro
