// Reading measurement replies: one probe's line (its result field and the values of the display
// mode) and the samples of one waveform block. Pure functions over a split reply: whatever an
// instrument sends, a line that cannot be read comes out as a failed line, never as values.
#pragma once

#include <windows.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "colour/jeita_flicker.h"
#include "link/reply.h"

namespace tintra {

inline constexpr std::size_t kMaxLineValues = 3;
inline constexpr std::size_t kSamplesPerBlock = 40;

struct MeasurementLine {
  // An "OK" line with a readable code whose value fields all read as numbers.
  bool ok = false;
  // An "ER" line: its code is the instrument's verdict on the probe (and may end the reply).
  // A line that is neither ok nor an error reply (an unreadable code, missing or malformed
  // values) is failed with kUnreadableCode.
  bool errorReply = false;
  LONG code = kUnreadableCode;
  // "OK" with a readable code that has the bit of value 2: the probe asks for a zero calibration.
  bool zeroCalibrationRequest = false;
  // Fields 2 onwards of the line, `valueCount` of them.
  std::array<double, kMaxLineValues> values{};
};

// Line m of `reply` (split into its lines) with `valueCount` (0 to 3) values from field 2 on.
MeasurementLine ReadMeasurementLine(const link::Reply& reply, LONG m, std::size_t valueCount);

// A decimal number filling the whole field ("12.5", "-3", "1e-2", a leading "+" too); false for
// anything else, an empty field, or a value that is not finite.
bool ReadNumberField(std::string_view field, double& value);

// Appends the samples of one waveform block (its fields 2 to 41, decimal integers) to
// `samples`, which holds `count` of them, until it is full. False, with nothing appended, for a
// block with fewer than 40 samples or a sample that is no integer.
bool AppendWaveformBlock(const link::Reply& block, std::span<std::int32_t, colour::kFlickerSamples> samples,
                         std::size_t& count);

}  // namespace tintra
