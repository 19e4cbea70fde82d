// CTintra: the root object, the only class a client creates.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include "TintraSrvr.h"
#include "error_reporter.h"
#include "object/com_object.h"
#include "object/com_ptr.h"
#include "object/dispatch_impl.h"
#include "object/support_error_info.h"

namespace tintra {

class CTintra : public ComObjectRoot,
                public DispatchImpl<CTintra, ITintra, &IID_ITintra>,
                public SupportErrorInfoImpl<&IID_ITintra> {
 public:
  static const InterfaceEntry<CTintra>* InterfaceMap();
  static constexpr ErrorSource kErrorSource{&IID_ITintra, &CLSID_Tintra};

  HRESULT FinalConstruct();
  void FinalRelease();

  // ITintra
  STDMETHOD(get_Kros)(IKros** KrosVal) override;
  STDMETHOD(SetConfiguration)(LONG KroNumberVal, BSTR ConnecStringVal, LONG PortVal, LONG BaudRateVal) override;
  STDMETHOD(AutoConnect)() override;
  STDMETHOD(get_SingleKro)(IKro** SingleKroVal) override;

 protected:
  CTintra() = default;
  ~CTintra() = default;

 private:
  HRESULT Fail(LONG category, LONG detail);

  ComPtr<IKros> KrosRef;       // the instrument collection, created by the first configuration
  ComPtr<IKro> SingleKroRef;   // set only by AutoConnect
  LONG PortKind = -1;          // -1 not yet known, 0 RS-232, 1 USB
};

}  // namespace tintra
