/*
 * Turns a COMn name into its number by matching the prefix in any case and requiring the whole
 * rest to be a decimal in range.
 */
#include <cctype>
#include <charconv>

#include "link/device_map.h"

namespace tintra::link {

std::optional<int> SerialPortNumber(std::string_view name) {
  if (name.size() < 4) return std::nullopt;
  for (std::size_t i = 0; i < 3; ++i) {
    if (std::toupper(static_cast<unsigned char>(name[i])) != "COM"[i]) return std::nullopt;
  }
  std::string_view digits = name.substr(3);
  // Refuses leading zeros, so that "COM01" is not a second name for COM1.
  if (digits.front() == '0') return std::nullopt;
  int number = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  if (error != std::errc() || end != digits.data() + digits.size() || number < 1 || number > 255) {
    return std::nullopt;
  }
  return number;
}

}  // namespace tintra::link
