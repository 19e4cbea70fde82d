#include "error_reporter.h"

namespace tintra {
namespace {

constexpr HRESULT kInstrumentBase = MAKE_HRESULT(SEVERITY_ERROR, FACILITY_ITF, 500);

}  // namespace

HRESULT KroCodeResult(LONG code) {
  // Codes 09 and 10 trade places; clients have always seen them so.
  if (code == 9) return kInstrumentBase + 10;
  if (code == 10) return kInstrumentBase + 9;
  // 60 to 98 have no entry of their own; they continue the same numbering, up to 99 (0x80040257).
  // Anything outside 0..99 is no instrument code at all and counts as the unreadable code 99.
  if (code < 0 || code > kUnreadableCode) code = kUnreadableCode;
  return kInstrumentBase + code;
}

}  // namespace tintra
