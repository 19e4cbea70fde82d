// The instrument's answer to one command with injected faults applied. Pure like the handler:
// state and fault plan in, bytes out; the transports only move them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "instrument.h"

namespace krosim {

// A fault for the next commands that match. `command` matches a command word ("STR") or, when
// it contains a comma, one whole command text ("STR,5"); "" matches every command. Commands
// that meet a fault other than an OK code are not carried out.
struct Fault {
  enum class Kind {
    Code,        // reply with `code` ("ER10", "OK01"...) instead of the result field; for a
                 // multi-line reply every line gets it (ER lines lose their data)
    Silence,     // record the command, answer nothing (the host times out)
    Garbage,     // answer `bytes` (default: bytes that are no reply), nothing else
    Overlong,    // answer one line of `length` bytes that starts like a good reply
    Disconnect,  // record the command, then drop the link (socket closed, pty hung up and
                 // made anew at the same link path)
  };
  Kind kind = Kind::Code;
  std::string command;
  std::string code;
  std::string bytes;
  std::size_t length = 600;
  int times = 1;                // how many matching commands; negative = until cleared
};

inline constexpr std::size_t kMaxOverlong = 65536;

struct Action {
  std::string bytes;            // reply bytes, possibly none
  int busy_ms = 0;              // wait this long before sending them
  bool disconnect = false;      // drop the link instead of answering
};

bool fault_matches(const Fault& fault, std::string_view command);

// Handles one command: applies the first pending fault that matches (using up one of its
// times), otherwise the instrument's own answer.
Action respond(InstrumentState& state, std::vector<Fault>& faults, std::string_view command);

// Replaces the result field of every line of `reply` with `code`; an ER code drops the data.
std::string with_result_code(const std::string& reply, std::string_view code);

}  // namespace krosim
