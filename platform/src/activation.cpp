// Component activation through the registry: CLSID -> InprocServer32 -> module ->
// DllGetClassObject, and the ProgID <-> CLSID mappings.
#include <platform/activation.h>

#include "apartment.h"
#include "registry_tree.h"

#include <mutex>
#include <string>
#include <vector>

namespace {

// An in-process server this process has loaded: its module and exports are reused, while its
// registration is read anew at every activation.
struct Server {
  HMODULE module;
  LPFNGETCLASSOBJECT getClassObject;
  LPFNCANUNLOADNOW canUnloadNow;  // may be missing: such a module is never unloaded
};

std::recursive_mutex serversMutex;
std::vector<Server> &Servers() {
  static auto *servers = new std::vector<Server>();  // outlives static destructors
  return *servers;
}

class OpenKey {
 public:
  OpenKey() = default;
  ~OpenKey() {
    if (key_) RegCloseKey(key_);
  }
  OpenKey(const OpenKey &) = delete;
  OpenKey &operator=(const OpenKey &) = delete;
  LSTATUS Open(HKEY parent, const std::u16string &subkey) {
    return RegOpenKeyExW(parent, subkey.c_str(), 0, KEY_QUERY_VALUE, &key_);
  }
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

// A string value (REG_SZ or REG_EXPAND_SZ, taken literally) without its terminating NUL.
LSTATUS ReadText(HKEY key, LPCWSTR valueName, std::u16string &text) {
  DWORD type = 0;
  DWORD size = 0;
  LSTATUS status = RegQueryValueExW(key, valueName, nullptr, &type, nullptr, &size);
  if (status != ERROR_SUCCESS) return status;
  if (type != REG_SZ && type != REG_EXPAND_SZ) return ERROR_BAD_FORMAT;
  std::vector<BYTE> data(size);
  status = RegQueryValueExW(key, valueName, nullptr, &type, data.data(), &size);
  if (status != ERROR_SUCCESS) return status;
  text.clear();
  for (std::size_t i = 0; i + 1 < size; i += 2) {
    const char16_t c = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
    if (c == 0) break;
    text.push_back(c);
  }
  return ERROR_SUCCESS;
}

// Registry results as activation results: a missing entry means "not registered"; a file that
// cannot be read or parsed is a registry failure, not an absent class.
HRESULT RegistryResult(LSTATUS status, HRESULT missing) {
  switch (status) {
    case ERROR_SUCCESS:
      return S_OK;
    case ERROR_FILE_NOT_FOUND:
      return missing;
    case ERROR_OUTOFMEMORY:
    case ERROR_NOT_ENOUGH_MEMORY:
      return E_OUTOFMEMORY;
    case ERROR_BAD_FORMAT:
      return REGDB_E_INVALIDVALUE;
    default:
      return REGDB_E_READREGDB;
  }
}

std::u16string ClassKeyName(REFCLSID clsid) {
  constexpr int kGuidTextSize = 39;  // "{8-4-4-4-12}" and the NUL
  OLECHAR text[kGuidTextSize];
  StringFromGUID2(clsid, text, kGuidTextSize);
  return std::u16string(u"CLSID\\") + text;
}

// ThreadingModel against the caller's apartment. Objects are called directly, never through a
// proxy, so a class that needs an apartment of another kind cannot be served.
HRESULT CheckThreadingModel(const std::u16string &model, platform_apartment::Kind kind) {
  auto is = [&](const char16_t *name) { return platform_registry::CompareNames(model, name) == 0; };
  if (is(u"Both") || is(u"Neutral")) return S_OK;
  const bool single = kind == platform_apartment::Kind::SingleThreaded;
  if (model.empty() || is(u"Apartment")) return single ? S_OK : CO_E_NOT_SUPPORTED;
  if (is(u"Free")) return single ? CO_E_NOT_SUPPORTED : S_OK;
  return REGDB_E_INVALIDVALUE;
}

// An export as the function type it has (by way of the generic function type, which converts to
// any other without complaint).
template <typename Function>
Function ExportOf(HMODULE module, const char *name) {
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

// The module registered for the class, loaded once per process.
HRESULT ServerFor(REFCLSID rclsid, Server &server) {
  OpenKey inproc;
  const std::u16string keyName = ClassKeyName(rclsid) + u"\\InprocServer32";
  if (HRESULT hr = RegistryResult(inproc.Open(HKEY_CLASSES_ROOT, keyName), REGDB_E_CLASSNOTREG); FAILED(hr))
    return hr;
  std::u16string path;
  if (HRESULT hr = RegistryResult(ReadText(inproc.get(), nullptr, path), REGDB_E_CLASSNOTREG); FAILED(hr))
    return hr;
  if (path.empty()) return REGDB_E_CLASSNOTREG;
  std::u16string model;
  const LSTATUS modelStatus = ReadText(inproc.get(), u"ThreadingModel", model);
  if (modelStatus != ERROR_SUCCESS && modelStatus != ERROR_FILE_NOT_FOUND)
    return RegistryResult(modelStatus, REGDB_E_CLASSNOTREG);
  if (HRESULT hr = CheckThreadingModel(model, platform_apartment::CurrentKind()); FAILED(hr)) return hr;

  HMODULE module = LoadLibraryW(path.c_str());
  if (!module) return GetLastError() == ERROR_MOD_NOT_FOUND ? CO_E_DLLNOTFOUND : CO_E_ERRORINDLL;
  for (const Server &loaded : Servers()) {
    if (loaded.module == module) {
      FreeLibrary(module);  // the process keeps the one reference it took the first time
      server = loaded;
      return S_OK;
    }
  }
  auto getClassObject = ExportOf<LPFNGETCLASSOBJECT>(module, "DllGetClassObject");
  if (!getClassObject) {
    FreeLibrary(module);
    return CO_E_ERRORINDLL;
  }
  server = Server{module, getClassObject,
                  ExportOf<LPFNCANUNLOADNOW>(module, "DllCanUnloadNow")};
  Servers().push_back(server);
  return S_OK;
}

}  // namespace

HRESULT CoGetClassObject(REFCLSID rclsid, DWORD dwClsContext, LPVOID /*pvReserved*/, REFIID riid, LPVOID *ppv) {
  if (!ppv) return E_INVALIDARG;
  *ppv = nullptr;
  if (platform_apartment::CurrentKind() == platform_apartment::Kind::None) return CO_E_NOTINITIALIZED;
  if (!(dwClsContext & CLSCTX_INPROC_SERVER)) return REGDB_E_CLASSNOTREG;  // no other kind of server exists
  try {
    // Held across the module's DllGetClassObject so that no other thread unloads it meanwhile.
    std::lock_guard<std::recursive_mutex> guard(serversMutex);
    Server server{};
    if (HRESULT hr = ServerFor(rclsid, server); FAILED(hr)) return hr;
    return server.getClassObject(rclsid, riid, ppv);
  } catch (...) {
    return E_OUTOFMEMORY;
  }
}

HRESULT CoCreateInstance(REFCLSID rclsid, LPUNKNOWN pUnkOuter, DWORD dwClsContext, REFIID riid, LPVOID *ppv) {
  if (!ppv) return E_INVALIDARG;
  *ppv = nullptr;
  IClassFactory *factory = nullptr;
  HRESULT hr = CoGetClassObject(rclsid, dwClsContext, nullptr, IID_IClassFactory, reinterpret_cast<void **>(&factory));
  if (FAILED(hr)) return hr;
  if (!factory) return E_UNEXPECTED;
  hr = factory->CreateInstance(pUnkOuter, riid, ppv);
  factory->Release();
  if (FAILED(hr)) *ppv = nullptr;
  return hr;
}

void CoFreeUnusedLibraries() {
  std::lock_guard<std::recursive_mutex> guard(serversMutex);
  auto &servers = Servers();
  for (auto it = servers.begin(); it != servers.end();) {
    if (it->canUnloadNow && it->canUnloadNow() == S_OK) {
      FreeLibrary(it->module);
      it = servers.erase(it);
    } else {
      ++it;
    }
  }
}

HRESULT CLSIDFromProgID(LPCOLESTR lpszProgID, LPCLSID lpclsid) {
  if (!lpszProgID || !lpclsid) return E_INVALIDARG;
  *lpclsid = GUID_NULL;
  try {
    std::u16string progId(lpszProgID);
    // A ProgID is a single key name below the classes root.
    if (progId.empty() || progId.size() > 255 || progId.find(u'\\') != std::u16string::npos) return CO_E_CLASSSTRING;
    {
      OpenKey key;
      if (HRESULT hr = RegistryResult(key.Open(HKEY_CLASSES_ROOT, progId), CO_E_CLASSSTRING); FAILED(hr)) return hr;
    }
    // Follow CurVer to the current version; a bounded walk, since the registry could hold a loop.
    std::vector<std::u16string> seen{progId};
    for (int step = 0; step < 16; ++step) {
      OpenKey curVer;
      const LSTATUS status = curVer.Open(HKEY_CLASSES_ROOT, progId + u"\\CurVer");
      if (status == ERROR_FILE_NOT_FOUND) break;
      if (HRESULT hr = RegistryResult(status, CO_E_CLASSSTRING); FAILED(hr)) return hr;
      std::u16string next;
      const LSTATUS read = ReadText(curVer.get(), nullptr, next);
      if (read == ERROR_FILE_NOT_FOUND) break;
      if (HRESULT hr = RegistryResult(read, CO_E_CLASSSTRING); FAILED(hr)) return hr;
      bool loop = false;
      for (const auto &earlier : seen) loop = loop || platform_registry::CompareNames(earlier, next) == 0;
      if (loop || next.empty() || next.find(u'\\') != std::u16string::npos) break;
      OpenKey target;
      const LSTATUS exists = target.Open(HKEY_CLASSES_ROOT, next);
      if (exists == ERROR_FILE_NOT_FOUND) break;  // a dangling CurVer leaves the ProgID itself
      if (HRESULT hr = RegistryResult(exists, CO_E_CLASSSTRING); FAILED(hr)) return hr;
      seen.push_back(next);
      progId = next;
    }
    OpenKey clsidKey;
    if (HRESULT hr = RegistryResult(clsidKey.Open(HKEY_CLASSES_ROOT, progId + u"\\CLSID"), REGDB_E_CLASSNOTREG);
        FAILED(hr))
      return hr;
    std::u16string text;
    if (HRESULT hr = RegistryResult(ReadText(clsidKey.get(), nullptr, text), REGDB_E_CLASSNOTREG); FAILED(hr))
      return hr;
    CLSID clsid;
    if (FAILED(CLSIDFromString(text.c_str(), &clsid))) return REGDB_E_INVALIDVALUE;
    *lpclsid = clsid;
    return S_OK;
  } catch (...) {
    return E_OUTOFMEMORY;
  }
}

HRESULT ProgIDFromCLSID(REFCLSID clsid, LPOLESTR *lplpszProgID) {
  if (!lplpszProgID) return E_INVALIDARG;
  *lplpszProgID = nullptr;
  try {
    OpenKey key;
    if (HRESULT hr = RegistryResult(key.Open(HKEY_CLASSES_ROOT, ClassKeyName(clsid) + u"\\ProgID"),
                                    REGDB_E_CLASSNOTREG);
        FAILED(hr))
      return hr;
    std::u16string progId;
    if (HRESULT hr = RegistryResult(ReadText(key.get(), nullptr, progId), REGDB_E_CLASSNOTREG); FAILED(hr))
      return hr;
    if (progId.empty()) return REGDB_E_CLASSNOTREG;
    auto *copy = static_cast<LPOLESTR>(CoTaskMemAlloc((progId.size() + 1) * sizeof(OLECHAR)));
    if (!copy) return E_OUTOFMEMORY;
    progId.copy(copy, progId.size());
    copy[progId.size()] = 0;
    *lplpszProgID = copy;
    return S_OK;
  } catch (...) {
    return E_OUTOFMEMORY;
  }
}
