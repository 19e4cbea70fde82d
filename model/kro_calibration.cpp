// Calibration: the zero calibration, the analyser and Lvxy user calibrations with their
// confirmation, the calibration standard and the power-on status.
#include <cmath>
#include <optional>
#include <string>

#include "model/instrument_link.h"
#include "model/kro.h"

namespace tintra {

namespace {

// Colours as the client numbers them (0 red, 1 green, 2 blue, 3 white) and where their flag sits
// among the done flags (white, red, green, blue).
constexpr LONG kWhite = 3;
bool IsColour(LONG colour) { return colour >= 0 && colour <= kWhite; }
std::size_t DoneFlagOf(LONG colour) { return static_cast<std::size_t>((colour + 1) % 4); }
constexpr std::size_t kWhiteFlag = 0;

bool AllSet(const std::array<LONG, 4>& flags) {
  for (const LONG flag : flags) {
    if (flag != 1) return false;
  }
  return true;
}

// The instrument reads a target's x, y and luminance from fields of 9 characters, each with the
// comma or carriage return after it.
constexpr std::size_t kTargetFieldChars = 8;
constexpr LONG kInvalidLvCode = 3;
constexpr LONG kTargetReplyBytes = 5;
constexpr LONG kProbeTypeUnknown = -1;

bool IsC3FamilyProbe(LONG type) { return type == 2500 || type == 2501 || type == 2512 || type == 2513; }

// x or y as the instrument takes it ("0.3127"); nothing for a value whose text would not fit.
std::optional<std::string> ChromaticityText(float value) {
  if (!std::isfinite(value)) return std::nullopt;
  std::string text = link::FormatFixed(value, 4, 6);
  if (text.size() > kTargetFieldChars) return std::nullopt;
  return text;
}

// The luminance as a probe of type `type` is given it: four significant digits for the Kro-C3
// family below 10 (".5000", "5.500"), two decimals for other heads ("0.50"), fewer as the value
// grows ("55.55", "555.5", "5555"). The value is known to be finite and not negative.
std::string LuminanceText(double lv, LONG type) {
  const bool c3 = IsC3FamilyProbe(type);
  if (lv < 1 && c3) {
    // The leading zero is left out to keep the fourth digit. A value that rounds up to 1 has
    // no leading zero to leave out and takes the next form instead.
    const std::string text = link::FormatFixed(lv, 4);
    if (text.size() > 1 && text[0] == '0') return text.substr(1);
  }
  if (lv < 10 && c3) return link::FormatFixed(lv, 3, 5);
  if (lv < 10) return link::FormatFixed(lv, 2, 4);
  if (lv < 100) return link::FormatFixed(lv, 2, 5);
  if (lv < 1000) return link::FormatFixed(lv, 1, 5);
  return link::FormatFixed(lv, 0, 4);
}

// Every luminance at or above 1000 takes the same form whatever the probe, so whether it fits is
// known before the probe is asked for its type.
bool LuminanceFits(float lv) {
  return std::isfinite(lv) && lv >= 0 && LuminanceText(lv, kProbeTypeUnknown).size() <= kTargetFieldChars;
}

const char* TargetPrefix(LONG colour) {
  static const char* const prefixes[] = {"URD", "UGR", "UBL", "UWT"};
  return prefixes[colour];
}

const char* PrimaryCommand(LONG colour) {
  static const char* const commands[] = {"RED", "GRN", "BLU", "WHT"};
  return commands[colour];
}

// The models that know more than one calibration standard: Kro-B2, Kro-B2S and Kro-C3.
bool HasCalStandards(LONG model) { return model == 0 || model == 1 || model == 5; }

}  // namespace

STDMETHODIMP CKro::CalZero() {
  return Guarded([&] { return Exchange("ZRC"); });
}

STDMETHODIMP CKro::SetAnalyzerCalMode() {
  return Guarded([&]() -> HRESULT {
    if (!IsAnalyzerMode(Status.DisplayMode)) return Fail(ServerDetail::kCannotExecuteNow);
    const HRESULT hr = Exchange("CAL,1");
    if (FAILED(hr)) return hr;
    Status.AnalyzerCalMode = 1;
    return S_OK;
  });
}

STDMETHODIMP CKro::ResetAnalyzerCalMode() {
  return Guarded([&]() -> HRESULT {
    const HRESULT hr = Exchange("CAL,0");
    if (FAILED(hr)) return hr;
    Status.AnalyzerCalMode = 0;
    Status.AnalyzerCalDone = {};
    return S_OK;
  });
}

STDMETHODIMP CKro::SetAnalyzerCalData(LONG ColorVal) {
  return Guarded([&]() -> HRESULT {
    if (Status.AnalyzerCalMode != 1) return Fail(ServerDetail::kCannotExecuteNow);
    if (!IsColour(ColorVal)) return Fail(ServerDetail::kInvalidColour);
    const HRESULT hr = Exchange(PrimaryCommand(ColorVal));
    if (FAILED(hr)) return hr;
    Status.AnalyzerCalDone[DoneFlagOf(ColorVal)] = 1;
    return S_OK;
  });
}

STDMETHODIMP CKro::SetLvxyCalMode() {
  return Guarded([&]() -> HRESULT {
    if (!IsLvxyMode(Status.DisplayMode)) return Fail(ServerDetail::kCannotExecuteNow);
    LONG channel = -1;
    if (!MemoryRef || FAILED(MemoryRef->get_ChannelNO(&channel))) return E_FAIL;
    if (channel == 0) return Fail(ServerDetail::kCannotCalChannel0);
    const HRESULT hr = Exchange("UCS,1");
    if (FAILED(hr)) return hr;
    LvxyCalMode = 1;
    return S_OK;
  });
}

STDMETHODIMP CKro::ResetLvxyCalMode() {
  return Guarded([&]() -> HRESULT {
    const HRESULT hr = Exchange("UCS,0");
    if (FAILED(hr)) return hr;
    LvxyCalMode = 0;
    LvxyCalDone = {};
    return S_OK;
  });
}

// The display probe's number: the digit of its default ID, or the probe whose current ID it is
// (the display probe may have been chosen by an alias ID); 0 when it names no connected probe.
LONG CKro::DisplayProbeNumber() const {
  if (!DisplayProbeText) return 0;
  LONG number = 0;
  if (IsDefaultProbeID(*DisplayProbeText)) {
    number = (*DisplayProbeText)[1] - OLESTR('0');
  } else {
    number = Context->ProbeAliasTable().FindID(*DisplayProbeText) + 1;
  }
  if (number < 1 || number > kProbeCount || ProbeObjs[number - 1] == nullptr) return 0;
  return number;
}

// Nothing is sent unless every number has its whole text: x and y that do not fit their field or
// are no numbers are refused with 400/413, a luminance that is negative, no number or too large
// with 400/414, a display probe that is not connected with 400/412.
STDMETHODIMP CKro::SetLvxyCalData(LONG ColorVal, float XVal, float YVal, float LvVal) {
  return Guarded([&]() -> HRESULT {
    if (!IsLvxyMode(Status.DisplayMode)) return Fail(ServerDetail::kCannotExecuteNow);
    if (LvxyCalMode == 0 && ColorVal != kWhite) return Fail(ServerDetail::kCannotExecuteNow);
    if (!IsColour(ColorVal)) return Fail(ServerDetail::kInvalidColour);
    const std::optional<std::string> x = ChromaticityText(XVal);
    const std::optional<std::string> y = ChromaticityText(YVal);
    if (!x || !y) return Fail(ServerDetail::kInvalidXy);
    if (!LuminanceFits(LvVal)) return Fail(ServerDetail::kInvalidLv);
    const LONG probe = DisplayProbeNumber();
    if (probe == 0) return Fail(ServerDetail::kProbeNotConnected);
    // The luminance form depends on the head, which the instrument is asked for; without an
    // answer the form is unknown and nothing is sent.
    CProbe& displayProbe = *ProbeObjs[probe - 1];
    const HRESULT typeKnown = displayProbe.QueryProbeType();
    if (FAILED(typeKnown)) return typeKnown;
    const LONG type = displayProbe.GetTypeNO();
    // A negative zero is sent as zero.
    const std::string lv = LuminanceText(static_cast<double>(LvVal) + 0.0, type);

    const CommandText command = CommandText(TargetPrefix(ColorVal)).Text(*x).Text(*y).Text(lv);
    Reply reply;
    const HRESULT exchanged = ExchangeReportingPortFailures(Context->Port(), *this, command, kTargetReplyBytes, reply);
    if (FAILED(exchanged)) return exchanged;
    if (!ReplyIsOk(reply)) {
      const LONG code = reply.Result().Code;
      if (code == kInvalidLvCode) return Fail(ServerDetail::kInvalidLv);
      ReportError(kCategoryInstrument, code);
      return KroCodeResult(code);
    }
    if (LvxyCalMode == 1) {
      LvxyCalDone[DoneFlagOf(ColorVal)] = 1;
    } else if (MemoryObj != nullptr) {
      // A white target outside the calibration changes the channel's reference colour.
      MemoryObj->RefreshMemoryStatus(1);
    }
    return S_OK;
  });
}

STDMETHODIMP CKro::Enter() {
  return Guarded([&]() -> HRESULT {
    if (IsLvxyMode(Status.DisplayMode) && LvxyCalMode == 1 && LvxyCalDone[kWhiteFlag] != 1) {
      return Fail(ServerDetail::kCannotExecuteNow);
    }
    if (IsAnalyzerMode(Status.DisplayMode) && (Status.AnalyzerCalMode != 1 || !AllSet(Status.AnalyzerCalDone))) {
      return Fail(ServerDetail::kCannotExecuteNow);
    }
    const HRESULT hr = Exchange("ETR");
    if (FAILED(hr)) return hr;
    if (MemoryObj != nullptr) MemoryObj->RefreshMemoryStatus(1);
    LvxyCalMode = 0;
    LvxyCalDone = {};
    Status.AnalyzerCalMode = 0;
    Status.AnalyzerCalDone = {};
    return S_OK;
  });
}

STDMETHODIMP CKro::SetPWROnStatus() {
  return Guarded([&] { return Exchange("INI"); });
}

// Models with a single standard accept 1 and keep what they have; the others take 1 or 2.
STDMETHODIMP CKro::put_CalStandard(LONG newVal) {
  return Guarded([&]() -> HRESULT {
    if (newVal == Status.CalStandard) return S_OK;
    if (!HasCalStandards(ModelCode)) {
      if (newVal == 1) return S_OK;
      return Fail(ServerDetail::kInvalidArgument);
    }
    if (newVal < 1) return Fail(ServerDetail::kValueTooLow);
    if (newVal > 2) return Fail(ServerDetail::kValueTooHigh);
    const HRESULT hr = Exchange(CommandText("MSS").Int(newVal));
    if (FAILED(hr)) return hr;
    Status.CalStandard = newVal;
    if (MemoryObj != nullptr) {
      // Every channel's calibration is read against the standard.
      MemoryObj->InvalidateMemoryStatus();
      MemoryObj->RefreshMemoryStatus(1);
    }
    return S_OK;
  });
}

}  // namespace tintra
