// CKroAliasID: the current ID of each instrument number 1 to 5, one table for the root, its
// instrument collection and every instrument, shared through std::shared_ptr so that it stays
// valid for whichever of them goes last. Any text can be stored, the empty one included; IDs
// compare as whole texts, case-sensitively (CompareIds).
#pragma once

#include <windows.h>

#include <array>

#include "object/id_text.h"

namespace tintra {

inline constexpr LONG kKroCount = 5;

// "KRO" followed by the instrument number: the ID an instrument has when it is configured.
IdText DefaultKroID(LONG number);

class CKroAliasID {
 public:
  CKroAliasID() = default;
  virtual ~CKroAliasID() = default;

  // A copy of the ID of `number`; the empty text for a number outside 1..5.
  IdText GetID(LONG number) const;
  // Replaces the ID of `number`; a number outside 1..5 has no entry and changes nothing.
  void SetID(LONG number, const IdText& id);
  // number − 1 of the first entry, scanning 1 to 5, whose ID equals `id`; -1 when none does.
  LONG FindID(const IdText& id) const;

 private:
  std::array<IdText, kKroCount> ids_;
};

}  // namespace tintra
