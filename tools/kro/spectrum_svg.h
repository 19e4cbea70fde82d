// The JEITA flicker spectrum as an SVG drawing: level in dB against frequency in Hz, one line per
// probe, with labelled axes, ticks and a legend. Pure: the text of the file, no I/O.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace kro {

struct SpectrumSeries {
  std::string name;                          // "KRO1 P1: -18.2 dB"
  std::vector<std::pair<int, float>> levels; // (Hz, dB); only the measured bins
};

std::string SpectrumSvg(const std::string& title, const std::vector<SpectrumSeries>& series);

// Text made safe for XML character data and attribute values.
std::string XmlEscaped(const std::string& text);

}  // namespace kro
