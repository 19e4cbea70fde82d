// The spectrum drawing: its axes are labelled, each probe is one line at the right place, the
// levels that were not measured leave no point, and names cannot break the XML.
#include <gtest/gtest.h>

#include <string>

#include "spectrum_svg.h"

namespace {

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t count = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

// The "x,y" pairs of the n-th polyline.
std::vector<std::pair<double, double>> Points(const std::string& svg, std::size_t n) {
  std::size_t at = 0;
  for (std::size_t i = 0; i <= n; ++i) at = svg.find("<polyline", at + (i > 0 ? 1 : 0));
  const std::size_t begin = svg.find("points=\"", at) + 8;
  const std::string list = svg.substr(begin, svg.find('"', begin) - begin);
  std::vector<std::pair<double, double>> points;
  std::size_t start = 0;
  while (start < list.size()) {
    std::size_t end = list.find(' ', start);
    if (end == std::string::npos) end = list.size();
    const std::string pair = list.substr(start, end - start);
    points.emplace_back(std::stod(pair.substr(0, pair.find(','))), std::stod(pair.substr(pair.find(',') + 1)));
    start = end + 1;
  }
  return points;
}

TEST(SpectrumSvg, LabelledAxesAndOneLinePerProbe) {
  const std::string svg = kro::SpectrumSvg(
      "JEITA flicker spectrum, KRO1",
      {{"KRO1 P1: -12.0 dB", {{6, -60.0f}, {20, -12.0f}, {40, -30.0f}}}, {"KRO1 P2: -50.0 dB", {{6, -50.0f}}}});
  EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
  EXPECT_NE(svg.find("Frequency (Hz)"), std::string::npos);
  EXPECT_NE(svg.find("Level (dB)"), std::string::npos);
  EXPECT_NE(svg.find(">JEITA flicker spectrum, KRO1</text>"), std::string::npos);
  EXPECT_NE(svg.find(">KRO1 P1: -12.0 dB</text>"), std::string::npos);
  EXPECT_NE(svg.find(">KRO1 P2: -50.0 dB</text>"), std::string::npos);
  EXPECT_EQ(Count(svg, "<polyline"), 2u);
  EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n");

  // The level axis spans -60 to -10 dB in whole steps: ticks for both ends.
  EXPECT_NE(svg.find(">-60.0</text>"), std::string::npos);
  EXPECT_NE(svg.find(">-10.0</text>"), std::string::npos);
  const auto first = Points(svg, 0);
  ASSERT_EQ(first.size(), 3u);
  // Higher frequency lies further right; a higher level lies higher (smaller y).
  EXPECT_LT(first[0].first, first[1].first);
  EXPECT_LT(first[1].first, first[2].first);
  EXPECT_LT(first[1].second, first[2].second);
  EXPECT_LT(first[2].second, first[0].second);
  // The frequency axis is linear: 6, 20 and 40 Hz are 14 and 34 Hz apart.
  EXPECT_NEAR((first[1].first - first[0].first) / (first[2].first - first[0].first), 14.0 / 34.0, 2e-3);
}

TEST(SpectrumSvg, NoMeasuredLevelDrawsAxesAndLegendOnly) {
  const std::string svg = kro::SpectrumSvg("t", {{"KRO1 P1: no valid value", {}}});
  EXPECT_EQ(Count(svg, "<polyline"), 0u);
  EXPECT_NE(svg.find("Frequency (Hz)"), std::string::npos);
  EXPECT_NE(svg.find("no valid value"), std::string::npos);
}

TEST(SpectrumSvg, NamesAreEscaped) {
  const std::string svg = kro::SpectrumSvg("a<b & \"c\"", {{"P<1>\x01", {{6, -1.0f}}}});
  EXPECT_NE(svg.find("a&lt;b &amp; &quot;c&quot;"), std::string::npos);
  EXPECT_NE(svg.find("P&lt;1&gt; "), std::string::npos);
  EXPECT_EQ(svg.find('\x01'), std::string::npos);
  EXPECT_EQ(kro::XmlEscaped("it's"), "it&apos;s");
}

}  // namespace
