// The measuring cycle: the two halves of a measurement, Measure, which runs both, and the reading
// of the per-probe reply lines. The JEITA flicker mode's own steps are in kro_jeita.cpp.
#include "model/kro.h"
#include "model/measure_kind.h"

namespace tintra {

namespace {

// Of the four line kinds below only kFmaNewFirmware sets the last flag, with which this code on
// one line fails every probe.
constexpr LONG kCode51 = 51;

void StoreColour(CProbe& probe, const std::array<double, kMaxLineValues>& v) { probe.StoreXYZ(v[0], v[1], v[2]); }
// The analyser line carries R, B, G.
void StoreAnalyzer(CProbe& probe, const std::array<double, kMaxLineValues>& v) {
  probe.StoreAnalyzerRGB(static_cast<float>(v[0]), static_cast<float>(v[2]), static_cast<float>(v[1]));
}
void StoreFma(CProbe& probe, const std::array<double, kMaxLineValues>& v) {
  probe.StoreFlckrFMA(static_cast<float>(v[0]));
}
// A JEITA line carries a result code and no values; the samples come later, through
// TransferWaveforms.
void StoreNothing(CProbe&, const std::array<double, kMaxLineValues>&) {}

// The first number is the reply length per probe, so three probes in a colour mode make 3 * 38 =
// 114 bytes to receive.
constexpr MeasureKind kColour{38, 3, &CProbe::SetRD, &CProbe::InvalidateColor, &StoreColour, false};
constexpr MeasureKind kAnalyzer{38, 3, &CProbe::SetRAD, &CProbe::InvalidateRGB, &StoreAnalyzer, false};
constexpr MeasureKind kFma{14, 1, &CProbe::SetRFMA, &CProbe::InvalidateFlckrFMA, &StoreFma, false};
constexpr MeasureKind kFmaNewFirmware{14, 1, &CProbe::SetRFMA, &CProbe::InvalidateFlckrFMA, &StoreFma, true};
constexpr MeasureKind kJeitaLines{8, 0, &CProbe::SetRJEITA, &CProbe::InvalidateFlckrJEITA, &StoreNothing, false};

}  // namespace

// JEITA flicker mode has no case here and would fall through to kColour, so ReceiveMeasurement
// branches off before asking.
const MeasureKind& MeasureKindOf(LONG displayMode, LONG versionFlag) {
  if (IsAnalyzerMode(displayMode)) return kAnalyzer;
  if (displayMode == kFmaFlickerMode) return versionFlag == 1 ? kFmaNewFirmware : kFma;
  return kColour;
}

const MeasureKind& JeitaLinesKind() { return kJeitaLines; }

// A failed start returns at once, since no reply may be on its way to receive.
STDMETHODIMP CKro::Measure(LONG) {
  return Guarded([&]() -> HRESULT {
    constexpr LONG kCount = 10;
    const HRESULT hr = StartMeasurement(kCount);
    if (FAILED(hr)) return hr;
    return ReceiveMeasurement(kCount);
  });
}

// Sends the command and leaves its reply unread for ReceiveMeasurement, which picks the line
// format from the display mode again; the mode must therefore stay the same between the two.
HRESULT CKro::StartMeasurement(LONG count) {
  return Guarded([&]() -> HRESULT {
    LONG probes = 0;
    HRESULT hr = CountOutputProbes(probes);
    if (FAILED(hr)) return hr;
    std::string_view command = "XYZ";
    if (IsAnalyzerMode(Status.DisplayMode) || Status.DisplayMode == kFmaFlickerMode) {
      command = "MES";
    } else if (Status.DisplayMode == kJeitaFlickerMode) {
      // This comes before "FGD,1" is sent because the pre-check runs exchanges of its own and may
      // switch the display mode and the display probe.
      hr = StartJeita(count, probes);
      if (FAILED(hr)) return hr;
      command = "FGD,1";
    }
    return SendOnly(Context->Port(), *this, command);
  });
}

// All lines are evaluated before a failure is reported, so after kMeasurementFailed the probes
// that succeeded can still hold new values and each probe's code tells which failed.
HRESULT CKro::ReceiveMeasurement(LONG) {
  return Guarded([&]() -> HRESULT {
    LONG probes = 0;
    HRESULT hr = CountOutputProbes(probes);
    if (FAILED(hr)) return hr;
    LineFailures failed{};
    if (Status.DisplayMode == kJeitaFlickerMode) {
      hr = ReceiveJeita(probes, failed);
    } else {
      const MeasureKind& kind = MeasureKindOf(Status.DisplayMode, VersionFlag);
      Reply reply;
      hr = ReceiveLines(Context->Port(), *this, probes, kind.bytesPerLine * probes, reply);
      if (FAILED(hr)) return hr;
      hr = EvaluateLines(kind, reply, probes, failed);
    }
    if (FAILED(hr)) return hr;
    for (const bool f : failed) {
      if (f) return Fail(ServerDetail::kMeasurementFailed);
    }
    return S_OK;
  });
}

HRESULT CKro::CountOutputProbes(LONG& count) {
  if (!OutputProbesRef) return Fail(ServerDetail::kNonexistentObject);
  count = 0;
  const HRESULT hr = OutputProbesRef->get_Count(&count);
  if (FAILED(hr)) return Fail(ServerDetail::kSdkProblem, hr);
  if (count <= 0) return Fail(ServerDetail::kNoOutputProbes);
  // The instrument measures at most one line per probe.
  if (count > kProbeCount) return Fail(ServerDetail::kSdkProblem, E_UNEXPECTED);
  return S_OK;
}

// OutputProbesRef must be set, which CountOutputProbes checks first. Errors go back unreported,
// leaving the caller to choose the code.
HRESULT CKro::OutputProbeNumber(LONG position, LONG& number) {
  VARIANT index;
  VariantInit(&index);
  index.vt = VT_I4;
  index.lVal = position;
  ComPtr<IProbe> probe;
  const HRESULT hr = OutputProbesRef->get_Item(index, &probe);
  if (FAILED(hr)) return hr;
  return probe->get_Number(&number);
}

HRESULT CKro::OutputProbeAt(LONG position, CProbe*& probe, LONG* number) {
  LONG found = 0;
  const HRESULT hr = OutputProbeNumber(position, found);
  if (FAILED(hr)) return hr;
  // The number is checked before it serves as an index: probe n sits at n - 1. On failure the
  // caller's probe and number stay untouched.
  if (found < 1 || found > kProbeCount || ProbeObjs[found - 1] == nullptr) return E_UNEXPECTED;
  probe = ProbeObjs[found - 1];
  if (number != nullptr) *number = found;
  return S_OK;
}

HRESULT CKro::EvaluateLines(const MeasureKind& kind, const Reply& reply, LONG count, LineFailures& failed) {
  bool aborted = false;
  LONG abortCode = 0;
  bool code51Seen = false;
  for (LONG m = 0; m < count; ++m) {
    CProbe* probe = nullptr;
    const HRESULT hr = OutputProbeAt(count - m, probe);
    if (FAILED(hr)) return Fail(ServerDetail::kSdkProblem, hr);
    if (aborted) {
      failed[m] = true;
      (probe->*kind.invalidate)();
      (probe->*kind.setCode)(abortCode);
      continue;
    }
    const MeasurementLine line = ReadMeasurementLine(reply, m, kind.valueCount);
    if (!line.errorReply && line.zeroCalibrationRequest) FireExeCalZero();
    (probe->*kind.setCode)(line.code);
    if (line.ok) {
      kind.store(*probe, line.values);
      continue;
    }
    failed[m] = true;
    (probe->*kind.invalidate)();
    // Other failures concern just this probe, and the next line is read as usual.
    if (!line.errorReply || !IsAbortCode(line.code)) continue;
    if (kind.code51FailsAll && line.code == kCode51) {
      code51Seen = true;
    } else {
      aborted = true;
      abortCode = line.code;
    }
  }
  if (!code51Seen) return S_OK;
  // This waits until all lines are read because it overrides them: values stored above are
  // invalidated too, and code 51 replaces each probe's own code, even one from a later abort.
  for (LONG m = 0; m < count; ++m) {
    CProbe* probe = nullptr;
    const HRESULT hr = OutputProbeAt(count - m, probe);
    if (FAILED(hr)) return Fail(ServerDetail::kSdkProblem, hr);
    failed[m] = true;
    (probe->*kind.invalidate)();
    (probe->*kind.setCode)(kCode51);
  }
  return S_OK;
}

}  // namespace tintra
