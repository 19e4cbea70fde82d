// Which instrument a command talks to, as the command line names it, and the connection made:
// SetConfiguration on a port, or AutoConnect (instrument 1, probe 1, USB unit 0).
#pragma once

#include <CLI/CLI.hpp>

#include <string>

#include "TintraSrvr.h"
#include "com_ref.h"

namespace kro {

struct ConnectionOptions {
  int number = 1;           // the instrument number, 1 to 5
  std::string port;         // empty: automatic connection
  std::string probes = "1"; // the probes to connect, digits 1 to 5 with 1 among them
  int baud = 38400;
  bool automatic = false;
};

// --kro, --port, --probes, --baud, --auto, in the group "Connection".
void AddConnectionOptions(CLI::App& command, ConnectionOptions& options);

struct Instrument {
  Ref<ITintra> tintra;  // the root stays while the instrument is used
  Ref<IKro> kro;
  std::string id;       // "KRO1"
};

// Creates the root and connects; every failure ends the command with its words.
Instrument Connect(const ConnectionOptions& options);

}  // namespace kro
