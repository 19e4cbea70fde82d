// Measurement replies on arbitrary bytes: reading each probe's line and a waveform block must
// stay inside the reply, and a line read as good must carry finite values and a readable code.
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "model/measurement_reply.h"

using tintra::link::Reply;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const LONG lines = 1 + data[0] % 5;
  const std::size_t valueCount = data[1] % 4;
  const std::size_t filled = data[2] % (tintra::colour::kFlickerSamples + 1);
  data += 3;
  size -= 3;

  Reply reply;
  std::memcpy(reply.Data(), data, size < reply.Capacity() ? size : reply.Capacity());
  reply.Split(lines);
  for (LONG m = -1; m <= lines; ++m) {
    const tintra::MeasurementLine line = tintra::ReadMeasurementLine(reply, m, valueCount);
    if (line.ok && (line.errorReply || line.code == tintra::kUnreadableCode)) __builtin_trap();
    for (std::size_t i = 0; line.ok && i < valueCount; ++i) {
      if (!std::isfinite(line.values[i])) __builtin_trap();
    }
  }

  Reply block;
  std::memcpy(block.Data(), data, size < block.Capacity() ? size : block.Capacity());
  block.Split(1);
  std::array<std::int32_t, tintra::colour::kFlickerSamples> samples{};
  std::size_t count = filled;
  const bool read = tintra::AppendWaveformBlock(block, samples, count);
  if (count > samples.size() || count < filled) __builtin_trap();
  if (!read && count != filled) __builtin_trap();
  if (read && count != std::min(samples.size(), filled + tintra::kSamplesPerBlock)) __builtin_trap();
  return 0;
}
