// Error-information support: yes for the class's main interface (the one its reports name),
// no for every other interface.
#pragma once

#include <windows.h>
#include <oaidl.h>

namespace tintra {

template <const IID* MainIid>
class SupportErrorInfoImpl : public ISupportErrorInfo {
 public:
  STDMETHOD(InterfaceSupportsErrorInfo)(REFIID riid) override { return riid == *MainIid ? S_OK : S_FALSE; }
};

}  // namespace tintra
