/*
 * Cuts commands out of the receive buffers of the two links and wraps replies for USB. Callers
 * append received bytes and call a take function until it returns None; incomplete input stays in
 * the buffer. The buffer and its discarding flag or skip count belong to one connection and have
 * to be kept together between calls.
 */
#include "framing.h"

namespace krosim {

namespace {

std::string clean(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c != '\n' && c != '\0' && c != '\r') out += c;
  }
  return out;
}

}  // namespace

Extracted take_serial_command(std::string& buffer, bool& discarding) {
  const std::size_t cr = buffer.find('\r');
  if (cr == std::string::npos) {
    // An overlong line is dropped piece by piece, so the buffer cannot grow without limit while no
    // CR comes.
    if (buffer.size() > kMaxCommandLength) {
      discarding = true;
      buffer.clear();
    }
    return {};
  }
  std::string text = clean(std::string_view(buffer).substr(0, cr));
  buffer.erase(0, cr + 1);
  if (discarding || text.size() > kMaxCommandLength) {
    discarding = false;
    return {Extracted::Kind::Oversized, {}};
  }
  return {Extracted::Kind::Command, std::move(text)};
}

Extracted take_usb_command(std::string& buffer, std::size_t& skip) {
  while (true) {
    if (skip > 0) {
      const std::size_t n = skip < buffer.size() ? skip : buffer.size();
      buffer.erase(0, n);
      skip -= n;
      // The refusal is reported only once the last unwanted byte has gone, so the next length
      // field is read at the right place.
      if (skip > 0) return {};
      return {Extracted::Kind::Oversized, {}};
    }
    if (buffer.size() < 2) return {};
    const std::size_t length = static_cast<unsigned char>(buffer[0]) |
                               (static_cast<std::size_t>(static_cast<unsigned char>(buffer[1])) << 8);
    // The two extra bytes leave room for CR and LF after a command of full length.
    if (length > kMaxCommandLength + 2) {
      buffer.erase(0, 2);
      skip = length;
      continue;
    }
    if (buffer.size() < 2 + length) return {};
    std::string_view payload = std::string_view(buffer).substr(2, length);
    const std::size_t cr = payload.find('\r');
    std::string text = clean(payload.substr(0, cr));
    buffer.erase(0, 2 + length);
    if (length == 0) continue;
    return {Extracted::Kind::Command, std::move(text)};
  }
}

std::string usb_transfer(std::string_view payload) {
  std::string out;
  // Low byte first: 250 bytes give FA 00, and 300 would give 2C 01.
  out += static_cast<char>(payload.size() & 0xFF);
  out += static_cast<char>((payload.size() >> 8) & 0xFF);
  out += payload;
  return out;
}

std::string usb_transfers(std::string_view reply) {
  std::string out;
  while (!reply.empty()) {
    const std::size_t n = reply.size() < kUsbChunk ? reply.size() : kUsbChunk;
    out += usb_transfer(reply.substr(0, n));
    reply.remove_prefix(n);
  }
  return out;
}

}  // namespace krosim
