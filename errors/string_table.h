// The module's string table: every category line and detail text of an error description,
// looked up by its 16-bit string id.
#pragma once

#include <windows.h>

namespace tintra {

struct StringTableEntry {
  UINT id;
  const OLECHAR* text;
};

// The text stored under `id`, or nullptr when the table has no string with that id.
const OLECHAR* FindTableString(LONG id);

// The whole table, ordered by id, for tests and tools that list it.
const StringTableEntry* StringTableBegin();
const StringTableEntry* StringTableEnd();

}  // namespace tintra
