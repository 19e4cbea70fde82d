/*
 * Default IDs are made by appending one digit character to "P", so numbers must stay below 10.
 */
#include "probe_alias_id.h"

namespace tintra {

IdText DefaultProbeID(LONG number) {
  IdText id(OLESTR("P"));
  id += static_cast<OLECHAR>(OLESTR('0') + number);
  return id;
}

bool IsDefaultProbeID(const IdText& id) {
  for (LONG number = 1; number <= kProbeCount; ++number) {
    if (IdsEqual(id, DefaultProbeID(number))) return true;
  }
  return false;
}

}  // namespace tintra
