/*
 * Writes and removes the module's registry entries and its type library registration. The script
 * functions walk tables of templates, fill in module path, class id and library id, and apply the
 * result under HKEY_CLASSES_ROOT. The type library functions load the library from the module file
 * and leave its registration to the OLE calls. Removing something absent counts as success, so
 * unregistering can be repeated.
 */
#include "registration.h"

#include <ole2.h>

#include <new>
#include <string_view>

#include "registration_table.h"

namespace tintra {
namespace {

using Text = std::basic_string<OLECHAR>;

// Registry calls return Win32 codes, not HRESULTs; access denied (5) becomes 0x80070005, which
// FAILED recognises.
HRESULT FromStatus(LSTATUS status) {
  return status == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(static_cast<DWORD>(status));
}

HRESULT WriteValue(const RegistryValue& entry, const RegistrationTexts& texts) {
  const Text key = ExpandPlaceholders(entry.key, texts);
  HKEY handle = nullptr;
  LSTATUS status = RegCreateKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE,
                                   nullptr, &handle, nullptr);
  if (status != ERROR_SUCCESS) return FromStatus(status);
  // Null data means that the key alone is wanted; it has already been created above.
  if (entry.data != nullptr) {
    const Text data = ExpandPlaceholders(entry.data, texts);
    // REG_SZ sizes are in bytes and include the terminating null: with 2-byte characters, "abc"
    // takes (3 + 1) * 2 = 8.
    const DWORD bytes = static_cast<DWORD>((data.size() + 1) * sizeof(OLECHAR));
    status = RegSetValueExW(handle, entry.name, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()), bytes);
  }
  RegCloseKey(handle);
  return FromStatus(status);
}

HRESULT DeleteTree(const OLECHAR* key_template, const RegistrationTexts& texts) {
  const Text key = ExpandPlaceholders(key_template, texts);
  const LSTATUS status = RegDeleteTreeW(HKEY_CLASSES_ROOT, key.c_str());
  if (status == ERROR_FILE_NOT_FOUND || status == ERROR_PATH_NOT_FOUND) return S_OK;
  return FromStatus(status);
}

// Whether the registry holds this version of the library at all: removing what is not there
// is no failure, so unregistering twice succeeds.
bool TypeLibVersionRegistered(const TLIBATTR& attributes) {
  OLECHAR libid[40] = {};
  // When in doubt the answer is true, so that the caller still attempts the removal and reports
  // its result.
  if (StringFromGUID2(attributes.guid, libid, 40) <= 0) return true;
  // Version numbers appear in hexadecimal in the key name: 26 gives 'a', then '1' in front, hence
  // "1a". The do loop runs at least once, so 0 gives "0" and version 1.0 reads "1.0".
  auto hex = [](unsigned value) {
    Text text;
    do {
      text.insert(text.begin(), OLESTR("0123456789abcdef")[value % 16]);
      value /= 16;
    } while (value != 0);
    return text;
  };
  const Text key = Text(OLESTR("TypeLib\\")) + libid + OLESTR("\\") + hex(attributes.wMajorVerNum) + OLESTR(".") +
                   hex(attributes.wMinorVerNum);
  HKEY handle = nullptr;
  const LSTATUS status = RegOpenKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &handle);
  if (status == ERROR_SUCCESS) RegCloseKey(handle);
  // Other errors, such as denied access, count as registered, so they are not mistaken for a
  // library that is already gone.
  return status != ERROR_FILE_NOT_FOUND;
}

// Cuts at the last slash of either kind, dropping it: "C:\app\m.dll" gives "C:\app". A bare file
// name gives an empty text.
Text FolderOf(const Text& path) {
  const std::size_t slash = path.find_last_of(OLESTR("/\\"));
  return slash == Text::npos ? Text() : path.substr(0, slash);
}

}  // namespace

// One pass over the template: an inserted value is never searched again, so a module folder
// whose name happens to contain a placeholder is written as it stands.
Text ExpandPlaceholders(const OLECHAR* text, const RegistrationTexts& texts) {
  const struct {
    std::basic_string_view<OLECHAR> placeholder;
    const Text& value;
  } replacements[] = {
      {kModulePlaceholder, texts.module_path},
      {kClsidPlaceholder, texts.clsid},
      {kLibidPlaceholder, texts.libid},
  };
  Text expanded;
  for (std::basic_string_view<OLECHAR> rest(text); !rest.empty();) {
    bool replaced = false;
    for (const auto& replacement : replacements) {
      // The first match in table order wins, and the template advances past the placeholder, not
      // past the inserted value.
      if (rest.starts_with(replacement.placeholder)) {
        expanded += replacement.value;
        rest.remove_prefix(replacement.placeholder.size());
        replaced = true;
        break;
      }
    }
    // Text that starts no placeholder is copied one character at a time, so an incomplete
    // placeholder stays literal.
    if (!replaced) {
      expanded += rest.front();
      rest.remove_prefix(1);
    }
  }
  return expanded;
}

HRESULT RegisterScript(const RegistrationTexts& texts) {
  try {
    // The old class key goes first, so values from an earlier registration that the script no
    // longer writes do not survive.
    HRESULT hr = DeleteTree(kClassKey, texts);
    if (FAILED(hr)) return hr;
    for (std::size_t i = 0; i < kRegistryScriptSize; ++i) {
      hr = WriteValue(kRegistryScript[i], texts);
      if (FAILED(hr)) return hr;
    }
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT UnregisterScript(const RegistrationTexts& texts) {
  try {
    for (std::size_t i = 0; i < kUnregisterKeysSize; ++i) {
      HRESULT hr = DeleteTree(kUnregisterKeys[i], texts);
      if (FAILED(hr)) return hr;
    }
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT RegisterModuleTypeLib(const Text& module_path) {
  try {
    ITypeLib* library = nullptr;
    // REGKIND_NONE only loads the library; registering is left to the explicit call below, which
    // also passes the help folder.
    HRESULT hr = LoadTypeLibEx(module_path.c_str(), REGKIND_NONE, &library);
    if (FAILED(hr)) return hr;
    // RegisterTypeLib takes non-const strings, hence the local copies with writable buffers.
    Text path = module_path;
    Text help_folder = FolderOf(module_path);
    hr = RegisterTypeLib(library, path.data(), help_folder.empty() ? nullptr : help_folder.data());
    library->Release();
    return hr;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT UnregisterModuleTypeLib(const Text& module_path) {
  ITypeLib* library = nullptr;
  HRESULT hr = LoadTypeLibEx(module_path.c_str(), REGKIND_NONE, &library);
  if (FAILED(hr)) return hr;
  TLIBATTR* attributes = nullptr;
  hr = library->GetLibAttr(&attributes);
  if (SUCCEEDED(hr)) {
    // If this version is not registered, hr keeps the success of GetLibAttr and the function
    // reports S_OK.
    if (TypeLibVersionRegistered(*attributes)) {
      hr = UnRegisterTypeLib(attributes->guid, attributes->wMajorVerNum, attributes->wMinorVerNum, attributes->lcid,
                             attributes->syskind);
    }
    // The attributes belong to the library, so they are given back before its reference is
    // released.
    library->ReleaseTLibAttr(attributes);
  }
  library->Release();
  return hr;
}

}  // namespace tintra
