// Files read and written whole, named by automation texts (wide, used as given: a relative name
// is relative to the process's current directory). The calls do their own conversion of the name
// for the operating system; one file per system holds them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "object/id_text.h"

namespace tintra {

// The bytes of file `name`, at most `limit` + 1 of them (so that the caller sees a file longer
// than `limit`), without any translation. False when the file cannot be opened or read; `bytes`
// is then empty. Other processes may read, write or delete the file meanwhile.
bool ReadWholeFile(const IdText& name, std::size_t limit, std::string& bytes);

// Makes `bytes` the whole content of file `name`, created or replaced. A regular file is never
// seen half-written: the bytes go to a new file beside it, flushed to the disk, which then takes
// its place. False when that failed; file `name` is then as it was and no new file is left.
// An existing file that may not be written, or a directory, is refused.
bool ReplaceWholeFile(const IdText& name, std::string_view bytes);

}  // namespace tintra
