/*
 * Draws the spectra of several probes as one SVG document, built up as a string. SpectrumSvg first
 * finds the level range over all series, since the mapping from level to height depends on it,
 * then adds background, title, grid, frame, axis titles and finally the curves with their legend.
 * SVG paints in document order, so the curves lie over the grid. Titles and series names pass
 * through XmlEscaped; coordinates pass through Number.
 */
#include "spectrum_svg.h"

#include <algorithm>
#include <cmath>

#include "rows.h"

namespace kro {
namespace {

// The drawing's frame: plot area inside margins for the tick labels and axis titles.
constexpr double kWidth = 720, kHeight = 420;
// The wide right margin holds the legend. The plot area comes to 720 - 70 - 180 = 470 wide and 420
// - 40 - 60 = 320 high.
constexpr double kLeft = 70, kRight = 180, kTop = 40, kBottom = 60;
constexpr double kPlotWidth = kWidth - kLeft - kRight, kPlotHeight = kHeight - kTop - kBottom;
constexpr int kFirstHz = 0, kLastHz = 70;
const char* const kColours[] = {"#1f77b4", "#d62728", "#2ca02c", "#9467bd", "#ff7f0e"};

// One decimal keeps the document small, and FixedText always writes a point, whatever the locale;
// a decimal comma would break the coordinates.
std::string Number(double value) { return FixedText(static_cast<float>(value), 1); }

}  // namespace

std::string XmlEscaped(const std::string& text) {
  std::string escaped;
  for (char c : text) {
    switch (c) {
      // The ampersands written here are not escaped again, because the loop reads the source text
      // and appends to another string.
      case '&': escaped += "&amp;"; break;
      case '<': escaped += "&lt;"; break;
      case '>': escaped += "&gt;"; break;
      case '"': escaped += "&quot;"; break;
      case '\'': escaped += "&apos;"; break;
      default:
        // Control characters other than tab and line breaks have no place in XML 1.0.
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r') {
          escaped += ' ';
        } else {
          // Bytes from 0x80 up arrive here through the unsigned comparison, so UTF-8 sequences
          // pass unchanged; a signed char would be negative and turn into a space.
          escaped += c;
        }
    }
  }
  return escaped;
}

std::string SpectrumSvg(const std::string& title, const std::vector<SpectrumSeries>& series) {
  // The level axis spans whole 10 dB steps around every measured level, at least one step.
  double low = 0, high = 0;
  // Until a level has been seen, low and high hold no data; without this flag their starting 0
  // would stretch an axis of purely negative levels up to 0.
  bool any = false;
  for (const SpectrumSeries& one : series) {
    for (const auto& [hz, db] : one.levels) {
      if (!std::isfinite(db)) continue;
      low = any ? std::min(low, static_cast<double>(db)) : db;
      high = any ? std::max(high, static_cast<double>(db)) : db;
      any = true;
    }
  }
  // With nothing to plot, a fixed range still gives an axis to draw.
  if (!any) low = -60, high = 0;
  // Levels from -43.2 to -18.7 give an axis from -50 to -10.
  low = std::floor(low / 10.0) * 10.0;
  high = std::ceil(high / 10.0) * 10.0;
  // When every level is the same multiple of ten, both ends coincide, and yOf would divide by
  // zero; -20 alone gives -20 to -10.
  if (high - low < 10.0) high = low + 10.0;
  const double dbStep = high - low > 100.0 ? 20.0 : 10.0;

  // Maps the frequency range onto the plot's width: 35 Hz lands at 70 + 0.5 * 470 = 305.
  const auto xOf = [](double hz) { return kLeft + (hz - kFirstHz) / (kLastHz - kFirstHz) * kPlotWidth; };
  // SVG's y grows downwards, so the distance is taken from the top: high maps to 40 and low to
  // 360.
  const auto yOf = [&](double db) { return kTop + (high - db) / (high - low) * kPlotHeight; };

  std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + Number(kWidth) + "\" height=\"" + Number(kHeight) +
         "\" viewBox=\"0 0 " + Number(kWidth) + " " + Number(kHeight) + "\" font-family=\"sans-serif\" font-size=\"12\">\n";
  svg += "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
  svg += "<text x=\"" + Number(kLeft + kPlotWidth / 2) + "\" y=\"24\" text-anchor=\"middle\" font-size=\"15\">" +
         XmlEscaped(title) + "</text>\n";
  // Grid and ticks.
  for (int hz = kFirstHz; hz <= kLastHz; hz += 10) {
    const std::string x = Number(xOf(hz));
    svg += "<line x1=\"" + x + "\" y1=\"" + Number(kTop) + "\" x2=\"" + x + "\" y2=\"" + Number(kTop + kPlotHeight) +
           "\" stroke=\"#e0e0e0\"/>\n";
    svg += "<text x=\"" + x + "\" y=\"" + Number(kTop + kPlotHeight + 18) + "\" text-anchor=\"middle\">" +
           std::to_string(hz) + "</text>\n";
  }
  // Ticks start at low, so a 20 dB step need not meet the top: from -110 to 0 the last label is
  // -10. The small tolerance keeps a tick that falls on high.
  for (double db = low; db <= high + 1e-9; db += dbStep) {
    const std::string y = Number(yOf(db));
    svg += "<line x1=\"" + Number(kLeft) + "\" y1=\"" + y + "\" x2=\"" + Number(kLeft + kPlotWidth) + "\" y2=\"" + y +
           "\" stroke=\"#e0e0e0\"/>\n";
    svg += "<text x=\"" + Number(kLeft - 8) + "\" y=\"" + Number(yOf(db) + 4) + "\" text-anchor=\"end\">" +
           Number(db) + "</text>\n";
  }
  svg += "<rect x=\"" + Number(kLeft) + "\" y=\"" + Number(kTop) + "\" width=\"" + Number(kPlotWidth) + "\" height=\"" +
         Number(kPlotHeight) + "\" fill=\"none\" stroke=\"black\"/>\n";
  // Axis titles.
  svg += "<text x=\"" + Number(kLeft + kPlotWidth / 2) + "\" y=\"" + Number(kHeight - 16) +
         "\" text-anchor=\"middle\">Frequency (Hz)</text>\n";
  svg += "<text transform=\"translate(20 " + Number(kTop + kPlotHeight / 2) +
         ") rotate(-90)\" text-anchor=\"middle\">Level (dB)</text>\n";
  // One line per probe, and its legend entry.
  for (std::size_t i = 0; i < series.size(); ++i) {
    // The palette repeats after five entries, so a sixth series takes the first colour again.
    const char* colour = kColours[i % (sizeof kColours / sizeof kColours[0])];
    std::string points;
    for (const auto& [hz, db] : series[i].levels) {
      // A skipped level leaves no gap: the polyline joins its neighbours directly.
      if (!std::isfinite(db)) continue;
      points += (points.empty() ? "" : " ") + Number(xOf(hz)) + "," + Number(yOf(db));
    }
    if (!points.empty()) {
      svg += "<polyline fill=\"none\" stroke=\"" + std::string(colour) + "\" stroke-width=\"1.5\" points=\"" + points +
             "\"/>\n";
    }
    // Entries stand 18 units apart, at y 54, 72 and so on. A series without points still gets one,
    // so each probe is named.
    const double legendY = kTop + 14 + 18.0 * static_cast<double>(i);
    svg += "<line x1=\"" + Number(kLeft + kPlotWidth + 12) + "\" y1=\"" + Number(legendY - 4) + "\" x2=\"" +
           Number(kLeft + kPlotWidth + 32) + "\" y2=\"" + Number(legendY - 4) + "\" stroke=\"" + colour +
           "\" stroke-width=\"2\"/>\n";
    svg += "<text x=\"" + Number(kLeft + kPlotWidth + 38) + "\" y=\"" + Number(legendY) + "\">" +
           XmlEscaped(series[i].name) + "</text>\n";
  }
  svg += "</svg>\n";
  return svg;
}

}  // namespace kro
