// IProvideClassInfo: the coclass's type information from the module's type library.
#pragma once

#include <windows.h>
#include <ocidl.h>

#include "module_state.h"

namespace tintra {

template <const CLSID* CoclassId>
class ProvideClassInfoImpl : public IProvideClassInfo {
 public:
  STDMETHOD(GetClassInfo)(ITypeInfo** info) override {
    if (info == nullptr) return E_POINTER;
    *info = nullptr;
    return GetModuleTypeInfo(*CoclassId, info);
  }
};

}  // namespace tintra
