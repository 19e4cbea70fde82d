// A line that follows a script and records every call, for the shared links' rules where a real
// line cannot be made to misbehave on demand (a write that fails, a peer that never pauses).
#pragma once

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "link/line.h"

namespace tintra::link::test {

struct LineScript {
  // What each read delivers in turn: bytes, or nothing ("" means nothing there / nothing in
  // time). None left: nothing.
  std::deque<std::string> reads;
  // A peer that does not pause: this many bytes, every read a full buffer, before the reads
  // above. Far more than any late reply, and finite, so that a discard without a bound ends
  // (and the test fails) rather than hang.
  std::size_t flood = 0;
  bool ended = false;       // every read reports a failed or ended line
  bool writeFails = false;
  bool drainFails = false;
  std::vector<std::string> calls;  // "read", "wait <ms>", "write <bytes>", "flush", "drain"
  std::vector<int> waits;          // the time-out of every waiting read
};

class ScriptedLine final : public Line {
 public:
  explicit ScriptedLine(LineScript& script) : script_(script) {}

  long ReadNow(char* destination, std::size_t capacity) override {
    script_.calls.push_back("read");
    return Deliver(destination, capacity);
  }
  long Read(char* destination, std::size_t capacity, int timeoutMs) override {
    script_.calls.push_back("wait");
    script_.waits.push_back(timeoutMs);
    return Deliver(destination, capacity);
  }
  bool Write(const char* data, std::size_t length, int) override {
    script_.calls.push_back("write " + std::string(data, length));
    return !script_.writeFails;
  }
  void FlushInput() override { script_.calls.push_back("flush"); }
  bool Drain() override {
    script_.calls.push_back("drain");
    return !script_.drainFails;
  }

 private:
  long Deliver(char* destination, std::size_t capacity) {
    if (script_.ended) return -1;
    if (script_.flood > 0) {
      const std::size_t n = capacity < script_.flood ? capacity : script_.flood;
      std::fill(destination, destination + n, 'z');
      script_.flood -= n;
      return static_cast<long>(n);
    }
    if (script_.reads.empty()) return 0;
    std::string& next = script_.reads.front();
    const std::size_t n = next.size() < capacity ? next.size() : capacity;
    next.copy(destination, n);
    next.erase(0, n);
    if (next.empty()) script_.reads.pop_front();
    return static_cast<long>(n);
  }

  LineScript& script_;
};

}  // namespace tintra::link::test
