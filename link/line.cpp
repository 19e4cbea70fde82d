#include "link/line.h"

namespace tintra::link {

bool DiscardStaleInput(Line& line) {
  // Far more than any late reply.
  constexpr std::size_t kMostStaleBytes = 1 << 20;
  char scratch[512];
  for (std::size_t discarded = 0; discarded <= kMostStaleBytes;) {
    const long n = line.ReadNow(scratch, sizeof scratch);
    if (n == 0) return true;
    if (n < 0) return false;
    // Something was stale, so the system may hold more of it: let it drop that at once. An
    // empty line, the usual case, costs this one read and nothing more.
    if (discarded == 0) line.FlushInput();
    discarded += static_cast<std::size_t>(n);
  }
  return false;
}

bool ReadExact(Line& line, char* destination, std::size_t length, const Deadline& deadline) {
  std::size_t done = 0;
  while (done < length) {
    const long n = line.Read(destination + done, length - done, deadline.RemainingMs());
    if (n < 0) return false;
    if (n == 0 && deadline.Passed()) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace tintra::link
