// Process-wide state of the server module: its instance handle, its lock count and the type
// information read from its own type library.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <string>

namespace tintra {

void SetModuleInstance(HINSTANCE instance);
HINSTANCE ModuleInstance();

// The module's full path as the loader knows it (GetModuleFileNameW of the instance).
HRESULT ModuleFileName(std::basic_string<OLECHAR>* path);

// Live server objects plus client locks on the class object; shared by all apartments.
void LockModule();
void UnlockModule();
LONG ModuleLockCount();

// The type information for an interface or coclass GUID from the module's own type library,
// loaded once and kept until ReleaseModuleTypeInfo (the module's unload; nothing releases it at
// process exit). The caller gets a reference.
HRESULT GetModuleTypeInfo(REFGUID guid, ITypeInfo** info);
void ReleaseModuleTypeInfo();

// Holds one module lock for its own life; the object templates derive from it first so that the
// lock goes only after every field of the object has been destroyed.
class ModuleLockHolder {
 protected:
  ModuleLockHolder() { LockModule(); }
  ~ModuleLockHolder() { UnlockModule(); }
  ModuleLockHolder(const ModuleLockHolder&) = delete;
  ModuleLockHolder& operator=(const ModuleLockHolder&) = delete;
};

}  // namespace tintra
