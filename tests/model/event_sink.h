// A late-bound event sink for the instrument's zero-calibration event: it answers for the event
// interface (unless told not to), counts the calls it gets and checks their form.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <functional>

#include "TintraSrvr.h"

class Sink final : public IDispatch {
 public:
  explicit Sink(HRESULT answer, bool answersEvents = true) : answer_(answer), answersEvents_(answersEvents) {}
  STDMETHOD(QueryInterface)(REFIID riid, void** object) override {
    if (riid == IID_IUnknown || riid == IID_IDispatch || (answersEvents_ && riid == DIID__IKroEvents)) {
      *object = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHOD_(ULONG, AddRef)() override { return ++references; }
  STDMETHOD_(ULONG, Release)() override { return --references; }
  STDMETHOD(GetTypeInfoCount)(UINT* count) override {
    *count = 0;
    return S_OK;
  }
  STDMETHOD(GetTypeInfo)(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHOD(GetIDsOfNames)(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  STDMETHOD(Invoke)(DISPID member, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                    EXCEPINFO* exception, UINT* argumentError) override {
    ++calls;
    if (onCall) onCall();
    wellFormed = wellFormed && member == 1 && riid == IID_NULL && lcid == 0x400 && (flags & DISPATCH_METHOD) &&
                 params != nullptr && params->cArgs == 0 && params->cNamedArgs == 0 && result == nullptr &&
                 exception == nullptr && argumentError == nullptr;
    return answer_;
  }

  ULONG references = 0;
  int calls = 0;
  bool wellFormed = true;
  std::function<void()> onCall;  // run inside every call, as a host's handler would

 private:
  HRESULT answer_;
  bool answersEvents_;
};
