#include "kro_alias_id.h"

namespace tintra {

IdText DefaultKroID(LONG number) {
  IdText id(OLESTR("KRO"));
  id += static_cast<OLECHAR>(OLESTR('0') + number);
  return id;
}

IdText CKroAliasID::GetID(LONG number) const {
  return number >= 1 && number <= kKroCount ? ids_[number - 1] : IdText();
}

void CKroAliasID::SetID(LONG number, const IdText& id) {
  if (number >= 1 && number <= kKroCount) ids_[number - 1] = id;
}

LONG CKroAliasID::FindID(const IdText& id) const {
  LONG index = 0;
  while (index < kKroCount && !IdsEqual(ids_[index], id)) ++index;
  return index < kKroCount ? index : -1;
}

}  // namespace tintra
