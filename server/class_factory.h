// The class object of a creatable class: creates plain or aggregated instances and counts client
// locks. The module keeps one cached reference to it; any reference a client holds beyond that
// counts as a module lock too, so the module cannot unload under a client's class object.
#pragma once

#include <windows.h>
#include <ole2.h>

#include <atomic>

#include "object/com_object.h"

namespace tintra {

template <class T>
class ClassFactory final : public IClassFactory {
 public:
  // The cached instance starts with the module's own reference.
  ClassFactory() = default;
  ClassFactory(const ClassFactory&) = delete;
  ClassFactory& operator=(const ClassFactory&) = delete;

  STDMETHOD(QueryInterface)(REFIID riid, void** object) override {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (riid != IID_IUnknown && riid != IID_IClassFactory) return E_NOINTERFACE;
    AddRef();
    *object = static_cast<IClassFactory*>(this);
    return S_OK;
  }
  STDMETHOD_(ULONG, AddRef)() override {
    const ULONG count = ++references_;
    if (count == 2) LockModule();
    return count;
  }
  STDMETHOD_(ULONG, Release)() override {
    const ULONG count = --references_;
    if (count == 1) UnlockModule();
    if (count == 0) delete this;
    return count;
  }

  STDMETHOD(CreateInstance)(IUnknown* outer, REFIID riid, void** object) override {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (outer == nullptr) return tintra::CreateInstance<T>(riid, object);
    // An aggregate part is handed out only as its inner IUnknown.
    if (riid != IID_IUnknown) return CLASS_E_NOAGGREGATION;
    ComAggObject<T>* created = nullptr;
    HRESULT hr = ComAggObject<T>::CreateInstance(outer, &created);
    if (FAILED(hr)) return hr;
    hr = created->QueryInterface(riid, object);
    if (FAILED(hr)) delete created;
    return hr;
  }

  STDMETHOD(LockServer)(BOOL lock) override {
    if (lock) {
      LockModule();
    } else {
      UnlockModule();
    }
    return S_OK;
  }

 private:
  ~ClassFactory() = default;

  std::atomic<ULONG> references_{1};
};

}  // namespace tintra
