// CProbe: one probe of one instrument. It keeps the latest measured values and every quantity
// derived from them (derived once, when the measurement cycle stores the values, so that every
// getter only copies a field), and the probe's identity: number, ID (kept in the instrument's
// alias table), serial number and type, the last two asked of the instrument on every read.
// Values are readable only while the probe is a member of its instrument's output probe set.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "TintraSrvr.h"
#include "colour/colour_quantities.h"
#include "colour/jeita_flicker.h"
#include "model/instrument_context.h"
#include "object/automation_object.h"
#include "object/id_text.h"

namespace tintra {

class CProbe : public AutomationObject<CProbe, IProbe, &IID_IProbe, &CLSID_Probe>,
               public DispatchImpl<CProbe, IProbeInfo, &IID_IProbeInfo> {
 public:
  // IProbe (with IDispatch through it), IProbeInfo, error-info support for IProbe only.
  static const InterfaceEntry<CProbe>* InterfaceMap();
  // A probe belongs to an instrument: one without a context is refused (E_INVALIDARG).
  HRESULT FinalConstruct();

  // IProbe: values. Each fails with 400/429 while the probe is not an output probe, then with
  // 400/410 for a missing result pointer; a failure leaves the result untouched.
  STDMETHOD(get_X)(float* XVal) override;
  STDMETHOD(get_Y)(float* YVal) override;
  STDMETHOD(get_Z)(float* ZVal) override;
  STDMETHOD(get_FlckrJEITA)(float* FlckrJEITAVal) override;
  STDMETHOD(get_Lv)(float* LvVal) override;
  STDMETHOD(get_ud)(float* udVal) override;
  STDMETHOD(get_vd)(float* vdVal) override;
  STDMETHOD(get_T)(LONG* TVal) override;
  STDMETHOD(get_dEUser)(float* EUserVal) override;
  STDMETHOD(get_FlckrFMA)(float* FlckrFMAVal) override;
  STDMETHOD(get_sy)(float* syVal) override;
  STDMETHOD(get_sx)(float* sxVal) override;
  STDMETHOD(get_duv)(float* duvVal) override;
  STDMETHOD(get_usUser)(float* usUserVal) override;
  STDMETHOD(get_vsUser)(float* vsUserVal) override;
  STDMETHOD(get_LsUser)(float* LsUserVal) override;
  STDMETHOD(get_LvfL)(float* LvfLVal) override;
  STDMETHOD(get_R)(float* RVal) override;
  STDMETHOD(get_G)(float* GVal) override;
  STDMETHOD(get_B)(float* BVal) override;
  STDMETHOD(get_RD)(LONG* RCodeVal) override;
  STDMETHOD(get_RAD)(LONG* RCodeVal) override;
  STDMETHOD(get_RFMA)(LONG* RCodeVal) override;
  STDMETHOD(get_RJEITA)(LONG* RCodeVal) override;
  // The level at `Frequency` hertz, 6 to 65; readable whether or not the probe is an output probe.
  STDMETHOD(GetSpectrum)(LONG Frequency, float* SpectrumValue) override;

  // IProbe: identity. None of these asks whether the probe is an output probe.
  STDMETHOD(get_Number)(LONG* NumberVal) override;
  STDMETHOD(get_ID)(BSTR* ProbeIDVal) override;
  STDMETHOD(put_ID)(BSTR newVal) override;
  // Asks the instrument ("RPR") and returns the serial number last received, with success even
  // when the query failed (the failure is reported, not passed on).
  STDMETHOD(get_SerialNO)(BSTR* SerialNOVal) override;

  // IProbeInfo, reported under IProbe. Each asks the instrument ("IDP") and returns what it last
  // answered, with success even when the query failed.
  STDMETHOD(get_TypeName)(BSTR* pVal) override;
  STDMETHOD(get_TypeNO)(LONG* pVal) override;

  // Stores of the measurement cycle. Every derived quantity is computed here; a value that
  // cannot be derived (or was stored as NaN or infinity) becomes its marker, so no getter ever
  // hands out a NaN or an infinity.
  void StoreXYZ(double X, double Y, double Z);
  void StoreAnalyzerRGB(float R, float G, float B);
  void StoreFlckrFMA(float value);
  // JEITA flicker level and spectrum of one waveform, oldest sample first. False, with the
  // flicker values invalidated, when the waveform has no zero-frequency component.
  [[nodiscard]] bool StoreFlickerSamples(std::span<const std::int32_t, colour::kFlickerSamples> samples);
  void SetRD(LONG code) { RD = code; }
  void SetRAD(LONG code) { RAD = code; }
  void SetRFMA(LONG code) { RFMA = code; }
  void SetRJEITA(LONG code) { RJEITA = code; }
  void InvalidateColor();
  void InvalidateRGB();
  void InvalidateFlckrFMA();
  void InvalidateFlckrJEITA();
  // Every value and result code back to "not measured"; the spectrum levels stay.
  void ResetValues();

  // Configuration by the instrument and by the output probe set.
  void SetOutput(LONG flag) { OutputFlag = flag; }
  void SetNumber(LONG number) { Number = number; }
  void SetDefaultID(const IdText& id) { DefaultID = id; }
  const IdText& GetDefaultID() const { return DefaultID; }
  // The type number last received (QueryProbeType), -1 before any.
  LONG GetTypeNO() const { return TypeNO; }
  // The record whose reference colour the user quantities are derived against.
  void SetReference(std::shared_ptr<const ProbeMemoryStatus> reference) { Reference = std::move(reference); }
  // Makes this probe a copy of `source` for a cloned output probe set: every value, text and
  // shared reference, marked as a clone (whose ID cannot be changed through it).
  void CopyFrom(const CProbe& source);

  // The two instrument queries behind SerialNO and TypeName/TypeNO: S_OK, or the reported
  // failure's code with nothing changed.
  HRESULT QuerySerialNO();
  HRESULT QueryProbeType();

 protected:
  explicit CProbe(std::shared_ptr<InstrumentContext> context);
  ~CProbe() = default;

 private:
  template <class Out, class Field>
  HRESULT GetValue(Out* result, const Field& field);

  std::shared_ptr<InstrumentContext> Context;  // the port and the alias table
  LONG OutputFlag = 0;
  LONG IsClone = 0;
  float R = colour::kInvalidValue;
  float G = colour::kInvalidValue;
  float B = colour::kInvalidValue;
  float FlckrFMA = colour::kInvalidValue;
  float FlckrJEITA = colour::kInvalidUserOrFlicker;
  colour::ColourQuantities Colour;  // X, Y, Z and what StoreXYZ derives from them
  LONG RD = -1;
  LONG RAD = -1;
  LONG RFMA = -1;
  LONG RJEITA = -1;
  IdText SerialNO;
  LONG Number = -1;
  IdText DefaultID;
  std::shared_ptr<const ProbeMemoryStatus> Reference;
  std::array<float, colour::kSpectrumEntries> Spectrum;
  IdText TypeName;
  LONG TypeNO = -1;
};

}  // namespace tintra
