// When the kept content of the registry may be trusted on the file's identity alone. A rewrite
// in place of the same size, within one tick of the file system's clock, keeps every field of
// the identity; kernels that stamp a file finely once it has been looked at never produce it, so
// the rule is tested here directly, with the times such a file system would give.
#include "registry_file.h"

#include <gtest/gtest.h>

namespace {

using platform_registry::FileIdentity;
using platform_registry::Settled;

timespec At(time_t seconds, long nanoseconds = 0) { return timespec{seconds, nanoseconds}; }

TEST(RegistrySettleRule, ContentIsTrustedOnlyOnceTheClockHasMovedWellPastTheLastChange) {
  struct Case {
    const char *label;
    timespec modified;
    timespec changed;
    timespec readAt;
    bool settled;
  };
  const Case cases[] = {
      {"read in the same tick as the change", At(1000, 5), At(1000, 5), At(1000, 9), false},
      {"read 1 s after the change", At(1000), At(1000), At(1001, 500000000), false},
      {"read 2.9 s after, on a clock with 2 s ticks", At(1000), At(1000), At(1002, 900000000), false},
      {"read 3 s after the change", At(1000), At(1000), At(1003), true},
      {"an old file whose attributes just changed", At(10), At(1000), At(1001), false},
      {"an old file whose times were set back", At(1000), At(10), At(1001), false},
      {"times in the future, from a skewed clock", At(2000), At(2000), At(1000), false},
  };
  for (const Case &c : cases) {
    FileIdentity identity;
    identity.modified = c.modified;
    identity.changed = c.changed;
    EXPECT_EQ(Settled(identity, c.readAt), c.settled) << c.label;
  }
}

}  // namespace
