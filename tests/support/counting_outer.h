// A controlling object for aggregation tests: it counts its own references and hands every
// request other than IUnknown to the inner object it was given.
#pragma once

#include <windows.h>
#include <unknwn.h>

namespace test_support {

class CountingOuter : public IUnknown {
 public:
  STDMETHOD(QueryInterface)(REFIID riid, void** object) override {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (IsEqualIID(riid, IID_IUnknown)) {
      *object = static_cast<IUnknown*>(this);
      AddRef();
      return S_OK;
    }
    return inner != nullptr ? inner->QueryInterface(riid, object) : E_NOINTERFACE;
  }
  STDMETHOD_(ULONG, AddRef)() override { return ++references; }
  STDMETHOD_(ULONG, Release)() override { return --references; }

  ULONG references = 1;
  IUnknown* inner = nullptr;
};

}  // namespace test_support
