/*
 * Turns a port name typed by the user into a kind and a number: a usb or com prefix is cut off in
 * lower case, WholeNumber reads the rest, and the range for that kind decides whether the name
 * stands.
 */
#include "port_name.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace kro {
namespace {

std::optional<int> WholeNumber(const std::string& text) {
  int value = -1;
  // Three characters are enough for 255, and the limit keeps the value far from int's overflow.
  if (text.empty() || text.size() > 3) return std::nullopt;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  // Stopping before the end means trailing text, so "4x" is refused.
  if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<PortName> ParsePortName(const std::string& text) {
  std::string lower = text;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  PortName::Kind kind = PortName::Kind::Either;
  std::string digits = lower;
  if (lower.rfind("usb", 0) == 0) {
    kind = PortName::Kind::Usb;
    digits = lower.substr(3);
  } else if (lower.rfind("com", 0) == 0) {
    kind = PortName::Kind::Com;
    digits = lower.substr(3);
  }
  const std::optional<int> number = WholeNumber(digits);
  if (!number || *number < 0) return std::nullopt;
  switch (kind) {
    case PortName::Kind::Usb:
      if (*number > 4) return std::nullopt;
      break;
    case PortName::Kind::Com:
      if (*number < 1 || *number > 255) return std::nullopt;
      break;
    case PortName::Kind::Either:
      if (*number > 255) return std::nullopt;
      // A bare 0 can only be a USB unit and 5 to 255 only a COM port; 1 to 4 stay Either.
      if (*number == 0) kind = PortName::Kind::Usb;
      if (*number > 4) kind = PortName::Kind::Com;
      break;
  }
  return PortName{kind, *number};
}

}  // namespace kro
