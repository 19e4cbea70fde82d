// The instrument's measuring settings, identity and ID: the settings properties of CKro.
#include <cmath>

#include "model/automation_text.h"
#include "model/instrument_link.h"
#include "model/kro.h"
#include "model/server_flags.h"

namespace tintra {

namespace {

// A sync value is either a code from 0 to 3 or a frequency from 40 to 200 hertz, and put_SyncMode
// tells them apart by size alone.
constexpr float kLowestSyncFrequency = 40.0f;
constexpr float kHighestSyncFrequency = 200.0f;
constexpr float kHighestSyncCode = 3.0f;
constexpr LONG kIdentificationBytes = 5;

// The instrument knows the JEITA flicker mode as the FMA flicker mode and 9 as XYZ.
LONG InstrumentDisplayMode(LONG mode) { return mode == 8 ? 6 : mode == 9 ? 7 : mode; }

}  // namespace

// Value is deduced from both arguments, so their types must match, which is why callers cast or
// write BSTR(nullptr). The pointer is not tested here: each caller has refused null first.
template <class Value>
static HRESULT CopyOut(Value value, Value* out) {
  *out = value;
  return S_OK;
}

STDMETHODIMP CKro::get_SyncMode(float* SyncModeVal) {
  return Guarded([&]() -> HRESULT {
    if (SyncModeVal == nullptr) return Fail(ServerDetail::kNullPointer);
    // With internal sync the caller gets the frequency, not the code 4: a text of "60.0" reads
    // back as 60. Other codes come back as numbers, -1 while no mode is known.
    if (Status.SyncMode == kInternalSync) {
      return CopyOut(static_cast<float>(Reply::LeadingDouble(Status.SyncFrequencyText)), SyncModeVal);
    }
    return CopyOut(static_cast<float>(Status.SyncMode), SyncModeVal);
  });
}

// A value that is no number at all is refused as no valid sync value.
STDMETHODIMP CKro::put_SyncMode(float newVal) {
  return Guarded([&]() -> HRESULT {
    // NaN compares false with everything, so it would slip through the tests below and reach the
    // cast to LONG, which is undefined for it.
    if (std::isnan(newVal)) return Fail(ServerDetail::kInvalidArgument);
    if (newVal < 0) return Fail(ServerDetail::kValueTooLow);
    // Values between the codes and the frequencies belong to neither: 3.5 and 39.9 are invalid,
    // while 200.5 is too high.
    if (newVal > kHighestSyncCode && newVal < kLowestSyncFrequency) return Fail(ServerDetail::kInvalidArgument);
    if (newVal > kHighestSyncFrequency) return Fail(ServerDetail::kValueTooHigh);
    // Only 40 to 200 is left above the codes, so this is a frequency. It is sent and kept with one
    // decimal, so 59.94 reads back as 59.9.
    if (newVal > kHighestSyncCode) {
      const std::string frequency = link::FormatFixed(newVal, 1);
      const HRESULT hr = Exchange(CommandText("SCS").Raw(",").Raw(frequency));
      if (FAILED(hr)) return hr;
      // The status follows the instrument: a failed exchange has returned above, leaving the
      // former mode and frequency in place. The setters below keep the same order.
      Status.SyncMode = kInternalSync;
      Status.SyncFrequencyText = frequency;
      return S_OK;
    }
    // The cast drops any fraction, so 2.7 selects code 2.
    const LONG code = static_cast<LONG>(newVal);
    const HRESULT hr = Exchange(CommandText("SCS").Int(code));
    if (FAILED(hr)) return hr;
    Status.SyncMode = code;
    return S_OK;
  });
}

STDMETHODIMP CKro::get_DisplayMode(LONG* DisplayModeVal) {
  return Guarded([&]() -> HRESULT {
    if (DisplayModeVal == nullptr) return Fail(ServerDetail::kNullPointer);
    return CopyOut(Status.DisplayMode, DisplayModeVal);
  });
}

STDMETHODIMP CKro::put_DisplayMode(LONG newVal) {
  return Guarded([&]() -> HRESULT {
    if (newVal < 0) return Fail(ServerDetail::kValueTooLow);
    if (newVal > 9) return Fail(ServerDetail::kValueTooHigh);
    // The mode is locked while either calibration mode is on. The range tests come first, so 12 is
    // too high even then.
    if (Status.AnalyzerCalMode == 1 || LvxyCalMode == 1) return Fail(ServerDetail::kCannotExecuteNow);
    const HRESULT hr = Exchange(CommandText("MDS").Int(InstrumentDisplayMode(newVal)));
    if (FAILED(hr)) return hr;
    // The caller's number is kept, not the instrument's: modes 6 and 8 are both sent as 6, and 7
    // and 9 as 7, so only this field can tell which was asked for.
    Status.DisplayMode = newVal;
    return S_OK;
  });
}

STDMETHODIMP CKro::get_DisplayDigits(LONG* DisplayDigitsVal) {
  return Guarded([&]() -> HRESULT {
    if (DisplayDigitsVal == nullptr) return Fail(ServerDetail::kNullPointer);
    return CopyOut(Status.DisplayDigits, DisplayDigitsVal);
  });
}

STDMETHODIMP CKro::put_DisplayDigits(LONG newVal) {
  return Guarded([&]() -> HRESULT {
    if (newVal < 0) return Fail(ServerDetail::kValueTooLow);
    if (newVal > 1) return Fail(ServerDetail::kValueTooHigh);
    const HRESULT hr = Exchange(CommandText("SNF").Int(newVal));
    if (FAILED(hr)) return hr;
    Status.DisplayDigits = newVal;
    return S_OK;
  });
}

STDMETHODIMP CKro::get_AveragingMode(LONG* AveragingModeVal) {
  return Guarded([&]() -> HRESULT {
    if (AveragingModeVal == nullptr) return Fail(ServerDetail::kNullPointer);
    return CopyOut(Status.AveragingMode, AveragingModeVal);
  });
}

STDMETHODIMP CKro::put_AveragingMode(LONG newVal) {
  return Guarded([&]() -> HRESULT {
    if (newVal < 0) return Fail(ServerDetail::kValueTooLow);
    if (newVal > 2) return Fail(ServerDetail::kValueTooHigh);
    const HRESULT hr = Exchange(CommandText("FSC").Int(newVal));
    if (FAILED(hr)) return hr;
    Status.AveragingMode = newVal;
    return S_OK;
  });
}

STDMETHODIMP CKro::get_BrightnessUnit(LONG* BrightnessUnitVal) {
  return Guarded([&]() -> HRESULT {
    if (BrightnessUnitVal == nullptr) return Fail(ServerDetail::kNullPointer);
    return CopyOut(Status.BrightnessUnit, BrightnessUnitVal);
  });
}

STDMETHODIMP CKro::put_BrightnessUnit(LONG newVal) {
  return Guarded([&]() -> HRESULT {
    if (newVal < 0) return Fail(ServerDetail::kValueTooLow);
    if (newVal > 1) return Fail(ServerDetail::kValueTooHigh);
    const HRESULT hr = Exchange(CommandText("LUS").Int(newVal));
    if (FAILED(hr)) return hr;
    Status.BrightnessUnit = newVal;
    // The unit also goes to a flag outside this object, true for fL (0), so whichever instrument
    // sets its unit last overwrites it. Relaxed order makes the store atomic but orders no other
    // data around it.
    ServerWideFlags().BrightnessUnitIsFL.store(newVal == 0, std::memory_order_relaxed);
    return S_OK;
  });
}

STDMETHODIMP CKro::get_DisplayProbe(BSTR* DisplayProbeVal) {
  return Guarded([&]() -> HRESULT {
    if (DisplayProbeVal == nullptr) return Fail(ServerDetail::kNullPointer);
    // Until a display probe is known the result is a null BSTR with S_OK, not an error.
    if (!DisplayProbeText) return CopyOut(BSTR(nullptr), DisplayProbeVal);
    CopyText(*DisplayProbeText, DisplayProbeVal);
    return S_OK;
  });
}

// The probe collection finds the probe by its default or current ID and reports its own refusal.
STDMETHODIMP CKro::put_DisplayProbe(BSTR newVal) {
  return Guarded([&]() -> HRESULT {
    if (newVal == nullptr) return Fail(ServerDetail::kInvalidProbeId);
    if (!ProbesRef) return Fail(ServerDetail::kNonexistentObject);
    VARIANT index;
    VariantInit(&index);
    index.vt = VT_BSTR;
    // The variant only borrows the caller's string. It must not be passed to VariantClear, which
    // would free a BSTR this method does not own.
    index.bstrVal = newVal;
    ComPtr<IProbe> probe;
    HRESULT hr = ProbesRef->get_Item(index, &probe);
    if (FAILED(hr)) return hr;
    LONG number = 0;
    hr = probe->get_Number(&number);
    if (FAILED(hr)) return hr;
    // The text passed on is the caller's own, so get_DisplayProbe returns whichever ID was used
    // here, default or current.
    return SendDisplayProbe(number, TextOf(newVal));
  });
}

// Shared end of put_DisplayProbe and SetDisplayProbe: number goes to the instrument and shownAs
// becomes the readable ID, kept only if the command succeeds.
HRESULT CKro::SendDisplayProbe(LONG number, const IdText& shownAs) {
  const HRESULT hr = Exchange(CommandText("DPR").Int(number));
  if (FAILED(hr)) return hr;
  DisplayProbeText = shownAs;
  // CMemory changes the display probe while it reads the memory status and then sends its stored
  // digit to put it back, so that digit must follow each change made here.
  MemoryObj->SetDisplayProbeDigit(std::to_string(number));
  return S_OK;
}

// The display probe by number: like put_DisplayProbe, and the status's digit follows, so the
// display probe reads back as its default ID "Pn" whatever ID it had been chosen by.
STDMETHODIMP CKro::SetDisplayProbe(LONG ProbeNumberVal) {
  return Guarded([&]() -> HRESULT {
    if (!ProbesRef) return Fail(ServerDetail::kNonexistentObject);
    // The range is tested before the number indexes ProbeObjs, where probe 1 is slot 0.
    if (ProbeNumberVal < 1 || ProbeNumberVal > kProbeCount) return Fail(ServerDetail::kInvalidProbeNumber);
    if (ProbeObjs[ProbeNumberVal - 1] == nullptr) return Fail(ServerDetail::kProbeNotConnected);
    const HRESULT hr = SendDisplayProbe(ProbeNumberVal, DefaultProbeID(ProbeNumberVal));
    if (FAILED(hr)) return hr;
    Status.DisplayProbeDigit = std::to_string(ProbeNumberVal);
    return S_OK;
  });
}

STDMETHODIMP CKro::get_CalStandard(LONG* CalStandardVal) {
  return Guarded([&]() -> HRESULT {
    if (CalStandardVal == nullptr) return Fail(ServerDetail::kNullPointer);
    return CopyOut(Status.CalStandard, CalStandardVal);
  });
}

// Field 1 (the model) or 2 (the version) of a fresh identification reply; empty when missing.
STDMETHODIMP CKro::get_KROType(BSTR* KROTypeVal) {
  return Guarded([&]() -> HRESULT {
    if (KROTypeVal == nullptr) return Fail(ServerDetail::kNullPointer);
    Reply reply;
    const HRESULT hr = ExchangeOneLine(Context->Port(), *this, "IDO", kIdentificationBytes, reply);
    if (FAILED(hr)) return hr;
    CopyText(TextFromAnsi(reply.Field(1)), KROTypeVal);
    return S_OK;
  });
}

STDMETHODIMP CKro::get_KROVersion(BSTR* KROVersionVal) {
  return Guarded([&]() -> HRESULT {
    if (KROVersionVal == nullptr) return Fail(ServerDetail::kNullPointer);
    Reply reply;
    const HRESULT hr = ExchangeOneLine(Context->Port(), *this, "IDO", kIdentificationBytes, reply);
    if (FAILED(hr)) return hr;
    CopyText(TextFromAnsi(reply.Field(2)), KROVersionVal);
    return S_OK;
  });
}

STDMETHODIMP CKro::get_Number(LONG* NumberVal) {
  return Guarded([&]() -> HRESULT {
    if (NumberVal == nullptr) return Fail(ServerDetail::kNullPointer);
    return CopyOut(Number, NumberVal);
  });
}

STDMETHODIMP CKro::get_PortID(BSTR* PortIDVal) {
  return Guarded([&]() -> HRESULT {
    if (PortIDVal == nullptr) return Fail(ServerDetail::kNullPointer);
    return Context->Port().GetPortID(PortIDVal);
  });
}

STDMETHODIMP CKro::get_ID(BSTR* KroIDVal) {
  return Guarded([&]() -> HRESULT {
    if (KroIDVal == nullptr) return Fail(ServerDetail::kNullPointer);
    if (!KroAliasTable) return Fail(ServerDetail::kNonexistentObject);
    CopyText(KroAliasTable->GetID(Number), KroIDVal);
    return S_OK;
  });
}

// Renames in the alias table only; nothing is sent to the instrument. The checks run before SetID,
// so a refused ID leaves the old one standing.
STDMETHODIMP CKro::put_ID(BSTR newVal) {
  return Guarded([&]() -> HRESULT {
    if (newVal == nullptr) return Fail(ServerDetail::kInvalidKroId);
    if (!KroAliasTable) return Fail(ServerDetail::kNonexistentObject);
    const IdText id = TextOf(newVal);
    // Every default ID is reserved, this instrument's own included, so number 2 can be renamed
    // neither to KRO3 nor to KRO2.
    for (LONG number = 1; number <= kKroCount; ++number) {
      if (IdsEqual(id, DefaultKroID(number))) return Fail(ServerDetail::kDuplicateId);
    }
    // The value -1 means that no number holds the ID.
    if (KroAliasTable->FindID(id) != -1) return Fail(ServerDetail::kDuplicateId);
    KroAliasTable->SetID(Number, id);
    return S_OK;
  });
}

}  // namespace tintra
