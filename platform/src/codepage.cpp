// Conversion between 8-bit and 16-bit text. The ANSI code page is Windows-1252; its five
// undefined bytes (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 controls of the same value, so
// every byte converts to a character and back unchanged. UTF-8 is offered for tools that print.
// Wide characters without a 1252 byte become the default character ('?'); no best-fit mapping.
#include <platform/automation.h>

#include "text_utf8.h"

#include <array>
#include <string>

namespace {

using WideText = std::basic_string<OLECHAR>;

constexpr std::array<OLECHAR, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

OLECHAR Cp1252ToWide(BYTE b) { return (b >= 0x80 && b <= 0x9F) ? kCp1252High[b - 0x80] : OLECHAR{b}; }

// Returns the byte for c, or -1 when 1252 has none.
int WideToCp1252(OLECHAR c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return c;
  for (int i = 0; i < 32; ++i) {
    if (kCp1252High[i] == c) return 0x80 + i;
  }
  return -1;
}

enum class PageKind { kCp1252, kUtf8, kUnsupported };

PageKind Classify(UINT codePage) {
  switch (codePage) {
    case CP_ACP:
    case CP_THREAD_ACP:
    case 1252:
      return PageKind::kCp1252;
    case CP_UTF8:
      return PageKind::kUtf8;
    default:
      return PageKind::kUnsupported;
  }
}

// Copies a finished conversion out with the size rules both directions share: a zero-sized
// destination asks for the size; a too-small one fails without a partial result counting.
template <typename Char>
int CopyOut(const std::basic_string<Char> &converted, Char *dest, int destSize) {
  if (converted.size() > static_cast<std::size_t>(INT32_MAX)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  int needed = static_cast<int>(converted.size());
  if (destSize == 0) return needed;
  if (needed > destSize) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::char_traits<Char>::copy(dest, converted.data(), converted.size());
  return needed;
}

}  // namespace

int MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCCH lpMultiByteStr, int cbMultiByte, LPWSTR lpWideCharStr,
                        int cchWideChar) {
  if (!lpMultiByteStr || cbMultiByte == 0 || cbMultiByte < -1 || cchWideChar < 0 ||
      (cchWideChar > 0 && !lpWideCharStr)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  PageKind page = Classify(CodePage);
  if (page == PageKind::kUnsupported) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  DWORD allowed = page == PageKind::kUtf8 ? MB_ERR_INVALID_CHARS
                                            : (MB_PRECOMPOSED | MB_COMPOSITE | MB_USEGLYPHCHARS | MB_ERR_INVALID_CHARS);
  if ((dwFlags & ~allowed) || ((dwFlags & MB_PRECOMPOSED) && (dwFlags & MB_COMPOSITE))) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  // -1 means NUL-terminated, and the terminator is converted too.
  std::size_t length = cbMultiByte < 0 ? std::char_traits<char>::length(lpMultiByteStr) + 1
                                       : static_cast<std::size_t>(cbMultiByte);
  const BYTE *bytes = reinterpret_cast<const BYTE *>(lpMultiByteStr);
  try {
    WideText converted;
    converted.reserve(length);
    if (page == PageKind::kUtf8) {
      if (!platform_text::DecodeUtf8(std::string_view(lpMultiByteStr, length), (dwFlags & MB_ERR_INVALID_CHARS) != 0,
                                     converted)) {
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return 0;
      }
    } else {
      for (std::size_t i = 0; i < length; ++i) converted.push_back(Cp1252ToWide(bytes[i]));
    }
    return CopyOut(converted, lpWideCharStr, cchWideChar);
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
}

int WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWCH lpWideCharStr, int cchWideChar, LPSTR lpMultiByteStr,
                        int cbMultiByte, LPCCH lpDefaultChar, LPBOOL lpUsedDefaultChar) {
  if (!lpWideCharStr || cchWideChar == 0 || cchWideChar < -1 || cbMultiByte < 0 ||
      (cbMultiByte > 0 && !lpMultiByteStr)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  PageKind page = Classify(CodePage);
  if (page == PageKind::kUnsupported) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (page == PageKind::kUtf8) {
    // UTF-8 has a character for everything, so a default character makes no sense there.
    if (lpDefaultChar || lpUsedDefaultChar) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    if (dwFlags & ~static_cast<DWORD>(WC_ERR_INVALID_CHARS)) {
      SetLastError(ERROR_INVALID_FLAGS);
      return 0;
    }
  } else if (dwFlags & ~static_cast<DWORD>(WC_COMPOSITECHECK | WC_DISCARDNS | WC_SEPCHARS | WC_DEFAULTCHAR |
                                           WC_NO_BEST_FIT_CHARS)) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  std::size_t length = cchWideChar < 0 ? std::char_traits<OLECHAR>::length(lpWideCharStr) + 1
                                       : static_cast<std::size_t>(cchWideChar);
  try {
    std::string converted;
    converted.reserve(length);
    if (page == PageKind::kUtf8) {
      if (!platform_text::EncodeUtf8(std::u16string_view(lpWideCharStr, length), (dwFlags & WC_ERR_INVALID_CHARS) != 0,
                                     converted)) {
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return 0;
      }
    } else {
      char defaultChar = lpDefaultChar ? *lpDefaultChar : '?';
      bool usedDefault = false;
      for (std::size_t i = 0; i < length; ++i) {
        int b = WideToCp1252(lpWideCharStr[i]);
        if (b < 0) {
          usedDefault = true;
          converted.push_back(defaultChar);
        } else {
          converted.push_back(static_cast<char>(b));
        }
      }
      if (lpUsedDefaultChar) *lpUsedDefaultChar = usedDefault ? TRUE : FALSE;
    }
    return CopyOut(converted, lpMultiByteStr, cbMultiByte);
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
}

BOOL IsDBCSLeadByte(BYTE) { return FALSE; }
