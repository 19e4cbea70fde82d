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

IdText CProbeAliasID::GetID(LONG number) const {
  if (number < 1 || number > kProbeCount) return {};
  return ids_[number - 1];
}

void CProbeAliasID::SetID(LONG number, const IdText& id) {
  if (number < 1 || number > kProbeCount) return;
  ids_[number - 1] = id;
}

LONG CProbeAliasID::FindID(const IdText& id) const {
  for (LONG index = 0; index < kProbeCount; ++index) {
    if (IdsEqual(ids_[index], id)) return index;
  }
  return -1;
}

}  // namespace tintra
