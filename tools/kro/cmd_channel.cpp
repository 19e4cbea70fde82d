// kro channel: the instrument's memory channels: show, list, select by number or ID, rename.
#include <charconv>
#include <cstdio>
#include <optional>

#include "client_text.h"
#include "commands.h"
#include "probe_access.h"

namespace kro {
namespace {

// Each handler connects, takes the instrument's IMemory from MemoryOnChannel and reads or changes
// the current channel through it; AddChannelCommand ties the handlers to their subcommands. The
// instrument itself holds the current channel: put_ChannelNO moves the selection, and later reads
// and writes of the ID act on whatever is selected then. The number therefore has to be set before
// the ID is read or renamed. Show, Select and Rename finish in PrintCurrent, which asks the
// instrument again, so the printed line is its answer and not an echo of the arguments.
constexpr long kChannels = 100;

struct ChannelOptions {
  ConnectionOptions connection;
  // Rename uses this too: empty keeps the current channel, and anything else must be a number
  // there, not an ID.
  std::string channel;  // select: a number 0..99 or an ID
  std::string name;     // rename
  bool all = false;     // list
};

void PrintCurrent(const std::string& id, IMemory* memory) {
  const long number = ReadValue(memory, &IMemory::get_ChannelNO, "Memory.ChannelNO");
  const std::string name = ReadText(memory, &IMemory::get_ChannelID, "Memory.ChannelID");
  // An empty ID drops the quotes as well. The temporary string behind c_str() lives until the end
  // of the full expression, so printf can still read it.
  std::printf("%s channel %ld%s\n", id.c_str(), number, name.empty() ? "" : (" \"" + name + "\"").c_str());
}

// Gives a number only when the whole text is one decimal integer: "5" gives 5, while "5A", "LINE
// A" and empty text give nothing. The range is not tested, so "100" comes back as 100 and goes to
// put_ChannelNO as it is.
std::optional<long> ChannelNumber(const std::string& text) {
  long number = -1;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), number);
  // from_chars stops at the first character that does not fit and still reports success, so the
  // end pointer has to be compared too; for "5A" it points at the A.
  if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return std::nullopt;
  return number;
}

int Show(const ChannelOptions& options) {
  Instrument instrument = Connect(options.connection);
  // The temporary Ref holds the memory object until the statement ends, which covers the whole
  // call to PrintCurrent.
  PrintCurrent(instrument.id, MemoryOnChannel(instrument.kro.get()).get());
  return kSuccess;
}

// Visits every channel (each visit selects it on the instrument) and comes back to the current one.
int List(const ChannelOptions& options) {
  Instrument instrument = Connect(options.connection);
  Ref<IMemory> memory = MemoryOnChannel(instrument.kro.get());
  // Has to be read before the loop moves the selection; it places the star and is the number to
  // return to.
  const long current = ReadValue(memory.get(), &IMemory::get_ChannelNO, "Memory.ChannelNO");
  std::printf("channel  ID\n");
  for (long channel = 0; channel < kChannels; ++channel) {
    Check(memory->put_ChannelNO(channel), "Memory.ChannelNO = " + std::to_string(channel));
    const std::string name = ReadText(memory.get(), &IMemory::get_ChannelID, "Memory.ChannelID");
    // Without --all a channel that has no ID is left out, except the current one, so the starred
    // row is printed in either case.
    if (name.empty() && channel != current && !options.all) continue;
    std::printf("%c %5ld  %s\n", channel == current ? '*' : ' ', channel, name.c_str());
    // Shows each row as its channel is visited, also when stdout is a pipe or a file and would be
    // buffered.
    std::fflush(stdout);
  }
  // The loop ends with channel 99 selected, so the number read at the start is put back here.
  Check(memory->put_ChannelNO(current), "Memory.ChannelNO = " + std::to_string(current));
  return kSuccess;
}

int Select(const ChannelOptions& options) {
  Instrument instrument = Connect(options.connection);
  Ref<IMemory> memory = MemoryOnChannel(instrument.kro.get());
  // The number reading wins: "12" selects channel 12 even if some channel has the ID 12. Only text
  // that is not entirely a number is tried as an ID.
  if (const std::optional<long> number = ChannelNumber(options.channel)) {
    Check(memory->put_ChannelNO(*number), "Memory.ChannelNO = " + options.channel);
  } else {
    Bstr id(FromConsole(options.channel));
    Check(memory->put_ChannelID(id.get()), "Memory.ChannelID = \"" + options.channel + "\"");
  }
  PrintCurrent(instrument.id, memory.get());
  return kSuccess;
}

int Rename(const ChannelOptions& options) {
  Instrument instrument = Connect(options.connection);
  Ref<IMemory> memory = MemoryOnChannel(instrument.kro.get());
  if (!options.channel.empty()) {
    const std::optional<long> number = ChannelNumber(options.channel);
    // Thrown before the selection or an ID is changed.
    if (!number) throw UsageFailure("--channel takes a channel number, 0 to 99: " + options.channel);
    // Must come before SetChannelID, which names the selected channel. The selection stays on this
    // channel afterwards.
    Check(memory->put_ChannelNO(*number), "Memory.ChannelNO = " + options.channel);
  }
  Bstr name(FromConsole(options.name));
  // Not interchangeable with put_ChannelID: that one selects the channel that has the ID, this one
  // gives the current channel a new ID.
  Check(memory->SetChannelID(name.get()), "Memory.SetChannelID(\"" + options.name + "\")");
  PrintCurrent(instrument.id, memory.get());
  return kSuccess;
}

}  // namespace

void AddChannelCommand(CLI::App& app, Runner& chosen) {
  CLI::App* group = app.add_subcommand("channel", "the memory channels: show, list, select, rename");
  group->footer(Examples({"kro channel show", "kro channel list --all", "kro channel select 5",
                          "kro channel select \"LINE A\"", "kro channel rename \"LINE A\" --channel 5"}));
  // CLI11 then demands exactly one subcommand, so a bare "kro channel" is a usage error.
  group->require_subcommand(1);

  // CLI11 keeps references to the option fields and writes them during parsing, after this
  // function has returned; the shared pointer handed to WhenChosen goes with the handler that
  // reads them.
  auto show = std::make_shared<ChannelOptions>();
  CLI::App* showCommand = group->add_subcommand("show", "show the current channel and its ID");
  AddConnectionOptions(*showCommand, show->connection);
  showCommand->footer(Examples({"kro channel show --port usb0"}));
  WhenChosen(showCommand, chosen, show, &Show);

  auto list = std::make_shared<ChannelOptions>();
  CLI::App* listCommand = group->add_subcommand("list", "list the channels that have an ID (* the current one)");
  AddConnectionOptions(*listCommand, list->connection);
  listCommand->add_flag("-a,--all", list->all, "list all 100 channels");
  listCommand->footer("Each channel is selected in turn to read its ID; the current one is selected again at the end." +
                      Examples({"kro channel list", "kro channel list --all"}));
  WhenChosen(listCommand, chosen, list, &List);

  auto select = std::make_shared<ChannelOptions>();
  CLI::App* selectCommand = group->add_subcommand("select", "select a channel by its number (0 to 99) or its ID");
  AddConnectionOptions(*selectCommand, select->connection);
  selectCommand->add_option("channel", select->channel, "channel number or ID")->required();
  selectCommand->footer(Examples({"kro channel select 5", "kro channel select \"LINE A\""}));
  WhenChosen(selectCommand, chosen, select, &Select);

  auto rename = std::make_shared<ChannelOptions>();
  CLI::App* renameCommand = group->add_subcommand("rename", "give the current channel (or --channel N) a new ID");
  AddConnectionOptions(*renameCommand, rename->connection);
  renameCommand->add_option("id", rename->name, "the new ID, at most 10 characters")->required();
  renameCommand->add_option("-c,--channel", rename->channel, "select this channel first");
  renameCommand->footer(Examples({"kro channel rename \"LINE A\"", "kro channel rename \"LINE B\" --channel 6"}));
  WhenChosen(renameCommand, chosen, rename, &Rename);
}

}  // namespace kro
