// The reply grammar: a reply is one or more CR-terminated lines, each beginning with a result
// field ("OK" or "ER" and the instrument's two-digit code), fields separated by runs of NUL,
// blank, ",", ";", "[", "]" or "_". Pure functions, no I/O.
#pragma once

#include <windows.h>

#include <string_view>

#include "error_reporter.h"

namespace tintra::link {

inline constexpr LONG kMaxReplyFields = 50;
// The bytes that separate two fields; a run of them is one separator. The carriage return ends
// a line as well.
inline constexpr std::string_view kFieldSeparators{"\0 ,;[]_", 7};
bool IsFieldSeparator(char c);

struct KroResult {
  LONG ErrorFlag = 1;  // 0 for a line beginning "OK"
  LONG Code = kUnreadableCode;
};

// Splits `lineCount` lines of `buffer` (at most `length` bytes) in place: separators and carriage
// returns become NUL, the start offset of each field goes to `fieldOffsets` (at most `maxFields`)
// and the field index of the first field of each line to `lineStarts` (at most
// `lineStartCapacity`). Stops at the carriage return that ends the last requested line.
// Returns the number of fields found.
LONG SplitFields(char* buffer, LONG length, LONG lineCount, LONG* fieldOffsets, LONG maxFields,
                 LONG* lineStarts, LONG lineStartCapacity);

// Reads the result field at the start of `text` as its first four bytes stand (NULs included);
// bytes beyond the end of `text` count as NUL. Error flag 0 only for "OK"; the code is the
// number formed by the digits from the third byte on when the third and fourth are digits,
// otherwise kUnreadableCode.
KroResult ParseResult(std::string_view text);

}  // namespace tintra::link
