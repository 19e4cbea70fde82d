// The module's entry points, exported by name: class object, unload check, registration.
#include <windows.h>
#include <ole2.h>
#include <olectl.h>

#include <mutex>
#include <new>
#include <string>

#include "TintraSrvr.h"
#include "class_factory.h"
#include "object/module_state.h"
#include "registration.h"
#include "tintra.h"

namespace tintra {
namespace {

// The module's list of creatable classes: one entry, the root. Its class object is made on the
// first request, which may come from any apartment, hence the lock.
std::mutex g_factory_mutex;
ClassFactory<CTintra>* g_tintra_factory = nullptr;

HRESULT GetTintraFactory(ClassFactory<CTintra>** factory) {
  std::lock_guard<std::mutex> lock(g_factory_mutex);
  if (g_tintra_factory == nullptr) {
    g_tintra_factory = new (std::nothrow) ClassFactory<CTintra>();
    if (g_tintra_factory == nullptr) return E_OUTOFMEMORY;
  }
  *factory = g_tintra_factory;
  return S_OK;
}

void ReleaseClassObjects() {
  std::lock_guard<std::mutex> lock(g_factory_mutex);
  if (g_tintra_factory != nullptr) g_tintra_factory->Release();
  g_tintra_factory = nullptr;
}

std::basic_string<OLECHAR> GuidText(REFGUID guid) {
  OLECHAR text[40] = {};
  const int length = StringFromGUID2(guid, text, 40);
  return length > 0 ? std::basic_string<OLECHAR>(text) : std::basic_string<OLECHAR>();
}

HRESULT RegistrationTextsOfModule(RegistrationTexts* texts) {
  HRESULT hr = ModuleFileName(&texts->module_path);
  if (FAILED(hr)) return hr;
  texts->clsid = GuidText(CLSID_Tintra);
  texts->libid = GuidText(LIBID_TINTRASRVRLib);
  return texts->clsid.empty() || texts->libid.empty() ? E_UNEXPECTED : S_OK;
}

}  // namespace
}  // namespace tintra

// `reserved` on detach is null when the module is unloaded and non-null when the process is
// ending. Then the module touches nothing: the loader lock is held, the other threads are gone
// (perhaps holding the locks a release would take) and the libraries the cached objects live in
// may already be shut down; the process's end frees everything anyway.
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_ATTACH) {
    tintra::SetModuleInstance(instance);
    DisableThreadLibraryCalls(static_cast<HMODULE>(instance));
  } else if (reason == DLL_PROCESS_DETACH && reserved == nullptr) {
    tintra::ReleaseClassObjects();
    tintra::ReleaseModuleTypeInfo();
  }
  return TRUE;
}

STDAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
  if (ppv == nullptr) return E_POINTER;
  *ppv = nullptr;
  if (rclsid != CLSID_Tintra) return CLASS_E_CLASSNOTAVAILABLE;
  tintra::ClassFactory<tintra::CTintra>* factory = nullptr;
  HRESULT hr = tintra::GetTintraFactory(&factory);
  if (FAILED(hr)) return hr;
  return factory->QueryInterface(riid, ppv);
}

STDAPI DllCanUnloadNow() { return tintra::ModuleLockCount() == 0 ? S_OK : S_FALSE; }

STDAPI DllRegisterServer() {
  try {
    tintra::RegistrationTexts texts;
    HRESULT hr = tintra::RegistrationTextsOfModule(&texts);
    if (FAILED(hr)) return hr;
    hr = tintra::RegisterScript(texts);
    if (FAILED(hr)) return hr;
    return tintra::RegisterModuleTypeLib(texts.module_path);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

STDAPI DllUnregisterServer() {
  try {
    tintra::RegistrationTexts texts;
    HRESULT hr = tintra::RegistrationTextsOfModule(&texts);
    if (FAILED(hr)) return hr;
    hr = tintra::UnregisterScript(texts);
    if (FAILED(hr)) return hr;
    return tintra::UnregisterModuleTypeLib(texts.module_path);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}
