// A BSTR argument owned for the length of one expression, and the text of a BSTR out-parameter
// taken and freed.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <string>

#include "test_text.h"

namespace test_support {

class Bstr {
 public:
  explicit Bstr(const OLECHAR* text) : text_(text != nullptr ? SysAllocString(text) : nullptr) {}
  ~Bstr() { SysFreeString(text_); }
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
  operator BSTR() const { return text_; }

 private:
  BSTR text_;
};

// A null text is the empty text.
inline std::string TakeText(BSTR text) {
  const std::string narrow = Narrow(text);
  SysFreeString(text);
  return narrow;
}

}  // namespace test_support
