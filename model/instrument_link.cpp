#include "instrument_link.h"

#include "link/exchange.h"

namespace tintra {


using link::ExchangePolicy;

constexpr ExchangePolicy kQuiet{ExchangePolicy::PortFailure::Return, ExchangePolicy::ErrorReply::Return};
constexpr ExchangePolicy kRepliesOnly{ExchangePolicy::PortFailure::Return, ExchangePolicy::ErrorReply::Report};
constexpr ExchangePolicy kPortFailuresOnly{ExchangePolicy::PortFailure::Report, ExchangePolicy::ErrorReply::Return};

HRESULT ExchangeOneLine(CCommPort& port, ErrorReporter& reporter, std::string_view command, LONG byteCount,
                        Reply& reply) {
  return link::StandardExchange(port, reporter, command, 1, byteCount, reply).hr;
}

HRESULT ExchangeQuietly(CCommPort& port, ErrorReporter& reporter, std::string_view command, LONG byteCount,
                        Reply& reply) {
  const link::ExchangeResult result = link::StandardExchange(port, reporter, command, 1, byteCount, reply, kQuiet);
  return result.Succeeded() && ReplyIsOk(reply) ? S_OK : E_FAIL;
}

HRESULT ExchangeReportingReplies(CCommPort& port, ErrorReporter& reporter, std::string_view command,
                                 LONG byteCount, Reply& reply) {
  return link::StandardExchange(port, reporter, command, 1, byteCount, reply, kRepliesOnly).hr;
}

HRESULT ExchangeReportingPortFailures(CCommPort& port, ErrorReporter& reporter, std::string_view command,
                                      LONG byteCount, Reply& reply) {
  return link::StandardExchange(port, reporter, command, 1, byteCount, reply, kPortFailuresOnly).hr;
}

LONG ExchangeForStatus(CCommPort& port, ErrorReporter& reporter, std::string_view command, LONG byteCount,
                       Reply& reply) {
  const link::ExchangeResult result = link::StandardExchange(port, reporter, command, 1, byteCount, reply, kQuiet);
  if (result.PortFailed()) return result.portCode;
  // Any other failure (a call from another thread) exchanged nothing either.
  return result.Succeeded() ? 0 : link::PORT_E_RS_SEND;
}

HRESULT ExchangeRaw(CCommPort& port, ErrorReporter& reporter, std::string_view command, LONG byteCount,
                    Reply& reply) {
  const link::ExchangeResult sent = link::SendCommand(port, reporter, command);
  if (!sent.Succeeded()) return sent.hr;
  return link::ReceiveRaw(port, reporter, 1, byteCount, reply).hr;
}

HRESULT SendOnly(CCommPort& port, ErrorReporter& reporter, std::string_view command) {
  return link::SendCommand(port, reporter, command).hr;
}

HRESULT ReceiveLines(CCommPort& port, ErrorReporter& reporter, LONG lineCount, LONG byteCount, Reply& reply) {
  constexpr ExchangePolicy kLinesToCaller{ExchangePolicy::PortFailure::Report, ExchangePolicy::ErrorReply::Return};
  return link::ReceiveReply(port, reporter, lineCount, byteCount, reply, kLinesToCaller).hr;
}

bool ReplyIsOk(const Reply& reply) { return reply.Result().ErrorFlag == 0; }

bool JoinedDataFields(const Reply& reply, std::string& text) {
  const LONG last = reply.FieldCount() - 1;
  if (last < 1) return false;
  const LONG begin = reply.FieldOffset(1);
  const LONG end = reply.FieldOffset(last) + static_cast<LONG>(reply.Field(last).size());
  std::string joined;
  for (LONG i = begin; i < end; ++i) {
    const char c = const_cast<Reply&>(reply).Data()[i];
    joined += c == '\0' ? ' ' : c;
  }
  text = std::move(joined);
  return true;
}

}  // namespace tintra
