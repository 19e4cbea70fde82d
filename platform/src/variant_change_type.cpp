// VariantChangeType(Ex) for the types the object model passes and receives.
//
// Rules (those of automation, within this subset):
// - Sources by reference are read through their reference; source and destination may be the
//   same variant; on failure the destination is left as it was. The destination type is a plain
//   type: by-reference, array and VT_VARIANT targets give DISP_E_TYPEMISMATCH.
// - Numbers convert among the integer types, VT_R4, VT_R8 and VT_BOOL. Reals become integers by
//   rounding half to even; a value outside the target's range (or NaN) gives DISP_E_OVERFLOW.
//   Between signed and unsigned integers of one width the bits are kept (-1 as VT_I4 is
//   0xFFFFFFFF as VT_UI4). Any non-zero number is true (VARIANT_TRUE, -1); a boolean reads as its
//   16-bit value, which an unsigned target takes bit for bit (True gives 255 as VT_UI1).
// - Texts are read and written independently of the locale, with "." as the decimal point
//   (the lcid argument is accepted and ignored): optional blanks, sign, digits, fraction and
//   exponent; no thousands separators, currency or hexadecimal forms. "True" and "False" (any
//   case), "#TRUE#" and "#FALSE#" also read as booleans. Booleans write as numbers ("-1",
//   "0") unless VARIANT_ALPHABOOL or VARIANT_LOCALBOOL asks for "True"/"False". Reals write
//   with 15 (VT_R8) or 7 (VT_R4) significant digits, exponents as "E+NN".
// - Every type but VT_NULL and VT_ERROR converts to VT_EMPTY; every type but VT_ERROR converts to
//   VT_NULL. VT_EMPTY reads as 0, "" or False; VT_NULL converts to nothing else. VT_ERROR
//   converts only to itself.
// - A VT_DISPATCH object converts to a scalar through its value property (DISPID_VALUE,
//   property get), unless VARIANT_NOVALUEPROP is given; when that fails, and for VT_UNKNOWN,
//   DISP_E_TYPEMISMATCH; a null object gives DISP_E_BADVARTYPE. VT_UNKNOWN and VT_DISPATCH
//   convert into each other through QueryInterface.
// - VT_CY and VT_DATE are carried by VARIANT but not converted (DISP_E_BADVARTYPE).
#include <platform/automation.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace {

// Objects may answer their value property with another object; this bounds the chain.
constexpr int kMaxValuePropertyDepth = 8;

using Wide = __int128;

// A number on its way between types: an exact integer or a real.
struct Number {
  bool isReal = false;
  Wide integer = 0;
  double real = 0.0;
};

struct IntegerRange {
  Wide min;
  Wide max;
};

bool IntegerTargetRange(VARTYPE vt, IntegerRange &range) {
  switch (vt) {
    case VT_I1: range = {-128, 127}; return true;
    case VT_UI1: range = {0, 255}; return true;
    case VT_I2: range = {-32768, 32767}; return true;
    case VT_UI2: range = {0, 65535}; return true;
    case VT_I4:
    case VT_INT: range = {std::numeric_limits<LONG>::min(), std::numeric_limits<LONG>::max()}; return true;
    case VT_UI4:
    case VT_UINT: range = {0, std::numeric_limits<ULONG>::max()}; return true;
    case VT_I8: range = {std::numeric_limits<LONGLONG>::min(), std::numeric_limits<LONGLONG>::max()}; return true;
    case VT_UI8: range = {0, static_cast<Wide>(std::numeric_limits<ULONGLONG>::max())}; return true;
    default: return false;
  }
}

// Bytes of an integer type, 0 for anything else.
int IntegerWidth(VARTYPE vt) {
  switch (vt) {
    case VT_I1: case VT_UI1: return 1;
    case VT_I2: case VT_UI2: return 2;
    case VT_I4: case VT_UI4: case VT_INT: case VT_UINT: return 4;
    case VT_I8: case VT_UI8: return 8;
    default: return 0;
  }
}

bool IsNumberType(VARTYPE vt) {
  IntegerRange unused;
  return IntegerTargetRange(vt, unused) || vt == VT_R4 || vt == VT_R8 || vt == VT_BOOL;
}

Number ReadNumber(const VARIANT &v) {
  Number n;
  switch (v.vt) {
    case VT_I1: n.integer = static_cast<signed char>(v.cVal); break;
    case VT_UI1: n.integer = v.bVal; break;
    case VT_I2: n.integer = v.iVal; break;
    case VT_UI2: n.integer = v.uiVal; break;
    case VT_I4: n.integer = v.lVal; break;
    case VT_UI4: n.integer = v.ulVal; break;
    case VT_INT: n.integer = v.intVal; break;
    case VT_UINT: n.integer = v.uintVal; break;
    case VT_I8: n.integer = v.llVal; break;
    case VT_UI8: n.integer = v.ullVal; break;
    case VT_BOOL: n.integer = v.boolVal; break;
    case VT_R4: n.isReal = true; n.real = v.fltVal; break;
    case VT_R8: n.isReal = true; n.real = v.dblVal; break;
    default: break;  // VT_EMPTY reads as 0
  }
  return n;
}

// Round half to even, as automation does when a real becomes an integer.
double RoundHalfEven(double x) {
  double lower = std::floor(x);
  double fraction = x - lower;
  if (fraction > 0.5) return lower + 1.0;
  if (fraction < 0.5) return lower;
  return std::fmod(lower, 2.0) == 0.0 ? lower : lower + 1.0;
}

HRESULT ToInteger(const Number &n, const IntegerRange &range, Wide &out) {
  if (n.isReal) {
    if (std::isnan(n.real)) return DISP_E_OVERFLOW;
    double rounded = RoundHalfEven(n.real);
    // Every target range lies well inside +-2^65, so this test keeps the cast below defined.
    if (std::fabs(rounded) > 36893488147419103232.0) return DISP_E_OVERFLOW;
    out = static_cast<Wide>(rounded);
  } else {
    out = n.integer;
  }
  return (out < range.min || out > range.max) ? DISP_E_OVERFLOW : S_OK;
}

void StoreInteger(VARIANT &v, VARTYPE vt, Wide value) {
  v.vt = vt;
  switch (vt) {
    case VT_I1: v.cVal = static_cast<CHAR>(value); break;
    case VT_UI1: v.bVal = static_cast<BYTE>(value); break;
    case VT_I2: v.iVal = static_cast<SHORT>(value); break;
    case VT_UI2: v.uiVal = static_cast<USHORT>(value); break;
    case VT_I4: v.lVal = static_cast<LONG>(value); break;
    case VT_UI4: v.ulVal = static_cast<ULONG>(value); break;
    case VT_INT: v.intVal = static_cast<INT>(value); break;
    case VT_UINT: v.uintVal = static_cast<UINT>(value); break;
    case VT_I8: v.llVal = static_cast<LONGLONG>(value); break;
    case VT_UI8: v.ullVal = static_cast<ULONGLONG>(value); break;
    default: break;
  }
}

HRESULT NumberToVariant(const Number &n, VARTYPE sourceVt, VARTYPE vt, VARIANT &out) {
  if (vt == VT_BOOL) {
    out.vt = VT_BOOL;
    out.boolVal = (n.isReal ? n.real != 0.0 : n.integer != 0) ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }
  if (vt == VT_R8 || vt == VT_R4) {
    double value = n.isReal ? n.real : static_cast<double>(n.integer);
    if (vt == VT_R8) {
      out.vt = VT_R8;
      out.dblVal = value;
      return S_OK;
    }
    if (std::isinf(value) || std::fabs(value) > std::numeric_limits<float>::max()) return DISP_E_OVERFLOW;
    out.vt = VT_R4;
    out.fltVal = static_cast<float>(value);
    return S_OK;
  }
  IntegerRange range;
  if (!IntegerTargetRange(vt, range)) return DISP_E_TYPEMISMATCH;
  // Between a signed and an unsigned integer of one width, and from a boolean to an unsigned
  // integer, the value goes bit for bit (True, all bits set, is the largest value).
  bool sameWidth = IntegerWidth(sourceVt) != 0 && IntegerWidth(sourceVt) == IntegerWidth(vt);
  if ((sourceVt == VT_BOOL && range.min == 0) || sameWidth) {
    StoreInteger(out, vt, n.integer);
    return S_OK;
  }
  Wide value = 0;
  HRESULT hr = ToInteger(n, range, value);
  if (FAILED(hr)) return hr;
  StoreInteger(out, vt, value);
  return S_OK;
}

// ---- text -----------------------------------------------------------------------------------

bool IsBlank(OLECHAR c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == 0xA0; }

// The text of a BSTR without surrounding blanks, narrowed to ASCII; false if any other
// character occurs (no such text is a number or a boolean).
bool TrimmedAscii(BSTR text, std::string &out) {
  UINT length = SysStringLen(text);
  UINT begin = 0, end = length;
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  out.clear();
  for (UINT i = begin; i < end; ++i) {
    if (text[i] == 0 || text[i] > 0x7F) return false;
    out.push_back(static_cast<char>(text[i]));
  }
  return true;
}

// For a well-formed decimal text without sign: whether its magnitude is below 1, judged from
// the position of the first significant digit and the exponent.
bool IsBelowOne(const char *begin, const char *end) {
  const char *exponent = begin;
  while (exponent < end && *exponent != 'e' && *exponent != 'E') ++exponent;
  long long scale = 0;
  if (exponent < end) {
    const char *digits = exponent + 1;
    if (digits < end && *digits == '+') ++digits;
    auto [ptr, ec] = std::from_chars(digits, end, scale);
    if (ec == std::errc::result_out_of_range) scale = (digits < end && *digits == '-') ? -(1LL << 40) : (1LL << 40);
  }
  const char *point = begin;
  while (point < exponent && *point != '.') ++point;
  const char *first = begin;
  while (first < exponent && (*first < '1' || *first > '9')) ++first;
  if (first == exponent) return true;
  long long position = first < point ? point - first - 1 : -(first - point);
  return position + scale < 0;
}

HRESULT ParseNumber(const std::string &text, Number &out) {
  const char *begin = text.data();
  const char *end = begin + text.size();
  bool negative = false;
  if (begin < end && (*begin == '+' || *begin == '-')) {
    negative = *begin == '-';
    ++begin;
  }
  if (begin == end) return DISP_E_TYPEMISMATCH;
  // Plain digits stay exact integers; anything with a point or an exponent is a real.
  bool integral = true;
  for (const char *p = begin; p < end; ++p) {
    if (*p < '0' || *p > '9') integral = false;
  }
  if (integral && end - begin <= 30) {
    Wide value = 0;
    for (const char *p = begin; p < end; ++p) value = value * 10 + (*p - '0');
    out.isReal = false;
    out.integer = negative ? -value : value;
    return S_OK;
  }
  // Only digits and a point may start the number (no second sign, no "inf" or "nan").
  if (!((*begin >= '0' && *begin <= '9') || *begin == '.')) return DISP_E_TYPEMISMATCH;
  double value = 0.0;
  auto [ptr, ec] = std::from_chars(begin, end, value, std::chars_format::general);
  if (ec == std::errc::result_out_of_range && ptr == end) {
    // from_chars reports underflow the same way as overflow; a tiny value is just zero.
    if (!IsBelowOne(begin, end)) return DISP_E_OVERFLOW;
    value = 0.0;
  } else if (ec != std::errc() || ptr != end) {
    return DISP_E_TYPEMISMATCH;
  }
  out.isReal = true;
  out.real = negative ? -value : value;
  return S_OK;
}

// The boolean words, compared with the whole text (no blanks allowed around them).
bool ReadBooleanWord(BSTR text, VARIANT_BOOL &value) {
  static constexpr struct {
    const char *word;
    VARIANT_BOOL value;
    bool anyCase;
  } kWords[] = {{"true", VARIANT_TRUE, true},
                {"false", VARIANT_FALSE, true},
                {"#TRUE#", VARIANT_TRUE, false},
                {"#FALSE#", VARIANT_FALSE, false}};
  UINT length = SysStringLen(text);
  std::string exact, lower;
  for (UINT i = 0; i < length; ++i) {
    OLECHAR c = text[i];
    if (c == 0 || c > 0x7F) return false;
    exact.push_back(static_cast<char>(c));
    lower.push_back(static_cast<char>(c >= u'A' && c <= u'Z' ? c + 32 : c));
  }
  for (const auto &entry : kWords) {
    if ((entry.anyCase ? lower : exact) == entry.word) {
      value = entry.value;
      return true;
    }
  }
  return false;
}

HRESULT TextToVariant(BSTR text, VARTYPE vt, VARIANT &out) {
  if (vt == VT_BOOL) {
    VARIANT_BOOL value;
    if (ReadBooleanWord(text, value)) {
      out.vt = VT_BOOL;
      out.boolVal = value;
      return S_OK;
    }
  }
  std::string ascii;
  if (!TrimmedAscii(text, ascii)) return DISP_E_TYPEMISMATCH;
  Number n;
  HRESULT hr = ParseNumber(ascii, n);
  if (FAILED(hr)) return hr;
  return NumberToVariant(n, VT_BSTR, vt, out);
}

HRESULT StoreText(const std::string &ascii, VARIANT &out) {
  BSTR text = SysAllocStringLen(nullptr, static_cast<UINT>(ascii.size()));
  if (!text) return E_OUTOFMEMORY;
  for (std::size_t i = 0; i < ascii.size(); ++i) text[i] = static_cast<unsigned char>(ascii[i]);
  out.vt = VT_BSTR;
  out.bstrVal = text;
  return S_OK;
}

std::string FormatReal(double value, int significantDigits) {
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general,
                                 significantDigits);
  if (ec != std::errc()) return "0";
  std::string text(buffer, end);
  for (char &c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);  // "1E+20", "INF"
  }
  return text;
}

HRESULT NumberToText(const VARIANT &v, USHORT flags, VARIANT &out) {
  if (v.vt == VT_BOOL && (flags & (VARIANT_ALPHABOOL | VARIANT_LOCALBOOL))) {
    return StoreText(v.boolVal ? "True" : "False", out);
  }
  if (v.vt == VT_R8) return StoreText(FormatReal(v.dblVal, 15), out);
  if (v.vt == VT_R4) return StoreText(FormatReal(v.fltVal, 7), out);
  Number n = ReadNumber(v);
  bool negative = n.integer < 0;
  unsigned __int128 magnitude = negative ? -static_cast<unsigned __int128>(n.integer) : n.integer;
  std::string digits;
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(magnitude % 10)));
    magnitude /= 10;
  } while (magnitude);
  if (negative) digits.insert(digits.begin(), '-');
  return StoreText(digits, out);
}

// ---- conversion -----------------------------------------------------------------------------

bool IsSupportedTarget(VARTYPE vt) {
  return IsNumberType(vt) || vt == VT_EMPTY || vt == VT_NULL || vt == VT_BSTR || vt == VT_DISPATCH ||
         vt == VT_UNKNOWN || vt == VT_ERROR;
}

// Types that exist but are no value a conversion can produce.
bool IsNonValueTarget(VARTYPE vt) {
  return (vt & (VT_BYREF | VT_ARRAY | VT_VECTOR)) || vt == VT_VARIANT;
}

HRESULT Convert(const VARIANT &source, USHORT flags, VARTYPE vt, VARIANT &out, int depth);

// Reads an object's value property and converts that value.
HRESULT ConvertObjectValue(IUnknown *object, VARTYPE sourceVt, USHORT flags, VARTYPE vt, VARIANT &out,
                           int depth) {
  if (!object) return DISP_E_BADVARTYPE;
  // A bare IUnknown offers no value property.
  if (sourceVt != VT_DISPATCH || (flags & VARIANT_NOVALUEPROP) || depth >= kMaxValuePropertyDepth) {
    return DISP_E_TYPEMISMATCH;
  }
  IDispatch *dispatch = static_cast<IDispatch *>(object);
  dispatch->AddRef();
  DISPPARAMS noArguments = {nullptr, nullptr, 0, 0};
  VARIANT value;
  VariantInit(&value);
  HRESULT hr = dispatch->Invoke(DISPID_VALUE, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &noArguments,
                                &value, nullptr, nullptr);
  dispatch->Release();
  if (FAILED(hr)) {
    VariantClear(&value);
    return DISP_E_TYPEMISMATCH;
  }
  hr = Convert(value, flags, vt, out, depth + 1);
  VariantClear(&value);
  return hr;
}

HRESULT ConvertInterface(const VARIANT &source, VARTYPE vt, VARIANT &out) {
  out.vt = vt;
  out.punkVal = nullptr;
  if (!source.punkVal) return S_OK;
  const IID &iid = vt == VT_DISPATCH ? IID_IDispatch : IID_IUnknown;
  void *result = nullptr;
  HRESULT hr = source.punkVal->QueryInterface(iid, &result);
  if (FAILED(hr)) {
    out.vt = VT_EMPTY;
    return hr;
  }
  out.punkVal = static_cast<IUnknown *>(result);
  return S_OK;
}

// source is a plain (not by-reference) variant; out is empty and receives a value it owns.
HRESULT Convert(const VARIANT &source, USHORT flags, VARTYPE vt, VARIANT &out, int depth) {
  if (vt == source.vt) return VariantCopy(&out, &source);
  if (source.vt == VT_ERROR || vt == VT_ERROR) return DISP_E_TYPEMISMATCH;
  if (vt == VT_NULL) {
    out.vt = VT_NULL;
    return S_OK;
  }
  if (source.vt == VT_NULL) return DISP_E_TYPEMISMATCH;
  if (vt == VT_EMPTY) return S_OK;  // out is already empty

  if (source.vt == VT_DISPATCH || source.vt == VT_UNKNOWN) {
    if (vt == VT_DISPATCH || vt == VT_UNKNOWN) return ConvertInterface(source, vt, out);
    return ConvertObjectValue(source.punkVal, source.vt, flags, vt, out, depth);
  }
  if (vt == VT_DISPATCH || vt == VT_UNKNOWN) return DISP_E_TYPEMISMATCH;

  if (source.vt == VT_BSTR) return TextToVariant(source.bstrVal, vt, out);
  if (source.vt != VT_EMPTY && !IsNumberType(source.vt)) return DISP_E_BADVARTYPE;  // VT_CY, VT_DATE
  if (vt == VT_BSTR) {
    if (source.vt == VT_EMPTY) return StoreText("", out);
    return NumberToText(source, flags, out);
  }
  return NumberToVariant(ReadNumber(source), source.vt, vt, out);
}

}  // namespace

HRESULT VariantChangeTypeEx(VARIANTARG *pvargDest, const VARIANTARG *pvarSrc, LCID, USHORT wFlags, VARTYPE vt) {
  if (!pvargDest || !pvarSrc) return E_INVALIDARG;
  if (IsNonValueTarget(vt)) return DISP_E_TYPEMISMATCH;
  if (!IsSupportedTarget(vt)) return DISP_E_BADVARTYPE;
  if ((pvarSrc->vt & VT_BYREF) && !pvarSrc->byref) return DISP_E_TYPEMISMATCH;
  try {
    // Work on an owned copy of the source with any reference resolved, so that the source may be
    // the destination and a failure leaves the destination as it was.
    VARIANT source;
    VariantInit(&source);
    HRESULT hr = VariantCopyInd(&source, pvarSrc);
    if (FAILED(hr)) return hr;
    VARIANT result;
    VariantInit(&result);
    hr = Convert(source, wFlags, vt, result, 0);
    VariantClear(&source);
    if (FAILED(hr)) {
      VariantClear(&result);
      return hr;
    }
    hr = VariantClear(pvargDest);
    if (FAILED(hr)) {
      VariantClear(&result);
      return hr;
    }
    *pvargDest = result;
    return S_OK;
  } catch (...) {
    return E_OUTOFMEMORY;
  }
}

HRESULT VariantChangeType(VARIANTARG *pvargDest, const VARIANTARG *pvarSrc, USHORT wFlags, VARTYPE vt) {
  return VariantChangeTypeEx(pvargDest, pvarSrc, LOCALE_USER_DEFAULT, wFlags, vt);
}
