/*
 * Sorts an endpoint text by its prefix into a Unix, Tcp or Path address. Only the form is checked;
 * whether the path exists or the host answers shows when a caller connects.
 */
#include "link/endpoint_address.h"

#include <charconv>

namespace tintra::link {
namespace {

std::string_view Trim(std::string_view text) {
  const char* space = " \t\r\n";
  auto first = text.find_first_not_of(space);
  if (first == std::string_view::npos) return {};
  auto last = text.find_last_not_of(space);
  return text.substr(first, last - first + 1);
}

bool ValidPort(std::string_view port) {
  unsigned value = 0;
  auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), value);
  // Comparing `end` refuses trailing characters, as in "80x"; from_chars itself reports an empty
  // text, a sign or an overflow as an error.
  return error == std::errc() && end == port.data() + port.size() && value >= 1 && value <= 65535;
}

}  // namespace

std::optional<EndpointAddress> ParseEndpointAddress(std::string_view text) {
  text = Trim(text);
  EndpointAddress address;
  if (text.starts_with("unix:")) {
    address.kind = EndpointAddress::Kind::Unix;
    address.path = std::string(text.substr(5));
    if (address.path.empty()) return std::nullopt;
    return address;
  }
  if (text.starts_with("tcp:")) {
    std::string_view rest = text.substr(4);
    // The last colon is the separator because an IPv6 host has colons of its own: "[::1]:5000"
    // splits into "[::1]" and "5000", and the brackets then come off.
    auto colon = rest.rfind(':');
    if (colon == std::string_view::npos) return std::nullopt;
    std::string_view host = rest.substr(0, colon);
    std::string_view port = rest.substr(colon + 1);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    if (host.empty() || !ValidPort(port)) return std::nullopt;
    address.kind = EndpointAddress::Kind::Tcp;
    address.host = std::string(host);
    address.port = std::string(port);
    return address;
  }
  if (text.starts_with("/")) {
    address.kind = EndpointAddress::Kind::Path;
    address.path = std::string(text);
    return address;
  }
  return std::nullopt;
}

bool IsLoopbackHost(std::string_view numericHost) {
  // This compares text and resolves nothing, so "localhost" or a longer spelling of ::1 gives
  // false.
  return numericHost.starts_with("127.") || numericHost == "::1";
}

}  // namespace tintra::link
