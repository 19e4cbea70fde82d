/*
 * Converts text between automation strings and UTF-8, measuring first and filling second, and
 * makes a failed call's code and error object printable. A conversion that fails gives an empty
 * string.
 */
#include "client_text.h"

#include <cstdio>
#include <vector>

#include "com_ref.h"

namespace kro {

std::string ToConsole(const OLECHAR* text) {
  if (text == nullptr || *text == 0) return std::string();
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return std::string();
  std::vector<char> buffer(static_cast<std::size_t>(bytes));
  WideCharToMultiByte(CP_UTF8, 0, text, -1, buffer.data(), bytes, nullptr, nullptr);
  return std::string(buffer.data());
}

WideText FromConsole(const std::string& text) {
  if (text.empty()) return WideText();
  // The length is given explicitly, so no terminator is counted. Empty text has to be turned away
  // above because the call rejects a length of 0.
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (length <= 0) return WideText();
  WideText wide(static_cast<std::size_t>(length), 0);
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
  return wide;
}

std::string HresultString(HRESULT hr) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(static_cast<ULONG>(hr)));
  return text;
}

ErrorText TakeErrorText() {
  ErrorText result;
  IErrorInfo* info = nullptr;
  // Having no error object is reported as S_FALSE, which SUCCEEDED would accept, hence the
  // comparison with S_OK.
  if (GetErrorInfo(0, &info) != S_OK || info == nullptr) return result;
  Bstr text;
  if (SUCCEEDED(info->GetDescription(text.Put()))) result.description = ToConsole(text.get());
  info->Release();
  return result;
}

}  // namespace kro
