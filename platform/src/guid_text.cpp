// GUID text in the registry form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}": written in upper case,
// read strictly (exact length, braces, hyphens and hex digits, nothing after).
#include <platform/activation.h>
#include <platform/automation.h>

#include <array>

namespace {

constexpr int kGuidChars = 38;
constexpr int kGuidBufferChars = kGuidChars + 1;  // with the terminator

// Positions of the 32 hex digits inside the 38 characters, in the order they are written.
constexpr std::array<int, 32> kDigitPositions = {
    1,  2,  3,  4,  5,  6,  7,  8,  10, 11, 12, 13, 15, 16, 17, 18,
    20, 21, 22, 23, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36};

int HexValue(OLECHAR c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  return -1;
}

std::array<BYTE, 16> BytesInTextOrder(const GUID &g) {
  return {static_cast<BYTE>(g.Data1 >> 24), static_cast<BYTE>(g.Data1 >> 16), static_cast<BYTE>(g.Data1 >> 8),
          static_cast<BYTE>(g.Data1),       static_cast<BYTE>(g.Data2 >> 8),  static_cast<BYTE>(g.Data2),
          static_cast<BYTE>(g.Data3 >> 8),  static_cast<BYTE>(g.Data3),       g.Data4[0],
          g.Data4[1],                       g.Data4[2],                       g.Data4[3],
          g.Data4[4],                       g.Data4[5],                       g.Data4[6],
          g.Data4[7]};
}

void WriteGuid(const GUID &g, OLECHAR *out) {
  static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
  for (int i = 0; i < kGuidChars; ++i) out[i] = u'-';
  out[0] = u'{';
  out[kGuidChars - 1] = u'}';
  out[kGuidChars] = 0;
  std::array<BYTE, 16> bytes = BytesInTextOrder(g);
  for (int i = 0; i < 16; ++i) {
    out[kDigitPositions[2 * i]] = kDigits[bytes[i] >> 4];
    out[kDigitPositions[2 * i + 1]] = kDigits[bytes[i] & 0xF];
  }
}

bool ParseGuid(LPCOLESTR text, GUID &out) {
  for (int i = 0; i < kGuidChars; ++i) {
    if (text[i] == 0) return false;  // too short; never read past the terminator
  }
  if (text[kGuidChars] != 0 || text[0] != u'{' || text[kGuidChars - 1] != u'}') return false;
  for (int pos : {9, 14, 19, 24}) {
    if (text[pos] != u'-') return false;
  }
  std::array<BYTE, 16> bytes{};
  for (int i = 0; i < 16; ++i) {
    int high = HexValue(text[kDigitPositions[2 * i]]);
    int low = HexValue(text[kDigitPositions[2 * i + 1]]);
    if (high < 0 || low < 0) return false;
    bytes[i] = static_cast<BYTE>(high << 4 | low);
  }
  out.Data1 = DWORD{bytes[0]} << 24 | DWORD{bytes[1]} << 16 | DWORD{bytes[2]} << 8 | bytes[3];
  out.Data2 = static_cast<WORD>(bytes[4] << 8 | bytes[5]);
  out.Data3 = static_cast<WORD>(bytes[6] << 8 | bytes[7]);
  for (int i = 0; i < 8; ++i) out.Data4[i] = bytes[8 + i];
  return true;
}

HRESULT AllocateGuidText(REFGUID guid, LPOLESTR *out) {
  if (!out) return E_INVALIDARG;
  *out = static_cast<LPOLESTR>(CoTaskMemAlloc(kGuidBufferChars * sizeof(OLECHAR)));
  if (!*out) return E_OUTOFMEMORY;
  WriteGuid(guid, *out);
  return S_OK;
}

}  // namespace

int StringFromGUID2(REFGUID rguid, LPOLESTR lpsz, int cchMax) {
  if (!lpsz || cchMax < kGuidBufferChars) return 0;
  WriteGuid(rguid, lpsz);
  return kGuidBufferChars;
}

HRESULT StringFromCLSID(REFCLSID rclsid, LPOLESTR *lplpsz) { return AllocateGuidText(rclsid, lplpsz); }

HRESULT StringFromIID(REFIID rclsid, LPOLESTR *lplpsz) { return AllocateGuidText(rclsid, lplpsz); }

HRESULT CLSIDFromString(LPCOLESTR lpsz, LPCLSID pclsid) {
  if (!pclsid) return E_INVALIDARG;
  *pclsid = GUID_NULL;
  if (!lpsz) return S_OK;
  if (ParseGuid(lpsz, *pclsid)) return S_OK;
  *pclsid = GUID_NULL;
  // Anything not in braces may be a ProgID.
  if (lpsz[0] != u'{') {
    if (SUCCEEDED(CLSIDFromProgID(lpsz, pclsid))) return S_OK;
    *pclsid = GUID_NULL;
  }
  return CO_E_CLASSSTRING;
}

HRESULT IIDFromString(LPCOLESTR lpsz, LPIID lpiid) {
  if (!lpiid) return E_INVALIDARG;
  *lpiid = GUID_NULL;
  if (!lpsz) return S_OK;
  if (ParseGuid(lpsz, *lpiid)) return S_OK;
  *lpiid = GUID_NULL;
  return E_INVALIDARG;
}
