// Text helpers of the command-line client: automation text to the console's 8-bit text, and the
// error information of the last failed call.
#pragma once

#include <windows.h>
#include <ole2.h>

#include <string>

namespace kro {

std::string ToConsole(const OLECHAR* text);
std::string GuidString(REFGUID guid);
std::string HresultString(HRESULT hr);

// The description and source of the thread's error information (taken away), or "" when none.
struct ErrorText {
  std::string description;
  std::string source;
};
ErrorText TakeErrorText();

}  // namespace kro
