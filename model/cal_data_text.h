// What the server reads from an instrument's calibration data: its kind code, its length, and
// whether its characters may go out in the commands that write it back.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace tintra {

// The instrument's block of calibration data for one probe and channel.
inline constexpr std::size_t kCalDataLength = 241;
// The kind code lies in characters n-4 and n-3.
inline constexpr std::size_t kShortestKindCodedText = 4;

// Kinds of calibration data beside the plain codes 0, 1, 2, 10 and 11.
inline constexpr LONG kUnknownCalDataKind = -1;
inline constexpr LONG kKroC3CalDataKind = -2;  // the codes 5A to 61: only a Kro-C3 makes them

// The kind of `text` from characters n-4 and n-3: 0, 1, 2, 10, 11, kKroC3CalDataKind, or
// kUnknownCalDataKind (also for a text shorter than kShortestKindCodedText).
LONG CalDataKind(std::string_view text);

// Data of this kind may be loaded into channel 0, whose factory calibration it replaces.
bool KindFitsChannelZero(LONG kind);

// True when the first kCalDataLength characters hold none that an instrument's data never holds
// (the reply separators and the control characters): any of those would end the command that
// carries it, or change its arguments.
bool CalDataCanBeSent(std::string_view text);

// The characters of a file's bytes as a text-mode read gives them: each carriage return followed
// by a line feed is read as the line feed alone.
std::string TextModeCharacters(std::string_view bytes);

}  // namespace tintra
