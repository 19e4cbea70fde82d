/*
 * Turns the text fields of a split reply into numbers under one strict rule: a field is consumed
 * to its last character or refused. Measurement lines and waveform blocks each have a reader built
 * on its own field parser, and both take their values from field 2 on.
 */
#include "model/measurement_reply.h"

#include <charconv>
#include <cmath>

namespace tintra {

namespace {

constexpr LONG kFirstValueField = 2;
constexpr LONG kZeroCalibrationBit = 2;

// Only a complete integer that fits 32 bits passes: "12.5" stops at the point, and "+5" is not
// accepted at all.
bool ReadSampleField(std::string_view field, std::int32_t& value) {
  if (field.empty()) return false;
  const char* last = field.data() + field.size();
  const auto [end, error] = std::from_chars(field.data(), last, value);
  return error == std::errc() && end == last;
}

}  // namespace

bool ReadNumberField(std::string_view field, double& value) {
  // from_chars takes a '-' but no '+'; one sign only.
  if (!field.empty() && field.front() == '+') {
    field.remove_prefix(1);
    if (!field.empty() && field.front() == '-') return false;
  }
  if (field.empty() || field.front() == '+') return false;
  const char* last = field.data() + field.size();
  double read = 0.0;
  const auto [end, error] = std::from_chars(field.data(), last, read, std::chars_format::general);
  // from_chars also reads "inf" and "nan", which isfinite turns away. The caller's value is
  // written only on success.
  if (error != std::errc() || end != last || !std::isfinite(read)) return false;
  value = read;
  return true;
}

MeasurementLine ReadMeasurementLine(const link::Reply& reply, LONG m, std::size_t valueCount) {
  MeasurementLine line;
  // A line that did not arrive (a reply with fewer lines than probes) reads as unreadable.
  if (reply.LineStart(m) < 0) return line;
  const link::KroResult result = reply.LineResult(m);
  line.code = result.Code;
  if (result.ErrorFlag != 0) {
    line.errorReply = true;
    return line;
  }
  if (result.Code == kUnreadableCode) return line;
  // This tests a single bit, so codes 2, 3 and 6 all ask for a calibration, and the line can still
  // be ok.
  line.zeroCalibrationRequest = (result.Code & kZeroCalibrationBit) != 0;
  if (valueCount > kMaxLineValues) valueCount = kMaxLineValues;
  for (std::size_t i = 0; i < valueCount; ++i) {
    const std::string_view field = reply.LineField(m, kFirstValueField + static_cast<LONG>(i));
    if (!ReadNumberField(field, line.values[i])) {
      line.code = kUnreadableCode;
      return line;
    }
  }
  line.ok = true;
  return line;
}

bool AppendWaveformBlock(const link::Reply& block, std::span<std::int32_t, colour::kFlickerSamples> samples,
                         std::size_t& count) {
  // All 40 samples are parsed before the first is appended, so a bad one leaves samples and count
  // untouched. A block that overruns the end is cut short and still returns true.
  std::array<std::int32_t, kSamplesPerBlock> read{};
  for (std::size_t i = 0; i < kSamplesPerBlock; ++i) {
    if (!ReadSampleField(block.LineField(0, kFirstValueField + static_cast<LONG>(i)), read[i])) return false;
  }
  for (std::size_t i = 0; i < kSamplesPerBlock && count < samples.size(); ++i) samples[count++] = read[i];
  return true;
}

}  // namespace tintra
