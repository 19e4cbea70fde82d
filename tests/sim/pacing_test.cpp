// The paced line's schedule, as arithmetic on given times (no clock is read here).
#include <gtest/gtest.h>

#include <chrono>

#include "pacing.h"

namespace krosim {
namespace {

using std::chrono::nanoseconds;

TEST(PacingSchedule, CharacterTimesAreExactToTheNanosecond) {
  struct Case { std::size_t count; int baud; long long ns; };
  for (const Case& c : std::vector<Case>{
           {0, 38400, 0},
           {1, 38400, 286459},             // 11 / 38400 s = 286458.33 ns, rounded up
           {21, 38400, 6015625},           // "IDO": 231 bits, exactly 6.015625 ms
           {3840, 38400, 1100000000},      // whole seconds: no drift over a long run
           {1, 9600, 1145834},
           {150, 9600, 171875000},
           {1, 115200, 95487},
           {1, 4000000, 2750},
           {1'000'000, 300, 36666666666667}}) {  // ten hours of output, no overflow
    EXPECT_EQ(time_for_characters(c.count, c.baud), nanoseconds(c.ns)) << c.count << " at " << c.baud;
  }
}

TEST(PacingSchedule, ACharacterCountsOnceItsLastBitIsThrough) {
  for (int baud : {300, 1200, 9600, 19200, 38400, 57600, 115200, 4000000}) {
    for (std::size_t count : {std::size_t{1}, std::size_t{2}, std::size_t{7}, std::size_t{21},
                              std::size_t{150}, std::size_t{247}, std::size_t{3840}, std::size_t{100000}}) {
      const nanoseconds at = time_for_characters(count, baud);
      EXPECT_EQ(characters_sent(at, baud), count) << count << " at " << baud;
      EXPECT_EQ(characters_sent(at - nanoseconds(1), baud), count - 1) << count << " at " << baud;
    }
  }
}

TEST(PacingSchedule, BeforeTheStartNothingHasArrived) {
  EXPECT_EQ(characters_sent(nanoseconds(0), 38400), 0u);
  EXPECT_EQ(characters_sent(nanoseconds(-5), 38400), 0u);
  EXPECT_EQ(characters_sent(nanoseconds(286458), 38400), 0u);
}

}  // namespace
}  // namespace krosim
