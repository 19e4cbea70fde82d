// The text of a USB endpoint address: "unix:PATH", "tcp:HOST:PORT" or a device path.
#pragma once

#include <optional>
#include <string>
#include <string_view>

struct EndpointAddress {
  enum class Kind { Unix, Tcp, Path } kind = Kind::Path;
  std::string path;   // Unix, Path
  std::string host;   // Tcp ("[::1]" is given without its brackets)
  std::string port;   // Tcp, decimal 1..65535
};

// Parses an address; surrounding white space (a file's final line end) is ignored. Nothing for
// text that is none of the three forms.
std::optional<EndpointAddress> ParseEndpointAddress(std::string_view text);
