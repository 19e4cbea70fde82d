// What the server shares across all its instruments: one value for the whole module, not one per
// instrument. The most recent instrument to set a flag decides it for every instrument.
#pragma once

#include <atomic>

namespace tintra {

struct ServerFlags {
  // 1 while the brightness unit last set on, or read back from, an instrument is fL: every
  // probe of every instrument then takes its Lv as already in fL.
  std::atomic<bool> BrightnessUnitIsFL{false};
  // Set once an instrument has identified itself as a Kro-C3; nothing clears it. The calibration
  // files of that model differ.
  std::atomic<bool> KroC3Connected{false};
};

// The module's one set of flags. Objects of several apartments may read it at once, hence the
// atomics; no flag guards anything else, so relaxed order is enough.
ServerFlags& ServerWideFlags();

}  // namespace tintra
