// The words the command line takes: ports, display modes, settings, calibration targets.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "display_modes.h"
#include "port_name.h"
#include "setting_names.h"

namespace {

using Kind = kro::PortName::Kind;

TEST(PortName, NamesAndNumbers) {
  // An empty port means that the text has to be refused.
  struct Case {
    const char* text;
    std::optional<std::pair<Kind, int>> port;
  };
  // A bare number is sorted by its range: 0 can only be USB, 3 fits both kinds and stays Either,
  // and 12 is beyond USB and so COM. USB ends at 4 and COM runs from 1 to 255.
  const Case cases[] = {
      {"usb0", {{Kind::Usb, 0}}},  {"USB4", {{Kind::Usb, 4}}},    {"usb5", std::nullopt},
      {"com1", {{Kind::Com, 1}}},  {"COM255", {{Kind::Com, 255}}}, {"com0", std::nullopt},
      {"com256", std::nullopt},    {"0", {{Kind::Usb, 0}}},       {"3", {{Kind::Either, 3}}},
      {"12", {{Kind::Com, 12}}},   {"256", std::nullopt},         {"-1", std::nullopt},
      {"usb", std::nullopt},       {"com1x", std::nullopt},       {"", std::nullopt},
      {"usb 1", std::nullopt},     {"com0001", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto parsed = kro::ParsePortName(c.text);
    // Asserted before the comparison, so that c.port is dereferenced only when it holds a value.
    ASSERT_EQ(parsed.has_value(), c.port.has_value());
    if (parsed) {
      EXPECT_EQ(parsed->kind, c.port->first);
      EXPECT_EQ(parsed->number, c.port->second);
    }
  }
}

TEST(DisplayModes, NamesNumbersAndWhatEachMeasures) {
  EXPECT_EQ(kro::ParseDisplayMode("lvxy")->code, 0);
  EXPECT_EQ(kro::ParseDisplayMode("jeita")->code, 8);
  EXPECT_EQ(kro::ParseDisplayMode("5")->code, 5);
  EXPECT_EQ(kro::ParseDisplayMode("9")->code, 9);
  // Mode names are case-sensitive, unlike port names, and a number has to be a whole one from 0 to
  // 9.
  for (const char* wrong : {"10", "-1", "LVXY", "", "1.0", "x"}) {
    EXPECT_EQ(kro::ParseDisplayMode(wrong), std::nullopt) << wrong;
  }
  // The result code that belongs to each kind of measurement.
  EXPECT_EQ(kro::DisplayModeOf(1).resultCode, kro::ResultCode::RD);
  EXPECT_EQ(kro::DisplayModeOf(3).resultCode, kro::ResultCode::RAD);
  EXPECT_EQ(kro::DisplayModeOf(6).resultCode, kro::ResultCode::RFMA);
  EXPECT_EQ(kro::DisplayModeOf(8).resultCode, kro::ResultCode::RJEITA);
  EXPECT_EQ(kro::DisplayModeOf(0).quantities.size(), 3u);
  EXPECT_EQ(kro::DisplayModeOf(0).quantities[0].quantity, kro::Quantity::Lv);
  // Only the modes whose values follow the brightness unit carry it.
  for (const kro::DisplayMode& mode : kro::DisplayModes()) {
    // Both directions are checked: a listed mode without the mark fails, and so does a marked mode
    // that is not listed.
    const bool luminous = mode.code == 0 || mode.code == 1 || mode.code == 5 || mode.code == 7 || mode.code == 9;
    EXPECT_EQ(mode.luminance, luminous) << mode.name;
  }
  EXPECT_EQ(kro::DisplayModeOf(42).code, 7);  // an unknown value measures XYZ, as the instrument does
}

TEST(SettingNames, NamedValuesBothWays) {
  EXPECT_EQ(kro::ValueOfName(kro::AveragingNames(), "auto"), 2);
  EXPECT_EQ(kro::ValueOfName(kro::UnitNames(), "fl"), 0);
  EXPECT_EQ(kro::ValueOfName(kro::RemoteNames(), "lock"), 2);
  // The name is not the value: four digits are stored as 1.
  EXPECT_EQ(kro::ValueOfName(kro::DigitsNames(), "4"), 1);
  EXPECT_EQ(kro::ValueOfName(kro::CalStandardNames(), "9300k"), 2);
  EXPECT_EQ(kro::ValueOfName(kro::UnitNames(), "cd/m2"), std::nullopt);
  EXPECT_EQ(kro::NameOfValue(kro::SyncNames(), 2), "ext");
  // A value without a name is shown as its number, so an unexpected setting can still be printed.
  EXPECT_EQ(kro::NameOfValue(kro::SyncNames(), 7), "7");
  EXPECT_EQ(kro::NameList(kro::AveragingNames()), "slow, fast, auto");
}

TEST(SettingNames, NumbersAndTargets) {
  // Named sync modes and frequencies share one float, so pal gives 1.0 while a typed number gives
  // itself.
  EXPECT_EQ(kro::ParseSyncMode("pal"), 1.0f);
  EXPECT_EQ(kro::ParseSyncMode("59.94"), 59.94f);
  // A decimal comma or a trailing unit is refused, not read up to the first odd character.
  EXPECT_EQ(kro::ParseSyncMode("59,94"), std::nullopt);
  EXPECT_EQ(kro::ParseSyncMode("60Hz"), std::nullopt);
  EXPECT_EQ(kro::ParseFloat("+1.5"), 1.5f);
  EXPECT_EQ(kro::ParseFloat("1e39"), std::nullopt);  // beyond float
  EXPECT_EQ(kro::ParseFloat("nan"), std::nullopt);
  EXPECT_EQ(kro::ParseFloat(""), std::nullopt);

  const auto white = kro::ParseTarget("0.3127,0.3290,120");
  ASSERT_TRUE(white);
  // Compared exactly: the parser has to reach the same nearest float as the compiler does for the
  // literal.
  EXPECT_EQ(white->x, 0.3127f);
  EXPECT_EQ(white->y, 0.3290f);
  EXPECT_EQ(white->Lv, 120.0f);
  // A target is exactly three numbers separated by commas; too few, too many, an empty one or
  // another separator is refused.
  for (const char* wrong : {"0.3127,0.3290", "0.3127,0.3290,120,1", "0.3127;0.3290;120", ",0.3,1", "a,b,c", ""}) {
    EXPECT_EQ(kro::ParseTarget(wrong).has_value(), false) << wrong;
  }
}

}  // namespace
