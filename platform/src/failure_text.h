// Recording the description of a failure for PlatformFailureText.
#pragma once

#include <platform/failure_text.h>

#include <string>
#include <string_view>

namespace platform_failure {

// Makes text (which ends with the code, see CodeText) the thread's last failure, with code.
void Record(LONG code, std::string text);
// The description of the thread's last failure when it ended with code (as PlatformFailureText),
// else empty.
std::string TextFor(LONG code);

// " (error 1015)" for a Win32 error, " (error 0x80040154)" for an HRESULT.
std::string Win32CodeText(DWORD error);
std::string HresultCodeText(HRESULT hr);

// A path or name in double quotes, for messages.
std::string Quoted(std::string_view text);
std::string Quoted(std::u16string_view text);

}  // namespace platform_failure
