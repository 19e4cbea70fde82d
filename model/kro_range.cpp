// Analog ranges: ranges 1 and 2 of the ordinary display modes and the range of the FMA flicker
// mode. One command sets and one query reads whichever kind the instrument's current display
// mode addresses, so each member asks for the mode, switches to one that addresses its kind,
// and switches back.
#include <cmath>
#include <optional>
#include <string>

#include "model/instrument_link.h"
#include "model/kro.h"

namespace tintra {

namespace {

constexpr LONG kOrdinaryMode = 0;
constexpr double kLowestRange = 0.1;
constexpr double kHighestRange = 99.0;
// Range 2 loses its decimal above this, so that the range query's reply keeps its size.
constexpr double kRange2DecimalLimit = 9.95;
constexpr LONG kModeReplyBytes = 7;
constexpr LONG kRangesReplyBytes = 13;
constexpr LONG kFmaRangeReplyBytes = 9;

// The checks every set member makes before sending anything: no number at all, too low, too high.
template <class... Values>
std::optional<ServerDetail> RangeRefusal(Values... values) {
  if ((std::isnan(values) || ...)) return ServerDetail::kInvalidArgument;
  if (((static_cast<double>(values) < kLowestRange) || ...)) return ServerDetail::kValueTooLow;
  if (((static_cast<double>(values) > kHighestRange) || ...)) return ServerDetail::kValueTooHigh;
  return std::nullopt;
}

std::string RangeText(float value) { return link::FormatFixed(value, 1, 3); }

std::string Range2Text(float value) {
  const double widened = value;
  return link::FormatFixed(widened, widened > kRange2DecimalLimit ? 0 : 1, 3);
}

}  // namespace

// The instrument's display mode; `assumed` when it answers with an error reply. Returns the
// port's code when the query cannot be exchanged, which the members pass on as it stands.
LONG CKro::QueryDisplayMode(LONG assumed, LONG& mode) {
  Reply reply;
  const LONG portCode = ExchangeForStatus(Context->Port(), *this, "STR,0", kModeReplyBytes, reply);
  if (portCode != 0) return portCode;
  mode = ReplyIsOk(reply) ? reply.FieldInt(1) : assumed;
  return 0;
}

// Runs `body` in a display mode that addresses the wanted kind of range (the FMA mode when `fma`,
// any other mode else), switching there first and back afterwards when the instrument was not in
// one. A failed switch, body or restore ends the member there.
template <class Body>
HRESULT CKro::InRangeMode(bool fma, Body&& body) {
  LONG mode = 0;
  const LONG portCode = QueryDisplayMode(fma ? kFmaFlickerMode : kOrdinaryMode, mode);
  if (portCode != 0) return static_cast<HRESULT>(portCode);
  const bool addressed = (mode == kFmaFlickerMode) == fma;
  if (!addressed) {
    const HRESULT hr = Exchange(CommandText("MDS").Int(fma ? kFmaFlickerMode : kOrdinaryMode));
    if (FAILED(hr)) return hr;
  }
  const HRESULT hr = body();
  if (hr != S_OK) return hr;
  if (!addressed) return Exchange(CommandText("MDS").Int(mode));
  return S_OK;
}

STDMETHODIMP CKro::SetAnalogRange(float Range1Val, float Range2Val) {
  return Guarded([&]() -> HRESULT {
    if (const auto refusal = RangeRefusal(Range1Val, Range2Val)) return Fail(*refusal);
    const std::string range1 = RangeText(Range1Val);
    const std::string range2 = Range2Text(Range2Val);
    const HRESULT hr = InRangeMode(false, [&] { return Exchange(CommandText("ARS").Text(range1).Text(range2)); });
    if (FAILED(hr)) return hr;
    Status.AnalogRange1Text = range1;
    Status.AnalogRange2Text = range2;
    return S_OK;
  });
}

STDMETHODIMP CKro::SetFMAAnalogRange(float RangeVal) {
  return Guarded([&]() -> HRESULT {
    if (const auto refusal = RangeRefusal(RangeVal)) return Fail(*refusal);
    const std::string range = RangeText(RangeVal);
    const HRESULT hr = InRangeMode(true, [&] { return Exchange(CommandText("ARS").Text(range)); });
    if (FAILED(hr)) return hr;
    Status.AnalogRange1Text = range;
    return S_OK;
  });
}

// The range query: the port's code when it cannot be exchanged (no report, no restore); an error
// reply leaves the results as they are and is no failure.
LONG CKro::QueryRanges(LONG byteCount, float* first, float* second) {
  Reply reply;
  const LONG portCode = ExchangeForStatus(Context->Port(), *this, "STR,5", byteCount, reply);
  if (portCode != 0) return portCode;
  if (!ReplyIsOk(reply)) return 0;
  // A field the reply lacks leaves its result alone.
  if (reply.FieldCount() > 1) *first = static_cast<float>(reply.FieldDouble(1));
  if (second != nullptr && reply.FieldCount() > 2) *second = static_cast<float>(reply.FieldDouble(2));
  return 0;
}

STDMETHODIMP CKro::GetAnalogRange(float* Range1Val, float* Range2Val) {
  return Guarded([&]() -> HRESULT {
    if (Range1Val == nullptr || Range2Val == nullptr) return Fail(ServerDetail::kNullPointer);
    return InRangeMode(false, [&] {
      return static_cast<HRESULT>(QueryRanges(kRangesReplyBytes, Range1Val, Range2Val));
    });
  });
}

STDMETHODIMP CKro::GetFMAAnalogRange(float* RangeVal) {
  return Guarded([&]() -> HRESULT {
    if (RangeVal == nullptr) return Fail(ServerDetail::kNullPointer);
    return InRangeMode(true, [&] { return static_cast<HRESULT>(QueryRanges(kFmaRangeReplyBytes, RangeVal, nullptr)); });
  });
}

}  // namespace tintra
