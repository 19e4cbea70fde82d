// The reply grammar on arbitrary bytes: splitting, result fields, field readers and the serial
// line collector must stay inside their buffers whatever arrives.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "link/reply.h"
#include "link/serial_lines.h"

using tintra::link::KroResult;
using tintra::link::Reply;
using tintra::link::SerialLineCollector;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const LONG lines = 1 + data[0] % 8;
  const std::size_t capacity = 1 + data[1];  // 1..256: small buffers find the edges
  data += 2;
  size -= 2;

  Reply reply(capacity);
  std::memcpy(reply.Data(), data, size < capacity ? size : capacity);
  reply.Split(lines);
  for (LONG m = 0; m <= reply.LineCount(); ++m) {
    KroResult r = reply.LineResult(m);
    if (r.ErrorFlag != 0 && r.ErrorFlag != 1) __builtin_trap();
    for (LONG i = 0; i < 4; ++i) (void)reply.LineField(m, i);
  }
  for (LONG k = -1; k <= reply.FieldCount(); ++k) {
    std::string_view field = reply.Field(k);
    if (field.size() > capacity) __builtin_trap();
    (void)reply.FieldInt(k);
    (void)reply.FieldDouble(k);
  }

  // The serial collector with an exactly sized heap buffer, fed in uneven pieces.
  std::vector<char> buffer(capacity);
  SerialLineCollector collector(buffer.data(), buffer.size(), lines);
  std::size_t at = 0;
  while (at < size && !collector.Complete()) {
    std::size_t piece = 1 + (data[at] % 17);
    if (piece > size - at) piece = size - at;
    at += collector.Feed(reinterpret_cast<const char*>(data) + at, piece);
  }
  if (collector.Stored() > capacity) __builtin_trap();
  return 0;
}
