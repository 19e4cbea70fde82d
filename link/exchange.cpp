/*
 * Layers an exchange over the port: StandardExchange runs SendCommand and, only if that succeeds,
 * ReceiveReply, which itself builds on ReceiveRaw and adds the split and the result check. The
 * first failure ends the exchange and travels up unchanged as an ExchangeResult.
 */
#include "link/exchange.h"

#include <string>

namespace tintra::link {
namespace {

ExchangeResult PortFailed(ErrorReporter& reporter, LONG code, const ExchangePolicy& policy) {
  if (policy.portFailure == ExchangePolicy::PortFailure::Report) reporter.ReportError(kCategoryPort, code);
  // The code is returned under either policy, so a caller that chose Return can still report it.
  return {E_FAIL, code};
}

}  // namespace

ExchangeResult SendCommand(CCommPort& port, ErrorReporter& reporter, std::string_view command,
                           ExchangePolicy policy) {
  // Only `hr` is set here; `portCode` stays 0, so PortFailed() is false for a call from the wrong
  // thread.
  if (!port.OnOwnerThread()) return {RPC_E_WRONG_THREAD};
  std::string text(command);
  text += '\r';
  // The port sends NUL-terminated text, so a command holding a NUL goes out as far as the NUL.
  const LONG code = port.Send(text.c_str());
  return code != 0 ? PortFailed(reporter, code, policy) : ExchangeResult{};
}

ExchangeResult ReceiveRaw(CCommPort& port, ErrorReporter& reporter, LONG lineCount, LONG byteCount, Reply& reply,
                          ExchangePolicy policy) {
  if (!port.OnOwnerThread()) return {RPC_E_WRONG_THREAD};
  reply.Reset();
  const LONG code = port.Receive(reply.Data(), reply.Capacity(), lineCount, byteCount);
  return code != 0 ? PortFailed(reporter, code, policy) : ExchangeResult{};
}

ExchangeResult ReceiveReply(CCommPort& port, ErrorReporter& reporter, LONG lineCount, LONG byteCount, Reply& reply,
                            ExchangePolicy policy) {
  const ExchangeResult received = ReceiveRaw(port, reporter, lineCount, byteCount, reply, policy);
  // ReceiveRaw has already reported a port failure if the policy asks for it; reporting again here
  // would double it.
  if (!received.Succeeded()) return received;
  reply.Split(lineCount);
  // Success here says only that the reply arrived: an error line in it still yields S_OK, and the
  // caller must look at the results.
  if (lineCount > 1 || policy.errorReply == ExchangePolicy::ErrorReply::Return) return {};
  const KroResult result = reply.Result();
  if (result.ErrorFlag == 0) return {};
  reporter.ReportError(kCategoryInstrument, result.Code);
  // An instrument error leaves `portCode` at 0, which tells it apart from a failure of the link.
  return {KroCodeResult(result.Code)};
}

ExchangeResult StandardExchange(CCommPort& port, ErrorReporter& reporter, std::string_view command, LONG lineCount,
                                LONG byteCount, Reply& reply, ExchangePolicy policy) {
  const ExchangeResult sent = SendCommand(port, reporter, command, policy);
  if (!sent.Succeeded()) return sent;
  return ReceiveReply(port, reporter, lineCount, byteCount, reply, policy);
}

}  // namespace tintra::link
