#include "link/exchange.h"

#include <string>

namespace {

HRESULT PortFailed(tintra::ErrorReporter& reporter, LONG code, const ExchangePolicy& policy) {
  if (policy.portFailure == ExchangePolicy::PortFailure::Return) return code;
  reporter.ReportError(tintra::kCategoryPort, code);
  return E_FAIL;
}

}  // namespace

HRESULT SendCommand(CCommPort& port, tintra::ErrorReporter& reporter, std::string_view command,
                    ExchangePolicy policy) {
  if (!port.OnOwnerThread()) return RPC_E_WRONG_THREAD;
  std::string text(command);
  text += '\r';
  // The port sends NUL-terminated text, so a command holding a NUL goes out as far as the NUL.
  LONG code = port.Send(text.c_str());
  return code != 0 ? PortFailed(reporter, code, policy) : S_OK;
}

HRESULT ReceiveRaw(CCommPort& port, tintra::ErrorReporter& reporter, LONG lineCount, LONG byteCount,
                   Reply& reply, ExchangePolicy policy) {
  if (!port.OnOwnerThread()) return RPC_E_WRONG_THREAD;
  reply.Reset();
  LONG code = port.Receive(reply.Data(), reply.Capacity(), lineCount, byteCount);
  return code != 0 ? PortFailed(reporter, code, policy) : S_OK;
}

HRESULT ReceiveReply(CCommPort& port, tintra::ErrorReporter& reporter, LONG lineCount, LONG byteCount,
                     Reply& reply, ExchangePolicy policy) {
  HRESULT hr = ReceiveRaw(port, reporter, lineCount, byteCount, reply, policy);
  if (hr != S_OK) return hr;
  reply.Split(lineCount);
  if (lineCount > 1 || policy.errorReply == ExchangePolicy::ErrorReply::Return) return S_OK;
  KroResult result = reply.Result();
  if (result.ErrorFlag == 0) return S_OK;
  reporter.ReportError(tintra::kCategoryInstrument, result.Code);
  return tintra::KroCodeResult(result.Code);
}

HRESULT StandardExchange(CCommPort& port, tintra::ErrorReporter& reporter, std::string_view command,
                         LONG lineCount, LONG byteCount, Reply& reply, ExchangePolicy policy) {
  HRESULT hr = SendCommand(port, reporter, command, policy);
  if (hr != S_OK) return hr;
  return ReceiveReply(port, reporter, lineCount, byteCount, reply, policy);
}
