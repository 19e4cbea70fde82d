// kro measure: measures with every connected probe, once or at an interval, and writes one row
// per probe and measurement as soon as it is measured.
#include <algorithm>
#include <chrono>
#include <cstdio>

#include "client_text.h"
#include "commands.h"
#include "interrupt.h"
#include "probe_access.h"
#include "progress.h"
#include "setting_names.h"
#include "timestamp.h"

namespace kro {
namespace {

// Connects and prepares once, then repeats one round: wait for the start time, measure with all
// probes, write a row for each. The display mode decides which values exist, so it is set first
// and read back before the columns are made. ColumnsOf builds the header and Measure the cells,
// separately, so the two must agree in number and order. A failed probe does not stop the run; it
// is remembered in the exit status.
struct MeasureOptions {
  ConnectionOptions connection;
  std::string mode;
  long count = 1;
  double interval = 0;
  std::string format;
};

// The table's text columns are as wide as the longest ID they will hold.
std::vector<Column> ColumnsOf(const DisplayMode& mode, const std::string& instrument,
                              const std::vector<std::string>& probes) {
  std::size_t probeWidth = 0;
  for (const std::string& probe : probes) probeWidth = std::max(probeWidth, probe.size());
  // The -1 sits where the quantities below have their number of decimals, which a text column
  // lacks.
  std::vector<Column> columns = {{"time", "time"}, {"instrument", "instrument", -1, instrument.size()},
                                 {"probe", "probe", -1, probeWidth}};
  for (const QuantityInfo& quantity : mode.quantities) columns.push_back({quantity.key, quantity.label, quantity.decimals});
  // Measure adds the unit cell under this same condition; changing one without the other would
  // shift the code column.
  if (mode.luminance) columns.push_back({"unit", "unit"});
  columns.push_back({"code", "code"});
  return columns;
}

int Measure(const MeasureOptions& options) {
  Instrument instrument = Connect(options.connection);
  IKro* kro = instrument.kro.get();
  if (!options.mode.empty()) {
    Check(kro->put_DisplayMode(ParseDisplayMode(options.mode)->code), "DisplayMode = " + options.mode);
  }
  const std::vector<Ref<IProbe>> probes = OutputAllProbes(kro);
  // Asked of the instrument even after --mode was given; without that option it is the only source
  // of the mode.
  const DisplayMode& mode = DisplayModeOf(ReadValue(kro, &IKro::get_DisplayMode, "DisplayMode"));
  const std::string unit = UnitText(ReadValue(kro, &IKro::get_BrightnessUnit, "BrightnessUnit"));
  // Read once and kept in the order of probes, so one index serves both lists in the loop.
  std::vector<std::string> probeIds;
  for (const Ref<IProbe>& probe : probes) probeIds.push_back(ReadText(probe.get(), &IProbe::get_ID, "Probe.ID"));

  std::unique_ptr<RowWriter> writer = MakeRowWriter(ChosenFormat(options.format), ColumnsOf(mode, instrument.id, probeIds), stdout);
  // From here on Ctrl-C is only noted, and the loop asks for it through Interrupted(), so the
  // round under way can finish and write its rows.
  CatchInterrupt();
  Progress progress;
  // Turns seconds with a fraction into clock ticks, which can be added to a time point: 0.5
  // becomes half a second.
  const auto interval = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      std::chrono::duration<double>(options.interval));
  auto next = std::chrono::steady_clock::now();
  int status = kSuccess;
  // A count of 0 skips the comparison, so only an interrupt ends the loop.
  for (long done = 0; (options.count == 0 || done < options.count) && !Interrupted(); ++done) {
    // The interval runs from start to start: with 2 s and a round of 0.5 s, 1.5 s are left to
    // wait. After a round of 3 s the difference is negative and nothing is left. The first round
    // starts at once.
    if (done > 0) WaitUnlessInterrupted(next - std::chrono::steady_clock::now());
    // The interrupt may have come during the wait; without this test one more measurement would be
    // started.
    if (Interrupted()) break;
    // Counted from the actual start, so a slow round delays the ones after it and does not cause a
    // burst to catch up.
    next = std::chrono::steady_clock::now() + interval;
    progress.Show("measuring " + std::to_string(done + 1) +
                  (options.count > 0 ? " of " + std::to_string(options.count) : std::string()) +
                  " (" + mode.title + ")" + (options.count != 1 ? ", Ctrl-C ends the run" : ""));
    // One time stamp for the round, so the rows of all its probes can be matched by it.
    const std::string time = IsoTimestamp(std::chrono::system_clock::now());
    const bool someProbeFailed = MeasureOutputProbes(kro);
    progress.Clear();
    if (someProbeFailed) {
      TakeErrorText();  // each probe's row says what failed
      // Never set back, so one failed round in a long run still decides the exit status.
      status = kInstrumentFailure;
    }
    for (std::size_t i = 0; i < probes.size(); ++i) {
      // The cells follow the order of ColumnsOf: three texts, the quantities, the unit where there
      // is one, the code.
      std::vector<Cell> cells = {time, instrument.id, probeIds[i]};
      bool anyValue = false;
      for (const QuantityInfo& quantity : mode.quantities) {
        cells.push_back(ReadQuantity(probes[i].get(), quantity.quantity));
        // One cell with a value is enough; monostate marks a quantity without a valid one.
        anyValue = anyValue || !std::holds_alternative<std::monostate>(cells.back());
      }
      if (mode.luminance) cells.emplace_back(unit);
      const long code = ReadResultCode(probes[i].get(), mode.resultCode);
      cells.emplace_back(code);
      writer->Write(cells);
      // Either sign is enough: a code of 10 or above, or a row without a single value whatever its
      // code. The row has been written by then, and this note goes to stderr, apart from the data.
      if (code >= 10 || !anyValue) {
        std::fprintf(stderr, "kro: %s %s: the instrument reported code %ld (no valid value)\n", instrument.id.c_str(),
                     probeIds[i].c_str(), code);
      }
    }
  }
  return status;
}

}  // namespace

void AddMeasureCommand(CLI::App& app, Runner& chosen) {
  auto options = std::make_shared<MeasureOptions>();
  CLI::App* command = app.add_subcommand("measure", "measure with every connected probe and write one row per probe");
  AddConnectionOptions(*command, options->connection);
  command->add_option("-m,--mode", options->mode, "display mode to measure in: " + DisplayModeNames() +
                                                      " (default: the instrument's)")
      ->check(DisplayModeValidator());
  // Looks only at the first character, so "-5" is refused here; whether the text is a number at
  // all is found when CLI11 converts it.
  const CLI::Validator notNegative(
      [](std::string& text) { return !text.empty() && text[0] == '-' ? "must not be negative: " + text : std::string(); },
      "NOT NEGATIVE");
  // Given 0, Measure runs until it is interrupted, which is why the check refuses only negative
  // counts.
  command->add_option("-n,--count", options->count, "number of measurements, 0 until Ctrl-C (default 1)")
      ->check(notNegative);
  command->add_option("-i,--interval", options->interval, "seconds from the start of one measurement to the next")
      ->check(notNegative);
  AddFormatOption(*command, options->format);
  command->footer(
      "Each row: an ISO-8601 time stamp (UTC), instrument, probe, the values of the display mode, the\n"
      "brightness unit where the values follow it, and the probe's result code (0 good, 1 to 9 good with\n"
      "a note, 10 and above: no valid value). Rows are written and flushed as they are measured; Ctrl-C\n"
      "ends the run after the measurement under way. Exit status 1 when some probe had no valid value." +
      Examples({"kro measure --port usb0 --probes 13 --mode lvxy",
                "kro measure --count 0 --interval 1 --format csv > log.csv   # until Ctrl-C"}));
  WhenChosen(command, chosen, options, &Measure);
}

}  // namespace kro
