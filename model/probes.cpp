/*
 * Construction without a context is refused because SetProbeID dereferences it unchecked to rename
 * an entry in the alias table.
 */
#include "probes.h"

#include <utility>


namespace tintra {

CProbes::CProbes(std::shared_ptr<InstrumentContext> context) : Context(std::move(context)) {}

HRESULT CProbes::FinalConstruct() { return Context ? S_OK : E_INVALIDARG; }

STDMETHODIMP CProbes::SetProbeID(LONG ProbeNumberVal, BSTR ProbeIDVal) {
  return Guarded([&] { return RenameNumber(Context->ProbeAliasTable(), ProbeNumberVal, ProbeIDVal); });
}

}  // namespace tintra
