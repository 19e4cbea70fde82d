#include "module_state.h"

#include <oleauto.h>

#include <atomic>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

namespace tintra {
namespace {

HINSTANCE g_instance = nullptr;
std::atomic<LONG> g_lock_count{0};

// Made on first use and freed only by ReleaseModuleTypeInfo (an unload): no destructor runs it
// down at process exit, when the module must touch nothing (see DllMain). Objects of several
// apartments may ask at once, hence the lock; the type library itself is safe from any thread.
struct TypeInfoCache {
  ITypeLib* library = nullptr;
  std::vector<std::pair<GUID, ITypeInfo*>> infos;
};
std::mutex g_cache_mutex;
TypeInfoCache* g_cache = nullptr;

HRESULT LoadModuleTypeLib(ITypeLib** library) {
  std::basic_string<OLECHAR> path;
  HRESULT hr = ModuleFileName(&path);
  if (FAILED(hr)) return hr;
  return LoadTypeLibEx(path.c_str(), REGKIND_NONE, library);
}

}  // namespace

void SetModuleInstance(HINSTANCE instance) { g_instance = instance; }
HINSTANCE ModuleInstance() { return g_instance; }

HRESULT ModuleFileName(std::basic_string<OLECHAR>* path) {
  if (path == nullptr) return E_POINTER;
  if (g_instance == nullptr) return E_UNEXPECTED;
  try {
    // A full buffer means the path may have been cut; grow until it fits.
    for (DWORD size = MAX_PATH; size <= 32768; size *= 2) {
      std::vector<WCHAR> buffer(size);
      const DWORD length = GetModuleFileNameW(static_cast<HMODULE>(g_instance), buffer.data(), size);
      if (length == 0) return E_FAIL;
      if (length < size) {
        path->assign(buffer.data(), buffer.data() + length);
        return S_OK;
      }
    }
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return E_FAIL;
}

void LockModule() { g_lock_count.fetch_add(1); }
void UnlockModule() { g_lock_count.fetch_sub(1); }
LONG ModuleLockCount() { return g_lock_count.load(); }

HRESULT GetModuleTypeInfo(REFGUID guid, ITypeInfo** info) {
  if (info == nullptr) return E_POINTER;
  *info = nullptr;
  try {
    std::lock_guard<std::mutex> lock(g_cache_mutex);
    if (g_cache == nullptr) g_cache = new TypeInfoCache();
    TypeInfoCache& cache = *g_cache;
    for (const auto& entry : cache.infos) {
      if (entry.first == guid) {
        entry.second->AddRef();
        *info = entry.second;
        return S_OK;
      }
    }
    if (cache.library == nullptr) {
      HRESULT hr = LoadModuleTypeLib(&cache.library);
      if (FAILED(hr)) return hr;
    }
    cache.infos.reserve(cache.infos.size() + 1);  // so that keeping the new entry cannot throw
    ITypeInfo* found = nullptr;
    HRESULT hr = cache.library->GetTypeInfoOfGuid(guid, &found);
    if (FAILED(hr)) return hr;
    cache.infos.emplace_back(guid, found);
    found->AddRef();
    *info = found;
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

void ReleaseModuleTypeInfo() {
  std::lock_guard<std::mutex> lock(g_cache_mutex);
  if (g_cache == nullptr) return;
  for (auto& entry : g_cache->infos) entry.second->Release();
  if (g_cache->library != nullptr) g_cache->library->Release();
  delete g_cache;
  g_cache = nullptr;
}

}  // namespace tintra
