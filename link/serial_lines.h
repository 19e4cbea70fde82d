// Collects the lines of a serial reply into a caller's buffer, byte by byte as they arrive, never
// writing past the buffer's capacity.
#pragma once

#include <windows.h>

#include <cstddef>

namespace tintra::link {

class SerialLineCollector {
 public:
  SerialLineCollector(char* buffer, std::size_t capacity, LONG lineCount)
      : buffer_(buffer), capacity_(capacity), linesWanted_(lineCount) {}

  // Takes bytes up to and including the carriage return that ends the last wanted line and
  // returns how many it took; the rest belongs to whatever follows the reply. Once the buffer is
  // full the remaining bytes of the reply are taken but dropped (Overflowed()).
  std::size_t Feed(const char* data, std::size_t length);
  bool Complete() const { return linesSeen_ >= linesWanted_; }
  bool Overflowed() const { return overflowed_; }
  std::size_t Stored() const { return stored_; }

 private:
  char* buffer_;
  std::size_t capacity_;
  LONG linesWanted_;
  LONG linesSeen_ = 0;
  std::size_t stored_ = 0;
  bool overflowed_ = false;
};

}  // namespace tintra::link
