// A small automation object for the variant tests: counts its references and answers its value
// property (DISPID_VALUE) with a configurable variant, or refuses it.
#pragma once

#include <windows.h>
#include <ole2.h>

class ValueObject final : public IDispatch {
 public:
  ValueObject() { VariantInit(&value_); }
  ~ValueObject() { VariantClear(&value_); }

  void SetValue(VARIANT value) { VariantCopy(&value_, &value); }
  void RefuseValue() { hasValue_ = false; }
  ULONG references() const { return references_; }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void **ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (riid == IID_IUnknown || riid == IID_IDispatch) {
      *ppv = static_cast<IDispatch *>(this);
      AddRef();
      return S_OK;
    }
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  // The test owns the object; the count only records what the code under test does.
  ULONG STDMETHODCALLTYPE Release() override { return --references_; }

  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT *count) override {
    *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo **) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR *, UINT, LCID, DISPID *) override {
    return DISP_E_UNKNOWNNAME;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID member, REFIID, LCID, WORD flags, DISPPARAMS *params, VARIANT *result,
                                   EXCEPINFO *, UINT *) override {
    ++invocations;
    if (member != DISPID_VALUE || !hasValue_) return DISP_E_MEMBERNOTFOUND;
    if (!(flags & DISPATCH_PROPERTYGET) || !params || params->cArgs != 0 || !result) return DISP_E_BADPARAMCOUNT;
    return VariantCopy(result, &value_);
  }

  int invocations = 0;

 private:
  ULONG references_ = 1;
  bool hasValue_ = true;
  VARIANT value_;
};

// An object that has no IDispatch.
class PlainObject final : public IUnknown {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void **ppv) override {
    *ppv = nullptr;
    if (riid == IID_IUnknown) {
      *ppv = this;
      AddRef();
      return S_OK;
    }
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override { return --references_; }
  ULONG references() const { return references_; }

 private:
  ULONG references_ = 1;
};
