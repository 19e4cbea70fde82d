/*
 * Stores reply bytes and counts carriage returns, keeping both tallies from call to call.
 */
#include "link/serial_lines.h"

namespace tintra::link {

std::size_t SerialLineCollector::Feed(const char* data, std::size_t length) {
  std::size_t taken = 0;
  while (taken < length && !Complete()) {
    const char c = data[taken++];
    if (!overflowed_) {
      if (stored_ < capacity_) {
        buffer_[stored_++] = c;
      } else {
        overflowed_ = true;
      }
    }
    // Counted even when the byte was dropped, so an overlong reply still completes.
    if (c == '\r') ++linesSeen_;
  }
  return taken;
}

}  // namespace tintra::link
