// CKroAliasID: the current ID of each instrument number 1 to 5, one table for the root, its
// instrument collection and every instrument, shared through std::shared_ptr so that it stays
// valid for whichever of them goes last.
#pragma once

#include <windows.h>

#include "object/id_table.h"

namespace tintra {

inline constexpr LONG kKroCount = 5;

// "KRO" followed by the instrument number: the ID an instrument has when it is configured.
IdText DefaultKroID(LONG number);

class CKroAliasID : public IdTable<kKroCount> {};

}  // namespace tintra
