// The one way a failure leaves an automation object: a category and a detail number become a
// two-line description in the thread's error information, and the detail chooses the HRESULT.
#pragma once

#include <windows.h>

#include <string>

#include "error_details.h"

namespace tintra {

enum : LONG { kCategoryPort = 200, kCategoryServer = 400, kCategoryInstrument = 500, kCategoryObject = 600 };

// The class's main interface (the error's GUID) and its coclass (whose registered ProgID becomes
// the error's source).
struct ErrorSource {
  const IID* iid;
  const CLSID* clsid;
};

// Composes the description and installs it as the calling thread's error information. When that
// cannot be done (no memory), the thread is left with no error information at all rather than
// an earlier failure's.
void ReportError(const ErrorSource& source, LONG category, LONG detail);

// How many reports the calling thread has made so far: a caller passing a failure on can tell
// whether anything described it.
unsigned long ThreadReportCount();

// Leaves the calling thread without error information, for a failure that reports nothing.
void ClearThreadErrorInfo();

// The category line immediately followed by the detail text; a missing string is empty text.
std::basic_string<OLECHAR> ErrorDescription(LONG category, LONG detail);

// The HRESULT of a 400-range detail: 0x80040000 + detail, except 410 (E_POINTER) and 404, whose
// result the caller chooses (E_FAIL here; a caller passing on a step's failure returns that).
HRESULT ServerDetailResult(LONG detail);
inline HRESULT ServerDetailResult(ServerDetail detail) { return ServerDetailResult(static_cast<LONG>(detail)); }

// The instrument code of a result field without two digits; KroCodeResult also takes any code
// outside 0..99 as this one.
inline constexpr LONG kUnreadableCode = 99;

// The HRESULT of an instrument error code: 0x800401F4 + code, with 09 and 10 exchanged.
HRESULT KroCodeResult(LONG code);

// What the link layer reports through; each automation class implements it with its own source.
class ErrorReporter {
 public:
  virtual void ReportError(LONG category, LONG detail) = 0;

 protected:
  ~ErrorReporter() = default;
};

}  // namespace tintra
