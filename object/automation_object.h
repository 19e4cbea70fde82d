// The base of every automation class. A class names its dual interface, that interface's IID and
// its coclass once; the base gives it the usual interface map, IDispatch over the type library,
// error-info support for that interface, reports that name the interface and the coclass (whose
// registered ProgID is the error's source), and the guard its entry points run in.
//
//   class CThing : public AutomationObject<CThing, IThing, &IID_IThing, &CLSID_Thing> {
//    public:
//     STDMETHOD(get_Value)(LONG* ValueVal) override {
//       return Guarded([&] {
//         if (ValueVal == nullptr) return Fail(ServerDetail::kNullPointer);
//         *ValueVal = Value;
//         return S_OK;
//       });
//     }
//    protected:
//     explicit CThing(LONG value) : Value(value) {}
//    private:
//     LONG Value;
//   };
//   ObjectPtr<CThing> thing; HRESULT hr = MakeObject(&thing, 5);
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <new>

#include "com_object.h"
#include "dispatch_impl.h"
#include "error_reporter.h"
#include "support_error_info.h"

namespace tintra {

template <class T, class Itf, const IID* ItfIid, const CLSID* Coclass>
class AutomationObject : public ComObjectRoot,
                         public DispatchImpl<T, Itf, ItfIid>,
                         public SupportErrorInfoImpl<ItfIid>,
                         public ErrorReporter {
 public:
  static constexpr ErrorSource kErrorSource{ItfIid, Coclass};

  // The interface, IDispatch through it, error-info support. A class with more interfaces states
  // its own map, beginning with these rows.
  static const InterfaceEntry<T>* InterfaceMap() {
    static const InterfaceEntry<T> map[] = {
        MapEntry<T, Itf>(*ItfIid),
        MapEntry<T, Itf>(IID_IDispatch),
        MapEntry<T, ISupportErrorInfo>(IID_ISupportErrorInfo),
        {nullptr, nullptr},
    };
    return map;
  }

  // What the link's exchanges report through while they run an operation of this object.
  void ReportError(LONG category, LONG detail) override { tintra::ReportError(kErrorSource, category, detail); }

 protected:
  AutomationObject() = default;
  ~AutomationObject() = default;

  // Reports 400/detail and returns the detail's failure code (E_POINTER for kNullPointer, E_FAIL
  // for kSdkProblem).
  HRESULT Fail(ServerDetail detail) {
    ReportError(kCategoryServer, static_cast<LONG>(detail));
    return ServerDetailResult(detail);
  }
  // Reports 400/detail and returns `failure`: kSdkProblem passing on the code of the step that
  // failed.
  HRESULT Fail(ServerDetail detail, HRESULT failure) {
    ReportError(kCategoryServer, static_cast<LONG>(detail));
    return AsFailure(failure);
  }
  // Reports 600/detail and returns the code of the creation or interface request that failed.
  HRESULT Fail(ObjectDetail detail, HRESULT failure) {
    ReportError(kCategoryObject, static_cast<LONG>(detail));
    return AsFailure(failure);
  }

  // Runs the body of an entry point (a vtable method; late-bound calls arrive there too). No
  // exception leaves it: std::bad_alloc gives E_OUTOFMEMORY, anything else E_UNEXPECTED, both
  // reported as 400/404. A failure that nothing reported during the call leaves the thread with
  // no error information, so that an earlier description cannot be taken for it. A success
  // leaves the error information alone.
  template <class Body>
  HRESULT Guarded(Body&& body) noexcept {
    const unsigned long reports_before = ThreadReportCount();
    HRESULT hr = E_UNEXPECTED;
    try {
      hr = body();
    } catch (const std::bad_alloc&) {
      hr = Fail(ServerDetail::kSdkProblem, E_OUTOFMEMORY);
    } catch (...) {
      hr = Fail(ServerDetail::kSdkProblem, E_UNEXPECTED);
    }
    if (FAILED(hr) && ThreadReportCount() == reports_before) ClearThreadErrorInfo();
    return hr;
  }

 private:
  // A report is never followed by a success code, even when the step that failed handed one back.
  static HRESULT AsFailure(HRESULT failure) { return FAILED(failure) ? failure : E_UNEXPECTED; }
};

}  // namespace tintra
