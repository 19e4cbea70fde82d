// Reading the instrument objects: texts, the output probes in their order, and a probe's values
// of a display mode with the markers of "not measured" turned into empty cells.
#pragma once

#include <string>
#include <vector>

#include "TintraSrvr.h"
#include "client_text.h"
#include "com_ref.h"
#include "display_modes.h"
#include "failure.h"
#include "rows.h"

namespace kro {

// A text property: the getter's BSTR as console text, a failure thrown with `what`.
template <class Itf, class What>
std::string ReadText(Itf* object, HRESULT (STDMETHODCALLTYPE Itf::*getter)(BSTR*), const What& what) {
  Bstr text;
  Check((object->*getter)(text.Put()), what);
  return ToConsole(text.get());
}

// `what` names the call in the failure; a string only when the call failed.
template <class Itf, class Value, class What>
Value ReadValue(Itf* object, HRESULT (STDMETHODCALLTYPE Itf::*getter)(Value*), const What& what) {
  Value value{};
  Check((object->*getter)(&value), what);
  return value;
}

// The marker of a value not measured in the user L*u*v* quantities, the JEITA level and the
// spectrum's bins.
constexpr float kNotMeasuredLevel = -999.0f;

// The output probes, position 1 first.
std::vector<Ref<IProbe>> OutputProbeList(IKro* kro);
// The connected probes, in the collection's order.
std::vector<Ref<IProbe>> ConnectedProbeList(IKro* kro);
// Makes every connected probe an output probe, so that a measurement covers them all; the
// output probes then, position 1 first.
std::vector<Ref<IProbe>> OutputAllProbes(IKro* kro);

// Measures with the output probes. True when some probe had no valid value (kMeasurementFailed,
// its error information left for the caller); a failure thrown on any other failure code.
bool MeasureOutputProbes(IKro* kro);

// The instrument's memory, switched to `channel` first unless it is negative.
Ref<IMemory> MemoryOnChannel(IKro* kro, long channel = -1);

Cell ReadQuantity(IProbe* probe, Quantity quantity);
long ReadResultCode(IProbe* probe, ResultCode code);

}  // namespace kro
