// A small in-process server for the activation tests: one class with a class factory, the four
// exports, registration in the same shape as the product's, and a lock count that
// DllCanUnloadNow reports. Built a second time with ACTIVATION_TEST_REGISTER_FAILS, whose
// DllRegisterServer fails after it has written all its keys.
#include "test_module_ids.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Set on process attach and needed by ModulePath(), so that the path registered is this module's
// and not the host program's.
HINSTANCE moduleInstance = nullptr;
// Counts live TestObjects and server locks together. One object plus one lock gives 2, and both
// must go before DllCanUnloadNow returns S_OK.
std::atomic<LONG> lockCount{0};

// Opens, appends and closes for each line, so a line is in the file as soon as the call returns
// and no stream is left open at unload. Without the variable nothing is logged.
void Log(const char *line) {
  if (const char *file = std::getenv(kModuleLogVariable)) {
    if (std::FILE *out = std::fopen(file, "a")) {
      std::fprintf(out, "%s\n", line);
      std::fclose(out);
    }
  }
}

class TestObject : public IUnknown {
 public:
  TestObject() { ++lockCount; }
  virtual ~TestObject() { --lockCount; }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void **ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (riid != IID_IUnknown) return E_NOINTERFACE;
    *ppv = static_cast<IUnknown *>(this);
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    // The count is copied to a local because the member no longer exists after delete.
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

 private:
  // Starts at 0, not 1: the QueryInterface in CreateInstance takes the first reference, which is
  // the one the caller owns.
  ULONG references_ = 0;
};

class TestFactory : public IClassFactory {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void **ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (riid != IID_IUnknown && riid != IID_IClassFactory) return E_NOINTERFACE;
    *ppv = static_cast<IClassFactory *>(this);
    return S_OK;
  }
  // The factory is a static object; only server locks keep the module loaded.
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown *outer, REFIID riid, void **ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    auto *object = new TestObject();
    const HRESULT hr = object->QueryInterface(riid, ppv);
    // A failed QueryInterface added no reference, so no Release will ever come. Deleting here also
    // takes the object back out of lockCount.
    if (FAILED(hr)) delete object;
    return hr;
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
    lock ? ++lockCount : --lockCount;
    return S_OK;
  }
};

TestFactory factory;

// Creates the key or opens an existing one, then writes one string; a null name sets the key's
// default value.
LSTATUS SetText(HKEY parent, const OLECHAR *subkey, const OLECHAR *name, const std::u16string &text) {
  HKEY key = nullptr;
  LSTATUS status = RegCreateKeyExW(parent, subkey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
  if (status != ERROR_SUCCESS) return status;
  // The size is in bytes and includes the terminator: "Apartment" has 9 characters, so (9 + 1) * 2
  // = 20.
  status = RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE *>(text.c_str()),
                          static_cast<DWORD>((text.size() + 1) * sizeof(OLECHAR)));
  RegCloseKey(key);
  return status;
}

std::u16string ModulePath() {
  OLECHAR path[4096];
  const DWORD length = GetModuleFileNameW(moduleInstance, path, 4096);
  // A length of 0 means failure and 4096 means the path was cut off. Both give an empty string,
  // which makes DllRegisterServer stop before it touches the registry.
  return length > 0 && length < 4096 ? std::u16string(path, length) : std::u16string();
}

HRESULT Registered(LSTATUS status) { return status == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(status); }

// A missing key counts as removed. Both a first registration and a repeated unregistration depend
// on this.
HRESULT RemoveKey(const OLECHAR *key) {
  const LSTATUS status = RegDeleteTreeW(HKEY_CLASSES_ROOT, key);
  return status == ERROR_FILE_NOT_FOUND ? S_OK : Registered(status);
}

}  // namespace

STDAPI_(BOOL) DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    // Logged before the refusal check, so a refused attach still leaves its "attach" line.
    Log("attach");
    if (std::getenv(kRefuseAttachVariable)) return FALSE;
    moduleInstance = instance;
    DisableThreadLibraryCalls(instance);
  } else if (reason == DLL_PROCESS_DETACH) {
    Log("detach");
  }
  return TRUE;
}

STDAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID *ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  // The unserved class is registered to this module too, but ends here with
  // CLASS_E_CLASSNOTAVAILABLE.
  if (rclsid != kTestClassId) return CLASS_E_CLASSNOTAVAILABLE;
  return factory.QueryInterface(riid, ppv);
}

STDAPI DllCanUnloadNow() { return lockCount == 0 ? S_OK : S_FALSE; }

STDAPI DllRegisterServer() {
  const std::u16string module = ModulePath();
  if (module.empty()) return E_UNEXPECTED;
  // Drops the 6 characters of "CLSID\", leaving the class id in braces as the ProgID keys store
  // it.
  const std::u16string clsid = std::u16string(kTestClassKey).substr(6);
  const std::u16string classKey = kTestClassKey;
  const std::u16string progIdKey = kTestProgId;
  const std::u16string independentKey = kTestIndependentProgId;
  // The class key is written anew every time, so a second registration gives the same content.
  if (HRESULT hr = RemoveKey(kTestClassKey); FAILED(hr)) return hr;
  const struct {
    std::u16string key;
    const OLECHAR *name;
    std::u16string text;
  } entries[] = {
      {progIdKey, nullptr, u"Activation Test Class"},
      {progIdKey + u"\\CLSID", nullptr, clsid},
      {independentKey, nullptr, u"Activation Test Class"},
      {independentKey + u"\\CLSID", nullptr, clsid},
      {independentKey + u"\\CurVer", nullptr, progIdKey},
      {classKey, nullptr, u"Activation Test Class"},
      {classKey + u"\\ProgID", nullptr, progIdKey},
      {classKey + u"\\VersionIndependentProgID", nullptr, independentKey},
      {classKey + u"\\InprocServer32", nullptr, module},
      {classKey + u"\\InprocServer32", OLESTR("ThreadingModel"), u"Apartment"},
      {kUnservedClassKey + std::u16string(u"\\InprocServer32"), nullptr, module},
      {kUnservedClassKey + std::u16string(u"\\InprocServer32"), OLESTR("ThreadingModel"), u"Apartment"},
  };
  // Written in table order, stopping at the first failure with that entry's error.
  for (const auto &entry : entries)
    if (HRESULT hr = Registered(SetText(HKEY_CLASSES_ROOT, entry.key.c_str(), entry.name, entry.text)); FAILED(hr))
      return hr;
  // This key carries no value, so it is created directly instead of through SetText.
  HKEY programmable = nullptr;
  const LSTATUS status = RegCreateKeyExW(HKEY_CLASSES_ROOT, (classKey + u"\\Programmable").c_str(), 0, nullptr, 0,
                                         KEY_ALL_ACCESS, nullptr, &programmable, nullptr);
  if (status == ERROR_SUCCESS) RegCloseKey(programmable);
#ifdef ACTIVATION_TEST_REGISTER_FAILS
  // A real error from the last key takes precedence. Otherwise the result is E_ACCESSDENIED, the
  // 0x80070005 that the tool's failure test expects.
  return SUCCEEDED(Registered(status)) ? E_ACCESSDENIED : Registered(status);
#else
  return Registered(status);
#endif
}

STDAPI DllUnregisterServer() {
  // Each call removes a whole tree, so subkeys such as InprocServer32 need no entry here. A key
  // already gone does not stop the loop, but any other error does.
  for (const OLECHAR *key : {kTestProgId, kTestIndependentProgId, kTestClassKey, kUnservedClassKey})
    if (HRESULT hr = RemoveKey(key); FAILED(hr)) return hr;
  return S_OK;
}
