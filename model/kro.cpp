#include "kro.h"

#include <utility>

#include "model/automation_text.h"
#include "model/instrument_link.h"
#include "model/server_flags.h"

namespace tintra {

namespace {

constexpr LONG kRemoteLock = 2;
// An instrument failure that has no code of its own: a port failure during the connect.
constexpr LONG kUnreadableInstrumentCode = 99;
// An open that failed, whatever the port's own code was.
constexpr LONG kOpenFailedCode = -299;
constexpr HRESULT kOpenFailedResult = MAKE_HRESULT(SEVERITY_ERROR, FACILITY_ITF, 299);

bool IsSerialBaudRate(LONG rate) {
  for (const LONG listed : {300, 600, 1200, 2400, 4800, 9600, 19200, 38400}) {
    if (rate == listed) return true;
  }
  return false;
}

IdText DecimalText(LONG value) {
  const std::string digits = std::to_string(value);
  return IdText(digits.begin(), digits.end());
}

// The model code of an identification reply's model text.
LONG ModelCodeOf(std::string_view model) {
  if (model == "Kro-B2") return 0;
  if (model == "Kro-B2S") return 1;
  if (model == "Kro-A1") return 2;
  if (model == "Kro-C3") return 5;
  return 3;
}

}  // namespace

const InterfaceEntry<CKro>* CKro::InterfaceMap() {
  static const InterfaceEntry<CKro> map[] = {
      MapEntry<CKro, IKro>(IID_IKro),
      MapEntry<CKro, IKro>(IID_IDispatch),
      MapEntry<CKro, IKroOption>(IID_IKroOption),
      MapEntry<CKro, ISupportErrorInfo>(IID_ISupportErrorInfo),
      MapEntry<CKro, IConnectionPointContainer>(IID_IConnectionPointContainer),
      MapEntry<CKro, IProvideClassInfo>(IID_IProvideClassInfo),
      {nullptr, nullptr},
  };
  return map;
}

HRESULT CKro::FinalConstruct() {
  Context = std::make_shared<InstrumentContext>();
  return S_OK;
}

// Children may outlive the instrument: they keep the context, and find its port closed.
void CKro::FinalRelease() {
  Context->Port().Close();
  ReleasePortMutex();
  if (PendingMutex != nullptr) {
    ReleaseMutex(PendingMutex);
    CloseHandle(PendingMutex);
    PendingMutex = nullptr;
  }
  EventPoint().DisconnectAll();
}

HRESULT CKro::TakePortMutex(LONG port, ServerDetail taken) {
  const IdText name = IdText(OLESTR("Mutex")) + DecimalText(port);
  HANDLE mutex = CreateMutexW(nullptr, TRUE, name.c_str());
  if (mutex == nullptr) return Fail(ServerDetail::kApiFailed);
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    CloseHandle(mutex);
    return Fail(taken);
  }
  PendingMutex = mutex;
  return S_OK;
}

void CKro::ReleasePortMutex() {
  HANDLE& held = PortMutex != nullptr ? PortMutex : PendingMutex;
  if (held == nullptr) return;
  ReleaseMutex(held);
  CloseHandle(held);
  held = nullptr;
}

HRESULT CKro::Connect(LONG number, const IdText& connectString, LONG port, LONG baudRate) {
  return Guarded([&] { return ConnectSteps(number, connectString, port, baudRate); });
}

HRESULT CKro::ConnectSteps(LONG number, const IdText& connectString, LONG port, LONG baudRate) {
  if (number < 1 || number > kKroCount) return Fail(ServerDetail::kInvalidKroNumber);
  DefaultID = DefaultKroID(number);

  HRESULT hr = TakePortMutex(port, ServerDetail::kPortInUse);
  if (FAILED(hr)) return hr;
  CommParam param;
  hr = OpenPort(port, baudRate, param);
  if (FAILED(hr)) return hr;

  if (FAILED(put_RemoteMode(kRemoteLock))) {
    ReleasePortMutex();
    ReportError(kCategoryInstrument, kUnreadableInstrumentCode);
    return KroCodeResult(kUnreadableInstrumentCode);
  }
  if (ReadStatus() != 0) {
    ReleasePortMutex();
    ReportError(kCategoryInstrument, kUnreadableInstrumentCode);
    return KroCodeResult(kUnreadableInstrumentCode);
  }
  // The objects are built while the port is closed and free for others.
  Context->Port().Close();
  ReleasePortMutex();

  hr = BuildObjects(number, connectString);
  if (FAILED(hr)) return hr;

  hr = Identify(false);
  if (FAILED(hr)) return hr;
  return Identify(true);
}

HRESULT CKro::OpenPort(LONG port, LONG baudRate, CommParam& param) {
  constexpr LONG kTimeOut = 15000;
  const auto setUsb = [&] { param = link::InstrumentParam(link::LinkKind::Usb, port, baudRate, kTimeOut); };
  const auto openFailed = [&]() -> HRESULT {
    ReleasePortMutex();
    ReportError(kCategoryPort, kOpenFailedCode);
    return kOpenFailedResult;
  };
  const auto openSerial = [&]() -> HRESULT {
    if (!IsSerialBaudRate(baudRate)) {
      ReleasePortMutex();
      return Fail(ServerDetail::kInvalidBaudRate);
    }
    param = link::InstrumentParam(link::LinkKind::Serial, port, baudRate, kTimeOut);
    if (Context->Port().Open(param) != 0) return openFailed();
    PortKind = 0;
    return S_OK;
  };
  HRESULT hr = S_OK;
  if (port == 0 || PortKind == 1) {
    setUsb();
    if (Context->Port().Open(param) != 0) return openFailed();
  } else if (PortKind == -1 && port >= 1 && port <= 4) {
    setUsb();
    if (Context->Port().Open(param) == 0) {
      PortKind = 1;
    } else {
      hr = openSerial();
    }
  } else {
    hr = openSerial();
  }
  if (SUCCEEDED(hr)) PortParam = param;
  return hr;
}

namespace {

// Creates a child over `context` and asks it for its interface: 600/602 or 600/601 on failure,
// the new object released on the second.
template <class T, class Itf>
HRESULT CreateChild(CKro& reporter, const std::shared_ptr<InstrumentContext>& context, ObjectPtr<T>& object,
                    const IID& iid, ComPtr<Itf>& reference) {
  HRESULT hr = MakeObject(&object, context);
  if (FAILED(hr)) {
    reporter.ReportError(kCategoryObject, static_cast<LONG>(ObjectDetail::kCreationFailed));
    return hr;
  }
  hr = object->QueryInterface(iid, reinterpret_cast<void**>(&reference));
  if (FAILED(hr)) {
    object.Reset();
    reporter.ReportError(kCategoryObject, static_cast<LONG>(ObjectDetail::kInterfaceRefused));
    return hr;
  }
  return S_OK;
}

}  // namespace

HRESULT CKro::BuildObjects(LONG number, const IdText& connectString) {
  ObjectPtr<CMemory> memory;
  ComPtr<IMemory> memoryRef;
  HRESULT hr = CreateChild(*this, Context, memory, IID_IMemory, memoryRef);
  if (FAILED(hr)) return hr;
  ObjectPtr<CProbes> probes;
  ComPtr<IProbes> probesRef;
  hr = CreateChild(*this, Context, probes, IID_IProbes, probesRef);
  if (FAILED(hr)) return hr;

  std::array<ObjectPtr<CProbe>, kProbeCount> connected;
  for (LONG probe = 1; probe <= kProbeCount; ++probe) {
    const OLECHAR digit = static_cast<OLECHAR>(OLESTR('0') + probe);
    const bool requested = connectString.find(digit) != IdText::npos;
    if (probe == 1 && !requested) return Fail(ServerDetail::kProbe1NotConnected);
    if (!requested) continue;
    if (ConnectStatus.AttachedProbes.find(static_cast<char>('0' + probe)) == std::string::npos) {
      return Fail(ServerDetail::kProbeNotConnected);
    }
    ComPtr<IProbe> probeRef;
    hr = CreateChild(*this, Context, connected[probe - 1], IID_IProbe, probeRef);
    if (FAILED(hr)) return hr;
    CProbe& object = *connected[probe - 1].Get();
    object.SetDefaultID(DefaultProbeID(probe));
    object.SetNumber(probe);
    std::shared_ptr<ProbeMemoryStatus> record = SharedProbeMemoryStatus(Context, probe);
    *record = ProbeMemoryStatus{};
    object.SetReference(record);
    Context->ProbeAliasTable().SetID(probe, DefaultProbeID(probe));
    hr = probes->AddProbe(probeRef.Get());
    if (FAILED(hr)) return hr;
    memory->SetMemoryStatusRec(probe, record);
  }

  ObjectPtr<COutputProbes> outputProbes;
  ComPtr<IOutputProbes> outputProbesRef;
  hr = CreateChild(*this, Context, outputProbes, IID_IOutputProbes, outputProbesRef);
  if (FAILED(hr)) return hr;

  hr = TakePortMutex(PortParam.PortNO, ServerDetail::kDuplicateId);
  if (FAILED(hr)) return hr;
  if (Context->Port().Open(PortParam) != 0) {
    ReleasePortMutex();
    ReportError(kCategoryPort, kOpenFailedCode);
    return kOpenFailedResult;
  }

  for (LONG probe = 1; probe <= kProbeCount; ++probe) ProbeObjs[probe - 1] = connected[probe - 1].Get();
  Status = ConnectStatus;
  PortMutex = PendingMutex;
  Number = number;
  PendingMutex = nullptr;
  MemoryRef = std::move(memoryRef);
  MemoryObj = memory.Get();
  ProbesRef = std::move(probesRef);
  ProbesObj = probes.Get();
  OutputProbesRef = std::move(outputProbesRef);
  OutputProbesObj = outputProbes.Get();

  for (LONG probe = 1; probe <= kProbeCount; ++probe) {
    OutputProbesObj->SetProbe(probe, ProbeObjs[probe - 1]);
    MemoryObj->SetProbe(probe, ProbeObjs[probe - 1]);
  }
  OutputProbesObj->SetFromList(TextFromAnsi(ConnectStatus.OutputProbeList));
  MemoryObj->SetOutputProbes(OutputProbesObj);

  DisplayProbeText = IdText(OLESTR("P")) + TextFromAnsi(ConnectStatus.DisplayProbeDigit);
  MemoryObj->SetDisplayProbeDigit(ConnectStatus.DisplayProbeDigit);

  MemoryObj->SetChannel(ConnectStatus.ChannelNO, ConnectStatus.ChannelID);
  MemoryObj->ReadChannelIDs();
  MemoryObj->RefreshMemoryStatus(1);
  return S_OK;
}

// One "IDO" exchange: the model code, or with `versionOnly` the version flag.
HRESULT CKro::Identify(bool versionOnly) {
  Reply reply;
  if (ExchangeForStatus(Context->Port(), *this, "IDO", kResultOnlyBytes, reply) != 0) {
    ReportError(kCategoryInstrument, kUnreadableInstrumentCode);
    return KroCodeResult(kUnreadableInstrumentCode);
  }
  if (!ReplyIsOk(reply)) {
    const LONG code = reply.Result().Code;
    ReportError(kCategoryInstrument, code);
    return KroCodeResult(code);
  }
  if (!versionOnly) {
    ModelCode = ModelCodeOf(reply.Field(1));
    if (ModelCode == 5) ServerWideFlags().KroC3Connected.store(true, std::memory_order_relaxed);
    return S_OK;
  }
  const std::string_view version = reply.Field(2);
  VersionFlag = version.size() >= 5 && version[4] == '1' ? 1 : 0;
  return S_OK;
}

// Each query is answered on one line; an error reply leaves its field as it was.
LONG CKro::ReadStatus() {
  KroStatus& s = ConnectStatus;
  CCommPort& port = Context->Port();
  Reply reply;
  bool ok = false;
  const auto query = [&](std::string_view command, LONG byteCount) {
    const LONG code = ExchangeForStatus(port, *this, command, byteCount, reply);
    ok = code == 0 && ReplyIsOk(reply);
    return code;
  };
  if (LONG code = query("STR,0", 7)) return code;
  if (ok) s.DisplayMode = reply.FieldInt(1);
  if (LONG code = query("STR,1", 7)) return code;
  if (ok) s.SyncMode = reply.FieldInt(1);
  if (LONG code = query("STR,2", 11)) return code;
  if (ok) s.SyncFrequencyText = reply.Field(1);
  if (LONG code = query("STR,3", 8)) return code;
  if (ok) s.ChannelNO = reply.FieldInt(1);
  if (LONG code = query("STR,4", 8)) return code;
  if (ok) JoinedDataFields(reply, s.ChannelID);
  const bool fmaMode = s.DisplayMode == kFmaFlickerMode;
  if (LONG code = query("STR,5", fmaMode ? 9 : 13)) return code;
  if (ok) {
    s.AnalogRange1Text = reply.Field(1);
    if (!fmaMode) s.AnalogRange2Text = reply.Field(2);
  }
  if (LONG code = query("STR,6", 7)) return code;
  if (ok) {
    s.BrightnessUnit = reply.FieldInt(1);
    ServerWideFlags().BrightnessUnitIsFL.store(s.BrightnessUnit == 0, std::memory_order_relaxed);
  }
  if (LONG code = query("STR,7", 7)) return code;
  if (ok) s.AveragingMode = reply.FieldInt(1);
  if (LONG code = query("STR,8", 7)) return code;
  if (ok) s.DisplayDigits = reply.FieldInt(1);
  // The calibration standard is read on channel 0, then the current channel is selected again.
  if (LONG code = query("MCH,00", kResultOnlyBytes)) return code;
  if (ok) {
    if (LONG code = query("STR,9", 7)) return code;
    if (ok) s.CalStandard = reply.FieldInt(1);
  }
  if (LONG code = query(CommandText("MCH").Int(s.ChannelNO, 2), kResultOnlyBytes)) return code;
  if (LONG code = query("STR,10", 11)) return code;
  if (ok) s.AttachedProbes = reply.Field(1);
  if (LONG code = query("STR,11", 7)) return code;
  if (ok) s.DisplayProbeDigit = reply.Field(1);
  if (LONG code = query("STR,12", 11)) return code;
  if (ok) s.OutputProbeList = reply.Field(1);
  if (LONG code = query("STR,13", 7)) return code;
  if (ok) s.AnalyzerCalMode = reply.FieldInt(1);
  if (LONG code = query("STR,14", 13)) return code;
  const std::string_view flags = ok ? reply.Field(1) : std::string_view();
  for (std::size_t k = 0; k < s.AnalyzerCalDone.size(); ++k) {
    s.AnalyzerCalDone[k] = k < flags.size() ? flags[k] - '0' : 0;
  }
  return 0;
}

// ---- object accessors ----

template <class Itf>
HRESULT CKro::HandOut(const ComPtr<Itf>& reference, Itf** out) {
  return Guarded([&]() -> HRESULT {
    if (out == nullptr) return Fail(ServerDetail::kNullPointer);
    if (!reference) return Fail(ServerDetail::kNonexistentObject);
    reference->AddRef();
    *out = reference.Get();
    return S_OK;
  });
}

STDMETHODIMP CKro::get_Probes(IProbes** ProbesVal) { return HandOut(ProbesRef, ProbesVal); }
STDMETHODIMP CKro::get_OutputProbes(IOutputProbes** OutputProbesVal) { return HandOut(OutputProbesRef, OutputProbesVal); }
STDMETHODIMP CKro::get_Memory(IMemory** MemoryVal) { return HandOut(MemoryRef, MemoryVal); }
STDMETHODIMP CKro::get_SingleProbe(IProbe** SingleProbeVal) { return HandOut(SingleProbeRef, SingleProbeVal); }

void CKro::TakeSingleProbe() {
  if (!ProbesRef) return;
  VARIANT first;
  VariantInit(&first);
  first.vt = VT_I4;
  first.lVal = 1;
  SingleProbeRef.Reset();
  ProbesRef->get_Item(first, &SingleProbeRef);
}

STDMETHODIMP CKro::put_RemoteMode(LONG newVal) {
  return Guarded([&]() -> HRESULT {
    if (newVal < 0) return Fail(ServerDetail::kValueTooLow);
    if (newVal > kRemoteLock) return Fail(ServerDetail::kValueTooHigh);
    return Exchange(CommandText("COM").Int(newVal));
  });
}

HRESULT CKro::Exchange(std::string_view command) {
  Reply reply;
  return ExchangeOneLine(Context->Port(), *this, command, kResultOnlyBytes, reply);
}

void CKro::FireExeCalZero() { EventPoint().FireDispatch(1); }

}  // namespace tintra
