// Conversions between the 16-bit texts of the interfaces and the UTF-8 the file system uses.
#pragma once

#include <platform/base.h>

#include <optional>
#include <string>
#include <string_view>

namespace platform_text {

// nullopt when the text holds an unpaired surrogate (it has no UTF-8 form).
std::optional<std::string> ToUtf8(std::u16string_view text);
// nullopt when the bytes are not well-formed UTF-8.
std::optional<std::u16string> FromUtf8(std::string_view bytes);

// A NUL-terminated interface text as a view (empty for nullptr).
std::u16string_view View(LPCWSTR text);

}  // namespace platform_text
