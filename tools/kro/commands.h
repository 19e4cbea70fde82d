// The subcommands. Each Add function puts its subcommand (or group) on the application; the one
// the command line chose leaves its work in `chosen`, which main runs after parsing.
#pragma once

#include <CLI/CLI.hpp>

#include <functional>
#include <memory>
#include <string>

#include "connection.h"
#include "rows.h"

namespace kro {

using Runner = std::function<int()>;

void AddMeasureCommand(CLI::App& app, Runner& chosen);
void AddFlickerCommand(CLI::App& app, Runner& chosen);
void AddInfoCommands(CLI::App& app, Runner& chosen);         // info, set
void AddChannelCommand(CLI::App& app, Runner& chosen);       // channel list|select|rename
void AddCalibrationCommands(CLI::App& app, Runner& chosen);  // zero, cal zero|analyzer|lvxy|standard
void AddCaldataCommand(CLI::App& app, Runner& chosen);       // caldata save|load|check
void AddRangeCommand(CLI::App& app, Runner& chosen);         // range get|set
void AddRawCommand(CLI::App& app, Runner& chosen);
void AddDevicesCommand(CLI::App& app, Runner& chosen);

// Makes `command` store `work` in `chosen` when the command line picks it.
template <class Options>
void WhenChosen(CLI::App* command, Runner& chosen, std::shared_ptr<Options> options,
                int (*work)(const Options&)) {
  command->callback([&chosen, options, work] { chosen = [options, work] { return work(*options); }; });
}

// --format table|csv|json; the default follows where standard output goes.
void AddFormatOption(CLI::App& command, std::string& format, const char* choices = "table, csv, json");
Format ChosenFormat(const std::string& format);

// Takes the names ParseDisplayMode knows.
CLI::Validator DisplayModeValidator();

// The example lines at the end of a subcommand's help.
std::string Examples(std::initializer_list<const char*> lines);

}  // namespace kro
