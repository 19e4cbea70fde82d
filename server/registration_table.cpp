/*
 * Supplies the registration data as constant tables, with no code that runs: the value rows to
 * write, the class key to clear first, and the key trees to remove again. Keys and data still
 * carry placeholders, so a reader has to expand them before touching the registry.
 */
#include "registration_table.h"

#include <iterator>

namespace tintra {

const RegistryValue kRegistryScript[] = {
    {OLESTR("TintraSrvr.Tintra.1"), nullptr, OLESTR("Tintra Class")},
    {OLESTR("TintraSrvr.Tintra.1\\CLSID"), nullptr, OLESTR("%CLSID%")},
    {OLESTR("TintraSrvr.Tintra"), nullptr, OLESTR("Tintra Class")},
    {OLESTR("TintraSrvr.Tintra\\CLSID"), nullptr, OLESTR("%CLSID%")},
    {OLESTR("TintraSrvr.Tintra\\CurVer"), nullptr, OLESTR("TintraSrvr.Tintra.1")},
    {OLESTR("CLSID\\%CLSID%"), nullptr, OLESTR("Tintra Class")},
    {OLESTR("CLSID\\%CLSID%\\ProgID"), nullptr, OLESTR("TintraSrvr.Tintra.1")},
    {OLESTR("CLSID\\%CLSID%\\VersionIndependentProgID"), nullptr, OLESTR("TintraSrvr.Tintra")},
    {OLESTR("CLSID\\%CLSID%\\Programmable"), nullptr, nullptr},
    {OLESTR("CLSID\\%CLSID%\\InprocServer32"), nullptr, OLESTR("%MODULE%")},
    {OLESTR("CLSID\\%CLSID%\\InprocServer32"), OLESTR("ThreadingModel"), OLESTR("Apartment")},
    {OLESTR("CLSID\\%CLSID%\\TypeLib"), nullptr, OLESTR("%LIBID%")},
};
// The header declares the array without a bound, so its element count can be taken only here,
// where the initialiser is visible.
const std::size_t kRegistryScriptSize = std::size(kRegistryScript);

const OLECHAR* const kClassKey = OLESTR("CLSID\\%CLSID%");

const OLECHAR* const kUnregisterKeys[] = {
    OLESTR("TintraSrvr.Tintra.1"),
    OLESTR("TintraSrvr.Tintra"),
    OLESTR("CLSID\\%CLSID%"),
};
const std::size_t kUnregisterKeysSize = std::size(kUnregisterKeys);

}  // namespace tintra
