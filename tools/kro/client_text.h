// Text helpers of the command-line client: automation text to and from the console's UTF-8, and
// the error information of the last failed call.
#pragma once

#include <windows.h>
#include <ole2.h>

#include <string>

namespace kro {

using WideText = std::basic_string<OLECHAR>;

// The console, the files and JSON take UTF-8; instrument texts reach us as automation text.
std::string ToConsole(const OLECHAR* text);
WideText FromConsole(const std::string& text);
std::string HresultString(HRESULT hr);

// The description of the thread's error information (taken away), or "" when none.
struct ErrorText {
  std::string description;
};
ErrorText TakeErrorText();

}  // namespace kro
