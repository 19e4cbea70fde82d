// LoadLibraryW and friends over the dynamic loader. The module handle is the loader's handle.
// DllMain, when the module itself exports one, is told of the first load and of the last
// release, like the system does; thread notifications are never sent.
#include "module_loader.h"

#include <platform/activation.h>

#include "failure_text.h"
#include "text_utf8.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <mutex>
#include <string>
#include <unordered_map>

#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct LoadedModule {
  unsigned references = 0;
  std::string path;  // absolute, as resolved when it was loaded
};

// The loader lock: held across DllMain so that a module initialises before anyone else uses it.
// DllMain may itself load modules, hence recursive.
std::recursive_mutex loaderMutex;
std::unordered_map<void *, LoadedModule> &Modules() {
  static auto *modules = new std::unordered_map<void *, LoadedModule>();  // outlives static destructors
  return *modules;
}

link_map *LinkMapOf(void *handle) {
  link_map *map = nullptr;
  return ::dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 ? map : nullptr;
}

// True when handle is one of the process's loaded objects (the loader's handles are its link map
// entries), so that a stray value is refused instead of being passed to the loader.
bool IsLoadedObject(void *handle) {
  if (!handle) return false;
  if (Modules().count(handle)) return true;
  void *self = ::dlopen(nullptr, RTLD_NOW | RTLD_NOLOAD);
  link_map *map = self ? LinkMapOf(self) : nullptr;
  if (self) ::dlclose(self);
  for (; map; map = map->l_next)
    if (static_cast<void *>(map) == handle) return true;
  return false;
}

// A symbol of this very module: the loader would also find one in the module's dependencies.
void *OwnSymbol(void *handle, const char *name) {
  void *symbol = ::dlsym(handle, name);
  if (!symbol) return nullptr;
  Dl_info info{};
  link_map *symbolMap = nullptr;
  if (::dladdr1(symbol, &info, reinterpret_cast<void **>(&symbolMap), RTLD_DL_LINKMAP) == 0) return nullptr;
  return static_cast<void *>(symbolMap) == handle || symbolMap == LinkMapOf(handle) ? symbol : nullptr;
}

std::string AbsolutePath(const char *name) {
  if (char *real = ::realpath(name, nullptr)) {
    std::string path = real;
    std::free(real);
    return path;
  }
  return name;
}

std::string &ThreadLoadFailure() {
  thread_local std::string text;
  return text;
}

// Sets the thread's last error and its description: the loader's own words, which name the
// file they are about (ours are prefixed with it when they do not).
void RecordLoadFailure(DWORD error, const std::string &path, const std::string &reason) {
  std::string &words = ThreadLoadFailure();
  words =
      path.empty() || reason.find(path) != std::string::npos ? reason : platform_failure::Quoted(path) + ": " + reason;
  platform_failure::Record(static_cast<LONG>(error), words + platform_failure::Win32CodeText(error));
  SetLastError(error);
}

void LoadFailure(const std::string &path) {
  const char *reason = ::dlerror();
  const std::string text = reason ? reason : "the loader gave no reason";
  struct stat info {};
  DWORD error = ERROR_BAD_EXE_FORMAT;
  if (path.find('/') != std::string::npos && ::stat(path.c_str(), &info) != 0) {
    error = ERROR_MOD_NOT_FOUND;
  } else if (text.find("undefined symbol") != std::string::npos) {
    error = ERROR_PROC_NOT_FOUND;
  } else if (text.find("cannot open shared object file") != std::string::npos) {
    error = ERROR_MOD_NOT_FOUND;
  }
  RecordLoadFailure(error, path, text);
}

PDLLMAIN EntryPoint(void *handle) { return reinterpret_cast<PDLLMAIN>(OwnSymbol(handle, "DllMain")); }

}  // namespace

const std::string &platform_loader::LastLoadFailure() { return ThreadLoadFailure(); }

HMODULE LoadLibraryW(LPCWSTR lpLibFileName) {
  const std::u16string_view name = platform_text::View(lpLibFileName);
  if (name.empty()) {
    RecordLoadFailure(ERROR_INVALID_PARAMETER, "", "the module name is empty");
    return nullptr;
  }
  try {
    const auto path = platform_text::ToUtf8(name);
    if (!path || path->find('\0') != std::string::npos) {
      RecordLoadFailure(ERROR_INVALID_NAME, path ? *path : "", "the module name is no file name");
      return nullptr;
    }
    std::lock_guard<std::recursive_mutex> guard(loaderMutex);
    void *handle = ::dlopen(path->c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      LoadFailure(*path);
      return nullptr;
    }
    LoadedModule &module = Modules()[handle];
    if (++module.references > 1) return handle;
    const link_map *map = LinkMapOf(handle);
    module.path = AbsolutePath(map && map->l_name && *map->l_name ? map->l_name : path->c_str());
    if (PDLLMAIN entry = EntryPoint(handle); entry && !entry(handle, DLL_PROCESS_ATTACH, nullptr)) {
      // A refused attach is followed by a detach, as the system does, and the module goes.
      entry(handle, DLL_PROCESS_DETACH, nullptr);
      Modules().erase(handle);
      ::dlclose(handle);
      RecordLoadFailure(ERROR_DLL_INIT_FAILED, *path, "its DllMain refused to attach");
      return nullptr;
    }
    return handle;
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

BOOL FreeLibrary(HMODULE hLibModule) {
  std::lock_guard<std::recursive_mutex> guard(loaderMutex);
  auto it = Modules().find(hLibModule);
  if (!hLibModule || it == Modules().end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (--it->second.references == 0) {
    if (PDLLMAIN entry = EntryPoint(hLibModule)) entry(hLibModule, DLL_PROCESS_DETACH, nullptr);
    Modules().erase(it);
  }
  ::dlclose(hLibModule);  // one close for every successful open keeps the loader's count in step
  return TRUE;
}

FARPROC GetProcAddress(HMODULE hModule, LPCSTR lpProcName) {
  if (!lpProcName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::lock_guard<std::recursive_mutex> guard(loaderMutex);
  if (!IsLoadedObject(hModule)) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  // Exports by ordinal (a small number in place of the name) do not exist here.
  if (reinterpret_cast<ULONG_PTR>(lpProcName) <= 0xFFFF) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  void *symbol = OwnSymbol(hModule, lpProcName);
  if (!symbol) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  return reinterpret_cast<FARPROC>(symbol);
}

DWORD GetModuleFileNameW(HMODULE hModule, LPWSTR lpFilename, DWORD nSize) {
  std::string path;
  try {
    if (!hModule) {
      char buffer[PATH_MAX];
      const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer);
      if (length <= 0 || static_cast<std::size_t>(length) >= sizeof buffer) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
      }
      path.assign(buffer, static_cast<std::size_t>(length));
    } else {
      std::lock_guard<std::recursive_mutex> guard(loaderMutex);
      if (!IsLoadedObject(hModule)) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
      }
      if (auto it = Modules().find(hModule); it != Modules().end()) {
        path = it->second.path;
      } else {
        const link_map *map = LinkMapOf(hModule);
        path = AbsolutePath(map && map->l_name && *map->l_name ? map->l_name : "/proc/self/exe");
      }
    }
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  const auto text = platform_text::FromUtf8(path);
  if (!text) {
    SetLastError(ERROR_INVALID_NAME);
    return 0;
  }
  if (!lpFilename || nSize == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  if (text->size() >= nSize) {
    text->copy(lpFilename, nSize - 1);
    lpFilename[nSize - 1] = 0;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return nSize;
  }
  text->copy(lpFilename, text->size());
  lpFilename[text->size()] = 0;
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(text->size());
}

BOOL DisableThreadLibraryCalls(HMODULE hLibModule) {
  // No thread notifications are ever sent; the call only checks its argument.
  std::lock_guard<std::recursive_mutex> guard(loaderMutex);
  if (!IsLoadedObject(hLibModule)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}
