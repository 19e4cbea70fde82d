// Wide texts made readable for comparisons and failure messages, and back.
#pragma once

#include <windows.h>

#include <string>

namespace test_support {

using Text = std::basic_string<OLECHAR>;

// ASCII as it stands, anything else as '?' (so is a NUL inside a counted text). A null text is
// the empty text.
inline std::string Narrow(const OLECHAR* text) {
  std::string narrow;
  for (; text != nullptr && *text != 0; ++text)
    narrow += static_cast<unsigned>(*text) < 0x80 ? static_cast<char>(*text) : '?';
  return narrow;
}
inline std::string Narrow(const Text& text) {
  std::string narrow;
  for (OLECHAR c : text) narrow += c != 0 && static_cast<unsigned>(c) < 0x80 ? static_cast<char>(c) : '?';
  return narrow;
}

// Each byte becomes the character of the same value (Latin-1).
inline Text Widen(const char* text) {
  Text wide;
  for (; *text != 0; ++text) wide += static_cast<OLECHAR>(static_cast<unsigned char>(*text));
  return wide;
}

inline Text GuidText(REFGUID guid) {
  OLECHAR text[40] = {};
  StringFromGUID2(guid, text, 40);
  return text;
}

}  // namespace test_support
