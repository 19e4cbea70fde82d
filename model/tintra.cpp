#include "tintra.h"

namespace tintra {

const InterfaceEntry<CTintra>* CTintra::InterfaceMap() {
  static const InterfaceEntry<CTintra> map[] = {
      MapEntry<CTintra, ITintra>(IID_ITintra),
      MapEntry<CTintra, ITintra>(IID_IDispatch),
      MapEntry<CTintra, ISupportErrorInfo>(IID_ISupportErrorInfo),
      {nullptr, nullptr},
  };
  return map;
}

HRESULT CTintra::FinalConstruct() {
  PortKind = -1;
  return S_OK;
}

// The single instrument goes before the collection, which holds the instruments.
void CTintra::FinalRelease() {
  SingleKroRef.Reset();
  KrosRef.Reset();
}

HRESULT CTintra::Fail(LONG category, LONG detail) {
  ReportError(kErrorSource, category, detail);
  return ServerDetailResult(detail);
}

STDMETHODIMP CTintra::get_Kros(IKros** KrosVal) {
  if (KrosVal == nullptr) return Fail(kCategoryServer, 410);
  *KrosVal = nullptr;
  if (!KrosRef) return Fail(kCategoryServer, 401);
  return KrosRef.CopyTo(KrosVal);
}

STDMETHODIMP CTintra::get_SingleKro(IKro** SingleKroVal) {
  if (SingleKroVal == nullptr) return Fail(kCategoryServer, 410);
  *SingleKroVal = nullptr;
  if (!SingleKroRef) return Fail(kCategoryServer, 401);
  return SingleKroRef.CopyTo(SingleKroVal);
}

// Configuration needs the instrument object; until it exists these say so plainly.
STDMETHODIMP CTintra::SetConfiguration(LONG, BSTR, LONG, LONG) { return E_NOTIMPL; }
STDMETHODIMP CTintra::AutoConnect() { return E_NOTIMPL; }

}  // namespace tintra
