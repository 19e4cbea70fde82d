// kro zero and kro cal: zero calibration, the guided user calibrations (each primary shown in
// turn, then Enter), and the calibration standard.
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>

#include "commands.h"
#include "interrupt.h"
#include "probe_access.h"
#include "setting_names.h"

namespace kro {
namespace {

// ColorVal of the calibration members, in the order the primaries are shown.
struct Primary {
  // Besides being sent to the instrument, this number indexes LvxyOptions::targets, so it must
  // stay within 0 to 3 and agree with the order of the option names in AddCalibrationCommands.
  long colour;
  const char* name;
};
const Primary kPrimaries[] = {{0, "red"}, {1, "green"}, {2, "blue"}, {3, "white"}};

struct ZeroOptions {
  ConnectionOptions connection;
};

struct AnalyzerOptions {
  ConnectionOptions connection;
  std::string mode = "analyzer";
  bool noWait = false;
};

struct LvxyOptions {
  ConnectionOptions connection;
  std::string targets[4];  // red, green, blue, white: "x,y,Lv"
  // -1 leaves the instrument on its current channel; the option itself accepts only 1 to 99.
  long channel = -1;
  bool noWait = false;
};

struct StandardOptions {
  ConnectionOptions connection;
  // Empty when the user named no standard; Standard then shows the setting without changing it.
  std::string standard;
};

// Serves both "kro zero" and "kro cal zero". The reminder comes before CalZero because the probes
// must already be covered when it starts, and it goes to stderr so that stdout carries only the
// result.
int Zero(const ZeroOptions& options) {
  Instrument instrument = Connect(options.connection);
  std::fprintf(stderr, "kro: zero calibration: keep the probes covered until it ends\n");
  Check(instrument.kro->CalZero(), "CalZero");
  std::printf("%s zero calibration done\n", instrument.id.c_str());
  return kSuccess;
}

// Waits for the user to show `primary`; false when they abandon (q, or the input ends).
bool WaitForPrimary(const char* primary, bool noWait) {
  if (noWait) return true;
  // Prompts go to stderr, so they stay visible and out of the results when stdout is redirected.
  std::fprintf(stderr, "Show %s on the display, then press Enter (q and Enter abandons): ", primary);
  std::fflush(stderr);
  std::string answer;
  // Interrupted() is asked after the read, so a line that was completed in spite of Ctrl-C still
  // counts as an abandon.
  if (!std::getline(std::cin, answer) || Interrupted()) {
    std::fputc('\n', stderr);
    return false;
  }
  // Only a lone q or Q abandons; other input, an empty line included, goes on.
  return answer != "q" && answer != "Q";
}

// Runs `steps`; any failure or an abandon leaves the calibration mode through `reset`, so the
// instrument is never left half calibrated.
template <class Steps>
int Calibrate(IKro* kro, HRESULT (STDMETHODCALLTYPE IKro::*reset)(), const char* resetName, Steps steps) {
  // `steps` returns true when all primaries are done and false when the user gave up; failures
  // come as exceptions. The caller must have entered the calibration mode before this, since
  // `reset` is what leaves it.
  bool completed = false;
  CatchInterrupt(true);  // Ctrl-C at a prompt abandons the calibration like q
  try {
    completed = steps();
    // Enter is sent only after a complete run, and from inside the try block, so a failure of
    // Enter itself also goes through `reset`.
    if (completed) Check(kro->Enter(), "Enter");
  } catch (const Failure&) {
    (kro->*reset)();
    throw;
  }
  // Handled after the try block: thrown inside it, this Failure would be caught above and `reset`
  // would run twice.
  if (!completed) {
    (kro->*reset)();
    throw Failure(kInstrumentFailure, std::string("calibration abandoned; ") + resetName + " left the calibration mode");
  }
  return kSuccess;
}

int Analyzer(const AnalyzerOptions& options) {
  Instrument instrument = Connect(options.connection);
  IKro* kro = instrument.kro.get();
  // The result is dereferenced untested, so ParseDisplayMode must know each name that the option's
  // IsMember check lets through. A name added there also needs a code from 2 to 4 to pass the next
  // line.
  const long mode = ParseDisplayMode(options.mode)->code;
  if (mode < 2 || mode > 4) throw UsageFailure("--mode takes an analyzer mode: analyzer, analyzer-g, analyzer-r");
  // The mode is written only when it differs, so an instrument already in the right mode is not
  // sent the setting again.
  if (ReadValue(kro, &IKro::get_DisplayMode, "DisplayMode") != mode) {
    Check(kro->put_DisplayMode(mode), "DisplayMode = " + options.mode);
  }
  // Stays outside Calibrate: if entering the mode fails, there is no calibration to reset and the
  // failure goes straight to the caller.
  Check(kro->SetAnalyzerCalMode(), "SetAnalyzerCalMode");
  Calibrate(kro, &IKro::ResetAnalyzerCalMode, "ResetAnalyzerCalMode", [&] {
    for (const Primary& primary : kPrimaries) {
      if (!WaitForPrimary(primary.name, options.noWait)) return false;
      Check(kro->SetAnalyzerCalData(primary.colour), std::string("SetAnalyzerCalData(") + primary.name + ")");
      std::printf("%s analyzer calibration: %s measured\n", instrument.id.c_str(), primary.name);
      // Flushed after each primary, so a program reading through a pipe can follow the progress.
      std::fflush(stdout);
    }
    return true;
  });
  std::printf("%s analyzer calibration entered\n", instrument.id.c_str());
  return kSuccess;
}

int Lvxy(const LvxyOptions& options) {
  // Index 3 is white. The test comes before Connect, so a missing target is reported without
  // touching the instrument.
  if (options.targets[3].empty()) throw UsageFailure("kro cal lvxy needs the white target: --white x,y,Lv");
  Instrument instrument = Connect(options.connection);
  IKro* kro = instrument.kro.get();
  // Called for the channel selection alone; the returned reference is dropped. It has to come
  // before the calibration mode is entered, so that the targets apply to the chosen channel.
  if (options.channel >= 0) MemoryOnChannel(kro, options.channel);
  const long mode = ReadValue(kro, &IKro::get_DisplayMode, "DisplayMode");
  // Modes 0, 1 and 5 are kept and others are changed to 0: an instrument in mode 3 is switched,
  // one in mode 5 is left alone.
  if (mode != 0 && mode != 1 && mode != 5) Check(kro->put_DisplayMode(0), "DisplayMode = lvxy");
  Check(kro->SetLvxyCalMode(), "SetLvxyCalMode");
  Calibrate(kro, &IKro::ResetLvxyCalMode, "ResetLvxyCalMode", [&] {
    for (const Primary& primary : kPrimaries) {
      const std::string& text = options.targets[primary.colour];
      // A primary without a target is skipped before the prompt. With only --red and --white
      // given, the user is asked for red and then white.
      if (text.empty()) continue;
      // Dereferenced untested because TargetValidator has already refused texts that ParseTarget
      // cannot read.
      const Target target = *ParseTarget(text);
      if (!WaitForPrimary(primary.name, options.noWait)) return false;
      Check(kro->SetLvxyCalData(primary.colour, target.x, target.y, target.Lv),
            std::string("SetLvxyCalData(") + primary.name + ", " + text + ")");
      std::printf("%s Lvxy calibration: %s target %s sent\n", instrument.id.c_str(), primary.name, text.c_str());
      std::fflush(stdout);
    }
    return true;
  });
  std::printf("%s Lvxy calibration entered\n", instrument.id.c_str());
  return kSuccess;
}

int Standard(const StandardOptions& options) {
  Instrument instrument = Connect(options.connection);
  IKro* kro = instrument.kro.get();
  // After a change the standard is read back, so the line printed is what the instrument reports,
  // not what was asked for.
  if (!options.standard.empty()) {
    Check(kro->put_CalStandard(*ValueOfName(CalStandardNames(), options.standard)), "CalStandard = " + options.standard);
  }
  const long standard = ReadValue(kro, &IKro::get_CalStandard, "CalStandard");
  std::printf("%s calibration standard %ld (%s)\n", instrument.id.c_str(), standard,
              standard == 2 ? "9300K" : standard == 1 ? "6500K" : "unknown");
  return kSuccess;
}

CLI::Validator TargetValidator() {
  // A validator returns an empty string to accept the text and an error message to refuse it.
  return CLI::Validator(
      [](std::string& text) { return ParseTarget(text) ? std::string() : "not a target x,y,Lv: " + text; }, "x,y,Lv");
}

}  // namespace

void AddCalibrationCommands(CLI::App& app, Runner& chosen) {
  // Shared ownership keeps the options alive after this function returns, when the parser writes
  // into them and the chosen command reads them.
  auto zero = std::make_shared<ZeroOptions>();
  CLI::App* zeroCommand = app.add_subcommand("zero", "zero calibration (the probes covered)");
  AddConnectionOptions(*zeroCommand, zero->connection);
  zeroCommand->footer(Examples({"kro zero --port usb0"}));
  WhenChosen(zeroCommand, chosen, zero, &Zero);

  CLI::App* group = app.add_subcommand("cal", "calibration: zero, analyzer, lvxy, standard");
  group->require_subcommand(1);
  group->footer(
      "The user calibrations are guided: each primary is shown on the display in turn (kro waits for\n"
      "Enter), then the calibration is entered. q or the end of the input abandons it and leaves the\n"
      "calibration mode." +
      Examples({"kro cal analyzer", "kro cal lvxy --channel 5 --white 0.3127,0.3290,120",
                "kro cal standard 9300k"}));

  // A second set of options, so that "kro cal zero" and "kro zero" do not bind to the same fields.
  auto calZero = std::make_shared<ZeroOptions>();
  CLI::App* calZeroCommand = group->add_subcommand("zero", "zero calibration (the probes covered)");
  AddConnectionOptions(*calZeroCommand, calZero->connection);
  calZeroCommand->footer(Examples({"kro cal zero --port usb0 --probes 12"}));
  WhenChosen(calZeroCommand, chosen, calZero, &Zero);

  auto analyzer = std::make_shared<AnalyzerOptions>();
  CLI::App* analyzerCommand = group->add_subcommand("analyzer", "analyzer calibration: red, green, blue, white, Enter");
  AddConnectionOptions(*analyzerCommand, analyzer->connection);
  analyzerCommand->add_option("-m,--mode", analyzer->mode, "analyzer mode to calibrate in: analyzer, analyzer-g, analyzer-r")
      ->check(CLI::IsMember({"analyzer", "analyzer-g", "analyzer-r"}));
  analyzerCommand->add_flag("--no-wait", analyzer->noWait, "do not wait for Enter (a pattern generator shows each primary)");
  analyzerCommand->footer(
      "Each primary is shown in turn; Enter measures it, q (or Ctrl-C, or the end of the input) abandons\n"
      "the calibration and leaves the calibration mode." +
      Examples({"kro cal analyzer --port usb0", "kro cal analyzer --mode analyzer-g --no-wait"}));
  WhenChosen(analyzerCommand, chosen, analyzer, &Analyzer);

  auto lvxy = std::make_shared<LvxyOptions>();
  CLI::App* lvxyCommand = group->add_subcommand("lvxy", "Lvxy calibration: the targets of the primaries given, Enter");
  AddConnectionOptions(*lvxyCommand, lvxy->connection);
  // The order must follow the colour numbers in kPrimaries, because position i fills targets[i];
  // swapping two names would send a target to the wrong primary.
  const char* names[] = {"--red", "--green", "--blue", "--white"};
  for (int i = 0; i < 4; ++i) {
    // Adding 2 to the name skips the dashes, so "--red" gives "target of red: x,y,Lv".
    lvxyCommand->add_option(names[i], lvxy->targets[i], std::string("target of ") + (names[i] + 2) + ": x,y,Lv")
        ->check(TargetValidator());
  }
  lvxyCommand->add_option("-c,--channel", lvxy->channel, "select this memory channel first (1 to 99)")
      ->check(CLI::Range(1, 99));
  lvxyCommand->add_flag("--no-wait", lvxy->noWait, "do not wait for Enter");
  lvxyCommand->footer(
      "The white target is needed; red, green and blue are optional. Channel 0 holds the factory\n"
      "calibration and cannot be calibrated." +
      Examples({"kro cal lvxy --channel 5 --white 0.3127,0.3290,120 --red 0.64,0.33,30"}));
  WhenChosen(lvxyCommand, chosen, lvxy, &Lvxy);

  auto standard = std::make_shared<StandardOptions>();
  CLI::App* standardCommand = group->add_subcommand("standard", "show or set the calibration standard (6500k or 9300k)");
  AddConnectionOptions(*standardCommand, standard->connection);
  // A name without dashes makes this a positional argument, and it is not marked as required, so
  // "kro cal standard" alone parses.
  standardCommand->add_option("standard", standard->standard, "6500k (1) or 9300k (2); none: show it")
      ->check(CLI::Validator(
          [](std::string& text) {
            return ValueOfName(CalStandardNames(), text) ? std::string() : "not a standard: " + text + " (6500k, 9300k)";
          },
          "STANDARD"));
  standardCommand->footer(Examples({"kro cal standard", "kro cal standard 9300k"}));
  WhenChosen(standardCommand, chosen, standard, &Standard);
}

}  // namespace kro
