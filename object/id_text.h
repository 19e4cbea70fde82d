// Instrument and probe IDs compare as whole texts with the platform's locale-aware comparison for
// the user's default locale and no flags, so case counts: "Left" and "left" are two IDs.
#pragma once

#include <windows.h>

#include <string>

namespace tintra {

using IdText = std::basic_string<OLECHAR>;

// Negative, zero or positive as `a` sorts before, equal to or after `b`.
int CompareIds(const IdText& a, const IdText& b);

inline bool IdsEqual(const IdText& a, const IdText& b) { return CompareIds(a, b) == 0; }

// Ascending by CompareIds, as an ordered container's key order.
struct IdOrder {
  bool operator()(const IdText& a, const IdText& b) const { return CompareIds(a, b) < 0; }
};

}  // namespace tintra
