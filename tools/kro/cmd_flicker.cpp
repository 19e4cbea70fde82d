// kro flicker: one JEITA flicker measurement with every connected probe: the level, the spectrum
// from 6 to 65 Hz, and with --svg a drawing of the spectrum.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>

#include "commands.h"
#include "probe_access.h"
#include "progress.h"
#include "spectrum_svg.h"
#include "timestamp.h"

namespace kro {
namespace {

// Takes one measurement in the JEITA mode and turns each probe's result into a ProbeFlicker
// record, from which the table, CSV, JSON and SVG writers all work. Flicker fixes the order:
// remember the display mode, switch, choose the probes, measure, read, write, put the mode back.
// Results can only be read after the measurement, and they are all read before any output starts.
// Result data goes to stdout and messages go to stderr, so the output can be piped.
constexpr long kJeitaMode = 8;
// Both ends are included, which makes 60 bins. Reading and the CSV columns use the same two bounds
// and so stay in step.
constexpr long kFirstHz = 6, kLastHz = 65;
constexpr std::size_t kStrongest = 3;

struct FlickerOptions {
  ConnectionOptions connection;
  std::string svg;
  std::string format;
};

struct ProbeFlicker {
  std::string probe;
  // Holds a float only when the probe gave a valid level; the writers test for that with get_if.
  Cell level;  // dB
  long code;
  // In rising order of hertz, as ReadFlicker fills it; gaps are possible, so an index is not a
  // frequency.
  std::vector<std::pair<int, float>> spectrum;  // measured bins only
};

ProbeFlicker ReadFlicker(IProbe* probe) {
  ProbeFlicker result;
  result.probe = ReadText(probe, &IProbe::get_ID, "Probe.ID");
  result.level = ReadQuantity(probe, Quantity::JEITA);
  result.code = ReadResultCode(probe, ResultCode::RJEITA);
  for (long hz = kFirstHz; hz <= kLastHz; ++hz) {
    // Preset to the marker, so a bin for which the call stores nothing is dropped in the same way
    // as one it reports as not measured.
    float db = kNotMeasuredLevel;
    const HRESULT hr = probe->GetSpectrum(hz, &db);
    // A failed call ends the command, while a bin that was merely not measured is skipped.
    if (FAILED(hr)) throw CallFailure("Probe.GetSpectrum(" + std::to_string(hz) + ")", hr);
    if (db != kNotMeasuredLevel) result.spectrum.emplace_back(static_cast<int>(hz), db);
  }
  return result;
}

std::string LevelText(const Cell& level) {
  const float* db = std::get_if<float>(&level);
  return db != nullptr ? FixedText(*db, 1) + " dB" : "no valid value";
}

void WriteTable(const std::string& id, const std::vector<ProbeFlicker>& probes) {
  for (const ProbeFlicker& one : probes) {
    std::printf("%s %s  JEITA flicker %s  (code %ld)\n", id.c_str(), one.probe.c_str(), LevelText(one.level).c_str(),
                one.code);
    // A copy, because sorting by level would destroy the order by hertz and the records are shared
    // with the other writers.
    std::vector<std::pair<int, float>> strongest = one.spectrum;
    std::sort(strongest.begin(), strongest.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    // The minimum matters: resize to 3 would pad a list of two bins with an invented entry of 0 Hz
    // and 0 dB.
    strongest.resize(std::min(strongest.size(), kStrongest));
    if (strongest.empty()) continue;
    std::string line = "  strongest components:";
    for (const auto& [hz, db] : strongest) line += " " + std::to_string(hz) + " Hz " + FixedText(db, 1) + " dB,";
    // Each component was added with a comma behind it; this removes the last one.
    line.pop_back();
    std::printf("%s\n", line.c_str());
  }
  std::fflush(stdout);
}

void WriteCsv(const std::string& time, const std::string& id, const std::vector<ProbeFlicker>& probes) {
  // Five fixed columns, then one for each hertz, 65 in all. The cells below must be added in this
  // same order.
  std::vector<Column> columns = {{"time", ""}, {"instrument", ""}, {"probe", ""}, {"FlckrJEITA", ""}, {"RJEITA", ""}};
  for (long hz = kFirstHz; hz <= kLastHz; ++hz) columns.push_back({std::to_string(hz) + "Hz", ""});
  std::unique_ptr<RowWriter> writer = MakeRowWriter(Format::Csv, columns, stdout);
  for (const ProbeFlicker& one : probes) {
    std::vector<Cell> cells = {time, id, one.probe, one.level, one.code};
    for (long hz = kFirstHz; hz <= kLastHz; ++hz) {
      const auto bin = std::find_if(one.spectrum.begin(), one.spectrum.end(), [&](const auto& b) { return b.first == hz; });
      if (bin == one.spectrum.end()) {
        // An unmeasured bin still needs its cell, or the values after it would move one column to
        // the left.
        cells.emplace_back();
      } else {
        cells.emplace_back(bin->second);
      }
    }
    writer->Write(cells);
  }
}

// Writes one object on a line of its own for each probe, not one array around them all, so a
// reader can take the probes one by one.
void WriteJson(const std::string& time, const std::string& id, const std::vector<ProbeFlicker>& probes) {
  for (const ProbeFlicker& one : probes) {
    nlohmann::ordered_json row = {{"time", time}, {"instrument", id}, {"probe", one.probe}};
    const float* db = std::get_if<float>(&one.level);
    // The level goes through text so that it keeps the short digits of a float; widened directly
    // to double, 0.1f would be written as 0.10000000149011612. Without a valid level the key
    // stays, with null as its value.
    row["FlckrJEITA"] = db != nullptr ? nlohmann::ordered_json::parse(ShortestText(*db)) : nlohmann::ordered_json();
    row["RJEITA"] = one.code;
    nlohmann::ordered_json spectrum = nlohmann::ordered_json::array();
    for (const auto& [hz, level] : one.spectrum) {
      // The inner pairs each begin with a string, so the JSON library builds an object from them,
      // not a nested array.
      spectrum.push_back({{"hz", hz}, {"db", nlohmann::ordered_json::parse(ShortestText(level))}});
    }
    row["spectrum"] = spectrum;
    // An indent of -1 keeps the object on one line. With the replace handler, bytes that are not
    // valid UTF-8 become the replacement character; the default handler would throw.
    std::printf("%s\n", row.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace).c_str());
  }
  std::fflush(stdout);
}

void WriteSvg(const std::string& file, const std::string& id, const std::vector<ProbeFlicker>& probes) {
  std::vector<SpectrumSeries> series;
  for (const ProbeFlicker& one : probes) series.push_back({id + " " + one.probe + ": " + LevelText(one.level), one.spectrum});
  const std::string svg = SpectrumSvg("JEITA flicker spectrum, " + id, series);
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << svg;
  // Closing first flushes the buffer, so the single test below covers a failed open, write or
  // flush.
  out.close();
  if (!out) throw Failure(kInstrumentFailure, "cannot write the spectrum to " + file);
  std::fprintf(stderr, "kro: spectrum drawn in %s\n", file.c_str());
}

int Flicker(const FlickerOptions& options) {
  Instrument instrument = Connect(options.connection);
  IKro* kro = instrument.kro.get();
  const long previousMode = ReadValue(kro, &IKro::get_DisplayMode, "DisplayMode");
  if (previousMode != kJeitaMode) Check(kro->put_DisplayMode(kJeitaMode), "DisplayMode = jeita");
  // Selects the probes that the measurement below will use; the results are later read in the
  // order of this list.
  const std::vector<Ref<IProbe>> probes = OutputAllProbes(kro);

  Progress progress;
  progress.Show("measuring JEITA flicker (the waveform transfer takes a moment)");
  // Taken once, just before the measurement, and shared by all probes in the output.
  const std::string time = IsoTimestamp(std::chrono::system_clock::now());
  const bool someProbeFailed = MeasureOutputProbes(kro);
  progress.Clear();
  int status = kSuccess;
  if (someProbeFailed) {
    // Built for its message only and not thrown: the other probes' results are still read and
    // written, and the failure shows in the exit status.
    const Failure failure = CallFailure("Measure", kMeasurementFailed);
    std::fprintf(stderr, "kro: %s\n", failure.what());
    status = kInstrumentFailure;
  }
  std::vector<ProbeFlicker> results;
  for (const Ref<IProbe>& probe : probes) results.push_back(ReadFlicker(probe.get()));

  switch (ChosenFormat(options.format)) {
    case Format::Table: WriteTable(instrument.id, results); break;
    case Format::Csv: WriteCsv(time, instrument.id, results); break;
    case Format::Json: WriteJson(time, instrument.id, results); break;
  }
  if (!options.svg.empty()) WriteSvg(options.svg, instrument.id, results);
  // The display mode the instrument had before, so that the flicker check leaves it as it was.
  if (previousMode != kJeitaMode && previousMode >= 0) Check(kro->put_DisplayMode(previousMode), "DisplayMode (restore)");
  return status;
}

}  // namespace

void AddFlickerCommand(CLI::App& app, Runner& chosen) {
  auto options = std::make_shared<FlickerOptions>();
  CLI::App* command = app.add_subcommand("flicker", "measure JEITA flicker: the level and the spectrum 6 to 65 Hz");
  AddConnectionOptions(*command, options->connection);
  command->add_option("--svg", options->svg, "draw the spectrum in this SVG file");
  AddFormatOption(*command, options->format);
  command->footer(
      "The table shows each probe's level and its strongest components; csv and json carry the whole\n"
      "spectrum (csv: one column per hertz, json: a list of {hz, db}). The instrument is put in the JEITA\n"
      "flicker mode for the measurement and back in its display mode afterwards." +
      Examples({"kro flicker --port usb0 --svg spectrum.svg", "kro flicker --format json | jq .FlckrJEITA"}));
  WhenChosen(command, chosen, options, &Flicker);
}

}  // namespace kro
