/*
 * Builds the Failure for a call that went wrong: the call and its HRESULT, then the error
 * description indented line by line, then a plain meaning if MeaningOf knows one. CallFailure
 * returns the Failure and leaves throwing to its caller.
 */
#include "failure.h"

#include "client_text.h"

namespace kro {
namespace {

constexpr ULONG kServerBase = 0x80040000;  // the server's codes: category plus detail above it

// What the failures users meet most mean for them; the description stays the server's own.
std::string MeaningOf(HRESULT hr) {
  // HRESULT is signed and these codes have the top bit set, so both sides are compared as ULONG;
  // kServerBase + 299, for example, is 0x8004012B.
  switch (static_cast<ULONG>(hr)) {
    case kServerBase + 299:
      return "nothing answers on that port: check the instrument's power and cable, and what kro devices says of it";
    case kServerBase + 427:
      return "another program (or another kro) is connected to that port";
    case kServerBase + 401:
      return "not possible in the instrument's present state (for example while a calibration mode is on)";
    case static_cast<ULONG>(kMeasurementFailed):
      return "some probe had no valid value; its result code tells why";
    case static_cast<ULONG>(E_FAIL):
      return "the link failed during an exchange: the instrument went silent, was disconnected or answered garbage";
    default:
      break;
  }
  // For a value below the base the subtraction wraps round, which is why the test also compares hr
  // itself.
  const ULONG code = static_cast<ULONG>(hr) - kServerBase;
  if (static_cast<ULONG>(hr) >= kServerBase && code >= 500 && code <= 599) {
    // 503 gives 3, but two codes are crossed: 509 gives 10 and 510 gives 9.
    return "the instrument refused the command (its error code " + std::to_string(code == 509 ? 10 : code == 510 ? 9 : code - 500) + ")";
  }
  return std::string();
}

}  // namespace

Failure CallFailure(const std::string& what, HRESULT hr) {
  std::string words = what + " failed with " + HresultString(hr);
  const ErrorText error = TakeErrorText();
  std::size_t start = 0;
  // Empty lines are dropped, and a last line without a newline runs to the end of the text.
  while (start < error.description.size()) {
    std::size_t end = error.description.find('\n', start);
    if (end == std::string::npos) end = error.description.size();
    const std::string line = error.description.substr(start, end - start);
    if (!line.empty()) words += "\n    " + line;
    start = end + 1;
  }
  if (error.description.empty()) words += "\n    (no error description)";
  if (const std::string meaning = MeaningOf(hr); !meaning.empty()) words += "\n  " + meaning;
  return Failure(kInstrumentFailure, words);
}

}  // namespace kro
