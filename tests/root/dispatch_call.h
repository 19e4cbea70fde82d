// One late-bound call as a script engine makes it: the name looked up, the arguments given in
// source order (stored last first, as IDispatch::Invoke takes them), the result and the
// exception information kept.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <cstdio>
#include <string>
#include <vector>

#include "test_text.h"

namespace root_test {

// The default member (Item), as a named constant: a literal 0 would also pass for a null name.
constexpr DISPID kDefaultMember = DISPID_VALUE;

// An argument VARIANT that owns what it holds.
class Variant {
 public:
  static Variant Long(LONG value) {
    Variant v;
    v.value_.vt = VT_I4;
    v.value_.lVal = value;
    return v;
  }
  static Variant Double(double value) {
    Variant v;
    v.value_.vt = VT_R8;
    v.value_.dblVal = value;
    return v;
  }
  static Variant Text(const OLECHAR* text) {
    Variant v;
    v.value_.vt = VT_BSTR;
    v.value_.bstrVal = SysAllocString(text);
    return v;
  }
  Variant() { VariantInit(&value_); }
  Variant(const Variant& other) : Variant() { VariantCopy(&value_, &other.value_); }
  Variant& operator=(const Variant& other) {
    if (this != &other) VariantCopy(&value_, &other.value_);
    return *this;
  }
  ~Variant() { VariantClear(&value_); }
  const VARIANT& get() const { return value_; }

 private:
  VARIANT value_;
};

struct DispatchCall {
  DispatchCall(IDispatch* target, const OLECHAR* name, WORD flags, std::vector<Variant> arguments)
      : DispatchCall(target, Lookup(target, name), flags, std::move(arguments)) {}

  DispatchCall(IDispatch* target, DISPID id, WORD flags, std::vector<Variant> arguments) {
    VariantInit(&result);
    exception = EXCEPINFO{};
    std::vector<VARIANT> reversed;
    for (auto it = arguments.rbegin(); it != arguments.rend(); ++it) reversed.push_back(it->get());
    DISPPARAMS params = {reversed.empty() ? nullptr : reversed.data(), nullptr, static_cast<UINT>(reversed.size()),
                         0};
    UINT bad_argument = 0;
    hr = id == DISPID_UNKNOWN ? DISP_E_UNKNOWNNAME
                              : target->Invoke(id, IID_NULL, 0, flags, &params, &result, &exception, &bad_argument);
  }
  ~DispatchCall() {
    VariantClear(&result);
    SysFreeString(exception.bstrSource);
    SysFreeString(exception.bstrDescription);
    SysFreeString(exception.bstrHelpFile);
  }
  DispatchCall(const DispatchCall&) = delete;
  DispatchCall& operator=(const DispatchCall&) = delete;

  std::string Source() const { return exception.bstrSource ? test_support::Narrow(exception.bstrSource) : ""; }
  std::string Description() const {
    return exception.bstrDescription ? test_support::Narrow(exception.bstrDescription) : "";
  }
  std::string Explain() const {
    char code[16];
    std::snprintf(code, sizeof code, "%08lX", static_cast<unsigned long>(hr));
    return std::string("hr ") + code + " " + Description();
  }

  HRESULT hr = E_UNEXPECTED;
  VARIANT result;
  EXCEPINFO exception;

 private:
  static DISPID Lookup(IDispatch* target, const OLECHAR* name) {
    std::basic_string<OLECHAR> copy(name);
    LPOLESTR names[] = {copy.data()};
    DISPID id = DISPID_UNKNOWN;
    if (FAILED(target->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id))) return DISPID_UNKNOWN;
    return id;
  }
};

}  // namespace root_test
