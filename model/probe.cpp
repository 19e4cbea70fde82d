#include "probe.h"

#include <cmath>
#include <string_view>
#include <utility>

#include "model/automation_text.h"
#include "model/instrument_link.h"
#include "model/server_flags.h"

namespace tintra {

namespace {

// Reply sizes of the two identity queries.
constexpr LONG kSerialNOReplyBytes = 14;
constexpr LONG kProbeTypeReplyBytes = 20;

struct ProbeType {
  LONG number;
  std::string_view name;
};

// The probe types an instrument reports; any other number is named "------".
constexpr ProbeType kProbeTypes[] = {
    {1001, "Kro-A1"}, {1002, "Kro-A1H"},  {2100, "Kro-B2"},  {2101, "Kro-B2S"}, {2112, "Kro-B2U"},
    {2113, "Kro-B2SU"}, {2500, "Kro-C3A"}, {2501, "Kro-C3B"}, {2512, "Kro-C3C"}, {2513, "Kro-C3D"},
};

std::string_view ProbeTypeName(LONG number) {
  for (const ProbeType& type : kProbeTypes) {
    if (type.number == number) return type.name;
  }
  return "------";
}

// A value stored as received: the marker instead of a NaN or an infinity.
float FiniteOrInvalid(float value) { return std::isfinite(value) ? value : colour::kInvalidValue; }

}  // namespace

CProbe::CProbe(std::shared_ptr<InstrumentContext> context) : Context(std::move(context)) {
  Spectrum.fill(colour::kInvalidUserOrFlicker);
}

const InterfaceEntry<CProbe>* CProbe::InterfaceMap() {
  static const InterfaceEntry<CProbe> map[] = {
      MapEntry<CProbe, IProbe>(IID_IProbe),
      MapEntry<CProbe, IProbe>(IID_IDispatch),
      MapEntry<CProbe, IProbeInfo>(IID_IProbeInfo),
      MapEntry<CProbe, ISupportErrorInfo>(IID_ISupportErrorInfo),
      {nullptr, nullptr},
  };
  return map;
}

HRESULT CProbe::FinalConstruct() { return Context ? S_OK : E_INVALIDARG; }

// ---- values ----

template <class Out, class Field>
HRESULT CProbe::GetValue(Out* result, const Field& field) {
  return Guarded([&]() -> HRESULT {
    if (OutputFlag == 0) return Fail(ServerDetail::kNoOutputProbes);
    if (result == nullptr) return Fail(ServerDetail::kNullPointer);
    *result = static_cast<Out>(field);
    return S_OK;
  });
}

STDMETHODIMP CProbe::get_X(float* XVal) { return GetValue(XVal, Colour.X); }
STDMETHODIMP CProbe::get_Y(float* YVal) { return GetValue(YVal, Colour.Y); }
STDMETHODIMP CProbe::get_Z(float* ZVal) { return GetValue(ZVal, Colour.Z); }
STDMETHODIMP CProbe::get_FlckrJEITA(float* FlckrJEITAVal) { return GetValue(FlckrJEITAVal, FlckrJEITA); }
STDMETHODIMP CProbe::get_Lv(float* LvVal) { return GetValue(LvVal, Colour.Lv); }
STDMETHODIMP CProbe::get_ud(float* udVal) { return GetValue(udVal, Colour.ud); }
STDMETHODIMP CProbe::get_vd(float* vdVal) { return GetValue(vdVal, Colour.vd); }
STDMETHODIMP CProbe::get_T(LONG* TVal) { return GetValue(TVal, Colour.T); }
STDMETHODIMP CProbe::get_dEUser(float* EUserVal) { return GetValue(EUserVal, Colour.user.dEUser); }
STDMETHODIMP CProbe::get_FlckrFMA(float* FlckrFMAVal) { return GetValue(FlckrFMAVal, FlckrFMA); }
STDMETHODIMP CProbe::get_sy(float* syVal) { return GetValue(syVal, Colour.sy); }
STDMETHODIMP CProbe::get_sx(float* sxVal) { return GetValue(sxVal, Colour.sx); }
STDMETHODIMP CProbe::get_duv(float* duvVal) { return GetValue(duvVal, Colour.duv); }
STDMETHODIMP CProbe::get_usUser(float* usUserVal) { return GetValue(usUserVal, Colour.user.usUser); }
STDMETHODIMP CProbe::get_vsUser(float* vsUserVal) { return GetValue(vsUserVal, Colour.user.vsUser); }
STDMETHODIMP CProbe::get_LsUser(float* LsUserVal) { return GetValue(LsUserVal, Colour.user.LsUser); }
STDMETHODIMP CProbe::get_LvfL(float* LvfLVal) { return GetValue(LvfLVal, Colour.LvfL); }
STDMETHODIMP CProbe::get_R(float* RVal) { return GetValue(RVal, R); }
STDMETHODIMP CProbe::get_G(float* GVal) { return GetValue(GVal, G); }
STDMETHODIMP CProbe::get_B(float* BVal) { return GetValue(BVal, B); }
STDMETHODIMP CProbe::get_RD(LONG* RCodeVal) { return GetValue(RCodeVal, RD); }
STDMETHODIMP CProbe::get_RAD(LONG* RCodeVal) { return GetValue(RCodeVal, RAD); }
STDMETHODIMP CProbe::get_RFMA(LONG* RCodeVal) { return GetValue(RCodeVal, RFMA); }
STDMETHODIMP CProbe::get_RJEITA(LONG* RCodeVal) { return GetValue(RCodeVal, RJEITA); }

STDMETHODIMP CProbe::GetSpectrum(LONG Frequency, float* SpectrumValue) {
  return Guarded([&]() -> HRESULT {
    if (SpectrumValue == nullptr) return Fail(ServerDetail::kNullPointer);
    if (Frequency < static_cast<LONG>(colour::kSpectrumFirstHz)) return Fail(ServerDetail::kValueTooLow);
    if (Frequency > static_cast<LONG>(colour::kSpectrumLastHz)) return Fail(ServerDetail::kValueTooHigh);
    *SpectrumValue = Spectrum[static_cast<std::size_t>(Frequency)];
    return S_OK;
  });
}

// ---- stores ----

void CProbe::StoreXYZ(double X, double Y, double Z) {
  colour::UserReference reference;
  if (Reference) reference = {Reference->RefX, Reference->RefY, Reference->RefLv};
  Colour = colour::DeriveColourQuantities(X, Y, Z, reference,
                                          ServerWideFlags().BrightnessUnitIsFL.load(std::memory_order_relaxed));
}

void CProbe::StoreAnalyzerRGB(float r, float g, float b) {
  R = FiniteOrInvalid(r);
  G = FiniteOrInvalid(g);
  B = FiniteOrInvalid(b);
}

void CProbe::StoreFlckrFMA(float value) { FlckrFMA = FiniteOrInvalid(value); }

bool CProbe::StoreFlickerSamples(std::span<const std::int32_t, colour::kFlickerSamples> samples) {
  if (colour::JeitaFlicker(samples, FlckrJEITA, Spectrum)) return true;
  InvalidateFlckrJEITA();
  return false;
}

void CProbe::InvalidateColor() { Colour = colour::kColourNotMeasured; }

void CProbe::InvalidateRGB() { R = G = B = colour::kInvalidValue; }

void CProbe::InvalidateFlckrFMA() { FlckrFMA = colour::kInvalidValue; }

// Bins 0 to 70 are those the evaluation weighs; the levels of 6 to 65 are the ones it writes.
void CProbe::InvalidateFlckrJEITA() {
  FlckrJEITA = colour::kInvalidUserOrFlicker;
  for (std::size_t bin = 0; bin < colour::kJeitaBins; ++bin) Spectrum[bin] = colour::kInvalidUserOrFlicker;
}

void CProbe::ResetValues() {
  InvalidateColor();
  RD = -1;
  InvalidateRGB();
  RAD = -1;
  InvalidateFlckrFMA();
  RFMA = -1;
  FlckrJEITA = colour::kInvalidUserOrFlicker;
  RJEITA = -1;
}

void CProbe::CopyFrom(const CProbe& source) {
  Context = source.Context;
  OutputFlag = source.OutputFlag;
  R = source.R;
  G = source.G;
  B = source.B;
  FlckrFMA = source.FlckrFMA;
  FlckrJEITA = source.FlckrJEITA;
  Colour = source.Colour;
  RD = source.RD;
  RAD = source.RAD;
  RFMA = source.RFMA;
  RJEITA = source.RJEITA;
  SerialNO = source.SerialNO;
  Number = source.Number;
  DefaultID = source.DefaultID;
  Reference = source.Reference;
  Spectrum = source.Spectrum;
  TypeName = source.TypeName;
  TypeNO = source.TypeNO;
  IsClone = 1;
}

// ---- identity ----

STDMETHODIMP CProbe::get_Number(LONG* NumberVal) {
  return Guarded([&]() -> HRESULT {
    if (NumberVal == nullptr) return Fail(ServerDetail::kNullPointer);
    *NumberVal = Number;
    return S_OK;
  });
}

STDMETHODIMP CProbe::get_ID(BSTR* ProbeIDVal) {
  return Guarded([&]() -> HRESULT {
    if (ProbeIDVal == nullptr) return Fail(ServerDetail::kNullPointer);
    *ProbeIDVal = nullptr;
    CopyText(Context->ProbeAliasTable().GetID(Number), ProbeIDVal);
    return S_OK;
  });
}

// The checks run in this order, so that a clone still refuses a taken or default ID with a
// description; only an ID that would otherwise be accepted meets the clone's silent E_FAIL.
STDMETHODIMP CProbe::put_ID(BSTR newVal) {
  return Guarded([&]() -> HRESULT {
    if (newVal == nullptr) return Fail(ServerDetail::kInvalidProbeId);
    const IdText id = TextOf(newVal);
    if (IsDefaultProbeID(id)) return Fail(ServerDetail::kDuplicateId);
    CProbeAliasID& table = Context->ProbeAliasTable();
    if (table.FindID(id) >= 0) return Fail(ServerDetail::kDuplicateId);
    if (IsClone == 1) return E_FAIL;
    table.SetID(Number, id);
    return S_OK;
  });
}

STDMETHODIMP CProbe::get_SerialNO(BSTR* SerialNOVal) {
  return Guarded([&]() -> HRESULT {
    if (SerialNOVal == nullptr) return Fail(ServerDetail::kNullPointer);
    *SerialNOVal = nullptr;
    (void)QuerySerialNO();  // reported there; the last serial number stands
    CopyText(SerialNO, SerialNOVal);
    return S_OK;
  });
}

STDMETHODIMP CProbe::get_TypeName(BSTR* pVal) {
  return Guarded([&]() -> HRESULT {
    if (pVal == nullptr) return Fail(ServerDetail::kNullPointer);
    *pVal = nullptr;
    (void)QueryProbeType();  // reported there; the last type stands
    CopyText(TypeName, pVal);
    return S_OK;
  });
}

STDMETHODIMP CProbe::get_TypeNO(LONG* pVal) {
  return Guarded([&]() -> HRESULT {
    if (pVal == nullptr) return Fail(ServerDetail::kNullPointer);
    (void)QueryProbeType();  // reported there; the last type stands
    *pVal = TypeNO;
    return S_OK;
  });
}

HRESULT CProbe::QuerySerialNO() {
  Reply reply;
  const HRESULT hr = ExchangeOneLine(Context->Port(), *this, CommandText("RPR").Int(Number), kSerialNOReplyBytes, reply);
  if (FAILED(hr)) return hr;
  SerialNO = TextFromAnsi(reply.Field(1));
  return S_OK;
}

HRESULT CProbe::QueryProbeType() {
  Reply reply;
  const HRESULT hr = ExchangeOneLine(Context->Port(), *this, CommandText("IDP").Int(Number), kProbeTypeReplyBytes, reply);
  if (FAILED(hr)) return hr;
  const LONG number = reply.FieldInt(1);
  IdText name = TextFromAnsi(ProbeTypeName(number));
  TypeNO = number;
  TypeName = std::move(name);
  return S_OK;
}

}  // namespace tintra
