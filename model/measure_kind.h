// What a measurement of one display mode reads per probe line and does with it: the reply's bytes
// per line, how many values follow the probe number, and the probe's store, result-code setter
// and invalidation for that kind of value.
#pragma once

#include <windows.h>

#include <array>
#include <cstddef>

#include "model/kro_status.h"
#include "model/measurement_reply.h"
#include "model/probe.h"

namespace tintra {

struct MeasureKind {
  LONG bytesPerLine;
  std::size_t valueCount;
  void (CProbe::*setCode)(LONG);
  void (CProbe::*invalidate)();
  void (*store)(CProbe& probe, const std::array<double, kMaxLineValues>& values);
  // FMA flicker on the newer firmware: code 51 fails every probe of the reply instead of ending it.
  bool code51FailsAll;
};

// The instrument codes of an "ER" line that end the evaluation of the reply: every later line
// counts as having reported the same code.
inline bool IsAbortCode(LONG code) { return code == 10 || code == 15 || code == 20 || code == 51; }

// The kind measured in `displayMode` (any mode but JEITA flicker) with `versionFlag`.
const MeasureKind& MeasureKindOf(LONG displayMode, LONG versionFlag);
// The per-probe lines of the older firmware's JEITA reply: result fields only.
const MeasureKind& JeitaLinesKind();

}  // namespace tintra
