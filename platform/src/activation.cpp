// Component activation through the registry: CLSID -> InprocServer32 -> module ->
// DllGetClassObject, and the ProgID <-> CLSID mappings. Each lookup reads the registry once
// (one version of it throughout), and each failure leaves a description of what was looked for,
// in which registry file, and what was found instead.
#include <platform/activation.h>

#include "apartment.h"
#include "failure_text.h"
#include "module_loader.h"
#include "registry_store.h"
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

// The failures of one lookup, described with what it is about ("class {...}", "ProgID "..."").
class Lookup {
 public:
  explicit Lookup(std::string subject) : subject_(std::move(subject)) {}

  HRESULT Fail(HRESULT hr, const std::string &what) const {
    platform_failure::Record(hr, subject_ + " " + what + platform_failure::HresultCodeText(hr));
    return hr;
  }
  // A registry call's result; absent says what a missing entry means ("is not registered").
  HRESULT Check(LSTATUS status, HRESULT missing, const std::string &absent) const {
    const HRESULT hr = RegistryResult(status, missing);
    if (SUCCEEDED(hr)) return hr;
    if (status == ERROR_FILE_NOT_FOUND) return Fail(hr, absent + " in " + platform_registry::DescribeRegistry());
    if (status == ERROR_BAD_FORMAT)
      return Fail(hr, "has an entry that is not a text in " + platform_registry::DescribeRegistry());
    // The file's own description says what is wrong with it.
    std::string cause = platform_failure::TextFor(status);
    if (cause.empty())
      cause = platform_registry::DescribeRegistry() + " cannot be read" + platform_failure::Win32CodeText(status);
    platform_failure::Record(hr,
                             cause + "; " + subject_ + " cannot be looked up" + platform_failure::HresultCodeText(hr));
    return hr;
  }
  const std::string &Subject() const { return subject_; }

 private:
  std::string subject_;
};

std::u16string ClassKeyName(REFCLSID clsid) {
  OLECHAR text[CHARS_IN_GUID];
  StringFromGUID2(clsid, text, CHARS_IN_GUID);
  return std::u16string(u"CLSID\\") + text;
}

// ThreadingModel against the caller's apartment. Objects are called directly, never through a
// proxy, so a class that needs an apartment of another kind cannot be served.
HRESULT CheckThreadingModel(const std::u16string &model, platform_apartment::Kind kind, const Lookup &lookup) {
  auto is = [&](const char16_t *name) { return platform_registry::CompareNames(model, name) == 0; };
  if (is(u"Both") || is(u"Neutral")) return S_OK;
  const bool single = kind == platform_apartment::Kind::SingleThreaded;
  const std::string named =
      "has ThreadingModel " + platform_failure::Quoted(model) + " in " + platform_registry::DescribeRegistry();
  if (model.empty() || is(u"Apartment")) {
    if (single) return S_OK;
    return lookup.Fail(CO_E_NOT_SUPPORTED, (model.empty() ? std::string("has no ThreadingModel") : named) +
                                               ", so it cannot be served to a multithreaded apartment");
  }
  if (is(u"Free"))
    return single ? lookup.Fail(CO_E_NOT_SUPPORTED, named + ", so it cannot be served to a single-threaded apartment")
                  : S_OK;
  return lookup.Fail(REGDB_E_INVALIDVALUE, named + ", which is none of Apartment, Both, Free or Neutral");
}

std::string GuidText(REFGUID guid) {
  OLECHAR text[CHARS_IN_GUID];
  StringFromGUID2(guid, text, CHARS_IN_GUID);
  std::string ascii;
  for (const OLECHAR *c = text; *c; ++c) ascii.push_back(static_cast<char>(*c));
  return ascii;
}

// An export as the function type it has (by way of the generic function type, which converts to
// any other without complaint).
template <typename Function>
Function ExportOf(HMODULE module, const char *name) {
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

// The module registered for the class, loaded once per process.
HRESULT ServerFor(REFCLSID rclsid, Server &server) {
  const Lookup lookup("class " + GuidText(rclsid));
  const platform_registry::ReadScope oneVersion;
  OpenKey inproc;
  const std::u16string keyName = ClassKeyName(rclsid) + u"\\InprocServer32";
  if (HRESULT hr = lookup.Check(inproc.Open(HKEY_CLASSES_ROOT, keyName), REGDB_E_CLASSNOTREG,
                                "is not registered (there is no key " + platform_failure::Quoted(keyName) + ")");
      FAILED(hr))
    return hr;
  std::u16string path;
  if (HRESULT hr = lookup.Check(ReadText(inproc.get(), nullptr, path), REGDB_E_CLASSNOTREG,
                                "names no module under " + platform_failure::Quoted(keyName));
      FAILED(hr))
    return hr;
  if (path.empty())
    return lookup.Fail(REGDB_E_CLASSNOTREG, "names an empty module path in " + platform_registry::DescribeRegistry());
  std::u16string model;
  const LSTATUS modelStatus = ReadText(inproc.get(), u"ThreadingModel", model);
  if (modelStatus != ERROR_SUCCESS && modelStatus != ERROR_FILE_NOT_FOUND)
    return lookup.Check(modelStatus, REGDB_E_CLASSNOTREG, "");
  if (HRESULT hr = CheckThreadingModel(model, platform_apartment::CurrentKind(), lookup); FAILED(hr)) return hr;

  const std::string module = platform_failure::Quoted(path);
  HMODULE handle = LoadLibraryW(path.c_str());
  if (!handle) {
    const HRESULT hr = GetLastError() == ERROR_MOD_NOT_FOUND ? CO_E_DLLNOTFOUND : CO_E_ERRORINDLL;
    return lookup.Fail(hr, "is registered in " + platform_registry::DescribeRegistry() + " with module " + module +
                               ", which cannot be loaded: " + platform_loader::LastLoadFailure());
  }
  for (const Server &loaded : Servers()) {
    if (loaded.module == handle) {
      FreeLibrary(handle);  // the process keeps the one reference it took the first time
      server = loaded;
      return S_OK;
    }
  }
  auto getClassObject = ExportOf<LPFNGETCLASSOBJECT>(handle, "DllGetClassObject");
  if (!getClassObject) {
    FreeLibrary(handle);
    return lookup.Fail(CO_E_ERRORINDLL,
                       "is registered with module " + module + ", which does not export DllGetClassObject");
  }
  server = Server{handle, getClassObject, ExportOf<LPFNCANUNLOADNOW>(handle, "DllCanUnloadNow")};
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
    const HRESULT hr = server.getClassObject(rclsid, riid, ppv);
    if (FAILED(hr)) Lookup("class " + GuidText(rclsid)).Fail(hr, "is not served by the module registered for it");
    return hr;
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
    Lookup lookup("ProgID " + platform_failure::Quoted(progId));
    // A ProgID is a single key name below the classes root.
    if (progId.empty() || progId.size() > 255 || progId.find(u'\\') != std::u16string::npos)
      return lookup.Fail(CO_E_CLASSSTRING, "is not a ProgID: one key name of 1 to 255 characters, without '\\'");
    const platform_registry::ReadScope oneVersion;
    {
      OpenKey key;
      if (HRESULT hr = lookup.Check(key.Open(HKEY_CLASSES_ROOT, progId), CO_E_CLASSSTRING, "is not registered");
          FAILED(hr))
        return hr;
    }
    // Follow CurVer to the current version; a bounded walk, since the registry could hold a loop.
    std::vector<std::u16string> seen{progId};
    for (int step = 0; step < 16; ++step) {
      OpenKey curVer;
      const LSTATUS status = curVer.Open(HKEY_CLASSES_ROOT, progId + u"\\CurVer");
      if (status == ERROR_FILE_NOT_FOUND) break;
      if (HRESULT hr = lookup.Check(status, CO_E_CLASSSTRING, ""); FAILED(hr)) return hr;
      std::u16string next;
      const LSTATUS read = ReadText(curVer.get(), nullptr, next);
      if (read == ERROR_FILE_NOT_FOUND) break;
      if (HRESULT hr = lookup.Check(read, CO_E_CLASSSTRING, ""); FAILED(hr)) return hr;
      bool loop = false;
      for (const auto &earlier : seen) loop = loop || platform_registry::CompareNames(earlier, next) == 0;
      if (loop || next.empty() || next.find(u'\\') != std::u16string::npos) break;
      OpenKey target;
      const LSTATUS exists = target.Open(HKEY_CLASSES_ROOT, next);
      if (exists == ERROR_FILE_NOT_FOUND) break;  // a dangling CurVer leaves the ProgID itself
      if (HRESULT hr = lookup.Check(exists, CO_E_CLASSSTRING, ""); FAILED(hr)) return hr;
      seen.push_back(next);
      progId = next;
    }
    const Lookup current(progId == seen.front()
                             ? lookup.Subject()
                             : lookup.Subject() + " (current version " + platform_failure::Quoted(progId) + ")");
    OpenKey clsidKey;
    if (HRESULT hr = current.Check(clsidKey.Open(HKEY_CLASSES_ROOT, progId + u"\\CLSID"), REGDB_E_CLASSNOTREG,
                                   "has no CLSID key");
        FAILED(hr))
      return hr;
    std::u16string text;
    if (HRESULT hr = current.Check(ReadText(clsidKey.get(), nullptr, text), REGDB_E_CLASSNOTREG, "has no CLSID");
        FAILED(hr))
      return hr;
    CLSID clsid;
    if (FAILED(CLSIDFromString(text.c_str(), &clsid)))
      return current.Fail(REGDB_E_INVALIDVALUE, "has CLSID " + platform_failure::Quoted(text) + " in " +
                                                    platform_registry::DescribeRegistry() + ", which is not a CLSID");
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
    const Lookup lookup("class " + GuidText(clsid));
    const platform_registry::ReadScope oneVersion;
    OpenKey key;
    if (HRESULT hr = lookup.Check(key.Open(HKEY_CLASSES_ROOT, ClassKeyName(clsid) + u"\\ProgID"), REGDB_E_CLASSNOTREG,
                                  "has no ProgID");
        FAILED(hr))
      return hr;
    std::u16string progId;
    if (HRESULT hr = lookup.Check(ReadText(key.get(), nullptr, progId), REGDB_E_CLASSNOTREG, "has no ProgID");
        FAILED(hr))
      return hr;
    if (progId.empty())
      return lookup.Fail(REGDB_E_CLASSNOTREG, "has an empty ProgID in " + platform_registry::DescribeRegistry());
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
