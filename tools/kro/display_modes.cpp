/*
 * Keeps one table of display modes and answers lookups by name, number or DisplayMode value from
 * it. A row's position is its code: both numeric lookups index the table directly, so a row moved
 * or inserted in the middle would make them return the wrong mode.
 */
#include "display_modes.h"

#include <charconv>

namespace kro {
namespace {

// Key and table header differ where the header needs a sign or unit, as with ud and u'.
const QuantityInfo kLv{Quantity::Lv, "Lv", "Lv", 2};
const QuantityInfo kx{Quantity::x, "x", "x", 4};
const QuantityInfo ky{Quantity::y, "y", "y", 4};
const QuantityInfo kT{Quantity::T, "T", "T K", 0};
const QuantityInfo kduv{Quantity::duv, "duv", "duv", 4};
const QuantityInfo kud{Quantity::ud, "ud", "u'", 4};
const QuantityInfo kvd{Quantity::vd, "vd", "v'", 4};
const QuantityInfo kX{Quantity::X, "X", "X", 3};
const QuantityInfo kY{Quantity::Y, "Y", "Y", 3};
const QuantityInfo kZ{Quantity::Z, "Z", "Z", 3};
const QuantityInfo kR{Quantity::R, "R", "R", 3};
const QuantityInfo kG{Quantity::G, "G", "G", 3};
const QuantityInfo kB{Quantity::B, "B", "B", 3};
const QuantityInfo kFMA{Quantity::FMA, "FlckrFMA", "FMA %", 1};
const QuantityInfo kJEITA{Quantity::JEITA, "FlckrJEITA", "JEITA dB", 1};

}  // namespace

const std::vector<DisplayMode>& DisplayModes() {
  // Built on the first call and kept until the program ends, so the references handed out stay
  // valid.
  static const std::vector<DisplayMode> modes = {
      {0, "lvxy", "Lvxy", ResultCode::RD, true, {kLv, kx, ky}},
      {1, "tduv", "Tduv", ResultCode::RD, true, {kLv, kT, kduv}},
      {2, "analyzer", "Anlyzr", ResultCode::RAD, false, {kR, kG, kB}},
      {3, "analyzer-g", "Anlyzr-G", ResultCode::RAD, false, {kR, kG, kB}},
      {4, "analyzer-r", "Anlyzr-R", ResultCode::RAD, false, {kR, kG, kB}},
      {5, "uv", "u'v'", ResultCode::RD, true, {kLv, kud, kvd}},
      {6, "fma", "FMA Flckr", ResultCode::RFMA, false, {kFMA}},
      {7, "xyz", "XYZ", ResultCode::RD, true, {kX, kY, kZ}},
      {8, "jeita", "JEITA Flckr", ResultCode::RJEITA, false, {kJEITA}},
      {9, "xyz9", "XYZ (9)", ResultCode::RD, true, {kX, kY, kZ}},
  };
  return modes;
}

std::optional<DisplayMode> ParseDisplayMode(const std::string& text) {
  for (const DisplayMode& mode : DisplayModes()) {
    if (text == mode.name) return mode;
  }
  int code = -1;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), code);
  // The whole text must be the number: 7 and 07 give row 7, 7x stops early, an empty text sets ec,
  // and -1 fails the range test.
  if (result.ec == std::errc() && result.ptr == text.data() + text.size() && code >= 0 && code <= 9) {
    return DisplayModes()[static_cast<std::size_t>(code)];
  }
  return std::nullopt;
}

const DisplayMode& DisplayModeOf(int code) {
  if (code >= 0 && code <= 9) return DisplayModes()[static_cast<std::size_t>(code)];
  return DisplayModes()[7];
}

std::string DisplayModeNames() {
  std::string names;
  for (const DisplayMode& mode : DisplayModes()) {
    // Mode 9 is left out of the list, but ParseDisplayMode still takes it as xyz9 or 9.
    if (mode.code == 9) continue;
    names += (names.empty() ? "" : ", ") + std::string(mode.name) + " (" + std::to_string(mode.code) + ")";
  }
  return names;
}

}  // namespace kro
