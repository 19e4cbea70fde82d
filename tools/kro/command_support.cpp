/*
 * Holds the small pieces the subcommands share for validating option texts and writing help; the
 * validators test a text while the command line is parsed, and ChosenFormat later converts the
 * same text.
 */
#include "commands.h"

#include <cstdio>

#include "display_modes.h"

namespace kro {

void AddFormatOption(CLI::App& command, std::string& format, const char* choices) {
  command
      .add_option("-f,--format", format,
                  std::string("output: ") + choices + " (default: table on a terminal, csv otherwise)")
      ->check(CLI::Validator(
          [](std::string& text) { return ParseFormat(text) ? std::string() : "not a format: " + text; }, "FORMAT"));
}

CLI::Validator DisplayModeValidator() {
  return CLI::Validator(
      [](std::string& text) { return ParseDisplayMode(text) ? std::string() : "not a display mode: " + text; }, "MODE");
}

Format ChosenFormat(const std::string& format) {
  if (format.empty()) return DefaultFormat(stdout);
  // The dereference relies on the FORMAT validator having accepted this text; an unchecked string
  // could give an empty optional.
  return *ParseFormat(format);
}

std::string Examples(std::initializer_list<const char*> lines) {
  std::string text = "\nExample" + std::string(lines.size() > 1 ? "s" : "") + ":";
  for (const char* line : lines) text += std::string("\n  ") + line;
  return text;
}

}  // namespace kro
