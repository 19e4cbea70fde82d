// CProbes: the probes connected to one instrument, by position, by ID or by number, and the
// renaming of a probe. Entries are keyed by the ID each probe had when it was added (its default
// ID), in ID order, which is the order of probe numbers; keys do not follow later renames, so a
// renamed probe is found under both texts.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <memory>

#include "TintraSrvr.h"
#include "model/instrument_context.h"
#include "object/automation_collection.h"

namespace tintra {

class CProbes : public AutomationCollection<CProbes, IProbes, &IID_IProbes, &CLSID_Probes, IProbe, IdOrder> {
 public:
  static constexpr ServerDetail kIdNotFound = ServerDetail::kInvalidProbeId;
  static constexpr ServerDetail kNumberNotFound = ServerDetail::kInvalidProbeNumber;

  // A collection belongs to an instrument: one without a context is refused (E_INVALIDARG).
  HRESULT FinalConstruct();

  // Gives probe `ProbeNumberVal` (1 to 5, connected or not) the ID `ProbeIDVal`, which no probe
  // may hold yet (its own current ID included). Default IDs of other numbers are allowed.
  STDMETHOD(SetProbeID)(LONG ProbeNumberVal, BSTR ProbeIDVal) override;

  // Enters `probe` under its current ID and takes a reference; when the ID cannot be read, that
  // failure is returned and nothing is added.
  HRESULT AddProbe(IProbe* probe) { return AddUnderCurrentId(probe); }

 protected:
  explicit CProbes(std::shared_ptr<InstrumentContext> context);
  ~CProbes() = default;

 private:
  std::shared_ptr<InstrumentContext> Context;  // the alias table
};

}  // namespace tintra
