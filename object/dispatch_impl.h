// IDispatch for a dual interface, served from the module's own type library: names and DISPIDs,
// argument conversion and the call itself come from the type information, so late-bound clients
// see exactly the interface the library describes. A failure HRESULT with error information
// reaches the client as DISP_E_EXCEPTION with EXCEPINFO filled from it (done by DispInvoke).
#pragma once

#include <windows.h>
#include <oaidl.h>
#include <oleauto.h>

#include "module_state.h"

namespace tintra {

// T is the implementing class (it provides CheckApartment), Itf the dual interface and ItfIid
// its IID.
template <class T, class Itf, const IID* ItfIid>
class DispatchImpl : public Itf {
 public:
  STDMETHOD(GetTypeInfoCount)(UINT* count) override {
    HRESULT hr = Self().CheckApartment();
    if (FAILED(hr)) return hr;
    if (count == nullptr) return E_POINTER;
    *count = 1;
    return S_OK;
  }

  STDMETHOD(GetTypeInfo)(UINT index, LCID, ITypeInfo** info) override {
    if (info == nullptr) return E_POINTER;
    *info = nullptr;
    HRESULT hr = Self().CheckApartment();
    if (FAILED(hr)) return hr;
    if (index != 0) return DISP_E_BADINDEX;
    return GetModuleTypeInfo(*ItfIid, info);
  }

  STDMETHOD(GetIDsOfNames)(REFIID riid, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    HRESULT hr = Self().CheckApartment();
    if (FAILED(hr)) return hr;
    if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
    if (names == nullptr || ids == nullptr) return E_POINTER;
    ITypeInfo* info = nullptr;
    hr = GetModuleTypeInfo(*ItfIid, &info);
    if (FAILED(hr)) return hr;
    hr = DispGetIDsOfNames(info, names, count, ids);
    info->Release();
    return hr;
  }

  STDMETHOD(Invoke)(DISPID member, REFIID riid, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                    EXCEPINFO* exception, UINT* arg_error) override {
    HRESULT hr = Self().CheckApartment();
    if (FAILED(hr)) return hr;
    if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
    ITypeInfo* info = nullptr;
    hr = GetModuleTypeInfo(*ItfIid, &info);
    if (FAILED(hr)) return hr;
    hr = DispInvoke(static_cast<Itf*>(this), info, member, flags, params, result, exception, arg_error);
    info->Release();
    return hr;
  }

 private:
  const T& Self() const { return static_cast<const T&>(*this); }
};

}  // namespace tintra
