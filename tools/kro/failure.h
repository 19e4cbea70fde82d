// How a command ends when it cannot do its job: a Failure carries the exit status and the words
// for standard error; main prints them once.
#pragma once

#include <windows.h>

#include <stdexcept>
#include <string>

namespace kro {

// The exit statuses a script can tell apart.
enum ExitStatus : int {
  kSuccess = 0,
  kInstrumentFailure = 1,  // a call to the instrument objects failed: port, instrument, refusal
  kUsageError = 2,         // the command line is wrong; nothing was sent
  kNotSetUp = 3,           // the module is not registered or cannot be loaded
};

class Failure : public std::runtime_error {
 public:
  Failure(ExitStatus status, const std::string& words) : std::runtime_error(words), status_(status) {}
  ExitStatus status() const { return status_; }

 private:
  ExitStatus status_;
};

// The failure of a measurement in which some probe's line was an error: its values are empty
// and its code says why; the other probes' values are valid.
constexpr HRESULT kMeasurementFailed = static_cast<HRESULT>(0x800401AAL);

// A failed automation call: what was called, the error information's description (the category
// line and the two detail lines) and the failure code.
Failure CallFailure(const std::string& what, HRESULT hr);

// Throws CallFailure when hr is a failure code; `what` becomes a string only then.
template <class What>
void Check(HRESULT hr, const What& what) {
  if (FAILED(hr)) throw CallFailure(what, hr);
}

inline Failure UsageFailure(const std::string& words) { return Failure(kUsageError, words); }

}  // namespace kro
