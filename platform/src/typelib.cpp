// ITypeLib over a generated description, and PlatformCreateTypeLib.
#include "typeinfo_internal.h"

#include <dlfcn.h>

#include <new>

namespace platform_typeinfo {

namespace {

// Type references: bit 30 says the type lives in the standard library, bits 2..29 hold the type
// index + 1, bit 0 selects the vtable view of a dual interface.
constexpr HREFTYPE kStdoleBit = 0x40000000u;
constexpr HREFTYPE kVtableBit = 0x1u;
constexpr UINT kMaxTypes = 0x00FFFFFFu;

OLECHAR FoldCase(OLECHAR c) { return (c >= u'a' && c <= u'z') ? static_cast<OLECHAR>(c - u'a' + u'A') : c; }

bool TypeRefSound(const PlatformTypeRef &t, UINT type_count) {
  if (t.pointerDepth > 4) return false;
  if (t.vt == VT_USERDEFINED)
    return t.typeIndex == PLATFORM_TYPEREF_IUNKNOWN || t.typeIndex == PLATFORM_TYPEREF_IDISPATCH ||
           (t.typeIndex >= 0 && static_cast<UINT>(t.typeIndex) < type_count);
  return true;
}

}  // namespace

bool NamesEqual(const OLECHAR *a, const OLECHAR *b) {
  if (a == nullptr || b == nullptr) return false;
  for (; *a && *b; ++a, ++b)
    if (FoldCase(*a) != FoldCase(*b)) return false;
  return *a == *b;
}

BSTR CopyText(const OLECHAR *text) { return text ? SysAllocString(text) : nullptr; }

bool DescriptionIsSound(const PlatformTypeLib *data) {
  if (data == nullptr || data->format != PLATFORM_TYPELIB_FORMAT || data->guid == nullptr || data->name == nullptr)
    return false;
  if (data->typeCount > kMaxTypes || (data->typeCount && data->types == nullptr)) return false;
  for (UINT i = 0; i < data->typeCount; ++i) {
    const PlatformTypeInfoData &t = data->types[i];
    if (t.name == nullptr || t.guid == nullptr) return false;
    if (t.kind != TKIND_INTERFACE && t.kind != TKIND_DISPATCH && t.kind != TKIND_COCLASS && t.kind != TKIND_RECORD)
      return false;
    if ((t.funcCount && t.funcs == nullptr) || (t.implTypeCount && t.implTypes == nullptr)) return false;
    for (USHORT j = 0; j < t.implTypeCount; ++j) {
      INT ref = t.implTypes[j].typeIndex;
      if (ref != PLATFORM_TYPEREF_IUNKNOWN && ref != PLATFORM_TYPEREF_IDISPATCH &&
          (ref < 0 || static_cast<UINT>(ref) >= data->typeCount))
        return false;
    }
    for (USHORT k = 0; k < t.funcCount; ++k) {
      const PlatformFuncInfo &f = t.funcs[k];
      if (f.name == nullptr || (f.paramCount && f.params == nullptr)) return false;
      if (f.invkind != INVOKE_FUNC && f.invkind != INVOKE_PROPERTYGET && f.invkind != INVOKE_PROPERTYPUT &&
          f.invkind != INVOKE_PROPERTYPUTREF)
        return false;
      for (USHORT p = 0; p < f.paramCount; ++p)
        if (f.params[p].name == nullptr || !TypeRefSound(f.params[p].type, data->typeCount)) return false;
    }
  }
  return true;
}

TypeLibImpl::TypeLibImpl(const PlatformTypeLib *data, void *module, bool immortal)
    : data_(data), module_(module), immortal_(immortal) {}

TypeLibImpl::~TypeLibImpl() {
  if (module_) dlclose(module_);
}

bool TypeLibImpl::IsStdole() const { return this == &Stdole(); }

HREFTYPE TypeLibImpl::RefTo(INT type_index, bool vtable_view) const {
  if (type_index == PLATFORM_TYPEREF_IUNKNOWN) return Stdole().RefTo(kStdoleIUnknown, false);
  if (type_index == PLATFORM_TYPEREF_IDISPATCH) return Stdole().RefTo(kStdoleIDispatch, false);
  HREFTYPE href = static_cast<HREFTYPE>(type_index + 1) << 2;
  if (IsStdole()) href |= kStdoleBit;
  if (vtable_view) href |= kVtableBit;
  return href;
}

HRESULT TypeLibImpl::Resolve(HREFTYPE href, TypeLibImpl &from, ITypeInfo **out) {
  if (out == nullptr) return E_INVALIDARG;
  *out = nullptr;
  TypeLibImpl &lib = (href & kStdoleBit) ? Stdole() : from;
  HREFTYPE slot = (href & ~(kStdoleBit | kVtableBit)) >> 2;
  if ((href & 0x2u) || (href & 0x80000000u) || slot == 0 || slot > lib.Data().typeCount)
    return TYPE_E_ELEMENTNOTFOUND;
  UINT index = slot - 1;
  bool vtable = (href & kVtableBit) != 0;
  const PlatformTypeInfoData &t = lib.Data().types[index];
  if (vtable && !(t.kind == TKIND_INTERFACE && (t.typeFlags & TYPEFLAG_FDUAL))) return TYPE_E_ELEMENTNOTFOUND;
  TypeInfoImpl *info = new (std::nothrow) TypeInfoImpl(&lib, index, vtable);
  if (info == nullptr) return E_OUTOFMEMORY;
  *out = info;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE TypeLibImpl::QueryInterface(REFIID riid, void **ppv) {
  if (ppv == nullptr) return E_POINTER;
  *ppv = nullptr;
  if (riid == IID_IUnknown || riid == IID_ITypeLib) {
    *ppv = static_cast<ITypeLib *>(this);
    AddRef();
    return S_OK;
  }
  return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE TypeLibImpl::AddRef() {
  if (immortal_) return 1;
  return ++refs_;
}

ULONG STDMETHODCALLTYPE TypeLibImpl::Release() {
  if (immortal_) return 1;
  ULONG left = --refs_;
  if (left == 0) delete this;
  return left;
}

UINT STDMETHODCALLTYPE TypeLibImpl::GetTypeInfoCount() { return data_->typeCount; }

HRESULT STDMETHODCALLTYPE TypeLibImpl::GetTypeInfo(UINT index, ITypeInfo **ppTInfo) {
  if (ppTInfo == nullptr) return E_INVALIDARG;
  *ppTInfo = nullptr;
  if (index >= data_->typeCount) return TYPE_E_ELEMENTNOTFOUND;
  TypeInfoImpl *info = new (std::nothrow) TypeInfoImpl(this, index, false);
  if (info == nullptr) return E_OUTOFMEMORY;
  *ppTInfo = info;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE TypeLibImpl::GetTypeInfoType(UINT index, TYPEKIND *pTKind) {
  if (pTKind == nullptr) return E_INVALIDARG;
  if (index >= data_->typeCount) return TYPE_E_ELEMENTNOTFOUND;
  const PlatformTypeInfoData &t = data_->types[index];
  *pTKind = (t.kind == TKIND_INTERFACE && (t.typeFlags & TYPEFLAG_FDUAL)) ? TKIND_DISPATCH : t.kind;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE TypeLibImpl::GetTypeInfoOfGuid(REFGUID guid, ITypeInfo **ppTinfo) {
  if (ppTinfo == nullptr) return E_INVALIDARG;
  *ppTinfo = nullptr;
  for (UINT i = 0; i < data_->typeCount; ++i)
    if (*data_->types[i].guid == guid) return GetTypeInfo(i, ppTinfo);
  return TYPE_E_ELEMENTNOTFOUND;
}

HRESULT STDMETHODCALLTYPE TypeLibImpl::GetLibAttr(TLIBATTR **ppTLibAttr) {
  if (ppTLibAttr == nullptr) return E_INVALIDARG;
  *ppTLibAttr = nullptr;
  auto *attr = static_cast<TLIBATTR *>(CoTaskMemAlloc(sizeof(TLIBATTR)));
  if (attr == nullptr) return E_OUTOFMEMORY;
  attr->guid = *data_->guid;
  attr->lcid = data_->lcid;
  attr->syskind = sizeof(void *) == 8 ? SYS_WIN64 : SYS_WIN32;
  attr->wMajorVerNum = data_->majorVersion;
  attr->wMinorVerNum = data_->minorVersion;
  // Every library here comes from a module image, as a loaded one does on the system.
  attr->wLibFlags = static_cast<WORD>(data_->libFlags | LIBFLAG_FHASDISKIMAGE);
  *ppTLibAttr = attr;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE TypeLibImpl::GetTypeComp(ITypeComp **ppTComp) {
  if (ppTComp) *ppTComp = nullptr;
  return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE TypeLibImpl::GetDocumentation(INT index, BSTR *pBstrName, BSTR *pBstrDocString,
                                                        DWORD *pdwHelpContext, BSTR *pBstrHelpFile) {
  const OLECHAR *name = nullptr;
  const OLECHAR *doc = nullptr;
  if (index == -1) {
    name = data_->name;
    doc = data_->helpString;
  } else if (index >= 0 && static_cast<UINT>(index) < data_->typeCount) {
    name = data_->types[index].name;
    doc = data_->types[index].helpString;
  } else {
    return TYPE_E_ELEMENTNOTFOUND;
  }
  if (pBstrName) *pBstrName = CopyText(name);
  if (pBstrDocString) *pBstrDocString = CopyText(doc);
  if (pdwHelpContext) *pdwHelpContext = 0;
  if (pBstrHelpFile) *pBstrHelpFile = nullptr;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE TypeLibImpl::IsName(LPOLESTR szNameBuf, ULONG, BOOL *pfName) {
  if (szNameBuf == nullptr || pfName == nullptr) return E_INVALIDARG;
  *pfName = FALSE;
  auto found = [&](const OLECHAR *stored) {
    // The caller's buffer receives the stored spelling; both have the same length.
    std::char_traits<OLECHAR>::copy(szNameBuf, stored, std::char_traits<OLECHAR>::length(stored));
    *pfName = TRUE;
    return S_OK;
  };
  for (UINT i = 0; i < data_->typeCount; ++i) {
    const PlatformTypeInfoData &t = data_->types[i];
    if (NamesEqual(t.name, szNameBuf)) return found(t.name);
    for (USHORT k = 0; k < t.funcCount; ++k) {
      if (NamesEqual(t.funcs[k].name, szNameBuf)) return found(t.funcs[k].name);
      for (USHORT p = 0; p < t.funcs[k].paramCount; ++p)
        if (NamesEqual(t.funcs[k].params[p].name, szNameBuf)) return found(t.funcs[k].params[p].name);
    }
  }
  return S_OK;
}

HRESULT STDMETHODCALLTYPE TypeLibImpl::FindName(LPOLESTR szNameBuf, ULONG, ITypeInfo **ppTInfo, MEMBERID *rgMemId,
                                                USHORT *pcFound) {
  if (szNameBuf == nullptr || ppTInfo == nullptr || rgMemId == nullptr || pcFound == nullptr || *pcFound == 0)
    return E_INVALIDARG;
  USHORT wanted = *pcFound;
  USHORT got = 0;
  for (UINT i = 0; i < data_->typeCount && got < wanted; ++i) {
    const PlatformTypeInfoData &t = data_->types[i];
    MEMBERID memid = MEMBERID_NIL;
    bool match = NamesEqual(t.name, szNameBuf);
    for (USHORT k = 0; !match && k < t.funcCount; ++k) {
      if (NamesEqual(t.funcs[k].name, szNameBuf)) {
        match = true;
        memid = t.funcs[k].memid;
      }
    }
    if (!match) continue;
    if (FAILED(GetTypeInfo(i, &ppTInfo[got]))) break;
    rgMemId[got] = memid;
    ++got;
  }
  *pcFound = got;
  return S_OK;
}

void STDMETHODCALLTYPE TypeLibImpl::ReleaseTLibAttr(TLIBATTR *pTLibAttr) { CoTaskMemFree(pTLibAttr); }

}  // namespace platform_typeinfo

PLATFORM_API HRESULT PlatformCreateTypeLib(const PlatformTypeLib *description, ITypeLib **pptlib) {
  if (pptlib == nullptr) return E_INVALIDARG;
  *pptlib = nullptr;
  if (!platform_typeinfo::DescriptionIsSound(description)) return TYPE_E_INVDATAREAD;
  auto *lib = new (std::nothrow) platform_typeinfo::TypeLibImpl(description, nullptr);
  if (lib == nullptr) return E_OUTOFMEMORY;
  *pptlib = lib;
  return S_OK;
}
