#include "tintra.h"

namespace tintra {

// The single instrument goes before the collection, which holds the instruments.
void CTintra::FinalRelease() {
  SingleKroRef.Reset();
  KrosRef.Reset();
}

STDMETHODIMP CTintra::get_Kros(IKros** KrosVal) {
  return Guarded([&]() -> HRESULT {
    if (KrosVal == nullptr) return Fail(ServerDetail::kNullPointer);
    *KrosVal = nullptr;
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

// Configuration needs the instrument object; until it exists these say so plainly, with no
// description (the guard makes sure an earlier one is not left to stand for it).
STDMETHODIMP CTintra::SetConfiguration(LONG, BSTR, LONG, LONG) {
  return Guarded([] { return E_NOTIMPL; });
}

STDMETHODIMP CTintra::AutoConnect() {
  return Guarded([] { return E_NOTIMPL; });
}

}  // namespace tintra
