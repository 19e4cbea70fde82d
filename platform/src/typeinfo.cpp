// ITypeInfo over one type of a generated description: attributes, member descriptions, names,
// documentation and references. Late-bound calls are in dispinvoke.cpp.
#include "typeinfo_internal.h"

#include <platform/activation.h>

#include <algorithm>
#include <cstddef>
#include <new>

namespace platform_typeinfo {

namespace {

constexpr SHORT kPointerSize = static_cast<SHORT>(sizeof(void *));
constexpr WORD kIDispatchSlots = 7;
constexpr WORD kIUnknownSlots = 3;

size_t AlignUp(size_t n) {
  constexpr size_t a = alignof(std::max_align_t);
  return (n + a - 1) / a * a;
}

bool IsRetval(const PlatformParamInfo &p) { return (p.flags & PARAMFLAG_FRETVAL) != 0; }

// What the dispatch form of a function shows: the [out, retval] parameter becomes the result.
struct Shape {
  USHORT params;           // parameters shown
  PlatformTypeRef result;  // result type shown
};

Shape ShapeOf(const PlatformFuncInfo &f, bool dispatch_form) {
  Shape s{f.paramCount, {f.resultType, 0, PLATFORM_TYPEREF_NONE}};
  if (!dispatch_form) return s;
  if (f.paramCount && IsRetval(f.params[f.paramCount - 1])) {
    const PlatformTypeRef &t = f.params[f.paramCount - 1].type;
    s.params = static_cast<USHORT>(f.paramCount - 1);
    s.result = {t.vt, static_cast<USHORT>(t.pointerDepth ? t.pointerDepth - 1 : 0), t.typeIndex};
  } else if (f.resultType == VT_HRESULT) {
    s.result.vt = VT_VOID;
  }
  return s;
}

// Fills `top` with the type `t`, taking the inner VT_PTR levels from `pool`.
void FillTypeDesc(TYPEDESC &top, const PlatformTypeRef &t, TYPEDESC *&pool, const TypeLibImpl &source) {
  TYPEDESC *cur = &top;
  for (USHORT i = 0; i < t.pointerDepth; ++i) {
    cur->vt = VT_PTR;
    cur->lptdesc = pool;
    cur = pool++;
  }
  cur->vt = t.vt;
  cur->lptdesc = nullptr;
  if (t.vt == VT_USERDEFINED) cur->hreftype = source.RefTo(t.typeIndex, false);
}

}  // namespace

HRESULT DefaultVariant(const PlatformParamInfo &p, VARIANT &v) {
  VariantInit(&v);
  switch (p.defaultType) {
    case VT_I2: v.vt = VT_I2; v.iVal = static_cast<SHORT>(p.defaultInteger); break;
    case VT_I4: v.vt = VT_I4; v.lVal = p.defaultInteger; break;
    case VT_BOOL: v.vt = VT_BOOL; v.boolVal = p.defaultInteger ? VARIANT_TRUE : VARIANT_FALSE; break;
    case VT_R4: v.vt = VT_R4; v.fltVal = static_cast<FLOAT>(p.defaultReal); break;
    case VT_R8: v.vt = VT_R8; v.dblVal = p.defaultReal; break;
    case VT_BSTR:
      v.bstrVal = SysAllocString(p.defaultString ? p.defaultString : OLESTR(""));
      if (v.bstrVal == nullptr) return E_OUTOFMEMORY;
      v.vt = VT_BSTR;
      break;
    default: return DISP_E_TYPEMISMATCH;
  }
  return S_OK;
}

TypeInfoImpl::TypeInfoImpl(TypeLibImpl *lib, UINT index, bool vtable_view)
    : lib_(lib), index_(index), vtable_view_(vtable_view), data_(&lib->Data().types[index]) {
  lib_->AddRef();
  if (IsDualDispatchView()) {
    const PlatformTypeInfoData &unknown = Stdole().Data().types[kStdoleIUnknown];
    const PlatformTypeInfoData &dispatch = Stdole().Data().types[kStdoleIDispatch];
    for (USHORT k = 0; k < unknown.funcCount; ++k) funcs_.push_back({&unknown.funcs[k], &Stdole()});
    for (USHORT k = 0; k < dispatch.funcCount; ++k) funcs_.push_back({&dispatch.funcs[k], &Stdole()});
  }
  for (USHORT k = 0; k < data_->funcCount; ++k) funcs_.push_back({&data_->funcs[k], lib_});
}

TypeInfoImpl::~TypeInfoImpl() { lib_->Release(); }

TYPEKIND TypeInfoImpl::Kind() const { return IsDualDispatchView() ? TKIND_DISPATCH : data_->kind; }

bool TypeInfoImpl::IsDualDispatchView() const {
  return data_->kind == TKIND_INTERFACE && (data_->typeFlags & TYPEFLAG_FDUAL) && !vtable_view_;
}

bool TypeInfoImpl::DispatchForm() const { return Kind() == TKIND_DISPATCH; }

const VisibleFunc *TypeInfoImpl::FirstWithMemid(MEMBERID memid) const {
  for (const VisibleFunc &vf : funcs_)
    if (vf.func->memid == memid) return &vf;
  return nullptr;
}

const PlatformFuncInfo *TypeInfoImpl::FindFunc(MEMBERID memid, WORD invoke_flags) const {
  for (USHORT k = 0; k < data_->funcCount; ++k) {
    const PlatformFuncInfo &f = data_->funcs[k];
    if (f.memid == memid && (f.invkind & invoke_flags)) return &f;
  }
  return nullptr;
}

HRESULT STDMETHODCALLTYPE TypeInfoImpl::QueryInterface(REFIID riid, void **ppv) {
  if (ppv == nullptr) return E_POINTER;
  *ppv = nullptr;
  if (riid == IID_IUnknown || riid == IID_ITypeInfo) {
    *ppv = static_cast<ITypeInfo *>(this);
    AddRef();
    return S_OK;
  }
  return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE TypeInfoImpl::AddRef() { return ++refs_; }

ULONG STDMETHODCALLTYPE TypeInfoImpl::Release() {
  ULONG left = --refs_;
  if (left == 0) delete this;
  return left;
}

HRESULT STDMETHODCALLTYPE TypeInfoImpl::GetTypeAttr(TYPEATTR **ppTypeAttr) {
  if (ppTypeAttr == nullptr) return E_INVALIDARG;
  *ppTypeAttr = nullptr;
  auto *attr = static_cast<TYPEATTR *>(CoTaskMemAlloc(sizeof(TYPEATTR)));
  if (attr == nullptr) return E_OUTOFMEMORY;
  std::memset(attr, 0, sizeof *attr);
  attr->guid = *data_->guid;
  attr->lcid = lib_->Data().lcid;
  attr->memidConstructor = MEMBERID_NIL;
  attr->memidDestructor = MEMBERID_NIL;
  attr->typekind = Kind();
  attr->cFuncs = static_cast<WORD>(funcs_.size());
  attr->cImplTypes = data_->implTypeCount;
  attr->cbAlignment = static_cast<WORD>(kPointerSize);
  attr->cbSizeInstance = static_cast<ULONG>(kPointerSize);
  WORD flags = data_->typeFlags;
  bool from_dispatch = data_->implTypeCount && data_->implTypes[0].typeIndex == PLATFORM_TYPEREF_IDISPATCH;
  if (data_->kind == TKIND_INTERFACE && from_dispatch) flags |= TYPEFLAG_FDISPATCHABLE;
  // The dispatch half of a dual interface is not itself a vtable interface.
  if (IsDualDispatchView()) flags &= static_cast<WORD>(~TYPEFLAG_FOLEAUTOMATION);
  attr->wTypeFlags = flags;
  attr->wMajorVerNum = data_->majorVersion;
  attr->wMinorVerNum = data_->minorVersion;
  attr->tdescAlias.vt = VT_EMPTY;
  WORD slots = 0;
  if (Kind() == TKIND_DISPATCH) {
    slots = kIDispatchSlots;
  } else if (data_->kind == TKIND_INTERFACE) {
    bool from_unknown = data_->implTypeCount && data_->implTypes[0].typeIndex == PLATFORM_TYPEREF_IUNKNOWN;
    slots = static_cast<WORD>((from_dispatch ? kIDispatchSlots : from_unknown ? kIUnknownSlots : 0) +
                              data_->funcCount);
  }
  attr->cbSizeVft = static_cast<WORD>(slots * kPointerSize);
  *ppTypeAttr = attr;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE TypeInfoImpl::GetTypeComp(ITypeComp **ppTComp) {
  if (ppTComp) *ppTComp = nullptr;
  return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE TypeInfoImpl::GetFuncDesc(UINT index, FUNCDESC **ppFuncDesc) {
  if (ppFuncDesc == nullptr) return E_INVALIDARG;
  *ppFuncDesc = nullptr;
  if (index >= funcs_.size()) return TYPE_E_ELEMENTNOTFOUND;
  const VisibleFunc &vf = funcs_[index];
  const PlatformFuncInfo &f = *vf.func;
  const bool dispatch_form = DispatchForm();
  const Shape shape = ShapeOf(f, dispatch_form);

  // One block holds the description, its parameters, their defaults and the inner type levels,
  // so that ReleaseFuncDesc frees it in one step.
  size_t defaults = 0;
  size_t nodes = shape.result.pointerDepth;
  for (USHORT p = 0; p < shape.params; ++p) {
    nodes += f.params[p].type.pointerDepth;
    if (f.params[p].flags & PARAMFLAG_FHASDEFAULT) ++defaults;
  }
  const size_t params_at = AlignUp(sizeof(FUNCDESC));
  const size_t defaults_at = params_at + AlignUp(sizeof(ELEMDESC) * shape.params);
  const size_t nodes_at = defaults_at + AlignUp(sizeof(PARAMDESCEX) * defaults);
  const size_t total = nodes_at + sizeof(TYPEDESC) * nodes;
  auto *block = static_cast<BYTE *>(CoTaskMemAlloc(total));
  if (block == nullptr) return E_OUTOFMEMORY;
  std::memset(block, 0, total);
  auto *desc = reinterpret_cast<FUNCDESC *>(block);
  auto *elems = reinterpret_cast<ELEMDESC *>(block + params_at);
  auto *defaults_pool = reinterpret_cast<PARAMDESCEX *>(block + defaults_at);
  auto *node_pool = reinterpret_cast<TYPEDESC *>(block + nodes_at);

  desc->memid = f.memid;
  desc->lprgscode = nullptr;
  desc->lprgelemdescParam = shape.params ? elems : nullptr;
  desc->funckind = dispatch_form ? FUNC_DISPATCH : FUNC_PUREVIRTUAL;
  desc->invkind = f.invkind;
  desc->callconv = CC_STDCALL;
  desc->cParams = static_cast<SHORT>(shape.params);
  desc->oVft = static_cast<SHORT>(f.vtableSlot > 0 ? f.vtableSlot * kPointerSize : 0);
  desc->cScodes = 0;
  desc->wFuncFlags = f.funcFlags;
  FillTypeDesc(desc->elemdescFunc.tdesc, shape.result, node_pool, *vf.source);
  SHORT optional = 0;
  for (USHORT p = 0; p < shape.params; ++p) {
    const PlatformParamInfo &param = f.params[p];
    FillTypeDesc(elems[p].tdesc, param.type, node_pool, *vf.source);
    elems[p].paramdesc.wParamFlags = param.flags;
    if (param.flags & PARAMFLAG_FOPT) ++optional;
    if (param.flags & PARAMFLAG_FHASDEFAULT) {
      PARAMDESCEX *ex = defaults_pool++;
      ex->cBytes = sizeof(PARAMDESCEX);
      DefaultVariant(param, ex->varDefaultValue);  // a default it cannot make stays VT_EMPTY
      elems[p].paramdesc.pparamdescex = ex;
    }
  }
  desc->cParamsOpt = optional;
  *ppFuncDesc = desc;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE TypeInfoImpl::GetVarDesc(UINT, VARDESC **ppVarDesc) {
  if (ppVarDesc == nullptr) return E_INVALIDARG;
  *ppVarDesc = nullptr;
  return TYPE_E_ELEMENTNOTFOUND;
}

HRESULT STDMETHODCALLTYPE TypeInfoImpl::GetNames(MEMBERID memid, BSTR *rgBstrNames, UINT cMaxNames, UINT *pcNames) {
  if (rgBstrNames == nullptr || pcNames == nullptr) return E_INVALIDARG;
  *pcNames = 0;
  const VisibleFunc *vf = FirstWithMemid(memid);
  if (vf == nullptr) return TYPE_E_ELEMENTNOTFOUND;
  const PlatformFuncInfo &f = *vf->func;
  UINT shown = ShapeOf(f, DispatchForm()).params;
  // The value of a property assignment has no name of its own, as on the system.
  if ((f.invkind & (INVOKE_PROPERTYPUT | INVOKE_PROPERTYPUTREF)) && shown) --shown;
  UINT count = 0;
  if (count < cMaxNames) rgBstrNames[count++] = CopyText(f.name);
  for (UINT p = 0; p < shown && count < cMaxNames; ++p) rgBstrNames[count++] = CopyText(f.params[p].name);
  *pcNames = count;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE TypeInfoImpl::GetRefTypeOfImplType(UINT index, HREFTYPE *pRefType) {
  if (pRefType == nullptr) return E_INVALIDARG;
  if (index == static_cast<UINT>(-1)) {
    if (!IsDualDispatchView()) return TYPE_E_ELEMENTNOTFOUND;
    *pRefType = lib_->RefTo(static_cast<INT>(index_), true);
    return S_OK;
  }
  if (index >= data_->implTypeCount) return TYPE_E_ELEMENTNOTFOUND;
  *pRefType = lib_->RefTo(data_->implTypes[index].typeIndex, false);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE TypeInfoImpl::GetImplTypeFlags(UINT index, INT *pImplTypeFlags) {
  if (pImplTypeFlags == nullptr) return E_INVALIDARG;
  *pImplTypeFlags = 0;
  if (index >= data_->implTypeCount) return TYPE_E_ELEMENTNOTFOUND;
  *pImplTypeFlags = data_->implTypes[index].flags;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE TypeInfoImpl::GetIDsOfNames(LPOLESTR *rgszNames, UINT cNames, MEMBERID *pMemId) {
  if (rgszNames == nullptr || pMemId == nullptr || cNames == 0) return E_INVALIDARG;
  for (UINT i = 0; i < cNames; ++i) pMemId[i] = MEMBERID_NIL;
  const VisibleFunc *member = nullptr;
  for (const VisibleFunc &vf : funcs_) {
    if (NamesEqual(vf.func->name, rgszNames[0])) {
      member = &vf;
      break;
    }
  }
  if (member == nullptr) return DISP_E_UNKNOWNNAME;
  pMemId[0] = member->func->memid;
  // Further names are parameters of that member (any of its accessors); their IDs are positions.
  HRESULT hr = S_OK;
  for (UINT i = 1; i < cNames; ++i) {
    for (const VisibleFunc &vf : funcs_) {
      if (vf.func->memid != member->func->memid || pMemId[i] != MEMBERID_NIL) continue;
      for (USHORT p = 0; p < vf.func->paramCount; ++p) {
        if (!IsRetval(vf.func->params[p]) && NamesEqual(vf.func->params[p].name, rgszNames[i])) {
          pMemId[i] = p;
          break;
        }
      }
    }
    if (pMemId[i] == MEMBERID_NIL) hr = DISP_E_UNKNOWNNAME;
  }
  return hr;
}

HRESULT STDMETHODCALLTYPE TypeInfoImpl::Invoke(PVOID pvInstance, MEMBERID memid, WORD wFlags,
                                              DISPPARAMS *pDispParams, VARIANT *pVarResult, EXCEPINFO *pExcepInfo,
                                              UINT *puArgErr) {
  return InvokeThroughTypeInfo(*this, pvInstance, memid, wFlags, pDispParams, pVarResult, pExcepInfo, puArgErr);
}

HRESULT STDMETHODCALLTYPE TypeInfoImpl::GetDocumentation(MEMBERID memid, BSTR *pBstrName, BSTR *pBstrDocString,
                                                        DWORD *pdwHelpContext, BSTR *pBstrHelpFile) {
  const OLECHAR *name = nullptr;
  const OLECHAR *doc = nullptr;
  if (memid == MEMBERID_NIL) {
    name = data_->name;
    doc = data_->helpString;
  } else {
    const VisibleFunc *vf = FirstWithMemid(memid);
    if (vf == nullptr) return TYPE_E_ELEMENTNOTFOUND;
    name = vf->func->name;
    doc = vf->func->helpString;
  }
  if (pBstrName) *pBstrName = CopyText(name);
  if (pBstrDocString) *pBstrDocString = CopyText(doc);
  if (pdwHelpContext) *pdwHelpContext = 0;
  if (pBstrHelpFile) *pBstrHelpFile = nullptr;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE TypeInfoImpl::GetDllEntry(MEMBERID, INVOKEKIND, BSTR *pBstrDllName, BSTR *pBstrName,
                                                   WORD *pwOrdinal) {
  if (pBstrDllName) *pBstrDllName = nullptr;
  if (pBstrName) *pBstrName = nullptr;
  if (pwOrdinal) *pwOrdinal = 0;
  return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE TypeInfoImpl::GetRefTypeInfo(HREFTYPE hRefType, ITypeInfo **ppTInfo) {
  return TypeLibImpl::Resolve(hRefType, *lib_, ppTInfo);
}

HRESULT STDMETHODCALLTYPE TypeInfoImpl::AddressOfMember(MEMBERID, INVOKEKIND, PVOID *ppv) {
  if (ppv) *ppv = nullptr;
  return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE TypeInfoImpl::CreateInstance(IUnknown *pUnkOuter, REFIID riid, PVOID *ppvObj) {
  if (ppvObj == nullptr) return E_INVALIDARG;
  *ppvObj = nullptr;
  if (data_->kind != TKIND_COCLASS) return TYPE_E_WRONGTYPEKIND;
  return CoCreateInstance(*data_->guid, pUnkOuter, CLSCTX_INPROC_SERVER, riid, ppvObj);
}

HRESULT STDMETHODCALLTYPE TypeInfoImpl::GetMops(MEMBERID, BSTR *pBstrMops) {
  if (pBstrMops == nullptr) return E_INVALIDARG;
  *pBstrMops = nullptr;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE TypeInfoImpl::GetContainingTypeLib(ITypeLib **ppTLib, UINT *pIndex) {
  if (ppTLib == nullptr) return E_INVALIDARG;
  lib_->AddRef();
  *ppTLib = lib_;
  if (pIndex) *pIndex = index_;
  return S_OK;
}

void STDMETHODCALLTYPE TypeInfoImpl::ReleaseTypeAttr(TYPEATTR *pTypeAttr) { CoTaskMemFree(pTypeAttr); }

void STDMETHODCALLTYPE TypeInfoImpl::ReleaseFuncDesc(FUNCDESC *pFuncDesc) {
  if (pFuncDesc == nullptr) return;
  for (SHORT p = 0; p < pFuncDesc->cParams; ++p) {
    PARAMDESCEX *ex = pFuncDesc->lprgelemdescParam[p].paramdesc.pparamdescex;
    if (ex) VariantClear(&ex->varDefaultValue);
  }
  CoTaskMemFree(pFuncDesc);
}

void STDMETHODCALLTYPE TypeInfoImpl::ReleaseVarDesc(VARDESC *) {}

}  // namespace platform_typeinfo
