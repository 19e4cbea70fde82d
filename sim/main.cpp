// kro-sim: a simulated Kro instrument for people. Serves a pty and/or a USB endpoint until
// interrupted.
#include <getopt.h>
#include <signal.h>

#include <cstdio>
#include <iostream>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>

#include "kro_sim.h"
#include "text.h"
#include "tintra_version.h"

namespace {

// Printed verbatim for --help. The defaults and limits it quotes are set elsewhere, in Config,
// ProbeSetup and parse, so a change there has to be repeated here by hand, as does a new entry in
// longopts.
const char* const kHelp = R"(Usage: kro-sim [OPTIONS]
A simulated Kro display colour analyser. Serves until interrupted (Ctrl-C, SIGTERM).
Once every link is up, prints one line per link on standard output: "serial: PATH" and
"usb: ADDRESS"; nothing is printed there when a link cannot be opened. A link path or socket
file that another kro-sim serves is refused and left as it is.

Links (at least one):
  --serial[=LINK]       serve the serial link on a new pty and print the slave's path; with
                        LINK, make a symbolic link to the slave there (an existing symbolic
                        link is replaced, any other file is refused) and print LINK;
                        LINK.lock beside it is held while serving
  --usb ADDRESS         serve the USB endpoint at ADDRESS: PATH or unix:PATH (a UNIX stream
                        socket) or tcp:127.0.0.1:PORT (PORT 0 picks a free port); transfers
                        are a 16-bit little-endian length and that many bytes; a socket
                        file nobody serves any more is replaced, PATH.lock is held

Instrument:
  --model TEXT          model text of "IDO" (default Kro-B2; also Kro-B2S, Kro-A1, Kro-C3)
  --firmware TEXT       version text of "IDO" (default Ver.1.20; a fifth character '1'
                        selects the one-line "FGD" reply of newer firmware)
  --probes DIGITS       attached probes, e.g. 135 (default 1)
  --output DIGITS       output probe list at start (default: the lowest attached probe)
  --display-mode M      display mode code 0..7 at start (default 0)
  --channel C           current memory channel 0..99 at start (default 0)
  --channel-id C=TEXT   ID text (at most 10 characters) of memory channel C
  --unit fl|cd          brightness unit at start (default cd)
  --no-ext-sync         no external sync signal: measuring with sync EXT gives ER20

Probes (N is the probe number 1..5; the probe must be attached):
  --serial-no N=TEXT    serial number of probe N ("RPR"; default 2000000N)
  --type N=NUMBER       probe type number of probe N ("IDP"; default 2100)
  --xyz N=X,Y,Z         tristimulus values in cd/m2 that probe N sees
  --rgb N=R,G,B         analyser values of probe N
  --fma N=VALUE         FMA flicker value of probe N in percent (default 5 + N - 1)
  --flicker N=HZ        flicker frequency of probe N's waveform (default 30)
  --zero-cal N          probe N asks for a zero calibration (OK02) until "ZRC"

Realism:
  --pace                pace serial output at the line's baud rate (11 bits a character:
                        start, 7 data, parity, 2 stop), the rate the host set on the line
  --baud N              pace at N bit/s instead of the host's rate
  --measure-ms N        measuring time of "MES", "XYZ", "FGD" and "ZRC" in ms (default 0)

Other:
  -v, --verbose         log every command and reply on standard error
  -h, --help            show this text and exit
  --version             show the program's version and exit
)";

// getopt_long returns these values for the long options. Starting at 1000 keeps them clear of
// every character code, so they cannot collide with 'v', 'h' or the '?' that reports an error in
// the same switch.
enum Option {
  kSerial = 1000, kUsb, kModel, kFirmware, kVersion, kProbes, kOutput, kDisplayMode, kChannel, kChannelId,
  kUnit, kNoExtSync, kSerialNo, kType, kXyz, kRgb, kFma, kFlicker, kZeroCal, kBaud, kPace,
  kMeasureMs,
};

// Signals a bad command line. Only parse and its helpers throw it, and main turns it into exit
// status 2, while a failure once the simulator is being set up gives 1.
struct Usage : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Both bounds are inclusive, and `what` names the option in the message. Callers narrow the result
// to int or std::size_t without another check, so the range they pass must fit the target type.
long integer(const std::string& text, long lo, long hi, const char* what) {
  auto v = krosim::parse_int(text);
  if (!v || *v < lo || *v > hi) {
    throw Usage(std::string(what) + ": '" + text + "' is not a number from " +
                std::to_string(lo) + " to " + std::to_string(hi));
  }
  return *v;
}

// Checks the syntax only. Unlike integer() it applies no range, so any limit on a decimal value
// would have to be added by the caller.
double number(const std::string& text, const char* what) {
  auto v = krosim::parse_number(text);
  if (!v) throw Usage(std::string(what) + ": '" + text + "' is not a decimal number");
  return *v;
}

// "N=VALUE" -> probe number and value text.
std::pair<int, std::string> probe_value(const std::string& arg, const char* what) {
  // Splits at the first '=', so the value itself may contain more of them. "3=1,2,3" gives probe 3
  // and the text "1,2,3". Here the probe number is only held to 1..5; whether that probe is
  // attached is decided at the end of parse, once --probes is known.
  const auto eq = arg.find('=');
  if (eq == std::string::npos) throw Usage(std::string(what) + ": expected N=VALUE, got '" + arg + "'");
  return {static_cast<int>(integer(arg.substr(0, eq), 1, 5, what)), arg.substr(eq + 1)};
}

// Splits at each comma and compares the count only after the loop, so a malformed field is
// reported before a wrong number of fields. An empty field, as in "1,,3" or after a trailing
// comma, still counts and is handed to number() as empty text.
std::vector<double> numbers(const std::string& text, std::size_t count, const char* what) {
  std::vector<double> out;
  std::size_t start = 0;
  while (true) {
    const auto comma = text.find(',', start);
    // For the last field comma is npos, and npos - start is still a huge length, which substr cuts
    // off at the end of the text.
    out.push_back(number(text.substr(start, comma - start), what));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  if (out.size() != count) {
    throw Usage(std::string(what) + ": expected " + std::to_string(count) + " values");
  }
  return out;
}

// The result of parse. An empty link with serial set means a pty without a symbolic link, and an
// empty usb means no USB endpoint was asked for.
struct Options {
  bool help = false;
  bool version = false;
  krosim::Config config;
  bool serial = false;
  std::optional<std::string> link;
  std::optional<std::string> usb;
  bool verbose = false;
};

// Works in two passes. The getopt loop checks each argument and stores plain settings directly in
// the config, but only queues the per-probe edits. After the loop the attached probes are created,
// the queued edits are applied to them and the result goes into config.probes. The order of
// --probes and the probe options on the command line therefore does not matter.
Options parse(int argc, char** argv) {
  static const option longopts[] = {
      {"serial", optional_argument, nullptr, kSerial},
      {"usb", required_argument, nullptr, kUsb},
      {"model", required_argument, nullptr, kModel},
      {"firmware", required_argument, nullptr, kFirmware},
      {"version", no_argument, nullptr, kVersion},
      {"probes", required_argument, nullptr, kProbes},
      {"output", required_argument, nullptr, kOutput},
      {"display-mode", required_argument, nullptr, kDisplayMode},
      {"channel", required_argument, nullptr, kChannel},
      {"channel-id", required_argument, nullptr, kChannelId},
      {"unit", required_argument, nullptr, kUnit},
      {"no-ext-sync", no_argument, nullptr, kNoExtSync},
      {"serial-no", required_argument, nullptr, kSerialNo},
      {"type", required_argument, nullptr, kType},
      {"xyz", required_argument, nullptr, kXyz},
      {"rgb", required_argument, nullptr, kRgb},
      {"fma", required_argument, nullptr, kFma},
      {"flicker", required_argument, nullptr, kFlicker},
      {"zero-cal", required_argument, nullptr, kZeroCal},
      {"baud", required_argument, nullptr, kBaud},
      {"pace", no_argument, nullptr, kPace},
      {"measure-ms", required_argument, nullptr, kMeasureMs},
      {"verbose", no_argument, nullptr, 'v'},
      {"help", no_argument, nullptr, 'h'},
      {nullptr, 0, nullptr, 0},
  };
  Options o;
  std::string probes = "1";
  // Keyed by probe number, so a digit repeated in --probes counts once and the probes come out in
  // ascending order: "311" gives probes 1 and 3.
  std::map<int, krosim::ProbeSetup> setups;
  // Edits waiting for their probe to exist. Each closure owns its values, because the locals of
  // the switch case that made it are gone by the time it runs.
  std::vector<std::pair<int, std::function<void(krosim::ProbeSetup&)>>> changes;
  auto change = [&](int n, std::function<void(krosim::ProbeSetup&)> f) {
    changes.emplace_back(n, std::move(f));
  };
  // Silences getopt's own messages; the default case below throws a Usage instead, so every error
  // reaches the user in one format.
  opterr = 0;
  int c = 0;
  while ((c = getopt_long(argc, argv, "vh", longopts, nullptr)) != -1) {
    // optarg is null for an option without an argument, and a std::string must not be built from
    // null.
    const std::string arg = optarg ? optarg : "";
    switch (c) {
      case kSerial:
        // "--serial" leaves optarg null, while "--serial=" gives an empty string. Testing both
        // tells the two apart, so an empty shell variable in --serial=$LINK is reported and not
        // taken as a request for no link.
        if (optarg && arg.empty()) {
          throw Usage("--serial=: the link path is empty (--serial alone serves a pty without a link)");
        }
        o.serial = true;
        if (optarg) o.link = arg;
        break;
      case kUsb: o.usb = arg; break;
      case kModel: o.config.model = arg; break;
      // --firmware sets the instrument's version text; --version, next, is about this program.
      case kFirmware: o.config.version = arg; break;
      case kVersion: o.version = true; break;
      case kProbes:
        if (arg.empty() || arg.find_first_not_of("12345") != std::string::npos) {
          throw Usage("--probes: expected digits 1 to 5, got '" + arg + "'");
        }
        probes = arg;
        break;
      case kOutput:
        // An empty argument passes this test and leaves output_list empty, which Config takes as
        // the lowest attached probe.
        if (arg.find_first_not_of("12345") != std::string::npos) {
          throw Usage("--output: expected digits 1 to 5, got '" + arg + "'");
        }
        o.config.output_list = arg;
        break;
      case kDisplayMode: o.config.display_mode = static_cast<int>(integer(arg, 0, 7, "--display-mode")); break;
      case kChannel: o.config.channel = static_cast<int>(integer(arg, 0, 99, "--channel")); break;
      case kChannelId: {
        const auto eq = arg.find('=');
        if (eq == std::string::npos) throw Usage("--channel-id: expected C=TEXT");
        const auto ch = static_cast<std::size_t>(integer(arg.substr(0, eq), 0, 99, "--channel-id"));
        // Counts the characters after '=': "7=ABC" has size 5 and eq 1, leaving 3.
        if (arg.size() - eq - 1 > 10) throw Usage("--channel-id: at most 10 characters");
        // Grows the list only when needed, so IDs may come in any channel order. Giving channel 7
        // first makes 8 entries, with 0 to 6 empty until set.
        if (o.config.channel_ids.size() <= ch) o.config.channel_ids.resize(ch + 1);
        o.config.channel_ids[ch] = arg.substr(eq + 1);
        break;
      }
      case kUnit:
        if (arg != "fl" && arg != "cd") throw Usage("--unit: expected fl or cd");
        o.config.brightness_unit = arg == "fl" ? 0 : 1;
        break;
      case kNoExtSync: o.config.ext_sync_present = false; break;
      case kSerialNo: {
        auto [n, v] = probe_value(arg, "--serial-no");
        // Empty text is refused because an empty serial in ProbeSetup stands for the generated
        // default.
        if (v.empty() || v.size() > 8 || v.find_first_not_of("0123456789") != std::string::npos) {
          throw Usage("--serial-no: expected up to 8 digits");
        }
        // The init-capture is needed because C++17 does not let a lambda capture a structured
        // binding by name.
        change(n, [serial = v](krosim::ProbeSetup& p) { p.serial = serial; });
        break;
      }
      case kType: {
        auto [n, v] = probe_value(arg, "--type");
        const int t = static_cast<int>(integer(v, 0, 9999, "--type"));
        change(n, [t](krosim::ProbeSetup& p) { p.type = t; });
        break;
      }
      case kXyz: {
        auto [n, v] = probe_value(arg, "--xyz");
        // Throws unless there are exactly three values, so the indices 0 to 2 in the queued edit
        // exist when it runs.
        auto xyz = numbers(v, 3, "--xyz");
        change(n, [xyz](krosim::ProbeSetup& p) { p.X = xyz[0]; p.Y = xyz[1]; p.Z = xyz[2]; });
        break;
      }
      case kRgb: {
        auto [n, v] = probe_value(arg, "--rgb");
        auto rgb = numbers(v, 3, "--rgb");
        change(n, [rgb](krosim::ProbeSetup& p) { p.R = rgb[0]; p.G = rgb[1]; p.B = rgb[2]; });
        break;
      }
      case kFma: {
        auto [n, v] = probe_value(arg, "--fma");
        const double f = number(v, "--fma");
        change(n, [f](krosim::ProbeSetup& p) { p.fma = f; });
        break;
      }
      case kFlicker: {
        auto [n, v] = probe_value(arg, "--flicker");
        const double hz = number(v, "--flicker");
        change(n, [hz](krosim::ProbeSetup& p) { p.flicker_hz = hz; });
        break;
      }
      case kZeroCal: {
        const int n = static_cast<int>(integer(arg, 1, 5, "--zero-cal"));
        change(n, [](krosim::ProbeSetup& p) { p.needs_zero_cal = true; });
        break;
      }
      case kBaud: o.config.baud = static_cast<int>(integer(arg, 50, 4000000, "--baud")); break;
      case kPace: o.config.pace = true; break;
      case kMeasureMs: o.config.measure_ms = static_cast<int>(integer(arg, 0, 600000, "--measure-ms")); break;
      case 'v': o.verbose = true; break;
      case 'h': o.help = true; break;
      default:
        // getopt_long returns '?' both for an unknown option and for a missing required argument,
        // hence the wording that covers both.
        throw Usage(std::string("unknown or incomplete option '") + argv[optind - 1] + "'");
    }
  }
  // An optional argument is only taken when joined with '=', so in "--serial PATH" the path ends
  // up here as a stray word. The hints cover that case and a text given after --version.
  if (optind < argc) {
    throw Usage(std::string("unexpected argument '") + argv[optind] +
                (o.version ? "' (--version takes none; the instrument's version text is --firmware TEXT)"
                           : "' (a link path goes with the option: --serial=PATH)"));
  }
  // Returns before the link and probe checks, so --help and --version work alone. The config is
  // not complete in that case.
  if (o.help || o.version) return o;
  if (!o.serial && !o.usb) throw Usage("give --serial and/or --usb");
  for (char d : probes) setups.emplace(d - '0', krosim::default_probe(d - '0'));
  // Edits run in command-line order, so when an option is repeated for the same probe the last one
  // wins.
  for (auto& [n, f] : changes) {
    auto it = setups.find(n);
    if (it == setups.end()) throw Usage("probe " + std::to_string(n) + " is not attached (--probes)");
    f(it->second);
  }
  // Config starts with a default probe 1, which would otherwise stay in the list beside the chosen
  // ones.
  o.config.probes.clear();
  for (auto& [n, p] : setups) o.config.probes.push_back(p);
  return o;
}

// Control characters shown readably in the log.
std::string visible(const std::string& s) {
  std::string out;
  // The unsigned type matters: with a signed char, bytes from 0x80 up would be negative, and c >>
  // 4 would index before the start of hex.
  for (unsigned char c : s) {
    if (c == '\r') out += "<CR>";
    else if (c < 0x20 || c >= 0x7f) {
      static const char* hex = "0123456789ABCDEF";
      out += "\\x";
      // High half first: 0x1B gives 1 and 11, shown as \x1B.
      out += hex[c >> 4];
      out += hex[c & 0xF];
    } else out += static_cast<char>(c);
  }
  return out;
}

}  // namespace

// Exit status is 0 after help, version or a stop signal, 1 when the simulator or a link fails, and
// 2 for a bad command line.
int main(int argc, char** argv) {
  Options o;
  try {
    o = parse(argc, argv);
  } catch (const std::exception& e) {
    std::cerr << "kro-sim: " << e.what() << "\nTry 'kro-sim --help'.\n";
    return 2;
  }
  if (o.help) {
    std::fputs(kHelp, stdout);
    return 0;
  }
  if (o.version) {
    std::printf("kro-sim (%s) %s\n", TINTRA_PROJECT_NAME, TINTRA_VERSION);
    return 0;
  }
  if (o.verbose) {
    // Runs on the simulator's serving thread, so it captures nothing and shares no state with
    // main.
    o.config.on_exchange = [](const std::string& command, const std::string& reply) {
      std::cerr << "> " << visible(command) << "\n< " << visible(reply) << std::endl;
    };
  }
  // Block the stop signals before the serving thread starts, so only sigwait sees them.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  sigaddset(&stop_signals, SIGHUP);
  // A new thread inherits the mask of the thread that creates it, which is why this comes before
  // the Simulator is built. A stop signal that arrives while the links are being opened stays
  // pending, and sigwait then returns at once.
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
  try {
    krosim::Simulator sim(o.config);
    // Every link first, then their lines: a script reading them sees all or nothing.
    std::string lines;
    if (o.serial) lines += "serial: " + sim.start_serial(o.link) + "\n";
    // If this throws, nothing has been printed yet, and leaving the block destroys sim, which
    // removes the serial link already made.
    if (o.usb) lines += "usb: " + sim.start_usb(*o.usb) + "\n";
    // Without the flush, a script reading through a pipe could wait forever, since main blocks in
    // sigwait next.
    std::cout << lines << std::flush;
    int sig = 0;
    sigwait(&stop_signals, &sig);
    sim.stop();
  } catch (const std::exception& e) {
    std::cerr << "kro-sim: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
