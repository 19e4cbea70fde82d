// How commands and replies travel on the two links, without the I/O: the serial link carries
// CR-terminated lines; the USB endpoint carries transfers of a 16-bit little-endian length and
// that many bytes (one command per transfer, a reply in transfers of at most 250 bytes).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace krosim {

inline constexpr std::size_t kMaxCommandLength = 256;  // longer commands are refused
inline constexpr std::size_t kUsbChunk = 250;

struct Extracted {
  enum class Kind { None, Command, Oversized } kind = Kind::None;
  std::string text;  // the command without its line end (Kind::Command)
};

// Serial: takes the next CR-terminated command off the front of `buffer`. Line feeds and NULs
// around commands are dropped. A line longer than kMaxCommandLength is consumed and reported
// as Oversized (once, when its CR arrives); `discarding` carries that state between calls.
Extracted take_serial_command(std::string& buffer, bool& discarding);

// USB: takes the next transfer off the front of `buffer`; `skip` counts the bytes of an
// oversized transfer still to be dropped. Empty transfers are ignored.
Extracted take_usb_command(std::string& buffer, std::size_t& skip);

// USB: a reply as consecutive transfers of at most kUsbChunk bytes each.
std::string usb_transfers(std::string_view reply);

// USB: one command as the host sends it.
std::string usb_transfer(std::string_view payload);

}  // namespace krosim
