// A VARIANT enumerator over a snapshot: it keeps its own copies of the items, so later changes
// of the collection that made it do not show in it. Clones share the snapshot.
#pragma once

#include <windows.h>
#include <oaidl.h>

namespace tintra {

// Copies `count` items and returns the enumerator's IUnknown in *enumerator.
HRESULT CreateVariantEnumerator(const VARIANT* items, ULONG count, IUnknown** enumerator);

}  // namespace tintra
