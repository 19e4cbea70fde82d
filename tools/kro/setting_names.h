// The words the command line takes for the instrument's settings and calibration targets, and
// their values at the automation interface. Numbers are read without the locale.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kro {

struct NamedValue {
  const char* name;
  long value;
};

// The settings with named values: averaging (slow, fast, auto), brightness unit (fl, cd), remote
// mode (off, on, lock), sync mode (ntsc, pal, ext, univ), display digits (3, 4), calibration
// standard (6500k, 9300k or 1, 2).
const std::vector<NamedValue>& AveragingNames();
const std::vector<NamedValue>& UnitNames();
const std::vector<NamedValue>& RemoteNames();
const std::vector<NamedValue>& SyncNames();
const std::vector<NamedValue>& DigitsNames();
const std::vector<NamedValue>& CalStandardNames();

// The brightness unit as the instrument writes it: "fL" for 0, "cd/m2" otherwise.
std::string UnitText(long unit);

std::optional<long> ValueOfName(const std::vector<NamedValue>& names, const std::string& text);
// The name of a value, or the value in digits when it has none.
std::string NameOfValue(const std::vector<NamedValue>& names, long value);
// "slow, fast, auto" for help texts and messages.
std::string NameList(const std::vector<NamedValue>& names);

// A whole decimal number ("59.94", "-3", "1e2"); nothing for any other text, a partly read one
// or one outside float's range.
std::optional<float> ParseFloat(const std::string& text);

// The sync mode as SyncMode takes it: a name, or a vertical frequency in Hz.
std::optional<float> ParseSyncMode(const std::string& text);

// A calibration target "x,y,Lv".
struct Target {
  float x, y, Lv;
};
std::optional<Target> ParseTarget(const std::string& text);

}  // namespace kro
