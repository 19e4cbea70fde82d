// The Reg* functions over the registry file, and the batch that makes one registration one
// change of it. A key handle remembers the key's path and the rights it was opened with; every
// call works on the file's current content, so handles in several processes see each other's
// changes.
#include <platform/activation.h>
#include <platform/registry_batch.h>

#include "registry_store.h"
#include "registry_tree.h"
#include "text_utf8.h"

#include <algorithm>
#include <mutex>
#include <new>
#include <unordered_set>

using platform_registry::ChangeRegistry;
using platform_registry::FindKey;
using platform_registry::Key;
using platform_registry::KeyPath;
using platform_registry::kMaxDepth;
using platform_registry::kMaxKeyNameLength;
using platform_registry::kMaxValueNameLength;
using platform_registry::ReadRegistry;
using platform_registry::Snapshot;

// The object behind an HKEY that is not predefined. It holds no pointer into the tree, so a call
// has to find the path again with FindKey, and a path that has gone meanwhile shows up as
// ERROR_KEY_DELETED instead of a dangling pointer.
struct platform_hkey {
  KeyPath path;
  REGSAM access = 0;
};

namespace {

// An empty path means the root of the tree, which is why HKEY_CLASSES_ROOT needs no allocated
// handle. Resolve takes its rights from here.
const platform_hkey kClassesRoot{{}, KEY_ALL_ACCESS};

// Guards the set below and, through it, the lifetime of the handles: fields of a handle may be
// read only while this is held and the handle is in the set.
std::mutex handlesMutex;
// Membership is decided by address alone, so a stale or made-up handle can be tested without
// reading the memory it points to.
std::unordered_set<const platform_hkey *> &LiveHandles() {
  static auto *handles = new std::unordered_set<const platform_hkey *>();  // outlives static destructors
  return *handles;
}

// Calls that change something test this first and answer ERROR_ACCESS_DENIED; calls that read
// leave it to Resolve, which answers ERROR_FILE_NOT_FOUND; closing such a key succeeds and does
// nothing.
bool IsOtherPredefined(HKEY key) {
  return key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE || key == HKEY_USERS;
}

// The handle's path and rights; ERROR_INVALID_HANDLE for anything that is not an open key.
LSTATUS Resolve(HKEY key, KeyPath &path, REGSAM &access) {
  if (key == HKEY_CLASSES_ROOT) {
    path.clear();
    access = kClassesRoot.access;
    return ERROR_SUCCESS;
  }
  if (IsOtherPredefined(key)) return ERROR_FILE_NOT_FOUND;  // only the classes root is kept here
  std::lock_guard<std::mutex> guard(handlesMutex);
  // This has to come before the reads below, because a closed handle has been deleted.
  if (!key || !LiveHandles().count(key)) return ERROR_INVALID_HANDLE;
  // Copied under the lock, so the caller can go on without it even if another thread closes the
  // key in the meantime.
  path = key->path;
  access = key->access;
  return ERROR_SUCCESS;
}

// Splits "a\b\c" into its parts. Empty parts (leading, doubled or trailing '\') are refused.
LSTATUS SplitSubkey(LPCWSTR subkey, KeyPath &parts) {
  parts.clear();
  const std::u16string_view text = platform_text::View(subkey);
  // No text gives no parts and still succeeds; callers then work on the base key itself.
  if (text.empty()) return ERROR_SUCCESS;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find(u'\\', start);
    // For "a\b" the first round takes "a" and sets start to 2, and the second finds no separator,
    // takes "b" and ends. For "a\" the second round starts at the end of the text, gets an empty
    // part and is refused.
    const std::u16string_view part = text.substr(start, end == std::u16string_view::npos ? text.npos : end - start);
    if (part.empty() || part.size() > kMaxKeyNameLength) return ERROR_INVALID_PARAMETER;
    parts.emplace_back(part);
    if (end == std::u16string_view::npos) break;
    start = end + 1;
  }
  return ERROR_SUCCESS;
}

// Registers the handle before handing it out, since Resolve refuses one that is not in the set. On
// failure *result stays as the caller left it, which is null in both callers.
LSTATUS NewHandle(KeyPath path, REGSAM access, PHKEY result) {
  auto *handle = new (std::nothrow) platform_hkey{std::move(path), access};
  if (!handle) return ERROR_OUTOFMEMORY;
  try {
    std::lock_guard<std::mutex> guard(handlesMutex);
    LiveHandles().insert(handle);
  } catch (...) {
    // The set could not grow, so nothing else knows the handle yet and it has to be freed here.
    delete handle;
    return ERROR_OUTOFMEMORY;
  }
  *result = handle;
  return ERROR_SUCCESS;
}

// Takes the base by value and extends that copy, so the caller's base remains usable for telling a
// deleted base key from a missing subkey.
KeyPath Join(KeyPath base, const KeyPath &more) {
  base.insert(base.end(), more.begin(), more.end());
  return base;
}

// Runs a registry operation, turning allocation failures into a result code.
template <typename Operation>
LSTATUS Guarded(Operation operation) {
  // Callers of the Reg* functions expect a result code, so no exception may pass this point.
  // Anything other than an allocation failure becomes ERROR_CANTWRITE, even when the operation
  // only reads.
  try {
    return operation();
  } catch (const std::bad_alloc &) {
    return ERROR_OUTOFMEMORY;
  } catch (...) {
    return ERROR_CANTWRITE;
  }
}

}  // namespace

// Walks from the base key through the parts and adds those that are missing, within a single
// ChangeRegistry call. The class, options and security arguments have no effect.
LSTATUS RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD Reserved, LPWSTR /*lpClass*/, DWORD /*dwOptions*/,
                        REGSAM samDesired, const LPSECURITY_ATTRIBUTES /*lpSecurityAttributes*/, PHKEY phkResult,
                        LPDWORD lpdwDisposition) {
  return Guarded([&]() -> LSTATUS {
    if (!phkResult) return ERROR_INVALID_PARAMETER;
    *phkResult = nullptr;
    if (!lpSubKey || Reserved != 0) return ERROR_INVALID_PARAMETER;
    KeyPath base;
    REGSAM access;
    if (IsOtherPredefined(hKey)) return ERROR_ACCESS_DENIED;
    if (LSTATUS status = Resolve(hKey, base, access); status != ERROR_SUCCESS) return status;
    KeyPath parts;
    if (LSTATUS status = SplitSubkey(lpSubKey, parts); status != ERROR_SUCCESS) return status;
    // The right is needed as soon as a subkey is named, even if it turns out to exist. An empty
    // subkey just opens the base key again, with the rights in samDesired.
    if (!parts.empty() && !(access & KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
    KeyPath full = Join(base, parts);
    // The limit applies to the whole path from the root, not to the part added by this call.
    if (full.size() > kMaxDepth) return ERROR_INVALID_PARAMETER;
    DWORD disposition = REG_OPENED_EXISTING_KEY;
    const LSTATUS status = ChangeRegistry([&](Key &root, bool &modified) -> LSTATUS {
      Key *key = FindKey(root, base);
      // The base may have been deleted since its handle was opened. It is not created again; only
      // parts below it are.
      if (!key) return ERROR_KEY_DELETED;
      for (const auto &part : parts) {
        Key *next = key->FindSubkey(part);
        if (!next) {
          next = &key->AddSubkey(part);
          modified = true;
          // One new part is enough: for "a\b" with "a" present and "b" missing, the caller is told
          // that a new key was created.
          disposition = REG_CREATED_NEW_KEY;
        }
        key = next;
      }
      return ERROR_SUCCESS;
    });
    if (status != ERROR_SUCCESS) return status;
    // The outputs are filled only after the change has succeeded, so a failed call leaves a null
    // handle and an untouched disposition.
    if (LSTATUS opened = NewHandle(std::move(full), samDesired, phkResult); opened != ERROR_SUCCESS) return opened;
    if (lpdwDisposition) *lpdwDisposition = disposition;
    return ERROR_SUCCESS;
  });
}

LSTATUS RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD /*ulOptions*/, REGSAM samDesired, PHKEY phkResult) {
  return Guarded([&]() -> LSTATUS {
    if (!phkResult) return ERROR_INVALID_PARAMETER;
    *phkResult = nullptr;
    KeyPath base;
    REGSAM access;
    if (LSTATUS status = Resolve(hKey, base, access); status != ERROR_SUCCESS) return status;
    KeyPath parts;
    if (LSTATUS status = SplitSubkey(lpSubKey, parts); status != ERROR_SUCCESS) return status;
    Snapshot root;
    if (LSTATUS status = ReadRegistry(root); status != ERROR_SUCCESS) return status;
    // Looking up the base separately tells a deleted base key from a subkey that was never there.
    // Both lookups use one snapshot, so a change by another process cannot fall between them.
    if (!FindKey(*root, base)) return ERROR_KEY_DELETED;
    KeyPath full = Join(base, parts);
    if (!FindKey(*root, full)) return ERROR_FILE_NOT_FOUND;
    return NewHandle(std::move(full), samDesired, phkResult);
  });
}

LSTATUS RegCloseKey(HKEY hKey) {
  if (hKey == HKEY_CLASSES_ROOT || IsOtherPredefined(hKey)) return ERROR_SUCCESS;
  {
    std::lock_guard<std::mutex> guard(handlesMutex);
    // The erase decides between two threads closing the same handle: one removes it and goes on to
    // delete it, the other finds nothing and gets ERROR_INVALID_HANDLE.
    if (!hKey || LiveHandles().erase(hKey) == 0) return ERROR_INVALID_HANDLE;
  }
  delete hKey;
  return ERROR_SUCCESS;
}

LSTATUS RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD Reserved, DWORD dwType, const BYTE *lpData,
                       DWORD cbData) {
  return Guarded([&]() -> LSTATUS {
    KeyPath path;
    REGSAM access;
    if (IsOtherPredefined(hKey)) return ERROR_ACCESS_DENIED;
    if (LSTATUS status = Resolve(hKey, path, access); status != ERROR_SUCCESS) return status;
    // A null lpData is accepted only with a size of zero, which stores an empty value.
    if (Reserved != 0 || (!lpData && cbData != 0)) return ERROR_INVALID_PARAMETER;
    if (!(access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
    const std::u16string_view name = platform_text::View(lpValueName);
    if (name.size() > kMaxValueNameLength) return ERROR_INVALID_PARAMETER;
    // The bytes are stored as given, whatever dwType says: no terminator is added and no length is
    // checked against the type.
    std::vector<BYTE> data(lpData, lpData + cbData);
    return ChangeRegistry([&](Key &root, bool &modified) -> LSTATUS {
      Key *key = FindKey(root, path);
      if (!key) return ERROR_KEY_DELETED;
      // The move empties the captured copy, so this operation can deliver its data only once;
      // running it a second time would store an empty value.
      modified = key->SetValue(name, dwType, std::move(data));
      return ERROR_SUCCESS;
    });
  });
}

LSTATUS RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData,
                         LPDWORD lpcbData) {
  return Guarded([&]() -> LSTATUS {
    KeyPath path;
    REGSAM access;
    if (LSTATUS status = Resolve(hKey, path, access); status != ERROR_SUCCESS) return status;
    if (lpReserved || (lpData && !lpcbData)) return ERROR_INVALID_PARAMETER;
    if (!(access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
    // The snapshot has to live until the end of the call, because key and value below point into
    // it.
    Snapshot root;
    if (LSTATUS status = ReadRegistry(root); status != ERROR_SUCCESS) return status;
    const Key *key = FindKey(*root, path);
    if (!key) return ERROR_KEY_DELETED;
    const platform_registry::Value *value = key->FindValue(platform_text::View(lpValueName));
    if (!value) return ERROR_FILE_NOT_FOUND;
    // Set before the size is checked, so the caller learns the type even when the answer is
    // ERROR_MORE_DATA.
    if (lpType) *lpType = value->type;
    const auto size = static_cast<DWORD>(value->data.size());
    // Without a size pointer the caller asks only whether the value exists and what type it has;
    // lpData is null here, as checked above.
    if (!lpcbData) return ERROR_SUCCESS;
    if (lpData) {
      // A value of 10 bytes and a buffer of 4 give ERROR_MORE_DATA with *lpcbData set to 10 and
      // nothing copied. With a null lpData the size alone is returned, as success.
      if (*lpcbData < size) {
        *lpcbData = size;
        return ERROR_MORE_DATA;
      }
      std::copy(value->data.begin(), value->data.end(), lpData);
    }
    *lpcbData = size;
    return ERROR_SUCCESS;
  });
}

LSTATUS RegDeleteValueW(HKEY hKey, LPCWSTR lpValueName) {
  return Guarded([&]() -> LSTATUS {
    KeyPath path;
    REGSAM access;
    if (IsOtherPredefined(hKey)) return ERROR_ACCESS_DENIED;
    if (LSTATUS status = Resolve(hKey, path, access); status != ERROR_SUCCESS) return status;
    if (!(access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
    const std::u16string_view name = platform_text::View(lpValueName);
    return ChangeRegistry([&](Key &root, bool &modified) -> LSTATUS {
      Key *key = FindKey(root, path);
      if (!key) return ERROR_KEY_DELETED;
      modified = key->RemoveValue(name);
      // A value that is not there is an error for the caller, and modified stays false because the
      // tree is unchanged.
      return modified ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
    });
  });
}

namespace {

// Deletes base\subkey. The tree form removes everything below it (no subkey: empties the key
// itself); the leaf form removes only a key without subkeys.
LSTATUS DeleteKey(HKEY hKey, LPCWSTR lpSubKey, bool leafOnly) {
  return Guarded([&]() -> LSTATUS {
    KeyPath base;
    REGSAM access;
    if (IsOtherPredefined(hKey)) return ERROR_ACCESS_DENIED;
    if (LSTATUS status = Resolve(hKey, base, access); status != ERROR_SUCCESS) return status;
    KeyPath parts;
    if (LSTATUS status = SplitSubkey(lpSubKey, parts); status != ERROR_SUCCESS) return status;
    const KeyPath full = Join(base, parts);
    return ChangeRegistry([&](Key &root, bool &modified) -> LSTATUS {
      if (!FindKey(root, base)) return ERROR_KEY_DELETED;
      Key *key = FindKey(root, full);
      if (!key) return ERROR_FILE_NOT_FOUND;
      if (!leafOnly && parts.empty()) {
        // Has to be worked out before the clearing below; emptying a key that is already empty is
        // no modification.
        modified = !key->values.empty() || !key->subkeys.empty();
        key->values.clear();
        key->subkeys.clear();
        return ERROR_SUCCESS;
      }
      // An empty path can get here only in the leaf form, as the tree form has returned above. It
      // means the classes root itself, which has no parent to be removed from.
      if (full.empty() || (leafOnly && !key->subkeys.empty())) return ERROR_ACCESS_DENIED;
      // The path is not empty and its key was found, so the parent exists: for a\b\c it is a\b.
      Key *parent = FindKey(root, KeyPath(full.begin(), full.end() - 1));
      modified = parent->RemoveSubkey(full.back());
      return ERROR_SUCCESS;
    });
  });
}

}  // namespace

LSTATUS RegDeleteKeyW(HKEY hKey, LPCWSTR lpSubKey) {
  // Null is refused, but an empty string is not: it gives no parts, so DeleteKey removes the very
  // key the handle stands for, if that has no subkeys.
  if (!lpSubKey) return ERROR_INVALID_PARAMETER;
  return DeleteKey(hKey, lpSubKey, true);
}

LSTATUS RegDeleteTreeW(HKEY hKey, LPCWSTR lpSubKey) { return DeleteKey(hKey, lpSubKey, false); }

// Returns 0 if there is no file name, the length without the terminator once copied, or the size
// needed with the terminator. For a name of 20 characters a size of 20 returns 21 and copies
// nothing, while 21 copies it and returns 20; a result below size therefore means success.
DWORD PlatformGetRegistryFile(LPSTR buffer, DWORD size, BOOL *isDefault) {
  try {
    bool byDefault = false;
    const std::string file = platform_registry::RegistryFile(byDefault);
    if (isDefault) *isDefault = byDefault ? TRUE : FALSE;
    if (file.empty()) return 0;
    if (!buffer || size <= file.size()) return static_cast<DWORD>(file.size() + 1);
    std::copy(file.begin(), file.end(), buffer);
    buffer[file.size()] = 0;
    return static_cast<DWORD>(file.size());
  } catch (...) {
    return 0;
  }
}

LSTATUS RegEnumKeyExW(HKEY hKey, DWORD dwIndex, LPWSTR lpName, LPDWORD lpcchName, LPDWORD lpReserved,
                      LPWSTR lpClass, LPDWORD lpcchClass, PFILETIME lpftLastWriteTime) {
  return Guarded([&]() -> LSTATUS {
    KeyPath path;
    REGSAM access;
    if (LSTATUS status = Resolve(hKey, path, access); status != ERROR_SUCCESS) return status;
    if (!lpName || !lpcchName || lpReserved) return ERROR_INVALID_PARAMETER;
    if (!(access & KEY_ENUMERATE_SUB_KEYS)) return ERROR_ACCESS_DENIED;
    Snapshot root;
    if (LSTATUS status = ReadRegistry(root); status != ERROR_SUCCESS) return status;
    const Key *key = FindKey(*root, path);
    if (!key) return ERROR_KEY_DELETED;
    // The index counts in the tree as it is at this call, so keys added or removed between two
    // calls can make an enumeration skip or repeat a name.
    if (dwIndex >= key->subkeys.size()) return ERROR_NO_MORE_ITEMS;
    const std::u16string &name = key->subkeys[dwIndex]->name;
    // The size counts the terminator on the way in but not on the way out: a name of 5 characters
    // needs 6 and reports 5. Unlike RegQueryValueExW, a buffer that is too small is not told the
    // size needed.
    if (*lpcchName <= name.size()) return ERROR_MORE_DATA;
    std::copy(name.begin(), name.end(), lpName);
    lpName[name.size()] = 0;
    *lpcchName = static_cast<DWORD>(name.size());
    // Neither a class nor a write time is kept for a key, so callers that ask get an empty class
    // and a zero time.
    if (lpClass && lpcchClass && *lpcchClass > 0) lpClass[0] = 0;
    if (lpcchClass) *lpcchClass = 0;
    if (lpftLastWriteTime) *lpftLastWriteTime = FILETIME{0, 0};
    return ERROR_SUCCESS;
  });
}

LSTATUS PlatformRegistryBeginBatch() {
  return Guarded([] { return platform_registry::BeginBatch(); });
}

LSTATUS PlatformRegistryCommitBatch(BOOL *written) {
  return Guarded([&]() -> LSTATUS {
    bool wrote = false;
    const LSTATUS status = platform_registry::CommitBatch(wrote);
    // Filled in when the commit fails too, so the caller can look at both the status and whether
    // anything was written.
    if (written) *written = wrote ? TRUE : FALSE;
    return status;
  });
}

void PlatformRegistryAbortBatch() { platform_registry::AbortBatch(); }
