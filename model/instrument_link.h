// The link's types as the object model names them, and the exchanges the objects perform.
// Everything in model/ reaches the link through this header, so that a change of the link's names
// or of its result type is one edit here and in instrument_link.cpp.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "error_reporter.h"
#include "link/command_text.h"
#include "link/comm_port.h"
#include "link/reply.h"

namespace tintra {

// The byte count of a reply that is a result field alone ("OK00" or "ERnn" and its end).
inline constexpr LONG kResultOnlyBytes = 5;

using link::CCommPort;
using link::CommandText;
using link::CommParam;
using link::Reply;

// The standard exchange of `command` with a one-line reply of `byteCount` bytes: a port failure
// is reported as 200/port code and gives E_FAIL, an error reply is reported as 500/code and gives
// that code's KroCodeResult; on S_OK `reply` holds the split reply.
HRESULT ExchangeOneLine(CCommPort& port, ErrorReporter& reporter, std::string_view command, LONG byteCount,
                        Reply& reply);

// The same exchange without any report: a port failure and an error reply both give E_FAIL.
HRESULT ExchangeQuietly(CCommPort& port, ErrorReporter& reporter, std::string_view command, LONG byteCount,
                        Reply& reply);

// The same exchange where only an error reply is reported (500/code, its KroCodeResult); a port
// failure gives E_FAIL without a report.
HRESULT ExchangeReportingReplies(CCommPort& port, ErrorReporter& reporter, std::string_view command,
                                 LONG byteCount, Reply& reply);

// The same exchange where only a port failure is reported (200/port code, E_FAIL); an error reply
// gives S_OK with its result field left to the caller.
HRESULT ExchangeReportingPortFailures(CCommPort& port, ErrorReporter& reporter, std::string_view command,
                                      LONG byteCount, Reply& reply);

// A status query: nothing is reported. Returns the port code of a send or receive failure (a
// negative number), else 0 with `reply` split and its result field left to the caller.
LONG ExchangeForStatus(CCommPort& port, ErrorReporter& reporter, std::string_view command, LONG byteCount,
                       Reply& reply);

// Sends `command` and receives one line of up to `byteCount` bytes without splitting or checking
// it; a port failure is reported as 200/port code and gives E_FAIL.
HRESULT ExchangeRaw(CCommPort& port, ErrorReporter& reporter, std::string_view command, LONG byteCount,
                    Reply& reply);

// The two halves of an exchange, for a measurement sent by one call and received by another:
// a port failure is reported as 200/port code and gives E_FAIL. The receive splits `lineCount`
// lines and leaves every line's result field to the caller.
HRESULT SendOnly(CCommPort& port, ErrorReporter& reporter, std::string_view command);
HRESULT ReceiveLines(CCommPort& port, ErrorReporter& reporter, LONG lineCount, LONG byteCount, Reply& reply);

// True when the reply's result field is "OK".
bool ReplyIsOk(const Reply& reply);

// The reply text from the start of field 1 to the end of its last field, every separator between
// them turned into one space each ("OK00,AB,,CD" gives "AB  CD"); false, with `text` untouched,
// for a reply of the result field alone.
bool JoinedDataFields(const Reply& reply, std::string& text);

}  // namespace tintra
