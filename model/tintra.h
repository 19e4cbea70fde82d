// CTintra: the root object, the only class a client creates.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include "TintraSrvr.h"
#include "object/automation_object.h"
#include "object/com_ptr.h"

namespace tintra {

class CTintra : public AutomationObject<CTintra, ITintra, &IID_ITintra, &CLSID_Tintra> {
 public:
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
  ComPtr<IKros> KrosRef;       // the instrument collection, created by the first configuration
  ComPtr<IKro> SingleKroRef;   // set only by AutoConnect
  LONG PortKind = -1;          // -1 not yet known, 0 RS-232, 1 USB
};

}  // namespace tintra
