// Late-bound calls served from type information: DISPPARAMS are matched to the member's
// parameters, coerced to their types, and the member is called through its vtable slot by the
// generated call thunk. A failing member comes back as DISP_E_EXCEPTION with the thread's error
// information in EXCEPINFO.
#include "typeinfo_internal.h"

#include <vector>

namespace platform_typeinfo {

namespace {

constexpr UINT kNoSource = static_cast<UINT>(-1);

bool IsRetval(const PlatformParamInfo &p) { return (p.flags & PARAMFLAG_FRETVAL) != 0; }

bool IsMissingMarker(const VARIANT &v) {
  if (v.vt == (VT_BYREF | VT_VARIANT) && v.pvarVal) return IsMissingMarker(*v.pvarVal);
  return v.vt == VT_ERROR && v.scode == DISP_E_PARAMNOTFOUND;
}

// The arguments handed to the call thunk; cleared whatever way the call ends.
class Arguments {
 public:
  explicit Arguments(size_t count) : values_(count) {
    for (VARIANT &v : values_) VariantInit(&v);
  }
  ~Arguments() {
    for (VARIANT &v : values_) VariantClear(&v);
  }
  Arguments(const Arguments &) = delete;
  Arguments &operator=(const Arguments &) = delete;
  VARIANT &operator[](size_t i) { return values_[i]; }
  VARIANT *data() { return values_.data(); }

 private:
  std::vector<VARIANT> values_;
};

// The VARTYPE a by-reference parameter's storage has (VT_BYREF of it is what callers pass).
VARTYPE ReferencedType(const PlatformTypeRef &t) {
  if (t.vt == VT_USERDEFINED) return VT_DISPATCH;
  return t.vt;
}

bool IsValueParam(const PlatformTypeRef &t) { return t.pointerDepth == 0; }
bool IsInterfaceParam(const PlatformTypeRef &t) { return t.vt == VT_USERDEFINED && t.pointerDepth == 1; }

HRESULT CoercionFailure(HRESULT hr) {
  if (hr == DISP_E_OVERFLOW || hr == DISP_E_BADVARTYPE || hr == E_OUTOFMEMORY) return hr;
  return DISP_E_TYPEMISMATCH;
}

// Follows one VT_BYREF|VT_VARIANT level; null when the reference is null.
const VARIANT *Deref(const VARIANT *v) {
  if (v->vt == (VT_BYREF | VT_VARIANT)) return v->pvarVal;
  return v;
}

// A value parameter takes a copy of the argument converted to its type; references to values are
// read through (a null reference is a mismatch, not a crash).
HRESULT CoerceValue(const PlatformParamInfo &p, const VARIANT &given, VARIANT &out) {
  const VARIANT *src = Deref(&given);
  if (src == nullptr || ((src->vt & VT_BYREF) && src->byref == nullptr)) return DISP_E_TYPEMISMATCH;
  if (p.type.vt == VT_VARIANT) return VariantCopyInd(&out, src);
  HRESULT hr = VariantChangeType(&out, src, 0, p.type.vt);
  return FAILED(hr) ? CoercionFailure(hr) : S_OK;
}

HRESULT CoerceInterface(const PlatformParamInfo &p, const TypeLibImpl &lib, const VARIANT &given, VARIANT &out) {
  const VARIANT *src = Deref(&given);
  if (src == nullptr) return DISP_E_TYPEMISMATCH;
  IUnknown *unk = nullptr;
  switch (src->vt) {
    case VT_UNKNOWN: unk = src->punkVal; break;
    case VT_DISPATCH: unk = src->pdispVal; break;
    case VT_BYREF | VT_UNKNOWN:
    case VT_BYREF | VT_DISPATCH:
      if (src->ppunkVal == nullptr) return DISP_E_TYPEMISMATCH;
      unk = *src->ppunkVal;
      break;
    default: return DISP_E_TYPEMISMATCH;
  }
  out.vt = VT_UNKNOWN;
  out.punkVal = nullptr;
  if (unk == nullptr) return S_OK;
  const GUID &iid = *lib.Data().types[p.type.typeIndex].guid;
  void *wanted = nullptr;
  if (FAILED(unk->QueryInterface(iid, &wanted)) || wanted == nullptr) return DISP_E_TYPEMISMATCH;
  out.punkVal = static_cast<IUnknown *>(wanted);
  return S_OK;
}

// By-reference parameters point straight at the caller's storage, which must have exactly the
// parameter's type (a VT_BYREF|VT_VARIANT variable is not converted, as on the system). A null
// reference reaches the member, whose own check reports it.
HRESULT CoerceReference(const PlatformParamInfo &p, const VARIANT &given, VARIANT &out) {
  const VARTYPE base = ReferencedType(p.type);
  const VARTYPE wanted = static_cast<VARTYPE>(VT_BYREF | base);
  const bool interface_storage = p.type.vt == VT_USERDEFINED && given.vt == (VT_BYREF | VT_UNKNOWN);
  if (given.vt != wanted && !interface_storage) return DISP_E_TYPEMISMATCH;
  out.vt = wanted;
  out.byref = given.byref;
  return S_OK;
}

HRESULT DefaultValue(const PlatformParamInfo &p, VARIANT &out) {
  if (!(p.flags & PARAMFLAG_FHASDEFAULT)) {
    // An optional parameter without a default receives the "missing" marker.
    out.vt = VT_ERROR;
    out.scode = DISP_E_PARAMNOTFOUND;
    return S_OK;
  }
  VARIANT value;
  if (HRESULT made = DefaultVariant(p, value); FAILED(made)) return made;
  HRESULT hr = p.type.vt == VT_VARIANT ? VariantCopy(&out, &value) : VariantChangeType(&out, &value, 0, p.type.vt);
  VariantClear(&value);
  return hr;
}

void FillException(const TypeInfoImpl &info, void *instance, HRESULT failure, EXCEPINFO *excep) {
  if (excep == nullptr) return;
  std::memset(excep, 0, sizeof *excep);
  excep->scode = failure;
  // The thread's error information describes this failure only if the object says it sets it
  // for this interface.
  auto *object = static_cast<IUnknown *>(instance);
  ISupportErrorInfo *support = nullptr;
  if (FAILED(object->QueryInterface(IID_ISupportErrorInfo, reinterpret_cast<void **>(&support))) || !support)
    return;
  HRESULT supported = support->InterfaceSupportsErrorInfo(*info.Data().guid);
  support->Release();
  if (supported != S_OK) return;
  IErrorInfo *error = nullptr;
  if (GetErrorInfo(0, &error) != S_OK || error == nullptr) return;
  error->GetSource(&excep->bstrSource);
  error->GetDescription(&excep->bstrDescription);
  error->GetHelpFile(&excep->bstrHelpFile);
  error->GetHelpContext(&excep->dwHelpContext);
  error->Release();
}

}  // namespace

HRESULT InvokeThroughTypeInfo(const TypeInfoImpl &info, void *instance, MEMBERID memid, WORD flags,
                              DISPPARAMS *params, VARIANT *result, EXCEPINFO *excep, UINT *arg_err) {
  // `result` is written only with a member's result: a failed call leaves it as it was.
  if (params == nullptr || instance == nullptr) return E_INVALIDARG;
  if ((params->cArgs && params->rgvarg == nullptr) || (params->cNamedArgs && params->rgdispidNamedArgs == nullptr) ||
      params->cNamedArgs > params->cArgs)
    return E_INVALIDARG;

  // A pure dispinterface has no vtable to call through: the object's own IDispatch serves it.
  if (info.Data().kind == TKIND_DISPATCH)
    return static_cast<IDispatch *>(instance)->Invoke(memid, IID_NULL, LOCALE_USER_DEFAULT, flags, params, result,
                                                      excep, arg_err);
  if (info.Data().kind != TKIND_INTERFACE) return DISP_E_MEMBERNOTFOUND;

  const WORD kinds = flags & (DISPATCH_METHOD | DISPATCH_PROPERTYGET | DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF);
  const PlatformFuncInfo *f = info.FindFunc(memid, kinds);
  if (f == nullptr || f->call == nullptr) return DISP_E_MEMBERNOTFOUND;

  const bool has_retval = f->paramCount && IsRetval(f->params[f->paramCount - 1]);
  const UINT formal = f->paramCount - (has_retval ? 1u : 0u);
  const bool is_put = (f->invkind & (INVOKE_PROPERTYPUT | INVOKE_PROPERTYPUTREF)) != 0;
  const UINT named = params->cNamedArgs;
  const UINT positional = params->cArgs - named;
  auto set_arg_err = [&](UINT index) {
    if (arg_err) *arg_err = index;
  };

  // source[i]: the DISPPARAMS index that supplies formal parameter i (arguments arrive in
  // reverse order; named ones first).
  std::vector<UINT> source(formal, kNoSource);
  UINT capacity = formal;
  if (is_put) {
    if (formal == 0) return DISP_E_MEMBERNOTFOUND;
    capacity = formal - 1;
    UINT value = kNoSource;
    for (UINT j = 0; j < named; ++j)
      if (params->rgdispidNamedArgs[j] == DISPID_PROPERTYPUT) value = j;
    if (value == kNoSource) return DISP_E_PARAMNOTFOUND;
    source[formal - 1] = value;
  }
  if (positional > capacity) return DISP_E_BADPARAMCOUNT;
  for (UINT k = 0; k < positional; ++k) source[k] = params->cArgs - 1 - k;
  for (UINT j = 0; j < named; ++j) {
    DISPID id = params->rgdispidNamedArgs[j];
    if (is_put && id == DISPID_PROPERTYPUT) continue;
    if (id < 0 || static_cast<UINT>(id) >= capacity || source[static_cast<UINT>(id)] != kNoSource) {
      set_arg_err(j);
      return DISP_E_PARAMNOTFOUND;
    }
    source[static_cast<UINT>(id)] = j;
  }

  Arguments args(formal);
  for (UINT i = 0; i < formal; ++i) {
    const PlatformParamInfo &p = f->params[i];
    const bool optional = (p.flags & PARAMFLAG_FOPT) != 0;
    if (source[i] == kNoSource || IsMissingMarker(params->rgvarg[source[i]])) {
      if (!optional) {
        if (source[i] == kNoSource) return DISP_E_BADPARAMCOUNT;
        set_arg_err(source[i]);
        return DISP_E_PARAMNOTOPTIONAL;
      }
      HRESULT hr = DefaultValue(p, args[i]);
      if (FAILED(hr)) return hr;
      continue;
    }
    const VARIANT &given = params->rgvarg[source[i]];
    HRESULT hr;
    if (IsValueParam(p.type))
      hr = CoerceValue(p, given, args[i]);
    else if (IsInterfaceParam(p.type))
      hr = CoerceInterface(p, info.Lib(), given, args[i]);
    else
      hr = CoerceReference(p, given, args[i]);
    if (FAILED(hr)) {
      set_arg_err(source[i]);
      return hr;
    }
  }

  VARIANT value;
  VariantInit(&value);
  HRESULT hr;
  try {
    hr = f->call(instance, args.data(), &value);
  } catch (...) {
    // A member must not throw; if one does, the caller still gets a failure, not a crash.
    hr = E_UNEXPECTED;
  }
  if (FAILED(hr)) {
    VariantClear(&value);
    FillException(info, instance, hr, excep);
    return DISP_E_EXCEPTION;
  }
  if (has_retval && result)
    *result = value;
  else
    VariantClear(&value);
  return S_OK;
}

}  // namespace platform_typeinfo

PLATFORM_API HRESULT DispGetIDsOfNames(ITypeInfo *ptinfo, OLECHAR **rgszNames, UINT cNames, DISPID *rgdispid) {
  if (ptinfo == nullptr) return E_INVALIDARG;
  return ptinfo->GetIDsOfNames(rgszNames, cNames, rgdispid);
}

PLATFORM_API HRESULT DispInvoke(void *_this, ITypeInfo *ptinfo, DISPID dispidMember, WORD wFlags,
                                DISPPARAMS *pparams, VARIANT *pvarResult, EXCEPINFO *pexcepinfo, UINT *puArgErr) {
  if (ptinfo == nullptr) return E_INVALIDARG;
  return ptinfo->Invoke(_this, dispidMember, wFlags, pparams, pvarResult, pexcepinfo, puArgErr);
}
