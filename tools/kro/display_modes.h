// The instrument's display modes as the client names them, and what a measurement in each mode
// gives per probe: the quantities, their table precision and which result code belongs to them.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kro {

enum class Quantity { Lv, x, y, T, duv, ud, vd, X, Y, Z, R, G, B, FMA, JEITA };

// The probe's result code of a measurement kind: RD (colour), RAD (analyser), RFMA, RJEITA.
enum class ResultCode { RD, RAD, RFMA, RJEITA };

struct QuantityInfo {
  Quantity quantity;
  const char* key;    // CSV header, JSON key: the property's name where it reads well
  const char* label;  // table header
  int decimals;       // table precision
};

struct DisplayMode {
  int code;           // the DisplayMode property's value, 0 to 9
  const char* name;   // what the command line takes
  const char* title;  // what people read
  ResultCode resultCode;
  bool luminance;     // values follow the brightness unit
  std::vector<QuantityInfo> quantities;
};

const std::vector<DisplayMode>& DisplayModes();
// A mode's name ("lvxy", "jeita", ...) or its number 0 to 9.
std::optional<DisplayMode> ParseDisplayMode(const std::string& text);
// The mode of a DisplayMode value; an unknown value reads as the XYZ measurement it makes.
const DisplayMode& DisplayModeOf(int code);
// "lvxy, tduv, ..." for help texts.
std::string DisplayModeNames();

}  // namespace kro
