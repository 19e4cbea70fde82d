// kro raw: one instrument command as it stands, through the option interface, and its reply line.
#include <cstdio>
#include <vector>

#include "client_text.h"
#include "commands.h"
#include "probe_access.h"

namespace kro {
namespace {

struct RawOptions {
  ConnectionOptions connection;
  std::vector<std::string> words;
};

int Raw(const RawOptions& options) {
  std::string command;
  // Rejoins what the shell split, with one blank between words: A and B become "A B". A run of
  // several blanks survives only if the user quoted it.
  for (const std::string& word : options.words) command += (command.empty() ? "" : " ") + word;
  Instrument instrument = Connect(options.connection);
  Ref<IKroOption> option;
  // A second interface of the same object. Its Ref is declared after instrument, so it is released
  // before the connection is.
  Check(instrument.kro->QueryInterface(IID_IKroOption, option.PutVoid()), "Kro as IKroOption");
  Bstr text(FromConsole(command));
  Bstr reply;
  Check(option->Command(text.get(), reply.Put()), "Command(\"" + command + "\")");
  const std::string line = ToConsole(reply.get());
  std::printf("%s\n", line.c_str());
  // A refusal arrives as text in a call that succeeded, so Check does not catch it. The reply goes
  // to standard output either way; the message on standard error repeats its first four
  // characters, such as ER10.
  if (line.rfind("ER", 0) == 0) {
    std::fprintf(stderr, "kro: the instrument refused \"%s\" (%s)\n", command.c_str(), line.substr(0, 4).c_str());
    return kInstrumentFailure;
  }
  return kSuccess;
}

}  // namespace

void AddRawCommand(CLI::App& app, Runner& chosen) {
  auto options = std::make_shared<RawOptions>();
  CLI::App* command = app.add_subcommand("raw", "send one instrument command and print its reply line");
  AddConnectionOptions(*command, options->connection);
  command->add_option("command", options->words, "the command, without the carriage return")->required();
  command->footer(
      "The reply is printed as it came, result field first (OKnn or ERnn). An ER reply gives exit\n"
      "status 1. The command bypasses the driver's copy of the settings: after a setting changed this\n"
      "way, the driver's copy no longer matches the instrument." +
      Examples({"kro raw IDO", "kro raw STR,0"}));
  WhenChosen(command, chosen, options, &Raw);
}

}  // namespace kro
