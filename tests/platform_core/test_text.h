// Small helpers shared by the platform tests: owning BSTRs and readable wide texts.
#pragma once

#include <windows.h>
#include <ole2.h>

#include <cstdio>
#include <memory>
#include <string>

using WideText = std::basic_string<OLECHAR>;

struct BstrDeleter {
  void operator()(OLECHAR *text) const { SysFreeString(text); }
};
using OwnedBstr = std::unique_ptr<OLECHAR, BstrDeleter>;

inline WideText TextOf(BSTR text) { return text ? WideText(text, SysStringLen(text)) : WideText(); }

// Narrows for failure messages; non-ASCII characters show as their code in hex.
inline std::string Printable(const WideText &text) {
  std::string out;
  for (OLECHAR c : text) {
    if (c >= 0x20 && c < 0x7F) {
      out.push_back(static_cast<char>(c));
    } else {
      char buffer[12];
      std::snprintf(buffer, sizeof buffer, "\\u%04X", static_cast<unsigned>(c));
      out += buffer;
    }
  }
  return out;
}
