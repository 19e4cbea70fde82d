// kro: the command line's client of the automation objects. It creates the root object by its
// ProgID through the registry, like any client, and drives one instrument per run.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <exception>

#include "activation.h"
#include "commands.h"
#include "failure.h"
#include "tintra_version.h"

namespace {

const char kSummary[] =
    "\nkro drives a Kro display colour analyser through the TintraSrvr automation objects: it creates\n"
    "TintraSrvr.Tintra through the registry (register the module first: tintra-regsvr MODULE),\n"
    "connects one instrument and runs one command.\n"
    "\n"
    "Errors are printed with the call that failed, its failure code and the two-line description of\n"
    "the error information. Exit status: 0 success, 1 the instrument or its port failed (or refused),\n"
    "2 a usage error (nothing was sent), 3 the module is not registered or cannot be loaded.\n"
    "\n"
    "Examples:\n"
    "  kro devices                                     # what the device directory maps\n"
    "  kro info --port usb0 --probes 12                # the instrument and its probes\n"
    "  kro measure --count 10 --interval 1             # ten rows a second apart (automatic connection)\n"
    "  kro measure --mode tduv --format json           # one JSON line per probe\n"
    "  kro flicker --svg spectrum.svg                  # JEITA flicker level and spectrum\n"
    "Each command's help: kro COMMAND --help";

// The help starts with its usage line, in the words people grep for.
class KroFormatter : public CLI::Formatter {
 public:
  std::string make_usage(const CLI::App* app, std::string name) const override {
    std::string usage = CLI::Formatter::make_usage(app, name);
    if (usage.rfind("Usage:", 0) == 0) usage.replace(0, 6, "usage:");
    return usage;
  }
};

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"", "kro"};
  app.formatter(std::make_shared<KroFormatter>());
  app.set_version_flag("--version", std::string("kro (") + TINTRA_PROJECT_NAME + ") " + TINTRA_VERSION);
  app.require_subcommand(0, 1);  // a missing command is reported below, after unknown arguments
  app.footer(kSummary);

  kro::Runner chosen;
  kro::AddMeasureCommand(app, chosen);
  kro::AddFlickerCommand(app, chosen);
  kro::AddInfoCommands(app, chosen);
  kro::AddChannelCommand(app, chosen);
  kro::AddCalibrationCommands(app, chosen);
  kro::AddCaldataCommand(app, chosen);
  kro::AddRangeCommand(app, chosen);
  kro::AddRawCommand(app, chosen);
  kro::AddDevicesCommand(app, chosen);

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    const int status = app.exit(error);  // the help and the version leave with 0
    return status == 0 ? kro::kSuccess : kro::kUsageError;
  }
  if (!chosen) {
    std::fprintf(stderr, "kro: a command is needed\nRun with --help for more information.\n");
    return kro::kUsageError;
  }
  try {
    kro::Apartment apartment;
    return chosen();
  } catch (const kro::Failure& failure) {
    std::fprintf(stderr, "kro: %s\n", failure.what());
    return failure.status();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "kro: %s\n", error.what());
    return kro::kInstrumentFailure;
  }
}
