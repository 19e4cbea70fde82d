// BSTR allocation: a DWORD byte count, the characters, then a NUL, in one block; the BSTR
// points just past the count.
#include <platform/automation.h>

#include <cstdlib>
#include <limits>
#include <string>

namespace {

constexpr std::size_t kPrefix = sizeof(DWORD);

std::size_t TextLength(const OLECHAR *text) { return std::char_traits<OLECHAR>::length(text); }

DWORD *PrefixOf(BSTR text) { return reinterpret_cast<DWORD *>(reinterpret_cast<BYTE *>(text) - kPrefix); }

// Allocates room for byteLength bytes plus a two-byte NUL; the content is left to the caller.
BSTR AllocateBytes(std::size_t byteLength) {
  if (byteLength > std::numeric_limits<DWORD>::max() - kPrefix - sizeof(OLECHAR)) return nullptr;
  // One extra OLECHAR keeps an odd byte length NUL-terminated as a 16-bit text too.
  void *block = std::malloc(kPrefix + byteLength + 2 * sizeof(OLECHAR));
  if (!block) return nullptr;
  *static_cast<DWORD *>(block) = static_cast<DWORD>(byteLength);
  BYTE *text = static_cast<BYTE *>(block) + kPrefix;
  std::memset(text + byteLength, 0, 2 * sizeof(OLECHAR));
  return reinterpret_cast<BSTR>(text);
}

}  // namespace

BSTR SysAllocStringLen(const OLECHAR *strIn, UINT ui) {
  if (ui > (std::numeric_limits<DWORD>::max() - kPrefix) / sizeof(OLECHAR) - 2) return nullptr;
  BSTR text = AllocateBytes(std::size_t{ui} * sizeof(OLECHAR));
  if (text && strIn) std::memcpy(text, strIn, std::size_t{ui} * sizeof(OLECHAR));
  return text;
}

BSTR SysAllocString(const OLECHAR *psz) {
  if (!psz) return nullptr;
  std::size_t length = TextLength(psz);
  if (length > std::numeric_limits<UINT>::max()) return nullptr;
  return SysAllocStringLen(psz, static_cast<UINT>(length));
}

BSTR SysAllocStringByteLen(LPCSTR psz, UINT len) {
  BSTR text = AllocateBytes(len);
  if (text && psz) std::memcpy(text, psz, len);
  return text;
}

INT SysReAllocStringLen(BSTR *pbstr, const OLECHAR *psz, UINT len) {
  if (!pbstr) return FALSE;
  // The source may lie inside the old text, so copy before freeing it.
  BSTR replacement = SysAllocStringLen(psz, len);
  if (!replacement) return FALSE;
  SysFreeString(*pbstr);
  *pbstr = replacement;
  return TRUE;
}

INT SysReAllocString(BSTR *pbstr, const OLECHAR *psz) {
  if (!pbstr) return FALSE;
  if (!psz) {
    SysFreeString(*pbstr);
    *pbstr = nullptr;
    return TRUE;
  }
  std::size_t length = TextLength(psz);
  if (length > std::numeric_limits<UINT>::max()) return FALSE;
  return SysReAllocStringLen(pbstr, psz, static_cast<UINT>(length));
}

void SysFreeString(BSTR bstrString) {
  if (bstrString) std::free(PrefixOf(bstrString));
}

UINT SysStringByteLen(BSTR bstr) { return bstr ? *PrefixOf(bstr) : 0; }

UINT SysStringLen(BSTR pbstr) { return SysStringByteLen(pbstr) / sizeof(OLECHAR); }
