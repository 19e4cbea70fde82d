/*
 * Formats and parses the numbers of a text protocol with std::to_chars and std::from_chars, which
 * ignore the locale, so the decimal separator is a point everywhere. The formatters build on each
 * other, and both parsers trim blanks first and then accept a text only if the conversion consumed
 * all of it. No state is kept between calls, and the views that arguments returns point into the
 * caller's command, which must outlive them.
 */
#include "text.h"

#include <charconv>
#include <cmath>

namespace krosim {

namespace {

std::string_view trimmed(std::string_view t) {
  while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
  while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
  return t;
}

}  // namespace

std::string fixed(double v, int decimals) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
  if (r.ec != std::errc()) return "0";
  std::string s(buf, r.ptr);
  if (s == "-0" || s.find_first_not_of("-0.") == std::string::npos) {
    // "-0.00" reads oddly on an instrument display; show zero without its sign.
    if (!s.empty() && s.front() == '-') s.erase(0, 1);
  }
  return s;
}

std::optional<std::string> fitted(double v, std::size_t width, int max_decimals) {
  if (!std::isfinite(v)) return std::nullopt;
  // Drops one decimal per try: 12.346 in width 5 fails as "12.346" (six characters) and is
  // returned as "12.35".
  for (int d = max_decimals; d >= 0; --d) {
    std::string s = fixed(v, d);
    if (s.size() <= width) return s;
  }
  return std::nullopt;
}

std::optional<long> parse_int(std::string_view text) {
  text = trimmed(text);
  if (text.empty()) return std::nullopt;
  long v = 0;
  auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return std::nullopt;
  return v;
}

std::optional<double> parse_number(std::string_view text) {
  text = trimmed(text);
  if (text.empty()) return std::nullopt;
  double v = 0;
  auto r = std::from_chars(text.data(), text.data() + text.size(), v, std::chars_format::fixed);
  // The fixed format takes no exponent, so "1e5" stops at the "e" and is refused. The conversion
  // does accept "inf" and "nan", which the last test turns away.
  if (r.ec != std::errc() || r.ptr != text.data() + text.size() || !std::isfinite(v)) {
    return std::nullopt;
  }
  return v;
}

std::vector<std::string_view> arguments(std::string_view command) {
  std::vector<std::string_view> out;
  auto comma = command.find(',');
  if (comma == std::string_view::npos) return out;
  std::string_view rest = command.substr(comma + 1);
  // Empty arguments are kept: "MCH,1,,2" gives "1", "" and "2", and "MCH," gives one empty
  // argument where "MCH" gives none.
  while (true) {
    auto c = rest.find(',');
    out.push_back(rest.substr(0, c));
    if (c == std::string_view::npos) break;
    rest.remove_prefix(c + 1);
  }
  return out;
}

}  // namespace krosim
