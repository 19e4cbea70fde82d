// kro info (what the instrument is and how it is set) and kro set (change its settings).
#include <cstdio>
#include <nlohmann/json.hpp>

#include "client_text.h"
#include "commands.h"
#include "probe_access.h"
#include "setting_names.h"

namespace kro {
namespace {

// Info reads everything into one ordered JSON object and then either dumps it or builds the table
// from it, so both forms come from the same readings. Set goes the other way: it turns names into
// codes and sends those settings that were given, in a fixed order. The names and codes for both
// come from the same tables. AddInfoCommands attaches validators that run while the command line
// is parsed, and Set relies on them when it uses a lookup result without testing it.
struct InfoOptions {
  ConnectionOptions connection;
  std::string format;
};

// One float carries two kinds of setting: from 40.0 up it is a frequency, from 0 to below 40 a
// code to look up by name, and below 0 unknown. So 59.94 gives "internal, 59.9 Hz", while 2.0 is
// cast to 2 and looked up in SyncNames.
std::string SyncText(float sync) {
  if (sync >= 40.0f) return "internal, " + FixedText(sync, 1) + " Hz";
  if (sync < 0.0f) return "unknown";
  return NameOfValue(SyncNames(), static_cast<long>(sync));
}

// Any other number is shown bare, so 3 gives "3".
std::string CalStandardText(long standard) {
  if (standard == 1) return "1 (6500K)";
  if (standard == 2) return "2 (9300K)";
  return std::to_string(standard);
}

int Info(const InfoOptions& options) {
  // Refused before connecting, so a wrong format costs no contact with the instrument.
  if (options.format == "csv") throw UsageFailure("kro info writes a table or JSON, not CSV");
  Instrument instrument = Connect(options.connection);
  IKro* kro = instrument.kro.get();
  // The ordered kind keeps keys as they are inserted, so the order of the statements below is the
  // order in the JSON output.
  nlohmann::ordered_json info;
  info["instrument"] = instrument.id;
  info["number"] = ReadValue(kro, &IKro::get_Number, "Number");
  info["port"] = ReadText(kro, &IKro::get_PortID, "PortID");
  info["model"] = ReadText(kro, &IKro::get_KROType, "KROType");
  info["version"] = ReadText(kro, &IKro::get_KROVersion, "KROVersion");
  // Kept beyond the name because the table also prints the mode's code and title, which the JSON
  // object does not hold.
  const DisplayMode& mode = DisplayModeOf(ReadValue(kro, &IKro::get_DisplayMode, "DisplayMode"));
  info["display_mode"] = mode.name;
  info["sync_mode"] = SyncText(ReadValue(kro, &IKro::get_SyncMode, "SyncMode"));
  info["digits"] = NameOfValue(DigitsNames(), ReadValue(kro, &IKro::get_DisplayDigits, "DisplayDigits"));
  info["averaging"] = NameOfValue(AveragingNames(), ReadValue(kro, &IKro::get_AveragingMode, "AveragingMode"));
  info["unit"] = UnitText(ReadValue(kro, &IKro::get_BrightnessUnit, "BrightnessUnit"));
  info["display_probe"] = ReadText(kro, &IKro::get_DisplayProbe, "DisplayProbe");
  info["cal_standard"] = CalStandardText(ReadValue(kro, &IKro::get_CalStandard, "CalStandard"));
  const Ref<IMemory> memory = MemoryOnChannel(kro);
  info["channel"] = ReadValue(memory.get(), &IMemory::get_ChannelNO, "Memory.ChannelNO");
  info["channel_id"] = ReadText(memory.get(), &IMemory::get_ChannelID, "Memory.ChannelID");
  nlohmann::ordered_json probes = nlohmann::ordered_json::array();
  for (const Ref<IProbe>& probe : ConnectedProbeList(kro)) {
    nlohmann::ordered_json one;
    one["probe"] = ReadText(probe.get(), &IProbe::get_ID, "Probe.ID");
    one["number"] = ReadValue(probe.get(), &IProbe::get_Number, "Probe.Number");
    one["serial"] = ReadText(probe.get(), &IProbe::get_SerialNO, "Probe.SerialNO");
    // The type number and name belong to a second interface of the same probe object, so they need
    // a QueryInterface; type then holds the reference it returns.
    Ref<IProbeInfo> type;
    Check(probe->QueryInterface(IID_IProbeInfo, type.PutVoid()), "Probe as IProbeInfo");
    one["type"] = ReadValue(type.get(), &IProbeInfo::get_TypeNO, "Probe.TypeNO");
    one["type_name"] = ReadText(type.get(), &IProbeInfo::get_TypeName, "Probe.TypeName");
    probes.push_back(one);
  }
  // Stores a copy; the local array is used again for the probe lines of the table.
  info["probes"] = probes;

  if (ChosenFormat(options.format) == Format::Json) {
    std::printf("%s\n", info.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace).c_str());
    return kSuccess;
  }
  const auto line = [](const char* label, const std::string& value) { std::printf("%-14s %s\n", label, value.c_str()); };
  // Strings are returned bare, because dump() would put them in quotes; numbers go through dump(),
  // so 5 gives "5". A key that was not filled above would be inserted by the lookup and print as
  // null, so a new table line needs its key set first.
  const auto text = [&](const char* key) {
    const nlohmann::ordered_json& value = info[key];
    return value.is_string() ? value.get<std::string>() : value.dump();
  };
  line("instrument", text("instrument") + " (number " + text("number") + ", port " + text("port") + ")");
  line("model", text("model") + ", " + text("version"));
  line("display mode", text("display_mode") + " (" + std::to_string(mode.code) + ", " + mode.title + ")");
  line("sync mode", text("sync_mode"));
  line("digits", text("digits"));
  line("averaging", text("averaging"));
  line("unit", text("unit"));
  line("display probe", text("display_probe"));
  line("cal standard", text("cal_standard"));
  // An empty ID leaves just the number; otherwise the line reads like 5 "LINE A".
  line("channel", text("channel") + (text("channel_id").empty() ? "" : " \"" + text("channel_id") + "\""));
  for (const nlohmann::ordered_json& one : probes) {
    line("probe", one["probe"].get<std::string>() + ": number " + one["number"].dump() + ", serial " +
                      one["serial"].get<std::string>() + ", type " + one["type"].dump() + " " +
                      one["type_name"].get<std::string>());
  }
  return kSuccess;
}

struct SetOptions {
  ConnectionOptions connection;
  // Empty means the option was not given and the setting is left alone.
  std::string mode, sync, digits, averaging, unit, displayProbe, remote;
};

// Accepts exactly the texts that ValueOfName finds in the table. CLI11 takes an empty result as
// valid and any other as the error message; the name list also serves as the description in the
// help. The lambda holds the table by reference and the pointer as it is, so both must outlive the
// parser.
CLI::Validator NamedValidator(const std::vector<NamedValue>& names, const char* what) {
  return CLI::Validator(
      [&names, what](std::string& text) {
        return ValueOfName(names, text) ? std::string() : std::string("not ") + what + ": " + text + " (" + NameList(names) + ")";
      },
      NameList(names));
}

int Set(const SetOptions& options) {
  // Tested before connecting, so a call without settings never reaches the instrument. A new
  // option has to be added to this condition too, or it would be refused when given alone.
  if (options.mode.empty() && options.sync.empty() && options.digits.empty() && options.averaging.empty() &&
      options.unit.empty() && options.displayProbe.empty() && options.remote.empty()) {
    throw UsageFailure("kro set: nothing to set; see kro set --help");
  }
  Instrument instrument = Connect(options.connection);
  IKro* kro = instrument.kro.get();
  // Called after each Check, so when a later setting is refused, the lines already printed tell
  // which ones were applied.
  const auto done = [&](const char* what, const std::string& value) {
    std::printf("%s %s: %s\n", instrument.id.c_str(), what, value.c_str());
  };
  if (!options.mode.empty()) {
    // The dereference depends on the validator having accepted the text. The line below prints the
    // mode's own name, not the text as typed.
    Check(kro->put_DisplayMode(ParseDisplayMode(options.mode)->code), "DisplayMode = " + options.mode);
    done("display mode", ParseDisplayMode(options.mode)->name);
  }
  if (!options.sync.empty()) {
    Check(kro->put_SyncMode(*ParseSyncMode(options.sync)), "SyncMode = " + options.sync);
    // Read back from the instrument, while the settings below print the value that was asked for.
    done("sync mode", SyncText(ReadValue(kro, &IKro::get_SyncMode, "SyncMode")));
  }
  if (!options.digits.empty()) {
    Check(kro->put_DisplayDigits(*ValueOfName(DigitsNames(), options.digits)), "DisplayDigits = " + options.digits);
    done("digits", options.digits);
  }
  if (!options.averaging.empty()) {
    Check(kro->put_AveragingMode(*ValueOfName(AveragingNames(), options.averaging)), "AveragingMode = " + options.averaging);
    done("averaging", options.averaging);
  }
  if (!options.unit.empty()) {
    const long unit = *ValueOfName(UnitNames(), options.unit);
    Check(kro->put_BrightnessUnit(unit), "BrightnessUnit = " + options.unit);
    done("unit", UnitText(unit));
  }
  if (!options.displayProbe.empty()) {
    // Has no validator, since the probe may be named by an ID that only the instrument can match;
    // a wrong one is refused by the call below.
    Bstr probe(FromConsole(options.displayProbe));
    Check(kro->put_DisplayProbe(probe.get()), "DisplayProbe = " + options.displayProbe);
    done("display probe", options.displayProbe);
  }
  // Comes last, so with "off" the keys are given back after the other settings have been sent.
  if (!options.remote.empty()) {
    Check(kro->put_RemoteMode(*ValueOfName(RemoteNames(), options.remote)), "RemoteMode = " + options.remote);
    done("remote mode", options.remote);
  }
  return kSuccess;
}

}  // namespace

void AddInfoCommands(CLI::App& app, Runner& chosen) {
  auto info = std::make_shared<InfoOptions>();
  CLI::App* infoCommand = app.add_subcommand("info", "show the instrument: model, version, settings, channel, probes");
  AddConnectionOptions(*infoCommand, info->connection);
  // The last argument only changes what the help offers; csv is turned down in Info itself.
  AddFormatOption(*infoCommand, info->format, "table, json");
  infoCommand->footer(Examples({"kro info", "kro info --port com3 --probes 12 --format json"}));
  WhenChosen(infoCommand, chosen, info, &Info);

  auto set = std::make_shared<SetOptions>();
  CLI::App* setCommand = app.add_subcommand("set", "change the instrument's settings");
  AddConnectionOptions(*setCommand, set->connection);
  setCommand->add_option("-m,--mode", set->mode, "display mode: " + DisplayModeNames())
      ->check(DisplayModeValidator());
  // The check uses the same ParseSyncMode as Set, so a text that passes here also has a value
  // there.
  setCommand->add_option("--sync", set->sync, "sync mode: ntsc, pal, ext, univ, or an internal sync of 40.0 to 200.0 Hz")
      ->check(CLI::Validator(
          [](std::string& text) { return ParseSyncMode(text) ? std::string() : "not a sync mode: " + text; }, "SYNC"));
  setCommand->add_option("--digits", set->digits, "display digits")->check(NamedValidator(DigitsNames(), "a digit count"));
  setCommand->add_option("--averaging", set->averaging, "averaging")->check(NamedValidator(AveragingNames(), "an averaging"));
  setCommand->add_option("--unit", set->unit, "brightness unit: fl (foot-lamberts) or cd (cd/m2)")
      ->check(NamedValidator(UnitNames(), "a unit"));
  setCommand->add_option("--display-probe", set->displayProbe, "the probe the instrument displays: P1 to P5 or its ID");
  setCommand->add_option("--remote", set->remote, "remote mode; off gives the instrument's keys back")
      ->check(NamedValidator(RemoteNames(), "a remote mode"));
  // The promised order is that of the tests in Set; moving one of them means moving its option as
  // well.
  setCommand->footer(
      "The settings are applied in the order listed here; the first refused one ends the command." +
      Examples({"kro set --mode tduv --sync 59.94 --unit cd", "kro set --remote off   # before using the instrument's keys"}));
  WhenChosen(setCommand, chosen, set, &Set);
}

}  // namespace kro
