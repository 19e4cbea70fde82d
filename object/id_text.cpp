#include "id_text.h"

#include <climits>

namespace tintra {

int CompareIds(const IdText& a, const IdText& b) {
  // The platform takes int lengths; a text longer than that (or a refused comparison) falls back
  // to its code units, which still gives a consistent order.
  if (a.size() <= INT_MAX && b.size() <= INT_MAX) {
    const int result = CompareStringW(LOCALE_USER_DEFAULT, 0, a.data(), static_cast<int>(a.size()), b.data(),
                                      static_cast<int>(b.size()));
    if (result != 0) return result - CSTR_EQUAL;
  }
  return a.compare(b);
}

}  // namespace tintra
