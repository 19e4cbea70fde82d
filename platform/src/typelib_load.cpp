// LoadTypeLib(Ex) and LoadRegTypeLib: a module's type library is the description it exports as
// PlatformTypeLibResource; the loaded library keeps the module open for as long as it lives.
#include "typeinfo_internal.h"
#include "typelib_registry.h"

#include <dlfcn.h>
#include <link.h>

#include <cstdlib>
#include <memory>
#include <new>
#include <string>

namespace {

std::string Utf8(LPCOLESTR text) {
  int len = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (len <= 0) return {};
  std::string out(static_cast<size_t>(len), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), len, nullptr, nullptr);
  out.resize(static_cast<size_t>(len) - 1);
  return out;
}

// True when `symbol` lies in the module `handle` itself, not in one it depends on.
bool DefinedBy(void *handle, const void *symbol) {
  link_map *map = nullptr;
  Dl_info info{};
  link_map *owner = nullptr;
  if (dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr) return false;
  if (dladdr1(symbol, &info, reinterpret_cast<void **>(&owner), RTLD_DL_LINKMAP) == 0 || owner == nullptr)
    return false;
  return owner == map;
}

}  // namespace

PLATFORM_API HRESULT LoadTypeLibEx(LPCOLESTR szFile, REGKIND regkind, ITypeLib **pptlib) {
  if (pptlib == nullptr) return E_INVALIDARG;
  *pptlib = nullptr;
  if (szFile == nullptr || *szFile == 0) return E_INVALIDARG;
  if (regkind != REGKIND_DEFAULT && regkind != REGKIND_REGISTER && regkind != REGKIND_NONE) return E_INVALIDARG;
  std::string path = Utf8(szFile);
  if (path.empty()) return E_INVALIDARG;
  void *module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) return TYPE_E_CANTLOADLIBRARY;
  void *symbol = dlsym(module, PLATFORM_TYPELIB_SYMBOL);
  if (symbol == nullptr || !DefinedBy(module, symbol)) {
    dlclose(module);
    return TYPE_E_CANTLOADLIBRARY;
  }
  const auto *data = static_cast<const PlatformTypeLib *>(symbol);
  if (!platform_typeinfo::DescriptionIsSound(data)) {
    dlclose(module);
    return TYPE_E_INVDATAREAD;
  }
  auto *lib = new (std::nothrow) platform_typeinfo::TypeLibImpl(data, module);
  if (lib == nullptr) {
    dlclose(module);
    return E_OUTOFMEMORY;
  }
  // Only an explicit request registers: loading a library must not change the registry behind
  // the caller's back.
  if (regkind == REGKIND_REGISTER) {
    std::unique_ptr<char, decltype(&std::free)> full(realpath(path.c_str(), nullptr), &std::free);
    int len = full ? MultiByteToWideChar(CP_UTF8, 0, full.get(), -1, nullptr, 0) : 0;
    if (len <= 0) {
      lib->Release();
      return TYPE_E_REGISTRYACCESS;
    }
    std::basic_string<OLECHAR> wide(static_cast<size_t>(len), 0);
    MultiByteToWideChar(CP_UTF8, 0, full.get(), -1, wide.data(), len);
    HRESULT hr = RegisterTypeLib(lib, wide.data(), nullptr);
    if (FAILED(hr)) {
      lib->Release();
      return hr;
    }
  }
  *pptlib = lib;
  return S_OK;
}

PLATFORM_API HRESULT LoadTypeLib(LPCOLESTR szFile, ITypeLib **pptlib) {
  return LoadTypeLibEx(szFile, REGKIND_DEFAULT, pptlib);
}

PLATFORM_API HRESULT LoadRegTypeLib(REFGUID rguid, WORD wVerMajor, WORD wVerMinor, LCID lcid, ITypeLib **pptlib) {
  if (pptlib == nullptr) return E_INVALIDARG;
  *pptlib = nullptr;
  std::basic_string<OLECHAR> path;
  HRESULT hr = platform_typeinfo::FindRegisteredTypeLib(rguid, wVerMajor, wVerMinor, lcid, &path);
  if (FAILED(hr)) return hr;
  return LoadTypeLibEx(path.c_str(), REGKIND_NONE, pptlib);
}
