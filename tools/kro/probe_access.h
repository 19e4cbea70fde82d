// Reading the instrument objects: texts, the output probes in their order, and a probe's values
// of a display mode with the markers of "not measured" turned into empty cells.
#pragma once

#include <string>
#include <vector>

#include "TintraSrvr.h"
#include "com_ref.h"
#include "display_modes.h"
#include "failure.h"
#include "rows.h"

namespace kro {

// A text property: the getter's BSTR as console text, a failure thrown with `what`.
template <class Itf>
std::string ReadText(Itf* object, HRESULT (STDMETHODCALLTYPE Itf::*getter)(BSTR*), const std::string& what);

template <class Itf, class Value>
Value ReadValue(Itf* object, HRESULT (STDMETHODCALLTYPE Itf::*getter)(Value*), const std::string& what) {
  Value value{};
  Check((object->*getter)(&value), what);
  return value;
}

std::string TextOf(BSTR text);

// The output probes, position 1 first.
std::vector<Ref<IProbe>> OutputProbeList(IKro* kro);
// The connected probes, in the collection's order.
std::vector<Ref<IProbe>> ConnectedProbeList(IKro* kro);
// Makes every connected probe an output probe, so that a measurement covers them all.
void OutputAllProbes(IKro* kro);

Cell ReadQuantity(IProbe* probe, Quantity quantity);
long ReadResultCode(IProbe* probe, ResultCode code);

template <class Itf>
std::string ReadText(Itf* object, HRESULT (STDMETHODCALLTYPE Itf::*getter)(BSTR*), const std::string& what) {
  BSTR text = nullptr;
  Check((object->*getter)(&text), what);
  const std::string result = TextOf(text);
  SysFreeString(text);
  return result;
}

}  // namespace kro
