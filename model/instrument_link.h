// The link's types as the object model names them, and the one exchange every probe and output
// set operation performs. Everything in model/ reaches the link through this header, so that a
// change of the link's names or of its result type is one edit here and in instrument_link.cpp.
#pragma once

#include <windows.h>

#include <string_view>

#include "error_reporter.h"
#include "link/command_text.h"
#include "link/comm_port.h"
#include "link/reply.h"

namespace tintra {

using link::CCommPort;
using link::CommandText;
using link::Reply;

// The standard exchange of `command` with a one-line reply of `byteCount` bytes: a port failure
// is reported as 200/port code and gives E_FAIL, an error reply is reported as 500/code and gives
// that code's KroCodeResult; on S_OK `reply` holds the split reply.
HRESULT ExchangeOneLine(CCommPort& port, ErrorReporter& reporter, std::string_view command, LONG byteCount,
                        Reply& reply);

}  // namespace tintra
