#include "failure.h"

#include "client_text.h"

namespace kro {

Failure CallFailure(const std::string& what, HRESULT hr) {
  std::string words = what + " failed with " + HresultString(hr);
  const ErrorText error = TakeErrorText();
  std::size_t start = 0;
  while (start < error.description.size()) {
    std::size_t end = error.description.find('\n', start);
    if (end == std::string::npos) end = error.description.size();
    const std::string line = error.description.substr(start, end - start);
    if (!line.empty()) words += "\n    " + line;
    start = end + 1;
  }
  if (error.description.empty()) words += "\n    (no error description)";
  return Failure(kInstrumentFailure, words);
}

}  // namespace kro
