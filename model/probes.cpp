#include "probes.h"

#include <utility>

#include "model/automation_text.h"

namespace tintra {

CProbes::CProbes(std::shared_ptr<InstrumentContext> context) : Context(std::move(context)) {}

HRESULT CProbes::FinalConstruct() { return Context ? S_OK : E_INVALIDARG; }

STDMETHODIMP CProbes::SetProbeID(LONG ProbeNumberVal, BSTR ProbeIDVal) {
  return Guarded([&]() -> HRESULT {
    if (ProbeIDVal == nullptr) return Fail(ServerDetail::kInvalidProbeId);
    if (ProbeNumberVal < 1 || ProbeNumberVal > kProbeCount) return Fail(ServerDetail::kInvalidProbeNumber);
    const IdText id = TextOf(ProbeIDVal);
    CProbeAliasID& table = Context->ProbeAliasTable();
    if (table.FindID(id) >= 0) return Fail(ServerDetail::kDuplicateId);
    table.SetID(ProbeNumberVal, id);
    return S_OK;
  });
}

}  // namespace tintra
