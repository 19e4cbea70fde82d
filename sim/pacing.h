// The timing of a paced serial line: when each character of a reply has crossed the wire,
// counted from the moment the reply starts. Exact integer arithmetic, so a reply's last
// character is as punctual as its first and no rounding adds up along the way.
#pragma once

#include <chrono>
#include <cstddef>

namespace krosim {

// 11 bits a character: start, 7 data, parity, 2 stop.
inline constexpr int kBitsPerCharacter = 11;

// How many whole characters have crossed the wire `elapsed` after the start at `baud` bit/s. A
// character counts once its last stop bit is through, as a receiving UART hands it over then.
std::size_t characters_sent(std::chrono::nanoseconds elapsed, int baud);

// The earliest time after the start at which `count` characters have crossed the wire:
// characters_sent(time_for_characters(n, b), b) >= n, and one nanosecond earlier it is < n.
std::chrono::nanoseconds time_for_characters(std::size_t count, int baud);

}  // namespace krosim
