// The simulated instrument's state and its command handler. No I/O here: a handler takes the
// state and one command line (without its carriage return) and gives the reply bytes, so the
// whole protocol can be tested from tables.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace krosim {

inline constexpr int kProbeCount = 5;
inline constexpr int kChannelCount = 100;
inline constexpr std::size_t kCalDataLength = 241;
// 13 waveform blocks of 40 samples; the host uses the first 512.
inline constexpr int kWaveBlocks = 13;
inline constexpr int kWaveSamplesPerBlock = 40;
inline constexpr std::size_t kWaveSamples = kWaveBlocks * kWaveSamplesPerBlock;

// What one probe head is and what it sees.
struct ProbeState {
  bool attached = false;
  std::string serial;           // reply of "RPR"; digits, so "TDR" can report it as a number
  int type = 2100;              // reply of "IDP" (2100 is a Kro-B2 head)
  double X = 0, Y = 0, Z = 0;   // tristimulus values in cd/m2
  double R = 100, G = 100, B = 100;  // analyser values
  double fma = 5.0;             // FMA flicker value in percent
  std::vector<int> waveform;    // kWaveSamples samples delivered by "FD5"/"NX5"
  bool needs_zero_cal = false;  // measurement lines carry the zero-calibration bit (OK02)
  // Injected per-probe result code for measurement lines ("ER22", "OK02"...); empty = none.
  std::string forced_code;
  int forced_count = 0;         // lines still to mark; negative = until cleared
};

// The memory status of one probe on one channel, as "TDR" and "STR,9" report it.
struct MemoryStatus {
  long cal_probe_sno = 0;
  long ref_probe_sno = 0;
  double ref_x = 0, ref_y = 0, ref_lv = 0;
  int cal_mode = 0;             // 0 not user-calibrated, 1 Lvxy user calibration, 2 analyser
};

struct ChannelState {
  std::string id;               // at most 10 characters
  std::array<MemoryStatus, kProbeCount> status{};
  std::array<std::string, kProbeCount> cal_data;  // kCalDataLength characters each
};

// A user-calibration target sent with "URD"/"UGR"/"UBL"/"UWT".
struct CalTarget {
  bool given = false;
  double x = 0, y = 0, lv = 0;
};

struct InstrumentState {
  std::string model = "Kro-B2";
  std::string version = "Ver.1.20";
  int remote_mode = 0;          // "COM": 0 off, 1 on, 2 remote lock
  int display_mode = 0;         // instrument code 0..7 ("MDS", "STR,0")
  int sync_mode = 0;            // 0 NTSC, 1 PAL, 2 EXT, 3 UNIV, 4 internal at sync_frequency
  double sync_frequency = 60.0;
  bool ext_sync_present = true; // with sync EXT and no signal, measurements give ER20
  int channel = 0;
  std::array<ChannelState, kChannelCount> channels{};
  double range1 = 5.0, range2 = 5.0, fma_range = 20.0;
  int brightness_unit = 1;      // 0 fL, 1 cd/m2
  int averaging = 2;            // 0 SLOW, 1 FAST, 2 AUTO
  int digits = 1;               // 0 three digits, 1 four digits
  int cal_standard = 1;         // "MSS": 1 or 2
  std::array<ProbeState, kProbeCount> probes{};  // index 0 is probe 1
  int display_probe = 1;
  std::string output_list = "1";  // ascending digits of the output probes
  int analyzer_cal_mode = 0;
  std::array<int, 4> analyzer_cal_done{};  // White, Red, Green, Blue (the "STR,14" order)
  int user_cal_mode = 0;
  std::array<CalTarget, 4> user_targets{};  // White, Red, Green, Blue
  std::array<std::string, 5> cal_pieces;    // "CDG" pieces 1..5 waiting for "CDW"
  std::array<bool, 5> cal_piece_given{};
  int wave_probe = 0;           // probe of the running "FD5" transfer, 0 = none
  int wave_block = 0;           // block last sent
  std::array<std::vector<int>, kProbeCount> captured;  // waveforms taken by "FGD"
  bool captured_valid = false;
  bool power_on_saved = false;  // "INI" was accepted
  int measure_ms = 0;           // measuring time of "MES", "XYZ", "FGD", "ZRC"
};

struct Reply {
  std::string bytes;            // every line ends with a carriage return
  int busy_ms = 0;              // the instrument measures this long before it answers
};

// Probe numbers as digits in ascending order ("135").
std::string attached_digits(const InstrumentState& s);

// The command word: the text before the first comma ("STR" for "STR,5").
std::string_view command_word(std::string_view command);

// Answers one command, updating the state; the result is what the instrument sends back.
Reply handle_command(InstrumentState& s, std::string_view command);

// Calibration data as an instrument would produce it: hex text with the kind code at n-4, n-3
// and a check sum in the last two characters.
std::string make_cal_data(const std::string& serial, int channel, int probe, std::string_view kind);

// A waveform of kWaveSamples samples at 512 samples a second: a mean level with a sine of
// frequency hz whose amplitude is fma_percent of the mean.
std::vector<int> make_waveform(double mean, double fma_percent, double hz);

// Fills the parts of the state that depend on the probes (memory status of channel 0, the
// calibration data of every channel, waveforms). Called after the probes are set up.
void init_derived_state(InstrumentState& s);

}  // namespace krosim
