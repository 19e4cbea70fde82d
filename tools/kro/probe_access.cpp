#include "probe_access.h"

#include <cmath>

#include "client_text.h"

namespace kro {
namespace {

VARIANT IndexVariant(long index) {
  VARIANT variant;
  VariantInit(&variant);
  variant.vt = VT_I4;
  variant.lVal = index;
  return variant;
}

template <class Collection>
std::vector<Ref<IProbe>> ProbesOf(Collection* collection, const std::string& what) {
  const long count = ReadValue(collection, &Collection::get_Count, what + ".Count");
  std::vector<Ref<IProbe>> probes;
  for (long position = 1; position <= count; ++position) {
    Ref<IProbe> probe;
    Check(collection->get_Item(IndexVariant(position), probe.Put()), what + ".Item(" + std::to_string(position) + ")");
    probes.push_back(std::move(probe));
  }
  return probes;
}

// -1 marks a value not measured; the user L*u*v* quantities and the JEITA value use -999.
Cell Measured(float value, float marker) {
  if (value == marker || !std::isfinite(value)) return Cell();
  return value;
}

}  // namespace

std::string TextOf(BSTR text) { return ToConsole(text); }

std::vector<Ref<IProbe>> OutputProbeList(IKro* kro) {
  Ref<IOutputProbes> output;
  Check(kro->get_OutputProbes(output.Put()), "OutputProbes");
  return ProbesOf(output.get(), "OutputProbes");
}

std::vector<Ref<IProbe>> ConnectedProbeList(IKro* kro) {
  Ref<IProbes> probes;
  Check(kro->get_Probes(probes.Put()), "Probes");
  return ProbesOf(probes.get(), "Probes");
}

void OutputAllProbes(IKro* kro) {
  Ref<IOutputProbes> output;
  Check(kro->get_OutputProbes(output.Put()), "OutputProbes");
  Check(output->AddAll(), "OutputProbes.AddAll");
}

Cell ReadQuantity(IProbe* probe, Quantity quantity) {
  const auto real = [&](HRESULT (STDMETHODCALLTYPE IProbe::*getter)(float*), const char* name, float marker = -1.0f) {
    return Measured(ReadValue(probe, getter, std::string("Probe.") + name), marker);
  };
  switch (quantity) {
    case Quantity::Lv: return real(&IProbe::get_Lv, "Lv");
    case Quantity::x: return real(&IProbe::get_sx, "sx");
    case Quantity::y: return real(&IProbe::get_sy, "sy");
    case Quantity::T: {
      const long kelvin = ReadValue(probe, &IProbe::get_T, "Probe.T");
      return kelvin == -1 ? Cell() : Cell(kelvin);
    }
    case Quantity::duv: return real(&IProbe::get_duv, "duv");
    case Quantity::ud: return real(&IProbe::get_ud, "ud");
    case Quantity::vd: return real(&IProbe::get_vd, "vd");
    case Quantity::X: return real(&IProbe::get_X, "X");
    case Quantity::Y: return real(&IProbe::get_Y, "Y");
    case Quantity::Z: return real(&IProbe::get_Z, "Z");
    case Quantity::R: return real(&IProbe::get_R, "R");
    case Quantity::G: return real(&IProbe::get_G, "G");
    case Quantity::B: return real(&IProbe::get_B, "B");
    case Quantity::FMA: return real(&IProbe::get_FlckrFMA, "FlckrFMA");
    case Quantity::JEITA: return real(&IProbe::get_FlckrJEITA, "FlckrJEITA", -999.0f);
  }
  return Cell();
}

long ReadResultCode(IProbe* probe, ResultCode code) {
  switch (code) {
    case ResultCode::RD: return ReadValue(probe, &IProbe::get_RD, "Probe.RD");
    case ResultCode::RAD: return ReadValue(probe, &IProbe::get_RAD, "Probe.RAD");
    case ResultCode::RFMA: return ReadValue(probe, &IProbe::get_RFMA, "Probe.RFMA");
    case ResultCode::RJEITA: break;
  }
  return ReadValue(probe, &IProbe::get_RJEITA, "Probe.RJEITA");
}

}  // namespace kro
