// CTintra: the root object, the only class a client creates. It configures up to five instruments,
// each on a USB unit or a COM port, keeps them in its instrument collection and remembers which
// kind of link the first one used, so that later configurations follow the same kind.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <array>
#include <memory>

#include "TintraSrvr.h"
#include "model/kro.h"
#include "model/kro_alias_id.h"
#include "model/kros.h"
#include "object/automation_object.h"
#include "object/com_ptr.h"

namespace tintra {

class CTintra : public AutomationObject<CTintra, ITintra, &IID_ITintra, &CLSID_Tintra> {
 public:
  HRESULT FinalConstruct();
  // The ID table goes first (instruments a client still holds keep their share of it), then the
  // single instrument, then the collection, which holds the instruments.
  void FinalRelease();

  // ITintra
  STDMETHOD(get_Kros)(IKros** KrosVal) override;
  // Checks, in this order: a connect string, the number 1 to 5 and still free, the port 0 to 255
  // (0 to 4 once the instruments are known to be on USB); then connects the instrument, which makes
  // its own reports, and enters it under its default ID. A failure leaves the root as it was.
  STDMETHOD(SetConfiguration)(LONG KroNumberVal, BSTR ConnecStringVal, LONG PortVal, LONG BaudRateVal) override;
  // SetConfiguration(1, "1", 0, 0) on a root with nothing configured, then instrument 1 as the
  // single instrument and its probe 1 as its single probe.
  STDMETHOD(AutoConnect)() override;
  STDMETHOD(get_SingleKro)(IKro** SingleKroVal) override;

 protected:
  CTintra() = default;
  ~CTintra() = default;

 private:
  // Creates the collection on the first successful configuration.
  HRESULT MakeCollection();

  // Shared with the collection and every instrument, so that it stays valid for the last of them.
  std::shared_ptr<CKroAliasID> KroAliasTable;
  ComPtr<IKros> KrosRef;        // the instrument collection, created by the first configuration
  ComPtr<IKro> SingleKroRef;    // set only by AutoConnect
  // The configured instruments; a filled slot makes the number taken. KrosRef's collection holds
  // them.
  std::array<ComObject<CKro>*, kKroCount> KroObjs{};
  ObjectPtr<CKros> KrosObj;     // the same collection as KrosRef, for its internal operations
  LONG PortKind = -1;           // -1 not yet known, 0 RS-232, 1 USB
};

}  // namespace tintra
