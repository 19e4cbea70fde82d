// kro range: the analog output ranges: ranges 1 and 2 of the ordinary display modes, or with
// --fma the range of the FMA flicker mode.
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

#include "commands.h"
#include "probe_access.h"

namespace kro {
namespace {

struct RangeOptions {
  ConnectionOptions connection;
  bool fma = false;
  std::vector<float> ranges;
};

// PrintRanges starts both values as NaN and a refused query leaves them so; this turns that mark
// into words.
std::string RangeText(float range) {
  return std::isnan(range) ? "unknown (the instrument refused the query)" : FixedText(range, 1);
}

// The get members leave their results as passed when the instrument refuses the query: NaN shows it.
void PrintRanges(const Instrument& instrument, bool fma) {
  float first = std::numeric_limits<float>::quiet_NaN();
  float second = first;
  if (fma) {
    Check(instrument.kro->GetFMAAnalogRange(&first), "GetFMAAnalogRange");
    std::printf("%s FMA range %s\n", instrument.id.c_str(), RangeText(first).c_str());
  } else {
    Check(instrument.kro->GetAnalogRange(&first, &second), "GetAnalogRange");
    std::printf("%s range 1 %s, range 2 %s\n", instrument.id.c_str(), RangeText(first).c_str(), RangeText(second).c_str());
  }
}

int Get(const RangeOptions& options) {
  // The temporary Instrument that Connect returns lives until this full expression ends, so the
  // connection is still held while PrintRanges reads through its reference.
  PrintRanges(Connect(options.connection), options.fma);
  return kSuccess;
}

int Set(const RangeOptions& options) {
  // The parser lets through one or two ranges; this test ties the count to the mode. The values 5
  // 10 without --fma give false != false and pass, while 5 alone gives false != true and throws.
  // It stands before Connect so that a usage mistake ends before an instrument is touched, and it
  // keeps ranges[1] below within bounds.
  if (options.fma != (options.ranges.size() == 1)) {
    throw UsageFailure(options.fma ? "kro range set --fma takes one range" : "kro range set takes two ranges (or --fma and one)");
  }
  Instrument instrument = Connect(options.connection);
  if (options.fma) {
    Check(instrument.kro->SetFMAAnalogRange(options.ranges[0]), "SetFMAAnalogRange(" + FixedText(options.ranges[0], 1) + ")");
  } else {
    Check(instrument.kro->SetAnalogRange(options.ranges[0], options.ranges[1]),
          "SetAnalogRange(" + FixedText(options.ranges[0], 1) + ", " + FixedText(options.ranges[1], 1) + ")");
  }
  PrintRanges(instrument, options.fma);  // what the instrument holds now
  return kSuccess;
}

}  // namespace

void AddRangeCommand(CLI::App& app, Runner& chosen) {
  CLI::App* group = app.add_subcommand("range", "the analog output ranges: get, set");
  // Exactly one of get and set must follow; kro range without either is a parse error.
  group->require_subcommand(1);
  group->footer(
      "Ranges are 0.1 to 99. The instrument is switched to a mode the range belongs to and back." +
      Examples({"kro range get", "kro range set 5 10", "kro range set --fma 20", "kro range get --fma"}));

  // The parser keeps references to these fields and fills them after this function has returned,
  // so the options live in a shared_ptr, which the callback made by WhenChosen keeps alive.
  auto get = std::make_shared<RangeOptions>();
  CLI::App* getCommand = group->add_subcommand("get", "show the ranges");
  AddConnectionOptions(*getCommand, get->connection);
  getCommand->add_flag("--fma", get->fma, "the range of the FMA flicker mode");
  getCommand->footer(Examples({"kro range get", "kro range get --fma"}));
  WhenChosen(getCommand, chosen, get, &Get);

  // A second object, so that the --fma flags of get and set write to different fields.
  auto set = std::make_shared<RangeOptions>();
  CLI::App* setCommand = group->add_subcommand("set", "set ranges 1 and 2, or with --fma the FMA range");
  AddConnectionOptions(*setCommand, set->connection);
  setCommand->add_flag("--fma", set->fma, "set the range of the FMA flicker mode");
  setCommand->add_option("ranges", set->ranges, "RANGE1 RANGE2, or with --fma one RANGE")->required()->expected(1, 2);
  setCommand->footer("Ranges are 0.1 to 99." + Examples({"kro range set 5 10", "kro range set --fma 20"}));
  WhenChosen(setCommand, chosen, set, &Set);
}

}  // namespace kro
