/*
 * Implements a small COM object that records what reaches it, and the helpers that build
 * late-bound calls and hold their results. Call takes the parameters from Args and invokes the
 * object, which forwards to DispInvoke with the shared type information, and that reaches the
 * typed ISample member. Those members increase calls before any check, so a refused call can be
 * told from one that arrived. Failures with a description go through ReportFailure, which leaves
 * an error object on the thread. Args must outlive the call, because the parameters point into it.
 */
#include "sample_object.h"

#include <cstdlib>
#include <string>

extern "C" const PlatformTypeLib PlatformTypeLibResource;

namespace late_binding_test {

// The library is created on first use and then shared. Its reference is kept for the life of the
// process, and a failure aborts because nothing could be dispatched without it.
ITypeLib *SampleTypeLib() {
  static ITypeLib *lib = [] {
    ITypeLib *created = nullptr;
    if (FAILED(PlatformCreateTypeLib(&PlatformTypeLibResource, &created))) std::abort();
    return created;
  }();
  return lib;
}

// Callers borrow this pointer: the cached reference belongs to the static, so whoever hands it on
// must call AddRef first, as GetTypeInfo does.
ITypeInfo *SampleTypeInfo() {
  static ITypeInfo *info = [] {
    ITypeInfo *found = nullptr;
    if (FAILED(SampleTypeLib()->GetTypeInfoOfGuid(IID_ISample, &found))) std::abort();
    return found;
  }();
  return info;
}

SampleObject *SampleObject::Create(bool error_info, LONG count) { return new SampleObject(error_info, count); }

HRESULT STDMETHODCALLTYPE SampleObject::QueryInterface(REFIID riid, void **ppv) {
  if (ppv == nullptr) return E_POINTER;
  *ppv = nullptr;
  // These three interfaces share one pointer, which keeps the object's COM identity stable.
  // ISupportErrorInfo is offered only if the object was created with error_info_ set.
  if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IID_ISample)
    *ppv = static_cast<ISample *>(this);
  else if (riid == IID_ISupportErrorInfo && error_info_)
    *ppv = static_cast<ISupportErrorInfo *>(this);
  else
    return E_NOINTERFACE;
  AddRef();
  return S_OK;
}

ULONG STDMETHODCALLTYPE SampleObject::AddRef() { return ++refs_; }

ULONG STDMETHODCALLTYPE SampleObject::Release() {
  // The count is copied first because refs_ no longer exists after delete.
  ULONG left = --refs_;
  if (left == 0) delete this;
  return left;
}

HRESULT STDMETHODCALLTYPE SampleObject::GetTypeInfoCount(UINT *pctinfo) {
  if (pctinfo == nullptr) return E_POINTER;
  *pctinfo = 1;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE SampleObject::GetTypeInfo(UINT iTInfo, LCID, ITypeInfo **ppTInfo) {
  if (ppTInfo == nullptr) return E_POINTER;
  *ppTInfo = nullptr;
  if (iTInfo != 0) return DISP_E_BADINDEX;
  SampleTypeInfo()->AddRef();
  *ppTInfo = SampleTypeInfo();
  return S_OK;
}

HRESULT STDMETHODCALLTYPE SampleObject::GetIDsOfNames(REFIID, LPOLESTR *rgszNames, UINT cNames, LCID,
                                                      DISPID *rgDispId) {
  return DispGetIDsOfNames(SampleTypeInfo(), rgszNames, cNames, rgDispId);
}

HRESULT STDMETHODCALLTYPE SampleObject::Invoke(DISPID dispIdMember, REFIID, LCID, WORD wFlags,
                                               DISPPARAMS *pDispParams, VARIANT *pVarResult, EXCEPINFO *pExcepInfo,
                                               UINT *puArgErr) {
  // The cast matters: the type information describes ISample, so the instance passed with it must
  // be that interface pointer.
  return DispInvoke(static_cast<ISample *>(this), SampleTypeInfo(), dispIdMember, wFlags, pDispParams, pVarResult,
                    pExcepInfo, puArgErr);
}

HRESULT STDMETHODCALLTYPE SampleObject::InterfaceSupportsErrorInfo(REFIID riid) {
  return riid == IID_ISample ? S_OK : S_FALSE;
}

// Returns the code it was given, so a member can report and return in one statement. If the error
// object cannot be made, the code is still returned, only without a description.
HRESULT SampleObject::ReportFailure(HRESULT code, const OLECHAR *description) {
  ICreateErrorInfo *create = nullptr;
  if (SUCCEEDED(CreateErrorInfo(&create))) {
    create->SetGUID(IID_ISample);
    create->SetSource(const_cast<LPOLESTR>(OLESTR("LateBindingSample.Sample")));
    create->SetDescription(const_cast<LPOLESTR>(description));
    IErrorInfo *info = nullptr;
    if (SUCCEEDED(create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void **>(&info)))) {
      SetErrorInfo(0, info);
      // SetErrorInfo holds a reference of its own, so the local one is dropped.
      info->Release();
    }
    create->Release();
  }
  return code;
}

HRESULT STDMETHODCALLTYPE SampleObject::get_Count(LONG *CountVal) {
  ++calls;
  if (CountVal == nullptr) return E_POINTER;
  *CountVal = count;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE SampleObject::put_Count(LONG newVal) {
  ++calls;
  if (newVal < 0) return ReportFailure(E_INVALIDARG, OLESTR("--negative count\n--check value"));
  count = newVal;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE SampleObject::get_Name(BSTR *NameVal) {
  ++calls;
  if (NameVal == nullptr) return E_POINTER;
  *NameVal = SysAllocString(name.c_str());
  return *NameVal ? S_OK : E_OUTOFMEMORY;
}

HRESULT STDMETHODCALLTYPE SampleObject::put_Name(BSTR newVal) {
  ++calls;
  name = Text(newVal);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE SampleObject::Subtract(LONG FirstVal, double SecondVal, double *ResultVal) {
  ++calls;
  if (ResultVal == nullptr) return E_POINTER;
  *ResultVal = FirstVal - SecondVal;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE SampleObject::Configure(LONG NumberVal, BSTR TextVal, LONG RateVal, LONG *EchoVal) {
  ++calls;
  if (EchoVal == nullptr) return E_POINTER;
  last_number = NumberVal;
  last_text = Text(TextVal);
  last_rate = RateVal;
  *EchoVal = RateVal;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE SampleObject::Fail(LONG CodeVal) {
  ++calls;
  return ReportFailure(static_cast<HRESULT>(CodeVal), OLESTR("--sample failure\n--on purpose"));
}

HRESULT STDMETHODCALLTYPE SampleObject::GetPair(LONG *NumberVal, BSTR *TextVal) {
  ++calls;
  // Both pointers are tested before either is written, so a failed call leaves the caller's
  // variables alone.
  if (NumberVal == nullptr || TextVal == nullptr) return E_POINTER;
  *NumberVal = 42;
  *TextVal = SysAllocString(OLESTR("pair"));
  return S_OK;
}

HRESULT STDMETHODCALLTYPE SampleObject::Describe(VARIANT AnyVal, BSTR *KindVal) {
  ++calls;
  if (KindVal == nullptr) return E_POINTER;
  std::string kind;
  // This pair of type and code is the Automation marker for an omitted optional argument.
  if (AnyVal.vt == VT_ERROR && AnyVal.scode == DISP_E_PARAMNOTFOUND)
    kind = "missing";
  else if (AnyVal.vt == VT_I4)
    kind = "I4:" + std::to_string(AnyVal.lVal);
  else if (AnyVal.vt == VT_BSTR)
    kind = "BSTR";
  else
    kind = "vt" + std::to_string(AnyVal.vt);
  *KindVal = SysAllocString(OleString(kind.begin(), kind.end()).c_str());
  return S_OK;
}

HRESULT STDMETHODCALLTYPE SampleObject::get_Item(VARIANT IndexVal, ISample **ItemVal) {
  ++calls;
  if (ItemVal == nullptr) return E_POINTER;
  *ItemVal = nullptr;
  // Indexes start at 1. Index 4 gives an object with a count of 40, whose initial reference goes
  // to the caller.
  if (IndexVal.vt != VT_I4 || IndexVal.lVal < 1) return ReportFailure(E_INVALIDARG, OLESTR("--invalid index"));
  *ItemVal = Create(true, IndexVal.lVal * 10);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE SampleObject::put_WriteOnly(LONG newVal) {
  ++calls;
  write_only = newVal;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE SampleObject::Take(ISample *OtherVal, LONG *OtherCountVal) {
  ++calls;
  if (OtherCountVal == nullptr) return E_POINTER;
  *OtherCountVal = -1;
  // The other object's get_Count also increases that object's own calls.
  if (OtherVal) return OtherVal->get_Count(OtherCountVal);
  return S_OK;
}

// The shift is added only when OnVal is exactly VARIANT_TRUE, so 1.5 with -2 and true gives -0.5.
HRESULT STDMETHODCALLTYPE SampleObject::Scale(float FactorVal, short ShiftVal, VARIANT_BOOL OnVal, float *ScaledVal) {
  ++calls;
  if (ScaledVal == nullptr) return E_POINTER;
  *ScaledVal = OnVal == VARIANT_TRUE ? FactorVal + static_cast<float>(ShiftVal) : FactorVal;
  return S_OK;
}

namespace {

// An object that supports nothing beyond IUnknown, for testing arguments whose interface query
// must fail.
class PlainObject final : public IUnknown {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void **ppv) override {
    if (ppv == nullptr) return E_POINTER;
    *ppv = nullptr;
    if (riid != IID_IUnknown) return E_NOINTERFACE;
    *ppv = this;
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

 private:
  std::atomic<ULONG> refs_{1};
};

}  // namespace

IUnknown *CreatePlainObject() { return new PlainObject(); }

// Clears only the values that Args built itself; those added through Raw still belong to the
// caller.
Args::~Args() {
  for (size_t i = 0; i < values_.size(); ++i)
    if (owned_[i]) VariantClear(&values_[i]);
}

// values_ and owned_ grow together and share their indexes, which the destructor relies on.
Args &Args::Add(const VARIANT &v, bool owned) {
  values_.push_back(v);
  owned_.push_back(owned);
  return *this;
}

Args &Args::I4(LONG v) {
  VARIANT x;
  VariantInit(&x);
  x.vt = VT_I4;
  x.lVal = v;
  return Add(x, true);
}

Args &Args::R8(double v) {
  VARIANT x;
  VariantInit(&x);
  x.vt = VT_R8;
  x.dblVal = v;
  return Add(x, true);
}

Args &Args::Bool(bool v) {
  VARIANT x;
  VariantInit(&x);
  x.vt = VT_BOOL;
  x.boolVal = v ? VARIANT_TRUE : VARIANT_FALSE;
  return Add(x, true);
}

Args &Args::Str(const OLECHAR *v) {
  VARIANT x;
  VariantInit(&x);
  x.vt = VT_BSTR;
  x.bstrVal = SysAllocString(v);
  return Add(x, true);
}

Args &Args::Missing() {
  VARIANT x;
  VariantInit(&x);
  x.vt = VT_ERROR;
  x.scode = DISP_E_PARAMNOTFOUND;
  return Add(x, true);
}

Args &Args::Unknown(IUnknown *v) {
  VARIANT x;
  VariantInit(&x);
  x.vt = VT_UNKNOWN;
  x.punkVal = v;
  // The destructor's VariantClear releases one reference, so one is taken here and the caller
  // keeps its own.
  if (v) v->AddRef();
  return Add(x, true);
}

Args &Args::Raw(const VARIANT &v) { return Add(v, false); }

// Arguments are added in declaration order, but rgvarg wants them reversed: (10, 0.25) becomes
// {0.25, 10}. The copies are shallow and live in reversed_, so the result is valid only until the
// next Params call or the end of this Args.
DISPPARAMS Args::Params(bool put) {
  reversed_.assign(values_.rbegin(), values_.rend());
  DISPPARAMS p{};
  p.cArgs = static_cast<UINT>(reversed_.size());
  p.rgvarg = reversed_.empty() ? nullptr : reversed_.data();
  if (put) {
    // The assigned value is the named argument, which comes first in rgvarg.
    p.cNamedArgs = 1;
    p.rgdispidNamedArgs = &put_id_;
  }
  return p;
}

Outcome::Outcome() : arg_err(kArgErrSentinel) {
  VariantInit(&result);
  result.vt = VT_I4;  // a sentinel value; it must not survive a failure
  result.lVal = kResultSentinel;
  // Zeroed strings let the destructor free all three even if the call filled none, since
  // SysFreeString accepts null.
  std::memset(&excep, 0, sizeof excep);
}

Outcome::~Outcome() {
  VariantClear(&result);
  SysFreeString(excep.bstrSource);
  SysFreeString(excep.bstrDescription);
  SysFreeString(excep.bstrHelpFile);
}

void Call(IDispatch *object, DISPID member, WORD flags, Args &args, Outcome &out, bool put) {
  DISPPARAMS params = args.Params(put);
  out.hr = object->Invoke(member, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, &out.result, &out.excep,
                          &out.arg_err);
}

// Takes the length from the BSTR, so embedded zero characters survive; a null BSTR counts as an
// empty string.
OleString Text(BSTR b) { return b ? OleString(b, SysStringLen(b)) : OleString(); }

}  // namespace late_binding_test
