// The standard exchange every instrument operation performs: send the command, receive its reply,
// split it, check the result field and report a failure through the calling object's reporter.
// Only the command, the line count and the byte count vary; the two policies cover the callers
// that pass a port failure on without a report or judge the result field themselves.
//
// Every routine here must run on the thread that created the port (the owning object's
// apartment); from any other thread it returns RPC_E_WRONG_THREAD, touching neither the link
// nor the error information (which belongs to the calling thread and would mislead it).
#pragma once

#include <windows.h>

#include <string_view>

#include "error_reporter.h"
#include "link/comm_port.h"
#include "link/reply.h"

namespace tintra::link {

struct ExchangePolicy {
  enum class PortFailure {
    Report,  // ReportError(200, port code)
    Return,  // no report: the caller reports, or passes the port code on
  };
  enum class ErrorReply {
    Report,  // "ER" on a single-line reply: ReportError(500, code), KroCodeResult(code)
    Return,  // S_OK; the caller reads Reply::Result / LineResult
  };
  PortFailure portFailure = PortFailure::Report;
  ErrorReply errorReply = ErrorReply::Report;
};

// How an exchange ended. `hr` is what the operation returns: S_OK, E_FAIL after a port failure
// (whichever the policy), the KroCodeResult of a reported error reply, or RPC_E_WRONG_THREAD.
// `portCode` is the port's code (PORT_E_...) when sending or receiving failed, else 0; it is never
// an HRESULT.
struct [[nodiscard]] ExchangeResult {
  HRESULT hr = S_OK;
  LONG portCode = 0;

  bool Succeeded() const { return hr == S_OK; }
  bool PortFailed() const { return portCode != 0; }
};

// Send `command` (without its carriage return) and receive `lineCount` lines, `byteCount` bytes
// into `reply` (cleared first; its capacity bounds the receive). For a single-line reply an "ER"
// result is reported as the policy says; for several lines every line's result is left to the
// caller, who decides whether an error line ends the operation.
ExchangeResult StandardExchange(CCommPort& port, ErrorReporter& reporter, std::string_view command, LONG lineCount,
                                LONG byteCount, Reply& reply, ExchangePolicy policy = {});

// The two halves, for operations that send and receive at different times (a measurement is sent
// by one call and received by another; a waveform arrives in several receives). SendCommand
// only sends; ReceiveReply receives, splits and checks as StandardExchange does.
ExchangeResult SendCommand(CCommPort& port, ErrorReporter& reporter, std::string_view command,
                           ExchangePolicy policy = {});
ExchangeResult ReceiveReply(CCommPort& port, ErrorReporter& reporter, LONG lineCount, LONG byteCount, Reply& reply,
                            ExchangePolicy policy = {});
// Receives without splitting or checking (the option command pass-through hands the raw text on).
ExchangeResult ReceiveRaw(CCommPort& port, ErrorReporter& reporter, LONG lineCount, LONG byteCount, Reply& reply,
                          ExchangePolicy policy = {});

}  // namespace tintra::link
