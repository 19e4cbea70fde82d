/*
 * Starts a measurement on every configured instrument in one pass and collects the replies in a
 * second, which is accepted only after a fully successful start. The passes share three pieces of
 * state: SendResults holds each slot's last outcome, AwaitingReply marks the replies still to be
 * read, and MeasurePending opens the second pass.
 */
#include "kros.h"

#include <utility>


namespace tintra {

namespace {
constexpr LONG kMeasureArgument = 10;
}  // namespace

CKros::CKros(std::shared_ptr<CKroAliasID> table) : KroAliasTable(std::move(table)) {}

HRESULT CKros::FinalConstruct() { return KroAliasTable ? S_OK : E_INVALIDARG; }

void CKros::SetKroObj(LONG number, ComObject<CKro>* kro) {
  if (number >= 1 && number <= kKroCount) KroObjs[number - 1] = ObjectPtr<CKro>(kro);
}

HRESULT CKros::FirstFailure() const {
  for (HRESULT result : SendResults) {
    if (result != S_OK) return result;
  }
  return S_OK;
}

// The instruments report their own failures; the collection adds nothing to them.
STDMETHODIMP CKros::SendMsr() {
  return Guarded([&]() -> HRESULT {
    for (LONG index = 0; index < kKroCount; ++index) {
      ComObject<CKro>* kro = KroObjs[index].Get();
      // An empty slot counts as S_OK, so gaps do not fail the pass. Every slot is rewritten, which
      // also clears earlier failures.
      SendResults[index] = kro != nullptr ? kro->StartMeasurement(kMeasureArgument) : S_OK;
      AwaitingReply[index] = kro != nullptr && SendResults[index] == S_OK;
    }
    const HRESULT failure = FirstFailure();
    if (failure != S_OK) return failure;
    MeasurePending = true;
    return S_OK;
  });
}

STDMETHODIMP CKros::ReceiveMsr() {
  return Guarded([&]() -> HRESULT {
    if (!MeasurePending) return Fail(ServerDetail::kCannotExecuteNow);
    for (LONG index = 0; index < kKroCount; ++index) {
      if (!AwaitingReply[index]) continue;
      // Cleared before the read, so that a failed receipt is not tried again; its code stays in
      // SendResults until the next SendMsr.
      AwaitingReply[index] = false;
      SendResults[index] = KroObjs[index]->ReceiveMeasurement(kMeasureArgument);
    }
    const HRESULT failure = FirstFailure();
    if (failure != S_OK) return failure;
    MeasurePending = false;
    return S_OK;
  });
}

STDMETHODIMP CKros::SetKroID(LONG KroNumberVal, BSTR KroIDVal) {
  return Guarded([&] { return RenameNumber(*KroAliasTable, KroNumberVal, KroIDVal); });
}

}  // namespace tintra
