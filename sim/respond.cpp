/*
 * Picks the reply bytes, delay and link drop for one command. The first matching fault in list
 * order wins; without one, the instrument's handler answers. The fault's kind decides whether that
 * handler runs on the real state, on a copy or not at all. Both state and fault list change in
 * place, so calls sharing them must not overlap.
 */
#include "respond.h"

namespace krosim {

namespace {

constexpr std::string_view kDefaultGarbage = "\x02#@!\x7f~?\xfe\r";

}  // namespace

bool fault_matches(const Fault& fault, std::string_view command) {
  if (fault.times == 0) return false;
  if (fault.command.empty()) return true;
  if (fault.command.find(',') != std::string::npos) return command == fault.command;
  return command_word(command) == fault.command;
}

std::string with_result_code(const std::string& reply, std::string_view code) {
  const bool error = code.substr(0, 2) != "OK";
  std::string out;
  std::size_t start = 0;
  while (start < reply.size()) {
    std::size_t end = reply.find('\r', start);
    if (end == std::string::npos) end = reply.size();
    std::string_view l(reply.data() + start, end - start);
    out += code;
    // The first four characters are swapped: "OK00,1" with code "OK01" becomes "OK01,1".
    if (!error && l.size() > 4) out += l.substr(4);
    out += '\r';
    // Without a final '\r', start passes the end and the loop stops.
    start = end + 1;
  }
  return out;
}

Action respond(InstrumentState& state, std::vector<Fault>& faults, std::string_view command) {
  Fault* fault = nullptr;
  for (Fault& f : faults) {
    if (fault_matches(f, command)) {
      fault = &f;
      break;
    }
  }
  if (!fault) {
    Reply r = handle_command(state, command);
    return {std::move(r.bytes), r.busy_ms, false};
  }
  // Copied because the erase below invalidates the pointer.
  const Fault f = *fault;
  // Negative counts are never decremented, so such a fault stays listed.
  if (fault->times > 0 && --fault->times == 0) {
    faults.erase(faults.begin() + (fault - faults.data()));
  }
  switch (f.kind) {
    case Fault::Kind::Code: {
      if (f.code.substr(0, 2) == "OK") {
        Reply r = handle_command(state, command);
        return {with_result_code(r.bytes, f.code), r.busy_ms, false};
      }
      // A refused command changes nothing, but its reply has as many lines as a good one.
      InstrumentState scratch = state;
      Reply r = handle_command(scratch, command);
      return {with_result_code(r.bytes, f.code), 0, false};
    }
    case Fault::Kind::Silence:
      return {};
    case Fault::Kind::Garbage:
      return {f.bytes.empty() ? std::string(kDefaultGarbage) : f.bytes, 0, false};
    case Fault::Kind::Overlong: {
      // Six bytes just fit "OK00," and '\r'; length 8 gives "OK00,99\r".
      const std::size_t length = f.length < 6 ? 6 : f.length > kMaxOverlong ? kMaxOverlong : f.length;
      std::string bytes = "OK00,";
      bytes.resize(length - 1, '9');
      bytes += '\r';
      return {bytes, 0, false};
    }
    case Fault::Kind::Disconnect:
      return {{}, 0, true};
  }
  return {};
}

}  // namespace krosim
