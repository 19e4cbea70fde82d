// The settings of one instrument as the server last read or sent them. Texts are the
// instrument's 8-bit texts as received.
#pragma once

#include <windows.h>

#include <array>
#include <string>

namespace tintra {

// `KroStatus::DisplayMode` values and groups the members act on: the Lvxy calibration runs in
// Lvxy, Tduv and u'v', the analyser calibration and measurement in the three analyser modes.
inline constexpr LONG kFmaFlickerMode = 6;
inline constexpr LONG kJeitaFlickerMode = 8;
inline bool IsLvxyMode(LONG mode) { return mode == 0 || mode == 1 || mode == 5; }
inline bool IsAnalyzerMode(LONG mode) { return mode >= 2 && mode <= 4; }

// `KroStatus::SyncMode` codes the measuring cycle and the settings act on.
inline constexpr LONG kNtscSync = 0;
inline constexpr LONG kExternalSync = 2;
inline constexpr LONG kInternalSync = 4;

struct KroStatus {
  LONG DisplayMode = -1;
  // 0 NTSC, 1 PAL, 2 EXT, 3 UNIV, 4 internal sync at SyncFrequencyText hertz.
  LONG SyncMode = -1;
  std::string SyncFrequencyText;
  LONG ChannelNO = -1;
  std::string ChannelID;
  std::string AnalogRange1Text;  // the FMA range in the FMA flicker mode
  std::string AnalogRange2Text;
  LONG BrightnessUnit = -1;  // 0 fL, 1 cd/m2
  LONG AveragingMode = -1;   // 0 SLOW, 1 FAST, 2 AUTO
  LONG DisplayDigits = -1;   // 0 three digits, 1 four digits
  LONG CalStandard = -1;
  std::string AttachedProbes;  // digits of the attached probes
  std::string DisplayProbeDigit;
  std::string OutputProbeList;
  LONG AnalyzerCalMode = 0;
  // White, red, green, blue.
  std::array<LONG, 4> AnalyzerCalDone{};
};

}  // namespace tintra
