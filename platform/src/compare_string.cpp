// Text comparison for IDs. The layer carries no collation tables: texts compare by UTF-16 code
// unit, which is what equality of IDs needs; NORM_IGNORECASE applies a simple case folding of
// the Latin, Greek and Cyrillic letters.
#include <platform/automation.h>

#include <string>

namespace {

OLECHAR FoldCase(OLECHAR c) {
  if (c >= u'a' && c <= u'z') return static_cast<OLECHAR>(c - 0x20);
  if (c < 0x80) return c;
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<OLECHAR>(c - 0x20);
  if (c == 0xFF) return 0x178;
  // Latin Extended-A pairs: upper case first, except in the two runs that start on odd points.
  if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) return static_cast<OLECHAR>(c & ~1u);
  if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return static_cast<OLECHAR>(c - ((c & 1u) ? 0 : 1));
  if (c == 0x3C2) return 0x3A3;  // final sigma
  if (c >= 0x3B1 && c <= 0x3C9) return static_cast<OLECHAR>(c - 0x20);
  if (c >= 0x430 && c <= 0x44F) return static_cast<OLECHAR>(c - 0x20);
  if (c >= 0x450 && c <= 0x45F) return static_cast<OLECHAR>(c - 0x50);
  if (c >= 0xFF41 && c <= 0xFF5A) return static_cast<OLECHAR>(c - 0x20);  // full-width letters
  return c;
}

int Compare(const OLECHAR *a, std::size_t na, const OLECHAR *b, std::size_t nb, bool ignoreCase) {
  std::size_t common = na < nb ? na : nb;
  for (std::size_t i = 0; i < common; ++i) {
    OLECHAR ca = ignoreCase ? FoldCase(a[i]) : a[i];
    OLECHAR cb = ignoreCase ? FoldCase(b[i]) : b[i];
    if (ca != cb) return ca < cb ? CSTR_LESS_THAN : CSTR_GREATER_THAN;
  }
  if (na == nb) return CSTR_EQUAL;
  return na < nb ? CSTR_LESS_THAN : CSTR_GREATER_THAN;
}

}  // namespace

int CompareStringW(LCID, DWORD dwCmpFlags, PCNZWCH lpString1, int cchCount1, PCNZWCH lpString2,
                   int cchCount2) {
  if (!lpString1 || !lpString2 || cchCount1 < -1 || cchCount2 < -1) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Ordering by code unit makes the string-sort option a no-op; other options need collation.
  if (dwCmpFlags & ~static_cast<DWORD>(NORM_IGNORECASE | SORT_STRINGSORT)) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  using Traits = std::char_traits<OLECHAR>;
  std::size_t n1 = cchCount1 < 0 ? Traits::length(lpString1) : static_cast<std::size_t>(cchCount1);
  std::size_t n2 = cchCount2 < 0 ? Traits::length(lpString2) : static_cast<std::size_t>(cchCount2);
  return Compare(lpString1, n1, lpString2, n2, (dwCmpFlags & NORM_IGNORECASE) != 0);
}

int lstrcmpW(LPCWSTR lpString1, LPCWSTR lpString2) {
  if (!lpString1) lpString1 = u"";
  if (!lpString2) lpString2 = u"";
  return CompareStringW(LOCALE_USER_DEFAULT, 0, lpString1, -1, lpString2, -1) - CSTR_EQUAL;
}

int lstrcmpiW(LPCWSTR lpString1, LPCWSTR lpString2) {
  if (!lpString1) lpString1 = u"";
  if (!lpString2) lpString2 = u"";
  return CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, lpString1, -1, lpString2, -1) - CSTR_EQUAL;
}

int lstrlenW(LPCWSTR lpString) {
  return lpString ? static_cast<int>(std::char_traits<OLECHAR>::length(lpString)) : 0;
}
