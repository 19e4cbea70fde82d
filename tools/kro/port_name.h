// The port a user names on the command line, and the number SetConfiguration takes for it.
#pragma once

#include <optional>
#include <string>

namespace kro {

struct PortName {
  enum class Kind { Usb, Com, Either };
  Kind kind;
  int number;  // SetConfiguration's PortVal: USB unit 0 to 4, COM port 1 to 255
};

// "usb0".."usb4", "com1".."com255" (any case), or the bare number PortVal takes (0 to 255; 1 to 4
// are tried as a USB unit first, then as the COM port).
std::optional<PortName> ParsePortName(const std::string& text);

}  // namespace kro
