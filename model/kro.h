// CKro: one connected instrument. It owns the instrument's shared context (port, probe alias
// table, memory-status records), creates its probes, probe collection, output probe set and
// memory object when it connects, keeps the copy of the instrument's settings, and holds the
// named port mutex that keeps a second instrument object, in any process, off the same port
// number. It is also the source of the zero-calibration event and the home of the option command.
#pragma once

#include <windows.h>
#include <oaidl.h>
#include <ocidl.h>

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "TintraSrvr.h"
#include "model/instrument_context.h"
#include "model/kro_alias_id.h"
#include "model/kro_status.h"
#include "model/memory.h"
#include "model/output_probes.h"
#include "model/probe.h"
#include "model/probes.h"
#include "object/automation_object.h"
#include "object/connection_point.h"
#include "object/provide_class_info.h"

namespace tintra {

struct MeasureKind;

class CKro : public AutomationObject<CKro, IKro, &IID_IKro, &CLSID_Kro>,
             public DispatchImpl<CKro, IKroOption, &IID_IKroOption>,
             public ConnectionPointContainerImpl<&DIID__IKroEvents>,
             public ProvideClassInfoImpl<&CLSID_Kro> {
 public:
  // IKro (with IDispatch through it), IKroOption, error-info support for IKro only, the
  // connection-point container for _IKroEvents and the class information.
  static const InterfaceEntry<CKro>* InterfaceMap();
  HRESULT FinalConstruct();
  // Teardown: closes the port and releases the port mutex; nothing is sent to the instrument.
  void FinalRelease();

  // Connects instrument `number` (1 to 5) with the probes whose digits `connectString` holds
  // (probe 1 among them), on port `port`: USB for 0, USB or COM for 1 to 4 as the port kind
  // decides, COM for 5 to 255; `baudRate` is checked and used on COM only. Locks the instrument's
  // keys, reads its settings, builds the probe objects and identifies the model.
  HRESULT Connect(LONG number, const IdText& connectString, LONG port, LONG baudRate);
  // -1 not yet known, 0 RS-232, 1 USB: set from what the root remembers, read back after Connect.
  void SetPortKind(LONG kind) { PortKind = kind; }
  LONG GetPortKind() const { return PortKind; }
  // The root's instrument-ID table, which get_ID and put_ID read and write.
  void SetKroAliasTable(std::shared_ptr<CKroAliasID> table) { KroAliasTable = std::move(table); }
  const IdText& GetDefaultID() const { return DefaultID; }
  // Takes the collection's first probe as the single probe (AutoConnect); a failure is ignored.
  void TakeSingleProbe();
  // Calls ExeCalZero on every connected sink; a sink's failure is ignored.
  void FireExeCalZero();

  // For the measurement cycle and tests.
  const KroStatus& CurrentStatus() const { return Status; }
  LONG GetModelCode() const { return ModelCode; }
  LONG GetVersionFlag() const { return VersionFlag; }

  // The two halves of a measurement (kro_measure.cpp), also run by the collection for all its
  // instruments at once: the first sends the measuring command of the display mode and returns,
  // the second reads the replies and hands each output probe its values. `count` matters only to
  // the JEITA flicker mode (1 to 20).
  HRESULT StartMeasurement(LONG count);
  HRESULT ReceiveMeasurement(LONG count);

  // IKro: object accessors. 400/410 for a null out-pointer, 400/425 before a successful Connect.
  STDMETHOD(get_Probes)(IProbes** ProbesVal) override;
  STDMETHOD(get_OutputProbes)(IOutputProbes** OutputProbesVal) override;
  STDMETHOD(get_Memory)(IMemory** MemoryVal) override;
  STDMETHOD(get_SingleProbe)(IProbe** SingleProbeVal) override;
  // 0 OFF, 1 ON, 2 REMOTE_LOCK; nothing is stored.
  STDMETHOD(put_RemoteMode)(LONG newVal) override;

  // IKro: settings (kro_settings.cpp). Getters answer from the copy of the settings; setters
  // send one command and change the copy only when the instrument accepts it.
  STDMETHOD(get_DisplayProbe)(BSTR* DisplayProbeVal) override;
  STDMETHOD(put_DisplayProbe)(BSTR newVal) override;
  // The display probe by number (1 to 5, a connected probe); it then reads back as "Pn".
  STDMETHOD(SetDisplayProbe)(LONG ProbeNumberVal) override;
  STDMETHOD(get_SyncMode)(float* SyncModeVal) override;
  STDMETHOD(put_SyncMode)(float newVal) override;
  STDMETHOD(get_DisplayMode)(LONG* DisplayModeVal) override;
  STDMETHOD(put_DisplayMode)(LONG newVal) override;
  STDMETHOD(get_DisplayDigits)(LONG* DisplayDigitsVal) override;
  STDMETHOD(put_DisplayDigits)(LONG newVal) override;
  STDMETHOD(get_AveragingMode)(LONG* AveragingModeVal) override;
  STDMETHOD(put_AveragingMode)(LONG newVal) override;
  STDMETHOD(get_BrightnessUnit)(LONG* BrightnessUnitVal) override;
  STDMETHOD(put_BrightnessUnit)(LONG newVal) override;
  STDMETHOD(get_KROType)(BSTR* KROTypeVal) override;
  STDMETHOD(get_KROVersion)(BSTR* KROVersionVal) override;
  STDMETHOD(get_Number)(LONG* NumberVal) override;
  STDMETHOD(get_PortID)(BSTR* PortIDVal) override;
  STDMETHOD(get_ID)(BSTR* KroIDVal) override;
  STDMETHOD(put_ID)(BSTR newVal) override;
  STDMETHOD(get_CalStandard)(LONG* CalStandardVal) override;

  // IKro: measurement (kro_measure.cpp). Runs both halves; `newVal` is ignored.
  STDMETHOD(Measure)(LONG newVal) override;

  // IKro: calibration (kro_calibration.cpp). One exchange each, guarded by the display mode and
  // the calibration modes; the calibration modes and done flags change only on an "OK" reply.
  STDMETHOD(CalZero)() override;
  STDMETHOD(SetAnalyzerCalMode)() override;
  STDMETHOD(ResetAnalyzerCalMode)() override;
  STDMETHOD(SetAnalyzerCalData)(LONG ColorVal) override;
  STDMETHOD(SetLvxyCalMode)() override;
  STDMETHOD(ResetLvxyCalMode)() override;
  STDMETHOD(SetLvxyCalData)(LONG ColorVal, float XVal, float YVal, float LvVal) override;
  STDMETHOD(Enter)() override;
  STDMETHOD(SetPWROnStatus)() override;
  STDMETHOD(put_CalStandard)(LONG newVal) override;

  // IKro: analog ranges (kro_range.cpp). Each asks for the display mode, switches to one that
  // addresses its kind of range when needed and switches back; the display mode kept in the
  // settings never changes. A port failure of the mode query (and of the get members' range
  // query) is returned as the port's own code, without a report.
  STDMETHOD(SetAnalogRange)(float Range1Val, float Range2Val) override;
  STDMETHOD(SetFMAAnalogRange)(float RangeVal) override;
  STDMETHOD(GetAnalogRange)(float* Range1Val, float* Range2Val) override;
  STDMETHOD(GetFMAAnalogRange)(float* RangeVal) override;

  // IKroOption (kro_option.cpp): sends `CommandVal` as it stands and returns the reply line
  // uninterpreted, an error reply included. A text longer than 98 characters, a null text or one
  // holding a carriage return or line feed is refused with 400/402 before anything is sent.
  STDMETHOD(Command)(BSTR CommandVal, BSTR* ResponseVal) override;

  // Both bases answer QueryInterface alike; the object's own map decides.
  using AutomationObject<CKro, IKro, &IID_IKro, &CLSID_Kro>::ReportError;

 protected:
  CKro() = default;
  ~CKro() = default;

 private:
  HRESULT ConnectSteps(LONG number, const IdText& connectString, LONG port, LONG baudRate);
  HRESULT OpenPort(LONG port, LONG baudRate, CommParam& param);
  HRESULT BuildObjects(LONG number, const IdText& connectString);
  LONG ReadStatus();
  HRESULT Identify(bool versionOnly);
  // The standard exchange of a setter: one reply line of 5 bytes.
  HRESULT Exchange(std::string_view command);
  // "DPR" with `number`; on success the display probe reads as `shownAs` and the memory object
  // puts this probe back after a status read.
  HRESULT SendDisplayProbe(LONG number, const IdText& shownAs);
  // Creates the port mutex of `port` as its owner; when it exists already, reports `taken`.
  HRESULT TakePortMutex(LONG port, ServerDetail taken);
  void ReleasePortMutex();
  // The number of the probe DisplayProbeText names; 0 when that is no connected probe.
  LONG DisplayProbeNumber() const;
  // The analog-range members' mode query, mode switch and range query (kro_range.cpp).
  LONG QueryDisplayMode(LONG assumed, LONG& mode);
  template <class Body>
  HRESULT InRangeMode(bool fma, Body&& body);
  LONG QueryRanges(LONG byteCount, float* first, float* second);

  // The measuring cycle (kro_measure.cpp; the JEITA flicker mode in kro_jeita.cpp).
  using LineFailures = std::array<bool, kProbeCount>;
  // The number of output probes: 400/404 when the set cannot tell, 400/429 when it is empty.
  HRESULT CountOutputProbes(LONG& count);
  // The number of the output probe at `position` (1 = first), as the output probe set has it.
  HRESULT OutputProbeNumber(LONG position, LONG& number);
  // The probe object of the output probe at `position`, and its number.
  HRESULT OutputProbeAt(LONG position, CProbe*& probe, LONG* number = nullptr);
  // Hands each of the `count` lines of `reply` to the probe it belongs to (line m to the output
  // probe at position count - m) as `kind` says, marking the failed ones.
  HRESULT EvaluateLines(const MeasureKind& kind, const Reply& reply, LONG count, LineFailures& failed);
  // `count` is the measurement's argument, `probes` the number of output probes.
  HRESULT StartJeita(LONG count, LONG probes);
  HRESULT FlickerPrecheck(LONG probes);
  HRESULT ReceiveJeita(LONG count, LineFailures& failed);
  HRESULT TransferWaveforms(LONG count, LineFailures& failed);
  HRESULT PutBackDisplayProbe();
  HRESULT SelectDisplayProbe(LONG number);
  // One of the object accessors: `reference` with one more reference, 400/425 while it is null.
  template <class Itf>
  HRESULT HandOut(const ComPtr<Itf>& reference, Itf** out);

  std::shared_ptr<InstrumentContext> Context;  // the port, the probe alias table, the records
  std::shared_ptr<CKroAliasID> KroAliasTable;
  KroStatus ConnectStatus;
  KroStatus Status;
  std::optional<IdText> DisplayProbeText;
  HANDLE PortMutex = nullptr;
  HANDLE PendingMutex = nullptr;  // taken by Connect, installed as PortMutex at the end
  IdText DefaultID;
  LONG Number = -1;
  ComPtr<IProbes> ProbesRef;
  ComPtr<IOutputProbes> OutputProbesRef;
  ComPtr<IMemory> MemoryRef;
  ComPtr<IProbe> SingleProbeRef;
  // The same three objects, for their internal operations; ProbesRef and the others keep them.
  ComObject<CProbes>* ProbesObj = nullptr;
  ComObject<COutputProbes>* OutputProbesObj = nullptr;
  ComObject<CMemory>* MemoryObj = nullptr;
  // The connected probes, held by the probe collection; null where a probe is not connected.
  std::array<ComObject<CProbe>*, kProbeCount> ProbeObjs{};
  LONG LvxyCalMode = 0;
  std::array<LONG, 4> LvxyCalDone{};  // white, red, green, blue
  LONG ModelCode = -1;
  LONG VersionFlag = 0;
  LONG PrecheckError = 0;
  LONG RestoreDisplayProbe = 0;
  std::array<LONG, kProbeCount> PrecheckCode{};
  LONG PortKind = -1;
  CommParam PortParam;
};

}  // namespace tintra
