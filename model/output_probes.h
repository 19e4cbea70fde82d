// COutputProbes: the output probe set of one instrument, the probes it measures and whose values
// the host may read. Every change of membership is sent to the instrument as its output probe
// list ("OPR") and switches the probe's output flag. A clone is a detached snapshot: copies of
// the members with the values they held, which later measurements and changes do not touch.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <array>
#include <memory>
#include <string>

#include "TintraSrvr.h"
#include "model/instrument_context.h"
#include "model/probe.h"
#include "object/automation_collection.h"
#include "object/com_object.h"

namespace tintra {

class COutputProbes : public AutomationCollection<COutputProbes, IOutputProbes, &IID_IOutputProbes,
                                                  &CLSID_OutputProbes, IProbe, IdOrder> {
 public:
  static constexpr ServerDetail kIdNotFound = ServerDetail::kInvalidProbeId;
  static constexpr ServerDetail kNumberNotFound = ServerDetail::kInvalidArgument;
  // An index neither integer nor text is refused with 400/402, as the probe collection does.

  // A set belongs to an instrument: one without a context is refused (E_INVALIDARG).
  HRESULT FinalConstruct();

  // IOutputProbes (Item, _NewEnum, Count and ItemOfNumber come from the collection helper; the
  // members are keyed by their default IDs).
  // Joins the connected probe whose current or default ID is `ProbeIDVal`; a member already in the
  // set is left as it is, with nothing sent.
  STDMETHOD(Add)(BSTR ProbeIDVal) override;
  // Empties the set and joins every connected probe in ascending number.
  STDMETHOD(AddAll)() override;
  // Empties the set and clears its members' output flags. Nothing is sent: the instrument keeps
  // its list until the next change is sent.
  STDMETHOD(RemoveAll)() override;
  STDMETHOD(Clone)(IOutputProbes** CloneVal) override;

  // Connect: the instrument's connected probes, one per number 1 to 5 (null where none).
  void SetProbe(LONG number, ComObject<CProbe>* probe);
  // Connect: makes the set match the instrument's output list `list` (the digits of the listed
  // probes). Every listed probe joins without its values reset, and only probe 1 gets its
  // output flag; a listed probe that is not connected gives 400/412.
  HRESULT SetFromList(const IdText& list);
  // The digits of the member numbers in ascending order ("135"; empty for an empty set).
  std::string OutputProbeListText() const;

 protected:
  explicit COutputProbes(std::shared_ptr<InstrumentContext> context);
  ~COutputProbes() = default;

 private:
  enum class Joining {
    ByHost,    // Add, AddAll: values reset, output flag set
    FromList,  // SetFromList: values kept, output flag set for probe 1 only
  };
  HRESULT JoinProbe(LONG number, Joining how);
  HRESULT SendOutputProbes();
  HRESULT AddClonedProbe(ComObject<CProbe>* probe);
  // Forgets every member; with `clearOutputFlags` the members' output flags are cleared too.
  void Empty(bool clearOutputFlags);

  std::shared_ptr<InstrumentContext> Context;  // the alias table and the port
  // Counted, unlike the instrument's own slots: a client may keep the set after releasing the
  // instrument and its probe collection, and the set must still reach its probes. Empty in clones.
  std::array<ObjectPtr<CProbe>, kProbeCount> ProbeObjs;
  std::array<LONG, kProbeCount> Selected{};
  LONG IsClone = 0;
};

}  // namespace tintra
