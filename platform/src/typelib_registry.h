// Where the registry says a type library lives (HKEY_CLASSES_ROOT\TypeLib\{LIBID}\M.m\LCID\win64).
#pragma once

#include <platform/automation.h>
#include <platform/typeinfo.h>

#include <string>

namespace platform_typeinfo {

// The registered file of the library with this LIBID: the same major version and the highest
// minor version not below wVerMinor; the exact locale, else its language, else neutral (0).
HRESULT FindRegisteredTypeLib(REFGUID libid, WORD major, WORD minor, LCID lcid, std::basic_string<OLECHAR> *path);

}  // namespace platform_typeinfo
