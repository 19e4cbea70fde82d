/*
 * Each configuration connects a new instrument first and records it only afterwards: in its slot,
 * in the shared ID table and in the collection, which is made on demand. AutoConnect takes the
 * same path for instrument 1 and then fetches it back from the collection. PortKind carries the
 * link kind learned in one configuration into the port check and connection of later ones.
 */
#include "tintra.h"

#include "model/automation_text.h"

namespace tintra {

namespace {
constexpr LONG kHighestPort = 255;
constexpr LONG kHighestUsbUnit = 4;
}  // namespace

HRESULT CTintra::FinalConstruct() {
  KroAliasTable = std::make_shared<CKroAliasID>();
  return S_OK;
}

void CTintra::FinalRelease() {
  KroAliasTable.reset();
  SingleKroRef.Reset();
  KrosObj.Reset();
  KrosRef.Reset();
  KroObjs.fill(nullptr);
}

STDMETHODIMP CTintra::get_Kros(IKros** KrosVal) {
  return Guarded([&]() -> HRESULT {
    if (KrosVal == nullptr) return Fail(ServerDetail::kNullPointer);
    *KrosVal = nullptr;
    // The result is already null here, so a failing call leaves no stale pointer with the client.
    if (!KrosRef) return Fail(ServerDetail::kCannotExecuteNow);
    return KrosRef.CopyTo(KrosVal);
  });
}

STDMETHODIMP CTintra::get_SingleKro(IKro** SingleKroVal) {
  return Guarded([&]() -> HRESULT {
    if (SingleKroVal == nullptr) return Fail(ServerDetail::kNullPointer);
    *SingleKroVal = nullptr;
    if (!SingleKroRef) return Fail(ServerDetail::kCannotExecuteNow);
    return SingleKroRef.CopyTo(SingleKroVal);
  });
}

HRESULT CTintra::MakeCollection() {
  ObjectPtr<CKros> created;
  HRESULT hr = MakeObject(&created, KroAliasTable);
  if (FAILED(hr)) return Fail(ObjectDetail::kCreationFailed, hr);
  ComPtr<IKros> kros;
  hr = created.As(IID_IKros, &kros);
  if (FAILED(hr)) return Fail(ObjectDetail::kInterfaceRefused, hr);
  // Both members are set only after both steps succeeded, so a filled KrosRef guarantees a usable
  // KrosObj.
  KrosObj = std::move(created);
  KrosRef = std::move(kros);
  return S_OK;
}

STDMETHODIMP CTintra::SetConfiguration(LONG KroNumberVal, BSTR ConnecStringVal, LONG PortVal, LONG BaudRateVal) {
  return Guarded([&]() -> HRESULT {
    if (ConnecStringVal == nullptr) return Fail(ServerDetail::kInvalidArgument);
    if (KroNumberVal < 1 || KroNumberVal > kKroCount) return Fail(ServerDetail::kInvalidKroNumber);
    if (KroObjs[KroNumberVal - 1] != nullptr) return Fail(ServerDetail::kDuplicateId);
    if (PortVal < 0 || PortVal > kHighestPort) return Fail(ServerDetail::kInvalidPortId);
    // While PortKind is -1 a port of 200 passes; once it is 1, port 4 passes and 5 is refused.
    if (PortKind == 1 && PortVal > kHighestUsbUnit) return Fail(ServerDetail::kInvalidPortId);

    // Dropping `kro` on any failure below destroys the instrument, which closes its port.
    ObjectPtr<CKro> kro;
    HRESULT hr = MakeObject(&kro);
    if (FAILED(hr)) return Fail(ObjectDetail::kCreationFailed, hr);
    ComPtr<IKro> itf;
    hr = kro.As(IID_IKro, &itf);
    if (FAILED(hr)) return Fail(ObjectDetail::kInterfaceRefused, hr);
    kro->SetPortKind(PortKind);
    hr = kro->Connect(KroNumberVal, TextOf(ConnecStringVal), PortVal, BaudRateVal);
    if (FAILED(hr)) return hr;

    // Reached only with a connected instrument, so a failed first attempt leaves KrosRef empty and
    // AutoConnect still possible.
    if (!KrosRef) {
      hr = MakeCollection();
      if (FAILED(hr)) return hr;
    }
    KroObjs[KroNumberVal - 1] = kro.Get();
    kro->SetKroAliasTable(KroAliasTable);
    KroAliasTable->SetID(KroNumberVal, DefaultKroID(KroNumberVal));
    KrosObj->AddKro(itf.Get());
    KrosObj->SetKroObj(KroNumberVal, kro.Get());
    // Port 0 does not settle the kind: after AutoConnect PortKind is still -1, and the first
    // configuration with a nonzero port decides it.
    if (PortKind == -1 && PortVal != 0) PortKind = kro->GetPortKind();
    return S_OK;
  });
}

STDMETHODIMP CTintra::AutoConnect() {
  return Guarded([&]() -> HRESULT {
    if (KrosRef) return Fail(ServerDetail::kDuplicateId);
    BSTR first_probe = SysAllocString(OLESTR("1"));
    if (first_probe == nullptr) return Fail(ServerDetail::kSdkProblem, E_OUTOFMEMORY);
    const HRESULT hr = SetConfiguration(1, first_probe, 0, 0);
    // Freed before the result is checked, so success and failure both release the text.
    SysFreeString(first_probe);
    if (FAILED(hr)) return hr;
    VARIANT first;
    VariantInit(&first);
    first.vt = VT_I4;
    first.lVal = 1;
    SingleKroRef.Reset();
    KrosRef->get_Item(first, &SingleKroRef);
    KroObjs[0]->TakeSingleProbe();
    return S_OK;
  });
}

}  // namespace tintra
