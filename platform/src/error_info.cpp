// Error information: the platform's error object and the calling thread's current one. The slot
// lives in this one shared library, so an error set inside a server module is the one its
// client reads.
#include <platform/automation.h>

#include <atomic>
#include <new>
#include <string>

namespace {

using Text = std::basic_string<OLECHAR>;

class ErrorObject final : public IErrorInfo, public ICreateErrorInfo {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void **ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (riid == IID_IUnknown || riid == IID_IErrorInfo) {
      *ppv = static_cast<IErrorInfo *>(this);
    } else if (riid == IID_ICreateErrorInfo) {
      *ppv = static_cast<ICreateErrorInfo *>(this);
    } else {
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

  HRESULT STDMETHODCALLTYPE GetGUID(GUID *pGUID) override {
    if (!pGUID) return E_INVALIDARG;
    *pGUID = guid_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetSource(BSTR *pBstrSource) override { return CopyOut(source_, pBstrSource); }
  HRESULT STDMETHODCALLTYPE GetDescription(BSTR *pBstrDescription) override {
    return CopyOut(description_, pBstrDescription);
  }
  HRESULT STDMETHODCALLTYPE GetHelpFile(BSTR *pBstrHelpFile) override { return CopyOut(helpFile_, pBstrHelpFile); }
  HRESULT STDMETHODCALLTYPE GetHelpContext(DWORD *pdwHelpContext) override {
    if (!pdwHelpContext) return E_INVALIDARG;
    *pdwHelpContext = helpContext_;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE SetGUID(REFGUID rguid) override {
    guid_ = rguid;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetSource(LPOLESTR szSource) override { return CopyIn(szSource, source_); }
  HRESULT STDMETHODCALLTYPE SetDescription(LPOLESTR szDescription) override {
    return CopyIn(szDescription, description_);
  }
  HRESULT STDMETHODCALLTYPE SetHelpFile(LPOLESTR szHelpFile) override { return CopyIn(szHelpFile, helpFile_); }
  HRESULT STDMETHODCALLTYPE SetHelpContext(DWORD dwHelpContext) override {
    helpContext_ = dwHelpContext;
    return S_OK;
  }

 private:
  ~ErrorObject() = default;

  // An unset text reads back as a null BSTR, as the platform's error object does.
  static HRESULT CopyOut(const Text &text, BSTR *out) {
    if (!out) return E_INVALIDARG;
    *out = nullptr;
    if (text.empty()) return S_OK;
    *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return *out ? S_OK : E_OUTOFMEMORY;
  }
  static HRESULT CopyIn(LPCOLESTR from, Text &to) {
    try {
      to = from ? Text(from) : Text();
      return S_OK;
    } catch (...) {
      return E_OUTOFMEMORY;
    }
  }

  std::atomic<ULONG> references_{1};
  GUID guid_{};
  Text source_;
  Text description_;
  Text helpFile_;
  DWORD helpContext_ = 0;
};

// Holds one reference to the thread's current error object and drops it when the thread ends.
struct ThreadErrorSlot {
  IErrorInfo *current = nullptr;
  ~ThreadErrorSlot() {
    if (current) current->Release();
  }
};
thread_local ThreadErrorSlot threadError;

}  // namespace

HRESULT CreateErrorInfo(ICreateErrorInfo **pperrinfo) {
  if (!pperrinfo) return E_INVALIDARG;
  *pperrinfo = nullptr;
  ErrorObject *object = new (std::nothrow) ErrorObject();
  if (!object) return E_OUTOFMEMORY;
  *pperrinfo = object;
  return S_OK;
}

HRESULT SetErrorInfo(ULONG dwReserved, IErrorInfo *perrinfo) {
  if (dwReserved != 0) return E_INVALIDARG;
  if (perrinfo) perrinfo->AddRef();
  IErrorInfo *previous = threadError.current;
  threadError.current = perrinfo;
  if (previous) previous->Release();
  return S_OK;
}

// Handing the object out empties the slot: each error is read once.
HRESULT GetErrorInfo(ULONG dwReserved, IErrorInfo **pperrinfo) {
  if (!pperrinfo) return E_INVALIDARG;
  *pperrinfo = nullptr;
  if (dwReserved != 0) return E_INVALIDARG;
  *pperrinfo = threadError.current;
  threadError.current = nullptr;
  return *pperrinfo ? S_OK : S_FALSE;
}
