// RegisterTypeLib / UnRegisterTypeLib and the registry lookup behind LoadRegTypeLib, with the
// system's layout under HKEY_CLASSES_ROOT:
//   TypeLib\{LIBID}\M.m            default = help string
//   TypeLib\{LIBID}\M.m\FLAGS      default = library flags
//   TypeLib\{LIBID}\M.m\HELPDIR    default = help directory
//   TypeLib\{LIBID}\M.m\LCID\win64 default = module path   (M, m and LCID in hex)
//   Interface\{IID}                default = name; ProxyStubClsid(32), TypeLib (+ Version)
#include "registry_store.h"
#include "typeinfo_internal.h"
#include "typelib_registry.h"

#include <platform/activation.h>

#include <charconv>
#include <optional>
#include <string>
#include <vector>

namespace platform_typeinfo {

namespace {

// The automation marshalers: dual and automation interfaces, and pure dispinterfaces.
constexpr OLECHAR kOleAutomationProxy[] = OLESTR("{00020424-0000-0000-C000-000000000046}");
constexpr OLECHAR kDispatchProxy[] = OLESTR("{00020420-0000-0000-C000-000000000046}");
#if defined(__LP64__)
constexpr OLECHAR kPlatformKey[] = OLESTR("win64");
#else
constexpr OLECHAR kPlatformKey[] = OLESTR("win32");
#endif

OleString Ascii(const std::string &text) { return OleString(text.begin(), text.end()); }

OleString Hex(unsigned value) {
  char buf[16];
  auto res = std::to_chars(buf, buf + sizeof buf, value, 16);
  return Ascii(std::string(buf, res.ptr));
}

OleString GuidText(REFGUID guid) {
  OLECHAR buf[CHARS_IN_GUID];
  if (StringFromGUID2(guid, buf, CHARS_IN_GUID) == 0) return {};
  return buf;
}

OleString VersionText(WORD major, WORD minor) { return Hex(major) + OLESTR(".") + Hex(minor); }

class Key {
 public:
  Key() = default;
  ~Key() {
    if (key_) RegCloseKey(key_);
  }
  Key(const Key &) = delete;
  Key &operator=(const Key &) = delete;
  HKEY *out() { return &key_; }
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

bool Open(HKEY parent, const OleString &path, Key &key) {
  return RegOpenKeyExW(parent, path.c_str(), 0, KEY_READ, key.out()) == ERROR_SUCCESS;
}

bool WriteDefault(const OleString &path, const OleString &value, const OLECHAR *name = nullptr) {
  Key key;
  if (RegCreateKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr,
                      key.out(), nullptr) != ERROR_SUCCESS)
    return false;
  auto bytes = static_cast<DWORD>((value.size() + 1) * sizeof(OLECHAR));
  return RegSetValueExW(key.get(), name, 0, REG_SZ, reinterpret_cast<const BYTE *>(value.c_str()), bytes) ==
         ERROR_SUCCESS;
}

std::optional<OleString> ReadDefault(HKEY parent, const OleString &path) {
  Key key;
  if (!Open(parent, path, key)) return std::nullopt;
  DWORD type = 0;
  DWORD size = 0;
  if (RegQueryValueExW(key.get(), nullptr, nullptr, &type, nullptr, &size) != ERROR_SUCCESS || type != REG_SZ)
    return std::nullopt;
  std::vector<OLECHAR> buf(size / sizeof(OLECHAR) + 1, 0);
  DWORD got = static_cast<DWORD>(buf.size() * sizeof(OLECHAR));
  if (RegQueryValueExW(key.get(), nullptr, nullptr, &type, reinterpret_cast<BYTE *>(buf.data()), &got) !=
      ERROR_SUCCESS)
    return std::nullopt;
  buf.back() = 0;
  return OleString(buf.data());
}

std::vector<OleString> SubkeyNames(HKEY parent, const OleString &path) {
  std::vector<OleString> names;
  Key key;
  if (!Open(parent, path, key)) return names;
  for (DWORD i = 0;; ++i) {
    OLECHAR name[256];
    DWORD len = sizeof name / sizeof name[0];
    if (RegEnumKeyExW(key.get(), i, name, &len, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    names.emplace_back(name, len);
  }
  return names;
}

std::optional<unsigned> ParseHex(const OleString &text) {
  std::string narrow;
  for (OLECHAR c : text) {
    if (c > 0x7F) return std::nullopt;
    narrow += static_cast<char>(c);
  }
  unsigned value = 0;
  auto res = std::from_chars(narrow.data(), narrow.data() + narrow.size(), value, 16);
  if (res.ec != std::errc() || res.ptr != narrow.data() + narrow.size() || narrow.empty()) return std::nullopt;
  return value;
}

}  // namespace

HRESULT FindRegisteredTypeLib(REFGUID libid, WORD major, WORD minor, LCID lcid, OleString *path) {
  const platform_registry::ReadScope oneVersion;
  const OleString lib_key = OLESTR("TypeLib\\") + GuidText(libid);
  std::optional<unsigned> best_minor;
  OleString best;
  for (const OleString &name : SubkeyNames(HKEY_CLASSES_ROOT, lib_key)) {
    size_t dot = name.find(u'.');
    if (dot == OleString::npos) continue;
    auto maj = ParseHex(name.substr(0, dot));
    auto min = ParseHex(name.substr(dot + 1));
    if (!maj || !min || *maj != major || *min < minor) continue;
    if (!best_minor || *min > *best_minor) {
      best_minor = min;
      best = name;
    }
  }
  if (!best_minor) return TYPE_E_LIBNOTREGISTERED;
  const OleString version_key = lib_key + OLESTR("\\") + best;
  for (unsigned locale : {static_cast<unsigned>(lcid), static_cast<unsigned>(lcid & 0x3FF), 0u}) {
    for (const OLECHAR *platform : {kPlatformKey, OLESTR("win32")}) {
      auto value = ReadDefault(HKEY_CLASSES_ROOT, version_key + OLESTR("\\") + Hex(locale) + OLESTR("\\") + platform);
      if (value && !value->empty()) {
        *path = *value;
        return S_OK;
      }
    }
  }
  return TYPE_E_LIBNOTREGISTERED;
}

}  // namespace platform_typeinfo

using platform_typeinfo::OleString;

PLATFORM_API HRESULT RegisterTypeLib(ITypeLib *ptlib, OLECHAR *szFullPath, OLECHAR *szHelpDir) {
  using namespace platform_typeinfo;
  if (ptlib == nullptr || szFullPath == nullptr || *szFullPath == 0) return E_INVALIDARG;
  TLIBATTR *attr = nullptr;
  HRESULT hr = ptlib->GetLibAttr(&attr);
  if (FAILED(hr)) return hr;
  const TLIBATTR lib = *attr;
  ptlib->ReleaseTLibAttr(attr);
  BSTR name = nullptr;
  BSTR doc = nullptr;
  ptlib->GetDocumentation(-1, &name, &doc, nullptr, nullptr);
  const OleString help = doc ? doc : (name ? name : OLESTR(""));
  SysFreeString(name);
  SysFreeString(doc);

  const OleString libid = GuidText(lib.guid);
  const OleString version = VersionText(lib.wMajorVerNum, lib.wMinorVerNum);
  const OleString version_key = OLESTR("TypeLib\\") + libid + OLESTR("\\") + version;
  const OleString flags = Ascii(std::to_string(lib.wLibFlags));
  // Without a help directory the library's own folder is recorded, as the system does.
  OleString help_dir;
  if (szHelpDir) {
    help_dir = szHelpDir;
  } else {
    help_dir = szFullPath;
    size_t slash = help_dir.rfind(u'/');
    help_dir.resize(slash == OleString::npos ? 0 : (slash == 0 ? 1 : slash));
  }
  bool ok = WriteDefault(version_key, help) && WriteDefault(version_key + OLESTR("\\FLAGS"), flags) &&
            WriteDefault(version_key + OLESTR("\\") + Hex(lib.lcid) + OLESTR("\\") + kPlatformKey, szFullPath) &&
            WriteDefault(version_key + OLESTR("\\HELPDIR"), help_dir);
  if (!ok) return TYPE_E_REGISTRYACCESS;

  for (UINT i = 0, n = ptlib->GetTypeInfoCount(); i < n; ++i) {
    ITypeInfo *info = nullptr;
    if (FAILED(ptlib->GetTypeInfo(i, &info))) continue;
    TYPEATTR *tattr = nullptr;
    BSTR tname = nullptr;
    bool wanted = false;
    bool pure_dispatch = false;
    IID iid{};
    if (SUCCEEDED(info->GetTypeAttr(&tattr))) {
      wanted = tattr->typekind == TKIND_DISPATCH ||
               (tattr->typekind == TKIND_INTERFACE &&
                (tattr->wTypeFlags & (TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION)));
      pure_dispatch = tattr->typekind == TKIND_DISPATCH && !(tattr->wTypeFlags & TYPEFLAG_FDUAL);
      iid = tattr->guid;
      info->ReleaseTypeAttr(tattr);
    }
    info->GetDocumentation(MEMBERID_NIL, &tname, nullptr, nullptr, nullptr);
    info->Release();
    if (!wanted) {
      SysFreeString(tname);
      continue;
    }
    const OleString key = OLESTR("Interface\\") + GuidText(iid);
    const OleString proxy = pure_dispatch ? kDispatchProxy : kOleAutomationProxy;
    ok = WriteDefault(key, tname ? tname : OLESTR("")) && WriteDefault(key + OLESTR("\\ProxyStubClsid"), proxy) &&
         WriteDefault(key + OLESTR("\\ProxyStubClsid32"), proxy) &&
         WriteDefault(key + OLESTR("\\TypeLib"), libid) &&
         WriteDefault(key + OLESTR("\\TypeLib"), version, OLESTR("Version"));
    SysFreeString(tname);
    if (!ok) return TYPE_E_REGISTRYACCESS;
  }
  return S_OK;
}

PLATFORM_API HRESULT UnRegisterTypeLib(REFGUID libID, WORD wVerMajor, WORD wVerMinor, LCID lcid, SYSKIND syskind) {
  using namespace platform_typeinfo;
  const OleString libid = GuidText(libID);
  const OleString lib_key = OLESTR("TypeLib\\") + libid;
  const OleString version_key = lib_key + OLESTR("\\") + VersionText(wVerMajor, wVerMinor);
  {
    Key version;
    // Not registered: the system answers E_INVALIDARG here.
    if (!Open(HKEY_CLASSES_ROOT, version_key, version)) return E_INVALIDARG;
  }

  // The interface keys are found through the library itself, and only those that still name
  // this library are removed.
  const OLECHAR *platform = syskind == SYS_WIN32 ? OLESTR("win32") : OLESTR("win64");
  auto path = ReadDefault(HKEY_CLASSES_ROOT, version_key + OLESTR("\\") + Hex(lcid) + OLESTR("\\") + platform);
  ITypeLib *lib = nullptr;
  if (path && SUCCEEDED(LoadTypeLibEx(path->c_str(), REGKIND_NONE, &lib))) {
    for (UINT i = 0, n = lib->GetTypeInfoCount(); i < n; ++i) {
      ITypeInfo *info = nullptr;
      if (FAILED(lib->GetTypeInfo(i, &info))) continue;
      TYPEATTR *tattr = nullptr;
      if (SUCCEEDED(info->GetTypeAttr(&tattr))) {
        const OleString key = OLESTR("Interface\\") + GuidText(tattr->guid);
        auto owner = ReadDefault(HKEY_CLASSES_ROOT, key + OLESTR("\\TypeLib"));
        if (owner && CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, owner->c_str(), -1, libid.c_str(), -1) ==
                         CSTR_EQUAL)
          RegDeleteTreeW(HKEY_CLASSES_ROOT, key.c_str());
        info->ReleaseTypeAttr(tattr);
      }
      info->Release();
    }
    lib->Release();
  }
  if (RegDeleteTreeW(HKEY_CLASSES_ROOT, version_key.c_str()) != ERROR_SUCCESS) return TYPE_E_REGISTRYACCESS;
  if (SubkeyNames(HKEY_CLASSES_ROOT, lib_key).empty()) RegDeleteTreeW(HKEY_CLASSES_ROOT, lib_key.c_str());
  return S_OK;
}
