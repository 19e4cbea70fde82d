// The JEITA flicker measurement: the pre-check in FMA flicker mode that learns which probes can
// take part (and moves the display probe off a failing one), the single "FGD,1" reply of the
// newer firmware or the per-probe lines of the older one, and the transfer and evaluation of
// each probe's sampled waveform.
#include <vector>

#include "model/kro.h"
#include "model/measure_kind.h"

namespace tintra {

namespace {

constexpr LONG kLowestCount = 1;
constexpr LONG kHighestCount = 20;
constexpr double kHighestFmaFrequency = 130.0;
constexpr LONG kPrecheckLineBytes = 14;
constexpr LONG kWaveformBlocks = 13;
constexpr LONG kWaveformBlockBytes = 247;
// A code of the pre-check below this lets the probe take part in the measurement.
constexpr LONG kFirstFailingCode = 10;
// The result code of a waveform without a zero-frequency component.
constexpr LONG kNoZeroFrequency = -99;

bool TakesPart(LONG precheckCode) { return precheckCode >= 0 && precheckCode < kFirstFailingCode; }

}  // namespace

HRESULT CKro::SelectDisplayProbe(LONG number) {
  const IdText id = DefaultProbeID(number);
  BSTR text = SysAllocStringLen(id.data(), static_cast<UINT>(id.size()));
  if (text == nullptr) return Fail(ServerDetail::kSdkProblem, E_OUTOFMEMORY);
  const HRESULT hr = put_DisplayProbe(text);
  SysFreeString(text);
  if (FAILED(hr)) return Fail(ServerDetail::kSdkProblem, hr);
  return S_OK;
}

HRESULT CKro::PutBackDisplayProbe() {
  if (RestoreDisplayProbe == 0) return S_OK;
  return SelectDisplayProbe(RestoreDisplayProbe);
}

HRESULT CKro::StartJeita(LONG count, LONG probes) {
  if (count < kLowestCount || count > kHighestCount) return Fail(ServerDetail::kInvalidArgument);
  PrecheckError = 0;
  RestoreDisplayProbe = 0;
  if (VersionFlag != 1) return S_OK;
  const HRESULT hr = FlickerPrecheck(probes);
  if (FAILED(hr)) return Fail(ServerDetail::kSdkProblem, hr);
  if (PrecheckError == 0 || RestoreDisplayProbe == 0) return S_OK;
  for (LONG number = 1; number <= kProbeCount; ++number) {
    if (TakesPart(PrecheckCode[number - 1])) return SelectDisplayProbe(number);
  }
  RestoreDisplayProbe = 0;
  return S_OK;
}

HRESULT CKro::FlickerPrecheck(LONG probes) {
  CCommPort& port = Context->Port();
  Reply reply;
  const auto portFailed = [&](LONG code) {
    ReportError(kCategoryPort, code);
    return E_FAIL;
  };
  if (const LONG code = ExchangeForStatus(port, *this, "STR,1", 7, reply)) return portFailed(code);
  if (!ReplyIsOk(reply)) return Fail(ServerDetail::kSdkProblem, E_FAIL);
  const LONG syncCode = reply.FieldInt(1);
  double frequency = 0.0;
  if (syncCode == kInternalSync) {
    if (const LONG code = ExchangeForStatus(port, *this, "STR,2", 11, reply)) return portFailed(code);
    if (ReplyIsOk(reply)) frequency = reply.FieldDouble(1);
  }
  // FMA cannot measure on an external sync or above 130 Hz: measure at NTSC, then go back.
  const bool syncChanged = syncCode == kExternalSync || frequency > kHighestFmaFrequency;
  if (syncChanged) (void)put_SyncMode(static_cast<float>(kNtscSync));

  if (FAILED(put_DisplayMode(kFmaFlickerMode))) return Fail(ServerDetail::kSdkProblem, E_FAIL);
  HRESULT hr = SendOnly(port, *this, "MES");
  if (FAILED(hr)) return hr;
  PrecheckCode.fill(-1);
  hr = ReceiveLines(port, *this, probes, kPrecheckLineBytes * probes, reply);
  if (FAILED(hr)) return hr;
  bool aborted = false;
  LONG abortCode = 0;
  for (LONG m = 0; m < probes; ++m) {
    LONG number = 0;
    hr = OutputProbeNumber(probes - m, number);
    if (FAILED(hr)) return Fail(ServerDetail::kSdkProblem, hr);
    if (number < 1 || number > kProbeCount) return Fail(ServerDetail::kSdkProblem, E_UNEXPECTED);
    LONG& code = PrecheckCode[number - 1];
    if (aborted) {
      code = abortCode;
      continue;
    }
    const link::KroResult result = reply.LineStart(m) < 0 ? link::KroResult{} : reply.LineResult(m);
    code = result.Code;
    if (result.ErrorFlag == 0) continue;
    PrecheckError = 1;
    if (IsAbortCode(code)) {
      aborted = true;
      abortCode = code;
    }
  }

  // A port failure here is passed on as the port's code, for the caller to report.
  if (const LONG code = ExchangeForStatus(port, *this, "STR,11", 7, reply)) return static_cast<HRESULT>(code);
  if (!ReplyIsOk(reply)) return Fail(ServerDetail::kSdkProblem, E_FAIL);
  const LONG displayProbe = reply.FieldInt(1);
  if (displayProbe >= 1 && displayProbe <= kProbeCount && !TakesPart(PrecheckCode[displayProbe - 1])) {
    RestoreDisplayProbe = displayProbe;
  }

  hr = put_DisplayMode(kJeitaFlickerMode);
  if (FAILED(hr)) return Fail(ServerDetail::kSdkProblem, hr);
  if (syncChanged) {
    (void)put_SyncMode(syncCode == kExternalSync ? static_cast<float>(kExternalSync) : static_cast<float>(frequency));
  }
  return S_OK;
}

HRESULT CKro::ReceiveJeita(LONG count, LineFailures& failed) {
  CCommPort& port = Context->Port();
  Reply reply;
  if (VersionFlag == 1) {
    constexpr LONG kVerdictBytes = 5;
    HRESULT hr = ReceiveLines(port, *this, 1, kVerdictBytes, reply);
    if (FAILED(hr)) return hr;
    const link::KroResult verdict = reply.Result();
    for (LONG m = 0; m < count; ++m) {
      CProbe* probe = nullptr;
      LONG number = 0;
      hr = OutputProbeAt(count - m, probe, &number);
      if (FAILED(hr)) return Fail(ServerDetail::kSdkProblem, hr);
      const LONG code = verdict.ErrorFlag != 0 ? verdict.Code : PrecheckCode[number - 1];
      probe->SetRJEITA(code);
      if (verdict.ErrorFlag != 0 || code >= kFirstFailingCode) {
        failed[m] = true;
        probe->InvalidateFlckrJEITA();
      }
    }
    if (verdict.ErrorFlag != 0) {
      hr = PutBackDisplayProbe();
      if (FAILED(hr)) return hr;
      return Fail(ServerDetail::kMeasurementFailed);
    }
  } else {
    const MeasureKind& kind = JeitaLinesKind();
    HRESULT hr = ReceiveLines(port, *this, count, kind.bytesPerLine * count, reply);
    if (FAILED(hr)) return hr;
    hr = EvaluateLines(kind, reply, count, failed);
    if (FAILED(hr)) return hr;
  }
  const HRESULT hr = TransferWaveforms(count, failed);
  if (FAILED(hr)) return hr;
  return PutBackDisplayProbe();
}

// Every block of every probe is received before any is evaluated: the transforms never keep the
// instrument waiting between blocks.
HRESULT CKro::TransferWaveforms(LONG count, LineFailures& failed) {
  CCommPort& port = Context->Port();
  std::vector<Reply> blocks(static_cast<std::size_t>(count * kWaveformBlocks));
  const auto block = [&](LONG m, LONG b) -> Reply& {
    return blocks[static_cast<std::size_t>(m * kWaveformBlocks + b)];
  };
  for (LONG m = 0; m < count; ++m) {
    if (failed[m]) continue;
    LONG number = 0;
    if (FAILED(OutputProbeNumber(count - m, number))) {
      ReportError(kCategoryInstrument, kUnreadableCode);
      return KroCodeResult(kUnreadableCode);
    }
    HRESULT hr = SendOnly(port, *this, CommandText("FD5").Int(number).Int(2));
    if (FAILED(hr)) return hr;
    for (LONG b = 0; b < kWaveformBlocks; ++b) {
      hr = ReceiveLines(port, *this, 1, kWaveformBlockBytes, block(m, b));
      if (FAILED(hr)) return hr;
      if (b + 1 < kWaveformBlocks) {
        hr = SendOnly(port, *this, "NX5");
        if (FAILED(hr)) return hr;
      }
    }
  }
  for (LONG m = 0; m < count; ++m) {
    if (failed[m]) continue;
    std::array<std::int32_t, colour::kFlickerSamples> samples{};
    std::size_t filled = 0;
    bool complete = true;
    for (LONG b = 0; b < kWaveformBlocks && complete; ++b) {
      complete = AppendWaveformBlock(block(m, b), samples, filled);
    }
    CProbe* probe = nullptr;
    const HRESULT hr = OutputProbeAt(count - m, probe);
    if (FAILED(hr)) return Fail(ServerDetail::kSdkProblem, hr);
    if (!complete || filled < samples.size()) {
      // A block short of its samples: the waveform is not the probe's, so nothing is evaluated.
      failed[m] = true;
      probe->SetRJEITA(kUnreadableCode);
      probe->InvalidateFlckrJEITA();
    } else if (!probe->StoreFlickerSamples(samples)) {
      failed[m] = true;
      probe->SetRJEITA(kNoZeroFrequency);
    }
  }
  return S_OK;
}

}  // namespace tintra
