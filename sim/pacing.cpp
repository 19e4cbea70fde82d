#include "pacing.h"

#include <cstdint>
#include <limits>

namespace krosim {

namespace {
constexpr std::int64_t kNanosPerSecond = 1'000'000'000;
}

// Whole seconds and the remainder are scaled apart, so nothing overflows for any time-out or
// rate the simulator can be given.
std::size_t characters_sent(std::chrono::nanoseconds elapsed, int baud) {
  if (baud <= 0) return std::numeric_limits<std::size_t>::max();  // unpaced: all of it
  const std::int64_t ns = elapsed.count();
  if (ns <= 0) return 0;
  const std::int64_t bits = ns / kNanosPerSecond * baud + ns % kNanosPerSecond * baud / kNanosPerSecond;
  return static_cast<std::size_t>(bits / kBitsPerCharacter);
}

std::chrono::nanoseconds time_for_characters(std::size_t count, int baud) {
  if (baud <= 0 || count == 0) return std::chrono::nanoseconds(0);
  const auto bits = static_cast<std::int64_t>(count) * kBitsPerCharacter;
  const std::int64_t seconds = bits / baud;
  const std::int64_t rest = bits % baud;
  return std::chrono::nanoseconds(seconds * kNanosPerSecond + (rest * kNanosPerSecond + baud - 1) / baud);
}

}  // namespace krosim
