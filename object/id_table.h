// The current ID of each number 1 to `Count`: the shape of the instrument and probe ID tables.
// Any text can be stored, the empty one included, with no length limit; IDs compare as whole
// texts, case-sensitively (IdsEqual).
#pragma once

#include <windows.h>

#include <array>

#include "object/id_text.h"

namespace tintra {

template <LONG Count>
class IdTable {
 public:
  virtual ~IdTable() = default;

  // A copy of the ID of `number`; the empty text for a number outside 1..Count.
  IdText GetID(LONG number) const { return Holds(number) ? ids_[number - 1] : IdText(); }
  // Replaces the ID of `number`; a number outside 1..Count has no entry and changes nothing.
  void SetID(LONG number, const IdText& id) {
    if (Holds(number)) ids_[number - 1] = id;
  }
  // number − 1 of the first entry, scanning 1 to Count, whose ID equals `id`; -1 when none does.
  LONG FindID(const IdText& id) const {
    for (LONG index = 0; index < Count; ++index) {
      if (IdsEqual(ids_[index], id)) return index;
    }
    return -1;
  }

 private:
  static bool Holds(LONG number) { return number >= 1 && number <= Count; }

  std::array<IdText, Count> ids_;
};

}  // namespace tintra
