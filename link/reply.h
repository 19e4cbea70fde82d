// The working buffers of one exchange: the receive buffer (256 bytes unless the caller states
// more), the field offsets, the line starts and the result field of each line, with readers for
// the data fields that do not depend on the process's locale.
#pragma once

#include <windows.h>

#include <array>
#include <cstddef>
#include <string_view>
#include <vector>

#include "link/reply_parsing.h"

namespace tintra::link {

class Reply {
 public:
  static constexpr std::size_t kDefaultCapacity = 256;

  explicit Reply(std::size_t capacity = kDefaultCapacity);

  // The raw buffer for the port to receive into.
  char* Data() { return buffer_.data(); }
  std::size_t Capacity() const { return buffer_.size(); }
  // Clears the buffer and every parse result, ready for the next receive.
  void Reset();

  // Splits `lineCount` lines (the whole buffer is the length) and parses each line's result field.
  void Split(LONG lineCount);

  LONG FieldCount() const { return fieldCount_; }
  LONG LineCount() const { return static_cast<LONG>(lineStarts_.size()); }
  // Field index of the first field of line m; -1 when line m has no field.
  LONG LineStart(LONG m) const;
  // The result field of line 0 read at the buffer start, as the instrument's grammar defines it.
  KroResult Result() const { return LineResult(0); }
  // The result field of line m: the buffer start for line 0, the line's first field otherwise.
  KroResult LineResult(LONG m) const;

  // Field k as text; empty for a field that does not exist.
  std::string_view Field(LONG k) const;
  // Field `index` of line m (index 0 is the line's result field).
  std::string_view LineField(LONG m, LONG index) const;
  // The usual conversions starting at the field's first character: a leading integer (optional
  // sign, then digits; none gives 0) and a leading decimal number (none gives 0.0). Independent
  // of the process's locale.
  LONG FieldInt(LONG k) const { return LeadingInt(Field(k)); }
  double FieldDouble(LONG k) const { return LeadingDouble(Field(k)); }
  // Offset of field k from the buffer start; -1 for a field that does not exist.
  LONG FieldOffset(LONG k) const;

  static LONG LeadingInt(std::string_view text);
  static double LeadingDouble(std::string_view text);

 private:
  std::vector<char> buffer_;
  std::array<LONG, kMaxReplyFields> offsets_{};
  LONG fieldCount_ = 0;
  std::vector<LONG> lineStarts_;
};

}  // namespace tintra::link
