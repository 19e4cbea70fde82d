/*
 * Appends one digit to a fixed prefix: 3 gives "KRO3".
 */
#include "kro_alias_id.h"

namespace tintra {

IdText DefaultKroID(LONG number) {
  IdText id(OLESTR("KRO"));
  id += static_cast<OLECHAR>(OLESTR('0') + number);
  return id;
}

}  // namespace tintra
