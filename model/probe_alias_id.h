// CProbeAliasID: the current ID of each probe number 1 to 5 of one instrument, the one place probe
// IDs live.
#pragma once

#include <windows.h>

#include "object/id_table.h"

namespace tintra {

inline constexpr LONG kProbeCount = 5;

// "P" followed by the probe number: the ID a probe has when the instrument connects.
IdText DefaultProbeID(LONG number);

// True for "P1" to "P5", whichever probe holds it.
bool IsDefaultProbeID(const IdText& id);

class CProbeAliasID : public IdTable<kProbeCount> {};

}  // namespace tintra
