// What reading and replacing a whole file do on every system: chunks appended until the end of
// the file, or until one byte beyond the limit (so that the caller sees that the file is longer);
// how the new file written beside a target is named.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>

namespace tintra {

// Attempts at a free name for the new file before giving up.
inline constexpr int kTemporaryNameAttempts = 32;
// The part of the target's name that the new file's name repeats, so it is known by its name.
inline constexpr std::size_t kNamePrefixLength = 64;

// `readChunk(buffer, size)` reads up to `size` bytes: the count read, 0 at the end of the file,
// negative on an error (which leaves `bytes` empty and gives false).
template <class ReadChunk>
bool ReadChunksUpTo(std::size_t limit, std::string& bytes, ReadChunk readChunk) {
  char buffer[4096];
  while (bytes.size() <= limit) {
    const long got = readChunk(buffer, sizeof buffer);
    if (got < 0) {
      bytes.clear();
      return false;
    }
    if (got == 0) break;
    bytes.append(buffer, std::min(static_cast<std::size_t>(got), limit + 1 - bytes.size()));
  }
  return true;
}

}  // namespace tintra
