// A test object implementing the sample IDL's ISample, with IDispatch served from the generated
// type information (DispGetIDsOfNames / DispInvoke), plus helpers to build DISPPARAMS.
#pragma once

#include "LateBindingSample.h"

#include <atomic>
#include <string>
#include <vector>

namespace late_binding_test {

typedef std::basic_string<OLECHAR> OleString;

// The sample library's type information for ISample (the dispatch view, as GetTypeInfoOfGuid
// gives it). The library lives for the whole test program.
ITypeInfo *SampleTypeInfo();
ITypeLib *SampleTypeLib();

class SampleObject final : public ISample, public ISupportErrorInfo {
 public:
  // `error_info`: whether the object says it sets error information (ISupportErrorInfo).
  static SampleObject *Create(bool error_info = true, LONG count = 7);

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void **ppv) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  // IDispatch
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT *pctinfo) override;
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo **ppTInfo) override;
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR *rgszNames, UINT cNames, LCID lcid,
                                          DISPID *rgDispId) override;
  HRESULT STDMETHODCALLTYPE Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags, DISPPARAMS *pDispParams,
                                   VARIANT *pVarResult, EXCEPINFO *pExcepInfo, UINT *puArgErr) override;
  // ISupportErrorInfo
  HRESULT STDMETHODCALLTYPE InterfaceSupportsErrorInfo(REFIID riid) override;
  // ISample
  HRESULT STDMETHODCALLTYPE get_Count(LONG *CountVal) override;
  HRESULT STDMETHODCALLTYPE put_Count(LONG newVal) override;
  HRESULT STDMETHODCALLTYPE get_Name(BSTR *NameVal) override;
  HRESULT STDMETHODCALLTYPE put_Name(BSTR newVal) override;
  HRESULT STDMETHODCALLTYPE Subtract(LONG FirstVal, double SecondVal, double *ResultVal) override;
  HRESULT STDMETHODCALLTYPE Configure(LONG NumberVal, BSTR TextVal, LONG RateVal, LONG *EchoVal) override;
  HRESULT STDMETHODCALLTYPE Fail(LONG CodeVal) override;
  HRESULT STDMETHODCALLTYPE GetPair(LONG *NumberVal, BSTR *TextVal) override;
  HRESULT STDMETHODCALLTYPE Describe(VARIANT AnyVal, BSTR *KindVal) override;
  HRESULT STDMETHODCALLTYPE get_Item(VARIANT IndexVal, ISample **ItemVal) override;
  HRESULT STDMETHODCALLTYPE put_WriteOnly(LONG newVal) override;
  HRESULT STDMETHODCALLTYPE Take(ISample *OtherVal, LONG *OtherCountVal) override;
  HRESULT STDMETHODCALLTYPE Scale(float FactorVal, short ShiftVal, VARIANT_BOOL OnVal, float *ScaledVal) override;

  // What the last calls received.
  LONG count = 0;
  OleString name = OLESTR("first");
  LONG last_number = 0;
  OleString last_text;
  LONG last_rate = 0;
  LONG write_only = 0;
  int calls = 0;

 private:
  SampleObject(bool error_info, LONG initial_count) : count(initial_count), error_info_(error_info) {}
  ~SampleObject() = default;
  HRESULT ReportFailure(HRESULT code, const OLECHAR *description);

  std::atomic<ULONG> refs_{1};
  bool error_info_;
};

// An object that is not an ISample, for interface-argument checks.
IUnknown *CreatePlainObject();

// Owns the arguments of one late-bound call, given in the order a caller writes them; builds
// DISPPARAMS in the reversed order automation uses.
class Args {
 public:
  Args() = default;
  ~Args();
  Args(const Args &) = delete;
  Args &operator=(const Args &) = delete;

  Args &I4(LONG v);
  Args &R8(double v);
  Args &Bool(bool v);
  Args &Str(const OLECHAR *v);
  Args &Missing();  // VT_ERROR / DISP_E_PARAMNOTFOUND
  Args &Unknown(IUnknown *v);  // AddRefs
  Args &Raw(const VARIANT &v);  // copied as it stands (no ownership of references)

  // Positional arguments; with `put`, the last one is the value (DISPID_PROPERTYPUT).
  DISPPARAMS Params(bool put = false);
  // rgvarg index of the i-th argument in caller order.
  UINT IndexOf(size_t i) const { return static_cast<UINT>(values_.size() - 1 - i); }

 private:
  Args &Add(const VARIANT &v, bool owned);
  std::vector<VARIANT> values_;  // caller order
  std::vector<bool> owned_;
  std::vector<VARIANT> reversed_;
  DISPID put_id_ = DISPID_PROPERTYPUT;
};

// The result of one call: presets the out-parameters to sentinels so that failures can be
// checked for what they leave behind.
struct Outcome {
  Outcome();
  ~Outcome();
  Outcome(const Outcome &) = delete;
  Outcome &operator=(const Outcome &) = delete;
  HRESULT hr = E_FAIL;
  VARIANT result;
  EXCEPINFO excep;
  UINT arg_err;
};

constexpr UINT kArgErrSentinel = 0xDEADu;
constexpr LONG kResultSentinel = 0x5EED;

// A failed call (and one without a result) leaves the caller's result variant as it was.
inline bool Untouched(const VARIANT &v) { return v.vt == VT_I4 && v.lVal == kResultSentinel; }

// Invokes `member` on `object` through its IDispatch.
void Call(IDispatch *object, DISPID member, WORD flags, Args &args, Outcome &out, bool put = false);

OleString Text(BSTR b);

}  // namespace late_binding_test
