// Locale-independent number texts of the instrument protocol.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace krosim {

// v with exactly `decimals` decimals ("%.*f" in the C locale).
std::string fixed(double v, int decimals);
// v with as many decimals (at most max_decimals) as fit in `width` characters; a value too
// large for the width even without decimals gives nullopt.
std::optional<std::string> fitted(double v, std::size_t width, int max_decimals);
// Whole text (blanks around it allowed) as a decimal integer / decimal number.
std::optional<long> parse_int(std::string_view text);
std::optional<double> parse_number(std::string_view text);
// Comma-separated arguments after the command word ("MCH, 5" gives {" 5"}).
std::vector<std::string_view> arguments(std::string_view command);

}  // namespace krosim
