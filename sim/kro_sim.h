// kro-sim as a library: a simulated Kro instrument served on a background thread, for
// end-to-end tests of the driver over a real pty and a real socket.
//
//   krosim::Config cfg;                       // Kro-B2, probe 1 attached
//   cfg.probes = {krosim::default_probe(1), krosim::default_probe(3)};
//   krosim::Simulator sim(cfg);
//   std::string tty = sim.start_serial();     // "/dev/pts/N" (or a link path you give)
//   std::string usb = sim.start_usb("tcp:127.0.0.1:0");   // "tcp:127.0.0.1:PORT"
//   ... drive the instrument ...
//   EXPECT_EQ(sim.commands(), (std::vector<std::string>{"A", "COM,2", "STR,0"}));
//
// Every member is thread-safe. Fault injections apply to the commands that arrive after them.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "instrument.h"
#include "respond.h"

namespace krosim {

// One probe head: its identity and what it sees.
struct ProbeSetup {
  int number = 1;               // 1..5
  std::string serial;           // "RPR" reply; up to 8 digits ("TDR" reports it as a number);
                                // empty: "2000000N"
  int type = 2100;              // "IDP" reply (probe type number)
  double X = 95.05, Y = 100.0, Z = 108.9;  // tristimulus values in cd/m2
  double R = 100.0, G = 100.0, B = 100.0;  // analyser values
  double fma = 5.0;             // FMA flicker value, percent
  double flicker_hz = 30.0;     // frequency of the generated waveform
  std::vector<int> waveform;    // explicit samples at 512 a second, 0..9999 (520 are sent,
                                // the host uses 512; shorter: the last repeats); empty: generated
  bool needs_zero_cal = false;  // measurement lines carry "OK02" until "ZRC"
};

// Probe n with a distinct serial number and slightly different colour per probe.
ProbeSetup default_probe(int number);

struct Config {
  std::string model = "Kro-B2";     // "IDO" field 1
  std::string version = "Ver.1.20"; // "IDO" field 2; fifth character '1' = new flicker protocol
  std::vector<ProbeSetup> probes = {default_probe(1)};  // the attached probes
  int baud = 0;                     // serial pacing rate; 0: the rate the host set on the line
  bool pace = false;                // pace serial output at the baud rate (11 bits a character)
  int measure_ms = 0;               // measuring time of "MES", "XYZ", "FGD", "ZRC"
  int display_mode = 0;             // instrument display mode code 0..7 at start
  int channel = 0;                  // current memory channel at start
  std::vector<std::string> channel_ids;  // IDs of channels 0.. (missing: empty)
  std::string output_list;          // output probes at start; empty: the lowest attached probe
  int brightness_unit = 1;          // 0 fL, 1 cd/m2
  bool ext_sync_present = true;     // false: measuring with sync EXT gives ER20
  std::size_t max_recorded = 100000;  // oldest commands are dropped beyond this
  // Called (on the serving thread, without the lock) for every command and reply; for logging.
  std::function<void(const std::string& command, const std::string& reply)> on_exchange;
};

class Simulator {
 public:
  explicit Simulator(Config config = {});
  ~Simulator();  // stops serving and removes the links and sockets it made
  Simulator(const Simulator&) = delete;
  Simulator& operator=(const Simulator&) = delete;

  // Serves the serial link on a new pty and returns the slave's path. With a link path, a
  // symbolic link to the slave is made there (an existing symbolic link is replaced; any other
  // file is left alone and gives an error) and the link path is returned. Throws
  // std::runtime_error on failure. The slave is kept open by the simulator, so clients may
  // open, close and reopen it freely.
  std::string start_serial(const std::optional<std::string>& link_path = std::nullopt);
  // Serves the USB endpoint: "unix:PATH" (or a plain PATH) or "tcp:127.0.0.1:PORT" (PORT 0
  // picks a free port). Returns the actual address ("tcp:127.0.0.1:40213", "unix:/tmp/k.sock").
  // Throws std::runtime_error on failure.
  std::string start_usb(const std::string& address);
  // Current path of the serial link (changes after a Disconnect fault unless linked).
  std::string serial_path() const;
  // Stops the serving thread and closes everything; idempotent.
  void stop();

  // Every command received, without its carriage return, in arrival order.
  std::vector<std::string> commands() const;
  void clear_commands();
  // Waits until at least `count` commands have been recorded (since the last clear); false on
  // time-out. For tests that cannot wait on a reply (silence, disconnect).
  bool wait_for_commands(std::size_t count, std::chrono::milliseconds timeout) const;

  // Fault injection.
  void inject(Fault fault);
  void fail_next(const std::string& command, const std::string& reply_code, int times = 1);
  // Measurement lines of probe 1..5 get `reply_code` ("ER22", "OK02") for the next `times`
  // measurements (negative: until cleared).
  void fail_probe(int probe, const std::string& reply_code, int times = 1);
  void silence_next(const std::string& command, int times = 1);
  void garbage_next(const std::string& command, const std::string& bytes = {});
  void overlong_next(const std::string& command, std::size_t length = 600);
  void disconnect_next(const std::string& command);
  void clear_faults();  // pending command faults and probe faults

  // Realism on request.
  void set_pacing(bool pace, int baud = 0);  // baud 0: the rate the host set on the line
  void set_measure_ms(int ms);

  // State access for assertions and set-up. `state` returns a copy taken under the lock;
  // `modify` runs `change` under the lock (it must not call the simulator).
  InstrumentState state() const;
  void modify(const std::function<void(InstrumentState&)>& change);
  // Shorthands.
  void set_probe_xyz(int probe, double X, double Y, double Z);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Builds the instrument state the simulator starts with (also used by handler tests).
InstrumentState make_state(const Config& config);

}  // namespace krosim
