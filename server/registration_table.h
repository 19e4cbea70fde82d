// Registry script 101: the keys that register the root class, as one table for both builds.
#pragma once

#include <windows.h>

#include <cstddef>

namespace tintra {

// Placeholders in keys and data, replaced at registration.
inline constexpr const OLECHAR* kModulePlaceholder = OLESTR("%MODULE%");
inline constexpr const OLECHAR* kClsidPlaceholder = OLESTR("%CLSID%");
inline constexpr const OLECHAR* kLibidPlaceholder = OLESTR("%LIBID%");

// One value under HKEY_CLASSES_ROOT. A null name is the key's default value; null data makes
// the key only (an empty key).
struct RegistryValue {
  const OLECHAR* key;
  const OLECHAR* name;
  const OLECHAR* data;
};

extern const RegistryValue kRegistryScript[];
extern const std::size_t kRegistryScriptSize;

// The class's own key: deleted with everything below it before registration writes it anew.
extern const OLECHAR* const kClassKey;

// The keys unregistration removes, each with everything below it (never the CLSID key itself).
extern const OLECHAR* const kUnregisterKeys[];
extern const std::size_t kUnregisterKeysSize;

}  // namespace tintra
