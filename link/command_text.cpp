/*
 * Numbers are rendered with std::to_chars, which ignores the locale, and one helper pads the
 * digits. The CommandText methods append to one string and return the object, so calls chain and
 * their order is the order of the arguments. A value wider than its field is kept whole.
 */
#include "link/command_text.h"

#include <array>
#include <charconv>

namespace tintra::link {
namespace {

std::string Pad(std::string digits, int width, char pad) {
  if (width <= 0 || digits.size() >= static_cast<std::size_t>(width)) return digits;
  const std::size_t fill = static_cast<std::size_t>(width) - digits.size();
  // Zero padding goes after the sign, as printf puts it.
  const std::size_t at = (pad == '0' && !digits.empty() && digits[0] == '-') ? 1 : 0;
  // Value -5 in width 4 has a fill of 2: with '0' it goes in at index 1 and gives "-005", with a
  // space at index 0, before the sign.
  digits.insert(at, fill, pad);
  return digits;
}

}  // namespace

std::string FormatInt(LONG value, int width, char pad) {
  // The longest LONG, "-2147483648", takes 11 characters, so the conversion always fits and its
  // error code is not checked.
  std::array<char, 16> digits{};
  auto result = std::to_chars(digits.data(), digits.data() + digits.size(), value);
  return Pad(std::string(digits.data(), result.ptr), width, pad);
}

std::string FormatFixed(double value, int decimals, int width) {
  std::array<char, 400> digits{};  // room for the largest double in fixed notation
  auto result = std::to_chars(digits.data(), digits.data() + digits.size(), value, std::chars_format::fixed,
                              decimals < 0 ? 0 : decimals);
  // A precision too large for the buffer gives an empty text, and Fixed then appends the bare
  // comma.
  if (result.ec != std::errc()) return {};
  return Pad(std::string(digits.data(), result.ptr), width, ' ');
}

CommandText& CommandText::Int(LONG value, int width, char pad) {
  text_ += ',';
  text_ += FormatInt(value, width, pad);
  return *this;
}

CommandText& CommandText::Fixed(double value, int decimals, int width) {
  text_ += ',';
  text_ += FormatFixed(value, decimals, width);
  return *this;
}

CommandText& CommandText::Text(std::string_view text) {
  text_ += ',';
  text_ += text;
  return *this;
}

CommandText& CommandText::Raw(std::string_view text) {
  text_ += text;
  return *this;
}

}  // namespace tintra::link
