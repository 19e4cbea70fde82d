// Registration of the root class (registry script 101) and of the module's type library.
#pragma once

#include <windows.h>

#include <string>

namespace tintra {

struct RegistrationTexts {
  std::basic_string<OLECHAR> module_path;  // replaces %MODULE%
  std::basic_string<OLECHAR> clsid;        // replaces %CLSID%, braces included
  std::basic_string<OLECHAR> libid;        // replaces %LIBID%
};

// Replaces every placeholder of the registry script in `text`.
std::basic_string<OLECHAR> ExpandPlaceholders(const OLECHAR* text, const RegistrationTexts& texts);

// Deletes the class's key with everything below it, then writes every value of the script.
HRESULT RegisterScript(const RegistrationTexts& texts);
// Removes the two ProgID keys and the class's key; a key that is already gone is no failure.
HRESULT UnregisterScript(const RegistrationTexts& texts);

// Registers the type library in the module's resources, with the module's folder as help folder.
HRESULT RegisterModuleTypeLib(const std::basic_string<OLECHAR>& module_path);
// Unregisters it under the LIBID, version and locale the library itself carries.
HRESULT UnregisterModuleTypeLib(const std::basic_string<OLECHAR>& module_path);

}  // namespace tintra
