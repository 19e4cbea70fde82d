// CMemory: the host's view of the instrument's 100 calibration memory channels. It selects the
// current channel by number or ID, renames it, and answers the memory status and reference colour
// of each probe on the current channel. It keeps every channel's ID as last read or written, and
// the memory status of every probe on every channel visited, so that going back to a channel
// costs one command.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "TintraSrvr.h"
#include "model/instrument_context.h"
#include "model/output_probes.h"
#include "model/probe.h"
#include "object/automation_object.h"
#include "object/id_text.h"

namespace tintra {

inline constexpr LONG kChannelCount = 100;

class CMemory : public AutomationObject<CMemory, IMemory, &IID_IMemory, &CLSID_Memory> {
 public:
  // A memory object belongs to an instrument: one without a context is refused (E_INVALIDARG).
  HRESULT FinalConstruct();

  // IMemory.
  STDMETHOD(get_ChannelNO)(LONG* ChannelNOVal) override;
  // Selects channel `newVal` (0 to 99) on the instrument, then brings the probes' memory status
  // up to date, from the cache when a probe has a valid entry for that channel. A failure of the
  // status update does not fail the call.
  STDMETHOD(put_ChannelNO)(LONG newVal) override;
  STDMETHOD(get_ChannelID)(BSTR* ChannelIDVal) override;
  // Selects the lowest-numbered channel whose ID is `newVal` (compared as IDs are).
  STDMETHOD(put_ChannelID)(BSTR newVal) override;
  // The reference colour of the probe whose current or default ID is `ProbeIDVal`, as last read.
  STDMETHOD(GetReferenceColor)(BSTR ProbeIDVal, float* XVal, float* YVal, float* LvVal) override;
  // Gives the current channel the ID `ChannelIDVal`: at most 10 characters, no control character,
  // no double-byte character, and no channel's ID already.
  STDMETHOD(SetChannelID)(BSTR ChannelIDVal) override;
  STDMETHOD(GetMemoryStatus)(LONG ProbeNOVal, LONG* CalProbeSNOVal, LONG* RefProbeSNOVal,
                             LONG* CalModeVal) override;
  // Calibration data files (memory_caldata.cpp): the data of probe `ProbeNOVal` on the current
  // channel, compared with a file (0 equal, -2 equal but for the last two characters, -1 else),
  // saved to a file (which is replaced whole, never left half-written), or loaded from a file.
  STDMETHOD(CheckCalData)(LONG ProbeNOVal, BSTR FileNameVal, LONG* ResultVal) override;
  STDMETHOD(CopyToFile)(LONG ProbeNOVal, BSTR FileNameVal) override;
  STDMETHOD(CopyFromFile)(LONG ProbeNOVal, BSTR FileNameVal) override;

  // Wiring by the instrument's connect, in this order.
  void SetMemoryStatusRec(LONG number, std::shared_ptr<ProbeMemoryStatus> record);
  void SetProbe(LONG number, ComObject<CProbe>* probe);
  void SetOutputProbes(ComObject<COutputProbes>* outputProbes);
  void SetDisplayProbeDigit(std::string digit) { DisplayProbeDigit = std::move(digit); }
  void SetChannel(LONG number, std::string id);
  // Reads the ID of every channel from the instrument, then selects the current channel again.
  HRESULT ReadChannelIDs();
  // Brings the probes' records up to date for the current channel: from the cache unless `force`
  // is 1 or no probe has a valid entry there, else from the instrument; the records then go to
  // the cache. Failures are reported, never returned.
  void RefreshMemoryStatus(LONG force);
  // Marks every cached entry of every probe with a record invalid.
  void InvalidateMemoryStatus();

 protected:
  explicit CMemory(std::shared_ptr<InstrumentContext> context);
  ~CMemory() = default;

 private:
  HRESULT ReadMemoryStatus();
  HRESULT ReadProbeMemoryStatus(LONG number);
  HRESULT CheckTransfer(LONG number, BSTR name);
  HRESULT ReadCalData(LONG number, std::string& data);
  HRESULT WriteCalData(LONG number, std::string_view data);
  HRESULT ReadCalDataFile(BSTR name, std::string& data);
  HRESULT WriteCalDataFile(BSTR name, std::string_view data);
  bool CurrentChannelIsCached() const { return ChannelNO >= 0 && ChannelNO < kChannelCount; }

  std::shared_ptr<InstrumentContext> Context;  // the port and the probe alias table
  LONG ChannelNO = -1;
  IdText ChannelID;
  // Counted, so that a client keeping the memory object after releasing the instrument still
  // reaches what it reads; none of them refers back to this object.
  std::array<ObjectPtr<CProbe>, kProbeCount> ProbeObjs;
  ObjectPtr<COutputProbes> OutputProbesObj;
  std::string DisplayProbeDigit;
  std::array<std::string, kChannelCount> ChannelIDs;
  std::array<std::array<ProbeMemoryStatus, kChannelCount>, kProbeCount> MemoryStatusCache{};
  std::array<std::shared_ptr<ProbeMemoryStatus>, kProbeCount> ProbeMemoryStatusRecs;
};

}  // namespace tintra
