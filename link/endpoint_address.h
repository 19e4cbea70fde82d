// The text of a USB endpoint address: "unix:PATH", "tcp:HOST:PORT" or a device path, and the
// stream socket it leads to.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "link/line.h"

namespace tintra::link {

struct EndpointAddress {
  enum class Kind { Unix, Tcp, Path } kind = Kind::Path;
  std::string path;   // Unix, Path
  std::string host;   // Tcp ("[::1]" is given without its brackets)
  std::string port;   // Tcp, decimal 1..65535
};

// Parses an address; surrounding white space (a file's final line end) is ignored. Nothing for
// text that is none of the three forms.
std::optional<EndpointAddress> ParseEndpointAddress(std::string_view text);

// Whether a numeric host ("127.0.0.1", "::1") is this machine's loopback. The endpoint is a local
// stand-in for the unit; nothing is sent off the machine.
bool IsLoopbackHost(std::string_view numericHost);

// Connects a stream socket to a Unix or Path address (a UNIX socket; POSIX only) or a Tcp
// address, trying only its loopback addresses. Null when it cannot be reached.
std::unique_ptr<Line> ConnectStream(const EndpointAddress& address);

}  // namespace tintra::link
