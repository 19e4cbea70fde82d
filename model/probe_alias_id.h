// CProbeAliasID: the current ID of each probe number 1 to 5 of one instrument, the one place probe
// IDs live. Any text can be stored, the empty one included, with no length limit; IDs compare as
// whole texts, case-sensitively (CompareIds).
#pragma once

#include <windows.h>

#include <array>

#include "object/id_text.h"

namespace tintra {

inline constexpr LONG kProbeCount = 5;

// "P" followed by the probe number: the ID a probe has when the instrument connects.
IdText DefaultProbeID(LONG number);

// True for "P1" to "P5", whichever probe holds it.
bool IsDefaultProbeID(const IdText& id);

class CProbeAliasID {
 public:
  CProbeAliasID() = default;
  virtual ~CProbeAliasID() = default;

  // A copy of the ID of `number`; the empty text for a number outside 1..5.
  IdText GetID(LONG number) const;
  // Replaces the ID of `number`; a number outside 1..5 has no entry and changes nothing.
  void SetID(LONG number, const IdText& id);
  // number − 1 of the first entry, scanning 1 to 5, whose ID equals `id`; -1 when none does.
  LONG FindID(const IdText& id) const;

 private:
  std::array<IdText, kProbeCount> ids_;
};

}  // namespace tintra
