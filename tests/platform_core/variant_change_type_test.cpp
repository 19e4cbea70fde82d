/*
 * Pins VariantChangeType with tables of source value, target type and expected outcome, run into a
 * separate destination, in place and through by-reference sources. Value describes a variant as
 * plain data: Store builds a real VARIANT from it and Read turns a result back, so that outcomes
 * compare and print without owning anything. AllCases joins the two tables for the parameterized
 * suites, and ExpectOutcome judges each conversion there. The single tests that follow cover what
 * a table row cannot express: the locale, freed texts, chained references and the reference counts
 * of objects.
 */
#include <windows.h>
#include <ole2.h>

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "test_objects.h"
#include "test_text.h"

namespace {

// A variant's content as plain data, so that tables can state sources and expected results.
struct Value {
  // Decides which of the other members operator== compares; the rest are ignored.
  VARTYPE vt = VT_EMPTY;
  // Holds the value as its own type reads it: UI4(0xFFFFFFFF) is kept as 4294967295 and I4(-1) as
  // -1. Only VT_UI8 can wrap, its maximum being kept as -1, which cannot be mistaken for I8(-1)
  // because the types are compared first.
  LONGLONG integer = 0;  // integer types (unsigned ones by their bits), VT_BOOL, VT_ERROR
  double real = 0.0;     // VT_R4, VT_R8
  WideText text;         // VT_BSTR
  // Tells a null BSTR from an allocated empty one; text is empty for both.
  bool nullText = false;
};

Value Of(VARTYPE vt, LONGLONG integer) {
  Value v;
  v.vt = vt;
  v.integer = integer;
  return v;
}
Value Empty() { return Value{}; }
Value Null() { return Of(VT_NULL, 0); }
Value I1(int x) { return Of(VT_I1, x); }
Value UI1(int x) { return Of(VT_UI1, x); }
Value I2(int x) { return Of(VT_I2, x); }
Value UI2(int x) { return Of(VT_UI2, x); }
// The argument is not narrowed here. One outside the LONG range would be cut down by Store, and
// Read would then no longer give back an equal Value.
Value I4(LONGLONG x) { return Of(VT_I4, x); }
Value UI4(ULONG x) { return Of(VT_UI4, x); }
Value I8(LONGLONG x) { return Of(VT_I8, x); }
Value UI8(ULONGLONG x) { return Of(VT_UI8, static_cast<LONGLONG>(x)); }
Value Int(INT x) { return Of(VT_INT, x); }
Value UInt(UINT x) { return Of(VT_UINT, x); }
// Keeps the raw number, so Bool(1) and Bool(kTrue), which is -1, are different values although
// both mean true.
Value Bool(VARIANT_BOOL x) { return Of(VT_BOOL, x); }
Value Error(SCODE x) { return Of(VT_ERROR, x); }
// Widening a float to double is exact, so comparing two of these as doubles is an exact comparison
// of the floats.
Value R4(float x) {
  Value v = Of(VT_R4, 0);
  v.real = x;
  return v;
}
Value R8(double x) {
  Value v = Of(VT_R8, 0);
  v.real = x;
  return v;
}
Value Str(const OLECHAR *x) {
  Value v = Of(VT_BSTR, 0);
  v.text = x;
  return v;
}
Value NullStr() {
  Value v = Of(VT_BSTR, 0);
  v.nullText = true;
  return v;
}

// Reals must match exactly, with no tolerance. On two points this differs from the built-in
// comparison: NaN equals NaN, without which the NaN row to VT_R8 could never pass, and 0.0 differs
// from -0.0, so that a lost or invented sign is noticed.
bool operator==(const Value &a, const Value &b) {
  if (a.vt != b.vt) return false;
  switch (a.vt) {
    case VT_R4:
    case VT_R8:
      if (std::isnan(a.real) || std::isnan(b.real)) return std::isnan(a.real) && std::isnan(b.real);
      return a.real == b.real && std::signbit(a.real) == std::signbit(b.real);
    case VT_BSTR: return a.nullText == b.nullText && a.text == b.text;
    // VT_EMPTY and VT_NULL also end here; their integer is 0 on both sides, so the type alone
    // decides.
    default: return a.integer == b.integer;
  }
}

std::ostream &operator<<(std::ostream &os, const Value &v) {
  os << "vt " << v.vt << " ";
  if (v.vt == VT_BSTR) return os << (v.nullText ? "(null)" : "\"" + Printable(v.text) + "\"");
  if (v.vt == VT_R4 || v.vt == VT_R8) return os << v.real;
  return os << v.integer;
}

// Fills v (whose storage outlives it) with the value; texts are allocated.
void Store(const Value &value, VARIANT &v) {
  // Initializes without clearing, since v may be raw stack memory. A variant that already owns a
  // text must be cleared by the caller first, or that text leaks.
  VariantInit(&v);
  v.vt = value.vt;
  switch (value.vt) {
    case VT_I1: v.cVal = static_cast<CHAR>(value.integer); break;
    case VT_UI1: v.bVal = static_cast<BYTE>(value.integer); break;
    case VT_I2: v.iVal = static_cast<SHORT>(value.integer); break;
    case VT_UI2: v.uiVal = static_cast<USHORT>(value.integer); break;
    case VT_I4: v.lVal = static_cast<LONG>(value.integer); break;
    case VT_UI4: v.ulVal = static_cast<ULONG>(value.integer); break;
    case VT_INT: v.intVal = static_cast<INT>(value.integer); break;
    case VT_UINT: v.uintVal = static_cast<UINT>(value.integer); break;
    case VT_I8: v.llVal = value.integer; break;
    case VT_UI8: v.ullVal = static_cast<ULONGLONG>(value.integer); break;
    case VT_BOOL: v.boolVal = static_cast<VARIANT_BOOL>(value.integer); break;
    case VT_ERROR: v.scode = static_cast<SCODE>(value.integer); break;
    case VT_R4: v.fltVal = static_cast<float>(value.real); break;
    case VT_R8: v.dblVal = value.real; break;
    case VT_BSTR:
      // The explicit length keeps embedded nulls, and an empty text becomes a real allocation of
      // length zero. Only nullText yields a null pointer, so the two cases stay distinct in the
      // variant as well.
      v.bstrVal = value.nullText ? nullptr
                                 : SysAllocStringLen(value.text.data(), static_cast<UINT>(value.text.size()));
      break;
    // VT_EMPTY and VT_NULL carry no payload; the type set above is all they need.
    default: break;
  }
}

// The reverse of Store. It copies what it reads and takes no ownership, so the caller still has to
// clear v.
Value Read(const VARIANT &v) {
  switch (v.vt) {
    // Whether plain char is signed depends on the platform; the cast makes the byte 0xFF read as
    // -1 on all of them.
    case VT_I1: return I1(static_cast<signed char>(v.cVal));
    case VT_UI1: return UI1(v.bVal);
    case VT_I2: return I2(v.iVal);
    case VT_UI2: return UI2(v.uiVal);
    case VT_I4: return I4(v.lVal);
    case VT_UI4: return UI4(v.ulVal);
    case VT_INT: return Int(v.intVal);
    case VT_UINT: return UInt(v.uintVal);
    case VT_I8: return I8(v.llVal);
    case VT_UI8: return UI8(v.ullVal);
    case VT_BOOL: return Bool(v.boolVal);
    case VT_ERROR: return Error(v.scode);
    case VT_R4: return R4(v.fltVal);
    case VT_R8: return R8(v.dblVal);
    case VT_BSTR: {
      if (!v.bstrVal) return NullStr();
      // Str sets the type and leaves nullText false. The content is then replaced using the BSTR's
      // stored length, so a text with an embedded null is read whole.
      Value text = Str(OLESTR(""));
      text.text = TextOf(v.bstrVal);
      return text;
    }
    // Keeps the type and drops the payload. For object types a comparison through Read therefore
    // proves nothing about the pointer, which is why the object tests look at pdispVal and punkVal
    // directly.
    default: return Of(v.vt, 0);
  }
}

// Plain data that owns no BSTR or interface, so the test framework can copy it freely as a
// parameter.
struct Case {
  Value source;
  VARTYPE target;
  HRESULT result;
  Value expected;  // when the result is S_OK
  USHORT flags = 0;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Case.
// Without it a failing parameter would be shown as raw bytes.
void PrintTo(const Case &c, std::ostream *os) {
  *os << c.source << " to vt " << c.target << " flags " << c.flags;
}

constexpr HRESULT kOverflow = DISP_E_OVERFLOW;
constexpr HRESULT kMismatch = DISP_E_TYPEMISMATCH;
constexpr VARIANT_BOOL kTrue = VARIANT_TRUE;
constexpr VARIANT_BOOL kFalse = VARIANT_FALSE;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// A row with a by-value source other than empty or null runs in all three sweeps. Integers of
// equal width keep their bits, others are checked by value: UI1(255) to VT_I1 is -1, but I4(-1) to
// VT_UI2 overflows. Texts and reals have no bit rule, so "65535" overflows VT_I2. Rounding comes
// before the range check: 32766.5 gives 32766, while 32767.5 becomes 32768 and fails. Texts made
// from reals carry up to 15 significant digits for VT_R8 and 7 for VT_R4, as the rows for one
// third show.
const Case kCases[] = {
    // Integers among themselves, at the edges of each range.
    {I4(5), VT_I2, S_OK, I2(5)},
    {I4(32767), VT_I2, S_OK, I2(32767)},
    {I4(32768), VT_I2, kOverflow, {}},
    {I4(-32768), VT_I2, S_OK, I2(-32768)},
    {I4(-32769), VT_I2, kOverflow, {}},
    {I4(255), VT_UI1, S_OK, UI1(255)},
    {I4(256), VT_UI1, kOverflow, {}},
    {I4(-1), VT_UI1, kOverflow, {}},
    {I4(-1), VT_UI4, S_OK, UI4(0xFFFFFFFFu)},  // one width: the bits are kept
    {I4(-1), VT_UI2, kOverflow, {}},
    {I2(-1), VT_UI2, S_OK, UI2(65535)},
    {UI1(255), VT_I1, S_OK, I1(-1)},
    {UI2(40000), VT_I4, S_OK, I4(40000)},
    {I4(127), VT_I1, S_OK, I1(127)},
    {I4(-129), VT_I1, kOverflow, {}},
    {I4(65535), VT_UI2, S_OK, UI2(65535)},
    {I2(-1), VT_I4, S_OK, I4(-1)},
    {I2(-7), VT_I8, S_OK, I8(-7)},
    {UI4(0xFFFFFFFFu), VT_I4, S_OK, I4(-1)},
    {UI4(0xFFFFFFFFu), VT_I2, kOverflow, {}},
    {UI4(0xFFFFFFFFu), VT_I8, S_OK, I8(0xFFFFFFFFll)},
    {I8(std::numeric_limits<LONGLONG>::min()), VT_I4, kOverflow, {}},
    {I8(-1), VT_UI8, S_OK, UI8(std::numeric_limits<ULONGLONG>::max())},
    {UI8(std::numeric_limits<ULONGLONG>::max()), VT_I8, S_OK, I8(-1)},
    {UI8(std::numeric_limits<ULONGLONG>::max()), VT_I4, kOverflow, {}},
    {I8(-1), VT_UI4, kOverflow, {}},
    {Int(-3), VT_UINT, S_OK, UInt(0xFFFFFFFDu)},
    {UInt(3), VT_INT, S_OK, Int(3)},
    {I4(123456), VT_R8, S_OK, R8(123456.0)},
    {I4(16777217), VT_R4, S_OK, R4(16777216.0f)},  // nearest float
    {I8(std::numeric_limits<LONGLONG>::max()), VT_R8, S_OK, R8(9223372036854775807.0)},

    // Reals to integers: round half to even, range checked after rounding.
    {R8(2.5), VT_I4, S_OK, I4(2)},
    {R8(3.5), VT_I4, S_OK, I4(4)},
    {R8(-2.5), VT_I4, S_OK, I4(-2)},
    {R8(-3.5), VT_I4, S_OK, I4(-4)},
    {R8(0.5), VT_I2, S_OK, I2(0)},
    {R8(1.5), VT_I2, S_OK, I2(2)},
    {R8(2.4999), VT_I2, S_OK, I2(2)},
    {R8(2.5001), VT_I2, S_OK, I2(3)},
    {R8(-0.4), VT_I4, S_OK, I4(0)},
    {R8(32766.5), VT_I2, S_OK, I2(32766)},
    {R8(32767.5), VT_I2, kOverflow, {}},
    {R8(-32768.5), VT_I2, S_OK, I2(-32768)},
    {R8(-32769.5), VT_I2, kOverflow, {}},
    {R8(2147483647.5), VT_I4, kOverflow, {}},
    {R8(-2147483648.5), VT_I4, S_OK, I4(-2147483647 - 1)},
    {R8(254.5), VT_UI1, S_OK, UI1(254)},
    {R8(255.5), VT_UI1, kOverflow, {}},
    {R8(-0.5), VT_UI1, S_OK, UI1(0)},
    {R8(-0.6), VT_UI1, kOverflow, {}},
    {R8(9223372036854775807.0), VT_I8, kOverflow, {}},  // that double is 2^63
    {R8(18446744073709549568.0), VT_UI8, S_OK, UI8(18446744073709549568ull)},
    {R8(1e300), VT_I8, kOverflow, {}},
    {R8(kInf), VT_I4, kOverflow, {}},
    {R4(2.5f), VT_I4, S_OK, I4(2)},
    {R4(-1.5f), VT_I2, S_OK, I2(-2)},

    // Between the two real types.
    {R8(1.5), VT_R4, S_OK, R4(1.5f)},
    {R8(1e39), VT_R4, kOverflow, {}},
    {R8(-1e39), VT_R4, kOverflow, {}},
    {R8(kInf), VT_R4, kOverflow, {}},
    {R8(kNaN), VT_R8, S_OK, R8(kNaN)},
    {R4(0.1f), VT_R8, S_OK, R8(static_cast<double>(0.1f))},

    // Booleans: True is -1, read bit for bit by unsigned targets; any non-zero number is true.
    {Bool(kTrue), VT_I4, S_OK, I4(-1)},
    {Bool(kTrue), VT_I2, S_OK, I2(-1)},
    {Bool(kTrue), VT_UI1, S_OK, UI1(255)},
    {Bool(kTrue), VT_UI2, S_OK, UI2(65535)},
    {Bool(kTrue), VT_UI4, S_OK, UI4(0xFFFFFFFFu)},
    {Bool(kTrue), VT_R8, S_OK, R8(-1.0)},
    {Bool(kFalse), VT_I4, S_OK, I4(0)},
    {Bool(1), VT_I4, S_OK, I4(1)},
    {I4(5), VT_BOOL, S_OK, Bool(kTrue)},
    {I4(0), VT_BOOL, S_OK, Bool(kFalse)},
    {UI4(0xFFFFFFFFu), VT_BOOL, S_OK, Bool(kTrue)},
    {R8(0.1), VT_BOOL, S_OK, Bool(kTrue)},
    {R8(0.0), VT_BOOL, S_OK, Bool(kFalse)},
    {R4(-0.0f), VT_BOOL, S_OK, Bool(kFalse)},

    // Texts to numbers, read with "." whatever the locale.
    {Str(OLESTR("12")), VT_I4, S_OK, I4(12)},
    {Str(OLESTR(" 12 ")), VT_I4, S_OK, I4(12)},
    {Str(OLESTR("\t5\n")), VT_I2, S_OK, I2(5)},
    {Str(OLESTR("\u00a05")), VT_I2, S_OK, I2(5)},
    {Str(OLESTR("+5")), VT_I4, S_OK, I4(5)},
    {Str(OLESTR("-1")), VT_I2, S_OK, I2(-1)},
    {Str(OLESTR("-1")), VT_UI8, kOverflow, {}},
    {Str(OLESTR("00012")), VT_I2, S_OK, I2(12)},
    {Str(OLESTR("1.5")), VT_I4, S_OK, I4(2)},
    {Str(OLESTR("2.5")), VT_I4, S_OK, I4(2)},
    {Str(OLESTR("1e3")), VT_I2, S_OK, I2(1000)},
    {Str(OLESTR("1E+2")), VT_I2, S_OK, I2(100)},
    {Str(OLESTR("1.5")), VT_R8, S_OK, R8(1.5)},
    {Str(OLESTR(".5")), VT_R8, S_OK, R8(0.5)},
    {Str(OLESTR("5.")), VT_R8, S_OK, R8(5.0)},
    {Str(OLESTR("-2.75e-3")), VT_R8, S_OK, R8(-0.00275)},
    {Str(OLESTR("0.1")), VT_R4, S_OK, R4(0.1f)},
    {Str(OLESTR("40.0")), VT_R4, S_OK, R4(40.0f)},
    {Str(OLESTR("3.5e38")), VT_R4, kOverflow, {}},
    {Str(OLESTR("32767.5")), VT_I2, kOverflow, {}},
    {Str(OLESTR("65535")), VT_I2, kOverflow, {}},
    {Str(OLESTR("65535")), VT_UI2, S_OK, UI2(65535)},
    {Str(OLESTR("99999999999999999999")), VT_I4, kOverflow, {}},
    {Str(OLESTR("4294967296")), VT_R8, S_OK, R8(4294967296.0)},
    {Str(OLESTR("18446744073709551615")), VT_UI8, S_OK, UI8(18446744073709551615ull)},
    {Str(OLESTR("1e400")), VT_R8, kOverflow, {}},
    {Str(OLESTR("1e-400")), VT_R8, S_OK, R8(0.0)},
    {Str(OLESTR("0.000001e-400")), VT_I4, S_OK, I4(0)},
    {Str(OLESTR("abc")), VT_I4, kMismatch, {}},
    {Str(OLESTR("")), VT_I4, kMismatch, {}},
    {Str(OLESTR("   ")), VT_R8, kMismatch, {}},
    {Str(OLESTR("1 2")), VT_I4, kMismatch, {}},
    {Str(OLESTR("1.2.3")), VT_R8, kMismatch, {}},
    {Str(OLESTR("--1")), VT_I4, kMismatch, {}},
    {Str(OLESTR("0x10")), VT_I4, kMismatch, {}},
    {Str(OLESTR("1e")), VT_R8, kMismatch, {}},
    {Str(OLESTR(".")), VT_R8, kMismatch, {}},
    {Str(OLESTR("nan")), VT_R8, kMismatch, {}},
    {Str(OLESTR("inf")), VT_R8, kMismatch, {}},
    {Str(OLESTR("5%")), VT_I4, kMismatch, {}},
    {Str(OLESTR("\u00e9")), VT_I4, kMismatch, {}},
    {Str(OLESTR("True")), VT_I4, kMismatch, {}},
    {NullStr(), VT_I4, kMismatch, {}},

    // Texts to booleans.
    {Str(OLESTR("True")), VT_BOOL, S_OK, Bool(kTrue)},
    {Str(OLESTR("false")), VT_BOOL, S_OK, Bool(kFalse)},
    {Str(OLESTR("TRUE")), VT_BOOL, S_OK, Bool(kTrue)},
    {Str(OLESTR("#TRUE#")), VT_BOOL, S_OK, Bool(kTrue)},
    {Str(OLESTR("#FALSE#")), VT_BOOL, S_OK, Bool(kFalse)},
    {Str(OLESTR("#true#")), VT_BOOL, kMismatch, {}},
    {Str(OLESTR("tRUE")), VT_BOOL, S_OK, Bool(kTrue)},
    {Str(OLESTR("12")), VT_BOOL, S_OK, Bool(kTrue)},
    {Str(OLESTR("0")), VT_BOOL, S_OK, Bool(kFalse)},
    {Str(OLESTR("0.0")), VT_BOOL, S_OK, Bool(kFalse)},
    {Str(OLESTR(" true ")), VT_BOOL, kMismatch, {}},
    {Str(OLESTR("yes")), VT_BOOL, kMismatch, {}},
    {Str(OLESTR("")), VT_BOOL, kMismatch, {}},

    // Numbers to texts.
    {I4(-42), VT_BSTR, S_OK, Str(OLESTR("-42"))},
    {I2(0), VT_BSTR, S_OK, Str(OLESTR("0"))},
    {UI1(200), VT_BSTR, S_OK, Str(OLESTR("200"))},
    {UI4(0xFFFFFFFFu), VT_BSTR, S_OK, Str(OLESTR("4294967295"))},
    {I8(std::numeric_limits<LONGLONG>::min()), VT_BSTR, S_OK, Str(OLESTR("-9223372036854775808"))},
    {UI8(std::numeric_limits<ULONGLONG>::max()), VT_BSTR, S_OK, Str(OLESTR("18446744073709551615"))},
    {R8(0.1), VT_BSTR, S_OK, Str(OLESTR("0.1"))},
    {R8(-2.5), VT_BSTR, S_OK, Str(OLESTR("-2.5"))},
    {R8(100.0), VT_BSTR, S_OK, Str(OLESTR("100"))},
    {R8(1e15), VT_BSTR, S_OK, Str(OLESTR("1E+15"))},
    {R8(123456789012345.0), VT_BSTR, S_OK, Str(OLESTR("123456789012345"))},
    {R8(123456789012345678.0), VT_BSTR, S_OK, Str(OLESTR("1.23456789012346E+17"))},
    {R8(1e-5), VT_BSTR, S_OK, Str(OLESTR("1E-05"))},
    {R8(0.0001), VT_BSTR, S_OK, Str(OLESTR("0.0001"))},
    {R8(1.5e-7), VT_BSTR, S_OK, Str(OLESTR("1.5E-07"))},
    {R8(1.0 / 3.0), VT_BSTR, S_OK, Str(OLESTR("0.333333333333333"))},
    {R8(1e300), VT_BSTR, S_OK, Str(OLESTR("1E+300"))},
    {R4(0.1f), VT_BSTR, S_OK, Str(OLESTR("0.1"))},
    {R4(1.0f / 3.0f), VT_BSTR, S_OK, Str(OLESTR("0.3333333"))},
    {R4(1e10f), VT_BSTR, S_OK, Str(OLESTR("1E+10"))},
    {R4(59.94f), VT_BSTR, S_OK, Str(OLESTR("59.94"))},
    {Bool(kTrue), VT_BSTR, S_OK, Str(OLESTR("-1"))},
    {Bool(kFalse), VT_BSTR, S_OK, Str(OLESTR("0"))},
    {Bool(kTrue), VT_BSTR, S_OK, Str(OLESTR("True")), VARIANT_ALPHABOOL},
    {Bool(kFalse), VT_BSTR, S_OK, Str(OLESTR("False")), VARIANT_ALPHABOOL},
    {Bool(kTrue), VT_BSTR, S_OK, Str(OLESTR("True")), VARIANT_LOCALBOOL},
    {Str(OLESTR("same")), VT_BSTR, S_OK, Str(OLESTR("same"))},
    {NullStr(), VT_BSTR, S_OK, Str(OLESTR(""))},  // a null text is the empty text

    // Empty, null and error values.
    {Empty(), VT_I4, S_OK, I4(0)},
    {Empty(), VT_R8, S_OK, R8(0.0)},
    {Empty(), VT_UI1, S_OK, UI1(0)},
    {Empty(), VT_BOOL, S_OK, Bool(kFalse)},
    {Empty(), VT_BSTR, S_OK, Str(OLESTR(""))},
    {Empty(), VT_EMPTY, S_OK, Empty()},
    {Empty(), VT_NULL, S_OK, Null()},
    {Empty(), VT_ERROR, kMismatch, {}},
    {Empty(), VT_DISPATCH, kMismatch, {}},
    {Empty(), VT_UNKNOWN, kMismatch, {}},
    {I4(5), VT_EMPTY, S_OK, Empty()},
    {Str(OLESTR("x")), VT_EMPTY, S_OK, Empty()},
    {I4(5), VT_NULL, S_OK, Null()},
    {Str(OLESTR("x")), VT_NULL, S_OK, Null()},
    {Null(), VT_NULL, S_OK, Null()},
    {Null(), VT_I4, kMismatch, {}},
    {Null(), VT_BSTR, kMismatch, {}},
    {Null(), VT_BOOL, kMismatch, {}},
    {Null(), VT_EMPTY, kMismatch, {}},
    {Null(), VT_DISPATCH, kMismatch, {}},
    {Error(DISP_E_PARAMNOTFOUND), VT_ERROR, S_OK, Error(DISP_E_PARAMNOTFOUND)},
    {Error(5), VT_I4, kMismatch, {}},
    {Error(5), VT_BSTR, kMismatch, {}},
    {Error(5), VT_EMPTY, kMismatch, {}},
    {Error(5), VT_NULL, kMismatch, {}},
    {I4(5), VT_ERROR, kMismatch, {}},
    {I4(5), VT_DISPATCH, kMismatch, {}},
    {Str(OLESTR("x")), VT_UNKNOWN, kMismatch, {}},

    // Destination types that are no plain value, or outside this layer.
    {I4(5), VT_I4 | VT_BYREF, kMismatch, {}},
    {I4(5), VT_VARIANT, kMismatch, {}},
    {I4(5), VT_I4 | VT_ARRAY, kMismatch, {}},
    {I4(5), 0x7F, DISP_E_BADVARTYPE, {}},
};

// Where this layer deliberately does less than the system: no currency or date types, no
// locale-dependent number forms, and NaN is no integer.
const Case kLayerCases[] = {
    {I4(5), VT_CY, DISP_E_BADVARTYPE, {}},
    {I4(5), VT_DATE, DISP_E_BADVARTYPE, {}},
    {R8(kNaN), VT_I4, kOverflow, {}},
    {Str(OLESTR("+-1")), VT_I4, kMismatch, {}},
    {Str(OLESTR("1,5")), VT_R8, kMismatch, {}},  // a comma is never the decimal point
    {Str(OLESTR("1,000")), VT_I4, kMismatch, {}},
    {Str(OLESTR("&H10")), VT_I4, kMismatch, {}},
};

// Test names carry the position of a case in this list, so a row inserted in the middle renumbers
// those after it.
std::vector<Case> AllCases() {
  std::vector<Case> cases(std::begin(kCases), std::end(kCases));
  cases.insert(cases.end(), std::begin(kLayerCases), std::end(kLayerCases));
  return cases;
}

// Two fixtures, because a parameterized suite runs all its tests over one list and the
// by-reference test needs a shorter one.
class ChangeTypeSweep : public ::testing::TestWithParam<Case> {};
class ChangeTypeByReference : public ::testing::TestWithParam<Case> {};

// Stored in the destination as a VT_UI2 before a conversion. No row expects this type with this
// value, so a success that wrote nothing is caught as surely as a failure that wrote something.
constexpr USHORT kSentinel = 0x5A5A;

// untouched is what the destination held before the call: the sentinel for a separate destination,
// the source value in place. A wrong result code ends only this helper, not the calling test, so
// the caller still reaches its VariantClear calls.
void ExpectOutcome(const Case &c, HRESULT hr, const VARIANT &dest, const Value &untouched) {
  ASSERT_EQ(hr, c.result) << "from " << c.source << " to vt " << c.target;
  if (SUCCEEDED(hr)) {
    EXPECT_EQ(Read(dest), c.expected) << "from " << c.source << " to vt " << c.target;
  } else {
    EXPECT_EQ(Read(dest), untouched) << "a failure must leave the destination as it was";
  }
}

TEST_P(ChangeTypeSweep, IntoAnotherVariant) {
  const Case &c = GetParam();
  VARIANT source, dest;
  Store(c.source, source);
  Store(UI2(kSentinel), dest);
  HRESULT hr = VariantChangeType(&dest, &source, c.flags, c.target);
  ExpectOutcome(c, hr, dest, UI2(kSentinel));
  EXPECT_EQ(Read(source), c.source) << "the source stays as it was";
  // Both are cleared whatever the outcome: a converted text belongs to dest, while a source text
  // still belongs to source.
  VariantClear(&dest);
  VariantClear(&source);
}

// With source and destination the same variant, the old content may be released only once the
// conversion has succeeded. On failure v must still equal c.source, text included. One
// VariantClear is enough, since v holds either the result or the old value.
TEST_P(ChangeTypeSweep, InPlace) {
  const Case &c = GetParam();
  VARIANT v;
  Store(c.source, v);
  HRESULT hr = VariantChangeType(&v, &v, c.flags, c.target);
  ExpectOutcome(c, hr, v, c.source);
  VariantClear(&v);
}

TEST_P(ChangeTypeByReference, FromAReference) {
  const Case &c = GetParam();
  VARIANT held, reference, dest;
  Store(c.source, held);
  // The operator works in int, hence the cast back to VARTYPE. The reference owns nothing and is
  // not cleared; held remains the owner of any text.
  reference.vt = static_cast<VARTYPE>(c.source.vt | VT_BYREF);
  reference.byref = &held.llVal;  // every member of the value union starts here
  Store(UI2(kSentinel), dest);
  HRESULT hr = VariantChangeType(&dest, &reference, c.flags, c.target);
  ExpectOutcome(c, hr, dest, UI2(kSentinel));
  EXPECT_EQ(Read(held), c.source) << "the referenced value stays as it was";
  // Needed before dest is stored into again, because Store would overwrite a text result without
  // freeing it.
  VariantClear(&dest);

  // The same value behind a VT_VARIANT reference.
  VARIANT viaVariant;
  // Expects the same outcome as before, so one table serves both kinds of reference. This route
  // goes through held's own type tag instead of a tag on the reference.
  viaVariant.vt = VT_VARIANT | VT_BYREF;
  viaVariant.pvarVal = &held;
  Store(UI2(kSentinel), dest);
  hr = VariantChangeType(&dest, &viaVariant, c.flags, c.target);
  ExpectOutcome(c, hr, dest, UI2(kSentinel));
  VariantClear(&dest);
  VariantClear(&held);
}

INSTANTIATE_TEST_SUITE_P(AllCases, ChangeTypeSweep, ::testing::ValuesIn(AllCases()));

// VT_EMPTY and VT_NULL have no by-reference form.
std::vector<Case> CasesWithReferenceForm() {
  std::vector<Case> cases;
  for (const Case &c : AllCases()) {
    // Only the source type matters here; rows that convert to VT_EMPTY or VT_NULL stay in the
    // list.
    if (c.source.vt != VT_EMPTY && c.source.vt != VT_NULL) cases.push_back(c);
  }
  return cases;
}
INSTANTIATE_TEST_SUITE_P(AllCases, ChangeTypeByReference, ::testing::ValuesIn(CasesWithReferenceForm()));

TEST(ChangeType, IgnoresTheLocale) {
  VARIANT source, dest;
  Store(Str(OLESTR("59.94")), source);
  VariantInit(&dest);
  // German writes the decimal point as a comma and uses "." to group digits, so a reader that
  // followed the locale would not get 59.94 from this text.
  const LCID german = MAKELCID(MAKELANGID(0x07, 0x01), SORT_DEFAULT);
  ASSERT_EQ(VariantChangeTypeEx(&dest, &source, german, 0, VT_R8), S_OK);
  EXPECT_EQ(dest.dblVal, 59.94);
  VariantClear(&source);
  VariantClear(&dest);
}

TEST(ChangeType, InPlaceReplacesTheOldText) {
  VARIANT v;
  Store(Str(OLESTR("42")), v);
  ASSERT_EQ(VariantChangeType(&v, &v, 0, VT_I4), S_OK);  // the text is freed (sanitizer checks)
  // The variant now holds an integer, which owns no storage, so no VariantClear follows.
  EXPECT_EQ(Read(v), I4(42));
}

TEST(ChangeType, DestinationTextIsFreedWhenReplaced) {
  VARIANT source, dest;
  Store(I4(7), source);
  Store(Str(OLESTR("old")), dest);
  // dest holds a text of its own before the call, and the result is a text too. The call has to
  // free "old" itself, since the clear below reaches only the new one.
  ASSERT_EQ(VariantChangeType(&dest, &source, 0, VT_BSTR), S_OK);
  EXPECT_EQ(Read(dest), Str(OLESTR("7")));
  VariantClear(&dest);
}

TEST(ChangeType, BadReferencesAndArguments) {
  VARIANT source, dest;
  VariantInit(&dest);
  source.vt = VT_I4 | VT_BYREF;
  source.plVal = nullptr;
  // A null pointer inside the reference is reported as a type mismatch and is not followed.
  EXPECT_EQ(VariantChangeType(&dest, &source, 0, VT_I4), DISP_E_TYPEMISMATCH);

  VARIANT inner, middle;
  Store(I4(1), inner);
  middle.vt = VT_I4 | VT_BYREF;
  middle.plVal = &inner.lVal;
  source.vt = VT_VARIANT | VT_BYREF;
  source.pvarVal = &middle;  // a variant that refers to a value
  // The chain is source to middle to inner.lVal: one step through a variant, then one to a plain
  // value. That is the deepest chain these tests accept.
  ASSERT_EQ(VariantChangeType(&dest, &source, 0, VT_I4), S_OK);
  EXPECT_EQ(Read(dest), I4(1));

  VARIANT outer;
  outer.vt = VT_VARIANT | VT_BYREF;
  outer.pvarVal = &source;  // but not one that refers to another variant
  // Here the chain is outer to source to middle, two variant steps in a row. The refusal leaves
  // dest with the 1 from the conversion above.
  EXPECT_EQ(VariantChangeType(&dest, &outer, 0, VT_I4), E_INVALIDARG);
  EXPECT_EQ(Read(dest), I4(1));

  // An unknown type number in the source gives the same code as one used as the target in kCases.
  source.vt = 0x7F;
  EXPECT_EQ(VariantChangeType(&dest, &source, 0, VT_I4), DISP_E_BADVARTYPE);
}

// ---- objects --------------------------------------------------------------------------------

VARIANT ObjectVariant(VARTYPE vt, IUnknown *object) {
  // Takes a reference for the variant, so each result needs one VariantClear or one in-place
  // conversion to balance it. Returning the structure by value moves that reference without
  // counting it again. punkVal serves for VT_DISPATCH too, because the interface pointers share
  // storage in the union and ValueObject's IUnknown is the base of its IDispatch, at the same
  // address.
  VARIANT v;
  VariantInit(&v);
  v.vt = vt;
  v.punkVal = object;
  if (object) object->AddRef();
  return v;
}

TEST(ChangeTypeObjects, ScalarsComeFromTheValueProperty) {
  ValueObject object;
  VARIANT value;
  Store(R8(2.5), value);
  // The object keeps its own copy. A VT_R8 owns nothing, so value needs no clearing.
  object.SetValue(value);
  struct Row {
    VARTYPE target;
    Value expected;
  };
  // The value read from the object follows the same rules as the tables: 2.5 rounds to the even 2
  // for VT_I4, and any non-zero number is true.
  const Row rows[] = {{VT_I4, I4(2)}, {VT_BSTR, Str(OLESTR("2.5"))}, {VT_R8, R8(2.5)}, {VT_BOOL, Bool(kTrue)}};
  for (const Row &row : rows) {
    SCOPED_TRACE(testing::Message() << "to vt " << row.target);
    // Raises the count from 1 to 2; the VariantClear at the end of the round brings it back to 1.
    VARIANT source = ObjectVariant(VT_DISPATCH, &object);
    VARIANT dest;
    VariantInit(&dest);
    ASSERT_EQ(VariantChangeType(&dest, &source, 0, row.target), S_OK);
    EXPECT_EQ(Read(dest), row.expected);
    VariantClear(&dest);
    VariantClear(&source);
  }
  EXPECT_EQ(object.references(), 1u) << "every reference taken is given back";

  // In place, the variant's reference to the object is given up.
  VARIANT v = ObjectVariant(VT_DISPATCH, &object);
  // The count goes from 2 to 1 inside this call. No VariantClear follows, so a reference kept by
  // the conversion would show below.
  ASSERT_EQ(VariantChangeType(&v, &v, 0, VT_I2), S_OK);
  EXPECT_EQ(Read(v), I2(2));
  EXPECT_EQ(object.references(), 1u);
}

TEST(ChangeTypeObjects, WithoutAValueThereIsNoScalar) {
  ValueObject refusing;
  refusing.RefuseValue();
  VARIANT source = ObjectVariant(VT_DISPATCH, &refusing);
  VARIANT dest;
  VariantInit(&dest);
  // Invoke answers DISP_E_MEMBERNOTFOUND here, but the caller of the conversion sees a type
  // mismatch.
  EXPECT_EQ(VariantChangeType(&dest, &source, 0, VT_I4), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(dest.vt, VT_EMPTY);
  VariantClear(&source);

  ValueObject object;
  VARIANT value;
  Store(I4(3), value);
  object.SetValue(value);
  source = ObjectVariant(VT_DISPATCH, &object);
  // This object could answer with 3, so the flag alone causes the failure. The count of zero
  // invocations shows that the property was not even asked for.
  EXPECT_EQ(VariantChangeType(&dest, &source, VARIANT_NOVALUEPROP, VT_I4), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(object.invocations, 0);
  VariantClear(&source);

  // Only a dispatch interface has a value property, even when the object behind it has one.
  source = ObjectVariant(VT_UNKNOWN, &object);
  EXPECT_EQ(VariantChangeType(&dest, &source, 0, VT_I4), DISP_E_TYPEMISMATCH);
  VariantClear(&source);
  PlainObject plain;
  source = ObjectVariant(VT_UNKNOWN, &plain);
  EXPECT_EQ(VariantChangeType(&dest, &source, 0, VT_I4), DISP_E_TYPEMISMATCH);
  VariantClear(&source);
  EXPECT_EQ(plain.references(), 1u);

  source = ObjectVariant(VT_DISPATCH, nullptr);
  // A null object gets a code of its own, different from the mismatch given for an object that has
  // no value.
  EXPECT_EQ(VariantChangeType(&dest, &source, 0, VT_BSTR), DISP_E_BADVARTYPE);
  EXPECT_EQ(refusing.references(), 1u);
  EXPECT_EQ(object.references(), 1u);
}

TEST(ChangeTypeObjects, AnObjectThatIsItsOwnValueEnds) {
  ValueObject object;
  VARIANT self = ObjectVariant(VT_DISPATCH, &object);
  // Copying the variant adds a reference, so the count runs 1, then 2 for self, 3 for the stored
  // copy, and back to 2 once self is cleared.
  object.SetValue(self);
  VariantClear(&self);
  VARIANT source = ObjectVariant(VT_DISPATCH, &object);
  VARIANT dest;
  VariantInit(&dest);
  // Invoke hands back the object itself as a VT_DISPATCH value, so asking each result for its
  // value again would never finish. The conversion has to give up with a mismatch.
  EXPECT_EQ(VariantChangeType(&dest, &source, 0, VT_I4), DISP_E_TYPEMISMATCH);
  VariantClear(&source);
  EXPECT_EQ(object.references(), 2u);  // itself, as its value, and the test
}

TEST(ChangeTypeObjects, InterfacesConvertThroughQueryInterface) {
  ValueObject object;
  VARIANT source = ObjectVariant(VT_UNKNOWN, &object);
  VARIANT dest;
  VariantInit(&dest);
  ASSERT_EQ(VariantChangeType(&dest, &source, 0, VT_DISPATCH), S_OK);
  EXPECT_EQ(dest.vt, VT_DISPATCH);
  EXPECT_EQ(dest.pdispVal, static_cast<IDispatch *>(&object));
  // One reference each for the test, source and dest: the result holds its own, taken by
  // QueryInterface, and the source keeps the one it had.
  EXPECT_EQ(object.references(), 3u);
  VariantClear(&dest);
  ASSERT_EQ(VariantChangeType(&source, &source, 0, VT_DISPATCH), S_OK);
  // In place, the new interface's reference replaces the old one, so the count is the same as
  // before the call: the test and source.
  EXPECT_EQ(object.references(), 2u);
  VariantClear(&source);

  PlainObject plain;
  source = ObjectVariant(VT_UNKNOWN, &plain);
  // The code from QueryInterface comes through unchanged, unlike the value property cases, where a
  // failure turns into DISP_E_TYPEMISMATCH.
  EXPECT_EQ(VariantChangeType(&dest, &source, 0, VT_DISPATCH), E_NOINTERFACE);
  EXPECT_EQ(dest.vt, VT_EMPTY);
  VariantClear(&source);
  EXPECT_EQ(plain.references(), 1u);

  // A null object stays null across the two interface types.
  source = ObjectVariant(VT_DISPATCH, nullptr);
  // Succeeds with no object to query, whereas asking a null object for a scalar fails. Nothing was
  // referenced, so neither variant needs clearing.
  ASSERT_EQ(VariantChangeType(&dest, &source, 0, VT_UNKNOWN), S_OK);
  EXPECT_EQ(dest.vt, VT_UNKNOWN);
  EXPECT_EQ(dest.punkVal, nullptr);
}

}  // namespace
