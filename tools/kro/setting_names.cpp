/*
 * Translates between the words of the command line and the numbers of the automation interface.
 * Each setting has a fixed table, handed out by reference to a static that lives as long as the
 * program; ValueOfName, NameOfValue and NameList work on any of them by a linear search or walk.
 * The parsers below return nothing for bad text and leave the message to the caller.
 */
#include "setting_names.h"

#include <charconv>
#include <cmath>

namespace kro {

const std::vector<NamedValue>& AveragingNames() {
  static const std::vector<NamedValue> names = {{"slow", 0}, {"fast", 1}, {"auto", 2}};
  return names;
}
const std::vector<NamedValue>& UnitNames() {
  static const std::vector<NamedValue> names = {{"fl", 0}, {"cd", 1}};
  return names;
}
const std::vector<NamedValue>& RemoteNames() {
  static const std::vector<NamedValue> names = {{"off", 0}, {"on", 1}, {"lock", 2}};
  return names;
}
const std::vector<NamedValue>& SyncNames() {
  static const std::vector<NamedValue> names = {{"ntsc", 0}, {"pal", 1}, {"ext", 2}, {"univ", 3}};
  return names;
}
const std::vector<NamedValue>& DigitsNames() {
  static const std::vector<NamedValue> names = {{"3", 0}, {"4", 1}};
  return names;
}
const std::vector<NamedValue>& CalStandardNames() {
  // Two names share each value, and order matters: NameOfValue returns the first match, so 1 reads
  // back as "6500k", not "1".
  static const std::vector<NamedValue> names = {{"6500k", 1}, {"9300k", 2}, {"1", 1}, {"2", 2}};
  return names;
}

std::string UnitText(long unit) { return unit == 0 ? "fL" : "cd/m2"; }

std::optional<long> ValueOfName(const std::vector<NamedValue>& names, const std::string& text) {
  for (const NamedValue& named : names) {
    // The match is exact, including case: "Slow" is not found.
    if (text == named.name) return named.value;
  }
  return std::nullopt;
}

std::string NameOfValue(const std::vector<NamedValue>& names, long value) {
  for (const NamedValue& named : names) {
    if (named.value == value) return named.name;
  }
  return std::to_string(value);
}

std::string NameList(const std::vector<NamedValue>& names) {
  std::string list;
  for (const NamedValue& named : names) list += (list.empty() ? "" : ", ") + std::string(named.name);
  return list;
}

std::optional<float> ParseFloat(const std::string& text) {
  float value = 0;
  const char* begin = text.data();
  // std::from_chars does not accept a leading plus, so it is stepped over here.
  if (!text.empty() && text[0] == '+') ++begin;
  const auto result = std::from_chars(begin, text.data() + text.size(), value);
  // The end pointer must reach the end of the text, so "59.94Hz" is refused, as is a leading
  // space. The last test is needed because from_chars also reads "inf" and "nan".
  if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

std::optional<float> ParseSyncMode(const std::string& text) {
  // Names come first; other text must be a number, so "pal" gives 1 and "59.94" gives 59.94.
  if (const auto named = ValueOfName(SyncNames(), text)) return static_cast<float>(*named);
  return ParseFloat(text);
}

std::optional<Target> ParseTarget(const std::string& text) {
  const std::size_t first = text.find(',');
  const std::size_t second = first == std::string::npos ? std::string::npos : text.find(',', first + 1);
  // Exactly two commas are required. In "0.313,0.329,100" they stand at 5 and 11, which gives the
  // parts "0.313", "0.329" and "100".
  if (second == std::string::npos || text.find(',', second + 1) != std::string::npos) return std::nullopt;
  const auto x = ParseFloat(text.substr(0, first));
  const auto y = ParseFloat(text.substr(first + 1, second - first - 1));
  const auto lv = ParseFloat(text.substr(second + 1));
  if (!x || !y || !lv) return std::nullopt;
  return Target{*x, *y, *lv};
}

}  // namespace kro
