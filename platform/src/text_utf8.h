// Conversions between the 16-bit texts of the interfaces and the UTF-8 the file system uses.
#pragma once

#include <platform/base.h>

#include <optional>
#include <string>
#include <string_view>

namespace platform_text {

// Decodes UTF-8, appending to out; each maximal ill-formed subsequence becomes one U+FFFD, or,
// when strict, the text is refused (false).
bool DecodeUtf8(std::string_view bytes, bool strict, std::u16string &out);
// Encodes UTF-16 as UTF-8, appending to out; an unpaired surrogate becomes U+FFFD, or, when
// strict, the text is refused (false).
bool EncodeUtf8(std::u16string_view text, bool strict, std::string &out);

// nullopt when the text holds an unpaired surrogate (it has no UTF-8 form).
std::optional<std::string> ToUtf8(std::u16string_view text);
// nullopt when the bytes are not well-formed UTF-8.
std::optional<std::u16string> FromUtf8(std::string_view bytes);

// A NUL-terminated interface text as a view (empty for nullptr).
std::u16string_view View(LPCWSTR text);

}  // namespace platform_text
