#include "link/reply_parsing.h"

#include <array>
#include <limits>

namespace tintra::link {
namespace {

// A table, since every byte of every reply is tested.
constexpr auto kIsSeparator = [] {
  std::array<bool, 256> table{};
  for (char c : kFieldSeparators) table[static_cast<unsigned char>(c)] = true;
  return table;
}();

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool IsFieldSeparator(char c) { return kIsSeparator[static_cast<unsigned char>(c)]; }

LONG SplitFields(char* buffer, LONG length, LONG lineCount, LONG* fieldOffsets, LONG maxFields,
                 LONG* lineStarts, LONG lineStartCapacity) {
  LONG fields = 0;
  LONG line = 0;
  bool afterSeparator = true;
  bool atLineStart = true;
  for (LONG p = 0; p < length && fields < maxFields; ++p) {
    char& c = buffer[p];
    if (IsFieldSeparator(c)) {
      c = '\0';
      afterSeparator = true;
    } else if (c == '\r') {
      c = '\0';
      afterSeparator = true;
      atLineStart = true;
      if (--lineCount == 0) return fields;
    } else {
      if (afterSeparator) {
        fieldOffsets[fields] = p;
        if (atLineStart) {
          if (line < lineStartCapacity) lineStarts[line] = fields;
          ++line;
          atLineStart = false;
        }
        ++fields;
      }
      afterSeparator = false;
    }
  }
  return fields;
}

KroResult ParseResult(std::string_view text) {
  auto at = [&](std::size_t i) { return i < text.size() ? text[i] : '\0'; };
  KroResult result;
  result.ErrorFlag = (at(0) == 'O' && at(1) == 'K') ? 0 : 1;
  if (!IsDigit(at(2)) || !IsDigit(at(3))) {
    result.Code = kUnreadableCode;
    return result;
  }
  // More than two digits are read on, as the instrument's code is "the number from the third
  // character on"; a number too large for a code is unreadable.
  LONG code = 0;
  for (std::size_t i = 2; IsDigit(at(i)); ++i) {
    if (code > (std::numeric_limits<LONG>::max() - 9) / 10) return {result.ErrorFlag, kUnreadableCode};
    code = code * 10 + (at(i) - '0');
  }
  result.Code = code;
  return result;
}

}  // namespace tintra::link
