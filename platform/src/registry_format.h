// The registry file's text form. ASCII lines:
//   tintra-registry 1
//   value "NAME" TYPE DATA          values of HKEY_CLASSES_ROOT itself, if any
//   key "PART" "PART" ...            a key, by its full path; its parent appears before it
//   value "NAME" TYPE DATA           values of the key above
//   end COUNT                        COUNT = number of key and value lines
// TYPE is the decimal value type. DATA is a quoted text for a REG_SZ or REG_EXPAND_SZ value whose
// bytes are exactly one NUL-terminated UTF-16 text, otherwise hex:BYTES (two digits per byte). Quoted texts
// escape '"' and '\' with '\' and every character outside ' '..'~' as \uXXXX (one UTF-16 unit).
// The end line makes a truncated file detectable; anything that does not fit the form exactly
// is a corrupt file. An empty file (no bytes at all) is an empty registry.
#pragma once

#include "registry_tree.h"

#include <string>
#include <string_view>

namespace platform_registry {

std::string Serialize(const Key &root);

// Why a text is not a registry file.
struct ParseFailure {
  enum class Kind { NotARegistry, Truncated, Corrupt };
  Kind kind = Kind::Corrupt;
  std::size_t line = 0;  // the offending line, counted from 1; 0 when it is about the whole text
  std::string reason;    // in words, e.g. "a key whose parent key has not appeared before it"
};

// False when the text is not a complete registry file; root is then unspecified and *failure
// (when given) says why.
bool Parse(std::string_view text, Key &root, ParseFailure *failure = nullptr);

}  // namespace platform_registry
