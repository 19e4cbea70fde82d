/*
 * Reads probes and their values from the automation objects and turns failure codes into
 * exceptions through Check. The list functions fetch a collection from the instrument and walk it
 * with ProbesOf; a caller then measures and passes each probe to ReadQuantity or ReadResultCode.
 * Markers for values not measured become empty cells here, so code that writes rows need not know
 * them.
 */
#include "probe_access.h"

#include <cmath>

#include "client_text.h"

namespace kro {
namespace {

// A VT_I4 variant holds its number in itself and owns nothing, so no caller has to clear it.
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
  // Positions count from 1 to Count inclusive, and the position goes into the failure's words, as
  // in "Probes.Item(2)".
  for (long position = 1; position <= count; ++position) {
    Ref<IProbe> probe;
    Check(collection->get_Item(IndexVariant(position), probe.Put()), what + ".Item(" + std::to_string(position) + ")");
    probes.push_back(std::move(probe));
  }
  return probes;
}

// -1 marks a value not measured; the user L*u*v* quantities and the JEITA value use -999.
Cell Measured(float value, float marker) {
  // Exact comparison is right because the marker is a whole number that float holds exactly.
  // Infinities and NaN become empty too, so they never reach a row.
  if (value == marker || !std::isfinite(value)) return Cell();
  return value;
}

Ref<IOutputProbes> OutputProbesOf(IKro* kro) {
  Ref<IOutputProbes> output;
  Check(kro->get_OutputProbes(output.Put()), "OutputProbes");
  return output;
}

}  // namespace

// The temporary reference to the collection lives until the end of the full expression, so the
// pointer from get() stays valid while ProbesOf runs.
std::vector<Ref<IProbe>> OutputProbeList(IKro* kro) { return ProbesOf(OutputProbesOf(kro).get(), "OutputProbes"); }

std::vector<Ref<IProbe>> ConnectedProbeList(IKro* kro) {
  Ref<IProbes> probes;
  Check(kro->get_Probes(probes.Put()), "Probes");
  return ProbesOf(probes.get(), "Probes");
}

std::vector<Ref<IProbe>> OutputAllProbes(IKro* kro) {
  const Ref<IOutputProbes> output = OutputProbesOf(kro);
  // AddAll must come before the list is read, since the list is taken from the same collection
  // afterwards.
  Check(output->AddAll(), "OutputProbes.AddAll");
  return ProbesOf(output.get(), "OutputProbes");
}

bool MeasureOutputProbes(IKro* kro) {
  const HRESULT hr = kro->Measure(0);
  // This code has its failure bit set, so Check would throw on it; testing it first lets the
  // caller still read the probes that did succeed.
  if (hr == kMeasurementFailed) return true;
  Check(hr, "Measure");
  return false;
}

Ref<IMemory> MemoryOnChannel(IKro* kro, long channel) {
  Ref<IMemory> memory;
  Check(kro->get_Memory(memory.Put()), "Memory");
  if (channel >= 0) Check(memory->put_ChannelNO(channel), "Memory.ChannelNO = " + std::to_string(channel));
  return memory;
}

Cell ReadQuantity(IProbe* probe, Quantity quantity) {
  // Reads one float property and empties it on its marker; -1 is the default, and a quantity with
  // another marker passes its own.
  const auto real = [&](HRESULT (STDMETHODCALLTYPE IProbe::*getter)(float*), const char* what, float marker = -1.0f) {
    return Measured(ReadValue(probe, getter, what), marker);
  };
  switch (quantity) {
    case Quantity::Lv: return real(&IProbe::get_Lv, "Probe.Lv");
    case Quantity::x: return real(&IProbe::get_sx, "Probe.sx");
    case Quantity::y: return real(&IProbe::get_sy, "Probe.sy");
    case Quantity::T: {
      // The getter gives a long, so the marker is compared as an integer and the cell holds a
      // long, which is written without decimals.
      const long kelvin = ReadValue(probe, &IProbe::get_T, "Probe.T");
      return kelvin == -1 ? Cell() : Cell(kelvin);
    }
    case Quantity::duv: return real(&IProbe::get_duv, "Probe.duv");
    case Quantity::ud: return real(&IProbe::get_ud, "Probe.ud");
    case Quantity::vd: return real(&IProbe::get_vd, "Probe.vd");
    case Quantity::X: return real(&IProbe::get_X, "Probe.X");
    case Quantity::Y: return real(&IProbe::get_Y, "Probe.Y");
    case Quantity::Z: return real(&IProbe::get_Z, "Probe.Z");
    case Quantity::R: return real(&IProbe::get_R, "Probe.R");
    case Quantity::G: return real(&IProbe::get_G, "Probe.G");
    case Quantity::B: return real(&IProbe::get_B, "Probe.B");
    case Quantity::FMA: return real(&IProbe::get_FlckrFMA, "Probe.FlckrFMA");
    case Quantity::JEITA: return real(&IProbe::get_FlckrJEITA, "Probe.FlckrJEITA", kNotMeasuredLevel);
  }
  return Cell();
}

long ReadResultCode(IProbe* probe, ResultCode code) {
  switch (code) {
    case ResultCode::RD: return ReadValue(probe, &IProbe::get_RD, "Probe.RD");
    case ResultCode::RAD: return ReadValue(probe, &IProbe::get_RAD, "Probe.RAD");
    case ResultCode::RFMA: return ReadValue(probe, &IProbe::get_RFMA, "Probe.RFMA");
    // Leaves the switch for the return below, which also gives every path a value.
    case ResultCode::RJEITA: break;
  }
  return ReadValue(probe, &IProbe::get_RJEITA, "Probe.RJEITA");
}

}  // namespace kro
