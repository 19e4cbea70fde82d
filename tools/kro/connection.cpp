/*
 * Registers the options that pick an instrument and turns them into a live connection. The
 * validators judge single options during parsing; Connect then judges them in combination before
 * it creates the root object. From there it either connects automatically or configures the given
 * port, and both ways end with instrument.kro filled, from which the ID is read. Connect relies on
 * the port text having passed its validator.
 */
#include "connection.h"

#include <cstdio>

#include "activation.h"
#include "client_text.h"
#include "failure.h"
#include "port_name.h"
#include "probe_access.h"

namespace kro {

void AddConnectionOptions(CLI::App& command, ConnectionOptions& options) {
  const std::string group = "Connection (without --port: automatic, instrument 1 with probe 1 on USB unit 0)";
  command.add_option("-k,--kro", options.number, "instrument number, 1 to 5")
      ->check(CLI::Range(1, 5))
      ->group(group);
  command.add_option("-p,--port", options.port, "usb0..usb4, com1..com255, or the number SetConfiguration takes")
      ->check(CLI::Validator(
          [](std::string& text) {
            return ParsePortName(text) ? std::string() : "not a port: " + text + " (usb0..usb4, com1..com255)";
          },
          "PORT"))
      ->group(group);
  command.add_option("--probes", options.probes, "probes to connect, digits such as 1 or 135 (probe 1 among them)")
      ->check(CLI::Validator(
          [](std::string& text) {
            // 135 passes, 35 lacks probe 1, and 16 has a digit out of range.
            const bool digits = !text.empty() && text.size() <= 5 &&
                                text.find_first_not_of("12345") == std::string::npos &&
                                text.find('1') != std::string::npos;
            return digits ? std::string() : "not a probe list: " + text + " (digits 1 to 5, with 1)";
          },
          "DIGITS"))
      ->group(group);
  command.add_option("--baud", options.baud, "baud rate of a COM port")
      ->check(CLI::IsMember({300, 600, 1200, 2400, 4800, 9600, 19200, 38400}))
      ->group(group);
  command.add_flag("--auto", options.automatic, "connect automatically (the default without --port)")->group(group);
}

Instrument Connect(const ConnectionOptions& options) {
  if (options.automatic && !options.port.empty()) {
    throw UsageFailure("--auto and --port name two different connections; give one");
  }
  // Compares values, not whether an option was typed: --kro 1 without --port passes because it
  // equals the default, while --kro 2 is refused.
  if (options.port.empty() && (options.number != 1 || options.probes != "1" || options.baud != 38400)) {
    throw UsageFailure("--kro, --probes and --baud need --port; without it the connection is automatic "
                       "(instrument 1, probe 1, USB unit 0)");
  }
  Instrument instrument;
  // Instrument declares tintra before kro, so destruction releases the instrument first and the
  // root last.
  instrument.tintra = CreateTintra();
  if (options.port.empty()) {
    Check(instrument.tintra->AutoConnect(), "AutoConnect (instrument 1, probe 1, USB unit 0)");
    Check(instrument.tintra->get_SingleKro(instrument.kro.Put()), "SingleKro");
  } else {
    const PortName port = *ParsePortName(options.port);
    Bstr probes(FromConsole(options.probes));
    Check(instrument.tintra->SetConfiguration(options.number, probes.get(), port.number, options.baud),
          "SetConfiguration (instrument " + std::to_string(options.number) + ", probes " + options.probes + ", " +
              options.port + ")");
    Ref<IKros> kros;
    Check(instrument.tintra->get_Kros(kros.Put()), "Kros");
    // Looks up by instrument number, not by position, so it has to come after SetConfiguration has
    // set that number up.
    Check(kros->get_ItemOfNumber(options.number, instrument.kro.Put()), "Kros.ItemOfNumber");
    // Ports 1 to 4 are tried as USB units first: say so when the user meant the COM port.
    const std::string portId = ReadText(instrument.kro.get(), &IKro::get_PortID, "PortID");
    // Only a note on standard error: the connection stands and the command goes on.
    if (port.kind == PortName::Kind::Com && portId == "USB") {
      std::fprintf(stderr, "kro: note: %s was taken as USB unit %d, which answered first\n", options.port.c_str(),
                   port.number);
    }
  }
  instrument.id = ReadText(instrument.kro.get(), &IKro::get_ID, "ID");
  return instrument;
}

}  // namespace kro
