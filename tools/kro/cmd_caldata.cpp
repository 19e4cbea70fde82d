// kro caldata: a probe's calibration data of the current channel to a file, from a file, or
// compared with a file.
#include <cstdio>

#include "client_text.h"
#include "commands.h"
#include "probe_access.h"

namespace kro {
namespace {

struct CaldataOptions {
  ConnectionOptions connection;
  std::string file;
  long probe = 1;
  // -1 means that --channel was not given; the option's range of 0 to 99 keeps it from being
  // typed.
  long channel = -1;
};

// Reads the channel number back from the instrument, so the message names the channel in use even
// when no --channel was given.
std::string Where(const Instrument& instrument, IMemory* memory, long probe) {
  return instrument.id + " P" + std::to_string(probe) + " channel " +
         std::to_string(ReadValue(memory, &IMemory::get_ChannelNO, "Memory.ChannelNO"));
}

// Save and load: one copy between the instrument and the file.
int Copy(const CaldataOptions& options, HRESULT (STDMETHODCALLTYPE IMemory::*copy)(LONG, BSTR), const char* name,
         const char* done) {
  // `copy` picks the direction, and the calling convention is part of its type because it must
  // match the interface's methods. The copy call takes a probe but no channel, so the channel has
  // to be selected before it.
  Instrument instrument = Connect(options.connection);
  Ref<IMemory> memory = MemoryOnChannel(instrument.kro.get(), options.channel);
  Bstr file(FromConsole(options.file));
  Check((memory.get()->*copy)(options.probe, file.get()), std::string("Memory.") + name + "(" + options.file + ")");
  std::printf("%s: calibration data %s %s\n", Where(instrument, memory.get(), options.probe).c_str(), done,
              options.file.c_str());
  return kSuccess;
}

int Save(const CaldataOptions& options) { return Copy(options, &IMemory::CopyToFile, "CopyToFile", "saved to"); }

int Load(const CaldataOptions& options) { return Copy(options, &IMemory::CopyFromFile, "CopyFromFile", "loaded from"); }

// The verdict is only printed: the command returns kSuccess whether the data match or not, so a
// script has to read the text or the number.
int CheckFile(const CaldataOptions& options) {
  Instrument instrument = Connect(options.connection);
  Ref<IMemory> memory = MemoryOnChannel(instrument.kro.get(), options.channel);
  Bstr file(FromConsole(options.file));
  // Starts at a value that stands for neither kind of match, so a result left unwritten would read
  // as different data.
  LONG result = 1;
  Check(memory->CheckCalData(options.probe, file.get(), &result), "Memory.CheckCalData(" + options.file + ")");
  // 0 is a full match and -2 a match except for the check sum; other values, such as 1 or -1,
  // count as different.
  const char* verdict = result == 0    ? "the same data"
                        : result == -2 ? "the same data but for the last two characters (the check sum)"
                                       : "different data";
  std::printf("%s: %s holds %s (CheckCalData %ld)\n", Where(instrument, memory.get(), options.probe).c_str(),
              options.file.c_str(), verdict, static_cast<long>(result));
  return kSuccess;
}

void AddFileCommand(CLI::App& group, Runner& chosen, const char* name, const char* description,
                    const char* example, int (*work)(const CaldataOptions&)) {
  // The parser keeps references to these fields and fills them after this function has returned,
  // so the options live on the heap and are shared with the work registered by WhenChosen.
  auto options = std::make_shared<CaldataOptions>();
  CLI::App* command = group.add_subcommand(name, description);
  AddConnectionOptions(*command, options->connection);
  command->add_option("file", options->file, "the calibration data file")->required();
  // The range is checked while parsing, so a wrong probe number is turned away before any
  // connection is made.
  command->add_option("-P,--probe", options->probe, "probe number, 1 to 5 (default 1)")->check(CLI::Range(1, 5));
  command->add_option("-c,--channel", options->channel, "select this memory channel first (0 to 99)")
      ->check(CLI::Range(0, 99));
  command->footer(Examples({example}));
  WhenChosen(command, chosen, options, work);
}

}  // namespace

void AddCaldataCommand(CLI::App& app, Runner& chosen) {
  CLI::App* group = app.add_subcommand("caldata", "a probe's calibration data: save to, load from, check against a file");
  // Exactly one of save, load and check must follow; plain "kro caldata" is a usage error.
  group->require_subcommand(1);
  group->footer(
      "The data is that of the current memory channel (or --channel C). A file holds the data's\n"
      "characters and nothing else; check tells whether a file holds what the instrument holds." +
      Examples({"kro caldata save p1-ch3.cal --channel 3 --probe 1", "kro caldata load p1-ch3.cal --channel 5",
                "kro caldata check p1-ch3.cal --channel 3"}));
  // The three subcommands share their options and differ only in texts and work function, so an
  // option added in AddFileCommand appears in all of them.
  AddFileCommand(*group, chosen, "save", "copy the calibration data to a file",
                 "kro caldata save p1-ch3.cal --channel 3 --probe 1", &Save);
  AddFileCommand(*group, chosen, "load", "copy a file's calibration data into the instrument",
                 "kro caldata load p1-ch3.cal --channel 5 --probe 1", &Load);
  AddFileCommand(*group, chosen, "check", "compare a file with the instrument's calibration data",
                 "kro caldata check p1-ch3.cal --channel 3", &CheckFile);
}

}  // namespace kro
