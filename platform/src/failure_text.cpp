#include "failure_text.h"

#include "text_utf8.h"

#include <cstdio>

namespace platform_failure {
namespace {

struct LastFailure {
  LONG code = 0;
  std::string text;
};

LastFailure &ThreadFailure() {
  thread_local LastFailure failure;
  return failure;
}

// A Win32 error matches itself and its HRESULT form.
bool SameFailure(LONG recorded, LONG asked) {
  if (recorded == asked) return true;
  auto asHresult = [](LONG code) {
    return code > 0 && code <= 0xFFFF ? HRESULT_FROM_WIN32(static_cast<unsigned long>(code)) : code;
  };
  return asHresult(recorded) == asHresult(asked);
}

}  // namespace

void Record(LONG code, std::string text) {
  LastFailure &failure = ThreadFailure();
  failure.code = code;
  failure.text = std::move(text);
}

std::string TextFor(LONG code) {
  const char *text = PlatformFailureText(code);
  return text ? text : std::string();
}

std::string Win32CodeText(DWORD error) { return " (error " + std::to_string(error) + ")"; }

std::string HresultCodeText(HRESULT hr) {
  char text[24];
  std::snprintf(text, sizeof text, " (error 0x%08X)", static_cast<unsigned>(hr));
  return text;
}

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

std::string Quoted(std::u16string_view text) {
  std::string utf8;
  platform_text::EncodeUtf8(text, false, utf8);
  return Quoted(utf8);
}

}  // namespace platform_failure

PLATFORM_API const char *PlatformFailureText(LONG code) {
  const platform_failure::LastFailure &failure = platform_failure::ThreadFailure();
  return code != 0 && platform_failure::SameFailure(failure.code, code) ? failure.text.c_str() : nullptr;
}
