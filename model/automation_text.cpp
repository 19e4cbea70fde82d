#include "automation_text.h"

#include <oleauto.h>

#include <climits>
#include <new>

namespace tintra {

IdText TextOf(BSTR text) {
  if (text == nullptr) return {};
  return IdText(text, SysStringLen(text));
}

void CopyText(const IdText& text, BSTR* out) {
  if (text.size() > UINT_MAX) throw std::bad_alloc();
  *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  if (*out == nullptr) throw std::bad_alloc();
}

IdText TextFromAnsi(std::string_view bytes) {
  if (bytes.empty() || bytes.size() > INT_MAX) return {};
  const int length = static_cast<int>(bytes.size());
  const int needed = MultiByteToWideChar(CP_ACP, 0, bytes.data(), length, nullptr, 0);
  if (needed <= 0) return {};
  IdText text(static_cast<std::size_t>(needed), OLECHAR(0));
  const int written = MultiByteToWideChar(CP_ACP, 0, bytes.data(), length, text.data(), needed);
  text.resize(written > 0 ? static_cast<std::size_t>(written) : 0);
  return text;
}

std::string AnsiFromText(const IdText& text) {
  if (text.empty() || text.size() > INT_MAX / 2) return {};
  const int length = static_cast<int>(text.size());
  const int needed = WideCharToMultiByte(CP_ACP, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
  if (needed <= 0) return {};
  std::string bytes(static_cast<std::size_t>(needed), '\0');
  const int written = WideCharToMultiByte(CP_ACP, 0, text.data(), length, bytes.data(), needed, nullptr, nullptr);
  bytes.resize(written > 0 ? static_cast<std::size_t>(written) : 0);
  return bytes;
}

}  // namespace tintra
