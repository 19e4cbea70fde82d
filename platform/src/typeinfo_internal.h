// The type library and type information objects over a generated PlatformTypeLib description,
// shared by the loading, description and invocation sources.
#pragma once

#include <platform/automation.h>
#include <platform/typeinfo.h>

#include <atomic>
#include <string>
#include <vector>

namespace platform_typeinfo {

typedef std::basic_string<OLECHAR> OleString;

// Names of the type library compare case-insensitively over ASCII letters, like automation's.
bool NamesEqual(const OLECHAR *a, const OLECHAR *b);

// BSTR copy of a description text; a null text gives a null BSTR.
BSTR CopyText(const OLECHAR *text);

class TypeLibImpl;

// One function as a type info shows it: the description and the library it comes from (a
// dual interface's dispatch view also shows the inherited IUnknown and IDispatch members).
struct VisibleFunc {
  const PlatformFuncInfo *func;
  const TypeLibImpl *source;
};

class TypeInfoImpl final : public ITypeInfo {
 public:
  // `vtable_view` selects the vtable half of a dual interface; other types have one view.
  TypeInfoImpl(TypeLibImpl *lib, UINT index, bool vtable_view);

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void **ppv) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  // ITypeInfo
  HRESULT STDMETHODCALLTYPE GetTypeAttr(TYPEATTR **ppTypeAttr) override;
  HRESULT STDMETHODCALLTYPE GetTypeComp(ITypeComp **ppTComp) override;
  HRESULT STDMETHODCALLTYPE GetFuncDesc(UINT index, FUNCDESC **ppFuncDesc) override;
  HRESULT STDMETHODCALLTYPE GetVarDesc(UINT index, VARDESC **ppVarDesc) override;
  HRESULT STDMETHODCALLTYPE GetNames(MEMBERID memid, BSTR *rgBstrNames, UINT cMaxNames, UINT *pcNames) override;
  HRESULT STDMETHODCALLTYPE GetRefTypeOfImplType(UINT index, HREFTYPE *pRefType) override;
  HRESULT STDMETHODCALLTYPE GetImplTypeFlags(UINT index, INT *pImplTypeFlags) override;
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(LPOLESTR *rgszNames, UINT cNames, MEMBERID *pMemId) override;
  HRESULT STDMETHODCALLTYPE Invoke(PVOID pvInstance, MEMBERID memid, WORD wFlags, DISPPARAMS *pDispParams,
                                   VARIANT *pVarResult, EXCEPINFO *pExcepInfo, UINT *puArgErr) override;
  HRESULT STDMETHODCALLTYPE GetDocumentation(MEMBERID memid, BSTR *pBstrName, BSTR *pBstrDocString,
                                             DWORD *pdwHelpContext, BSTR *pBstrHelpFile) override;
  HRESULT STDMETHODCALLTYPE GetDllEntry(MEMBERID memid, INVOKEKIND invKind, BSTR *pBstrDllName, BSTR *pBstrName,
                                        WORD *pwOrdinal) override;
  HRESULT STDMETHODCALLTYPE GetRefTypeInfo(HREFTYPE hRefType, ITypeInfo **ppTInfo) override;
  HRESULT STDMETHODCALLTYPE AddressOfMember(MEMBERID memid, INVOKEKIND invKind, PVOID *ppv) override;
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown *pUnkOuter, REFIID riid, PVOID *ppvObj) override;
  HRESULT STDMETHODCALLTYPE GetMops(MEMBERID memid, BSTR *pBstrMops) override;
  HRESULT STDMETHODCALLTYPE GetContainingTypeLib(ITypeLib **ppTLib, UINT *pIndex) override;
  void STDMETHODCALLTYPE ReleaseTypeAttr(TYPEATTR *pTypeAttr) override;
  void STDMETHODCALLTYPE ReleaseFuncDesc(FUNCDESC *pFuncDesc) override;
  void STDMETHODCALLTYPE ReleaseVarDesc(VARDESC *pVarDesc) override;

  const PlatformTypeInfoData &Data() const { return *data_; }
  TypeLibImpl &Lib() const { return *lib_; }
  // The kind this view reports (a dual interface's dispatch view is TKIND_DISPATCH).
  TYPEKIND Kind() const;
  bool IsDualDispatchView() const;
  // The first function with this member id that answers one of the invoke flags, or null.
  const PlatformFuncInfo *FindFunc(MEMBERID memid, WORD invoke_flags) const;

 private:
  ~TypeInfoImpl();
  bool DispatchForm() const;  // functions shown as the dispatch view shows them
  const VisibleFunc *FirstWithMemid(MEMBERID memid) const;

  std::atomic<ULONG> refs_{1};
  TypeLibImpl *lib_;
  UINT index_;
  bool vtable_view_;
  const PlatformTypeInfoData *data_;
  std::vector<VisibleFunc> funcs_;
};

class TypeLibImpl final : public ITypeLib {
 public:
  // Takes over `module` (a loaded module handle, or null), which is freed with the library.
  TypeLibImpl(const PlatformTypeLib *data, void *module, bool immortal = false);

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void **ppv) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  // ITypeLib
  UINT STDMETHODCALLTYPE GetTypeInfoCount() override;
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, ITypeInfo **ppTInfo) override;
  HRESULT STDMETHODCALLTYPE GetTypeInfoType(UINT index, TYPEKIND *pTKind) override;
  HRESULT STDMETHODCALLTYPE GetTypeInfoOfGuid(REFGUID guid, ITypeInfo **ppTinfo) override;
  HRESULT STDMETHODCALLTYPE GetLibAttr(TLIBATTR **ppTLibAttr) override;
  HRESULT STDMETHODCALLTYPE GetTypeComp(ITypeComp **ppTComp) override;
  HRESULT STDMETHODCALLTYPE GetDocumentation(INT index, BSTR *pBstrName, BSTR *pBstrDocString,
                                             DWORD *pdwHelpContext, BSTR *pBstrHelpFile) override;
  HRESULT STDMETHODCALLTYPE IsName(LPOLESTR szNameBuf, ULONG lHashVal, BOOL *pfName) override;
  HRESULT STDMETHODCALLTYPE FindName(LPOLESTR szNameBuf, ULONG lHashVal, ITypeInfo **ppTInfo, MEMBERID *rgMemId,
                                     USHORT *pcFound) override;
  void STDMETHODCALLTYPE ReleaseTLibAttr(TLIBATTR *pTLibAttr) override;

  const PlatformTypeLib &Data() const { return *data_; }
  bool IsStdole() const;

  // Type references: which library, which type, which view.
  HREFTYPE RefTo(INT type_index, bool vtable_view) const;
  static HRESULT Resolve(HREFTYPE href, TypeLibImpl &from, ITypeInfo **out);

 private:
  ~TypeLibImpl();

  std::atomic<ULONG> refs_{1};
  const PlatformTypeLib *data_;
  void *module_;
  bool immortal_;
};

// The built-in standard library (IUnknown, IDispatch and the records their members use), which
// every generated library imports. It lives for the whole process.
TypeLibImpl &Stdole();
// Index of IUnknown / IDispatch in Stdole().
constexpr INT kStdoleIUnknown = 0;
constexpr INT kStdoleIDispatch = 1;

// A parameter's declared default as a VARIANT (VT_EMPTY when it cannot be made): E_OUTOFMEMORY,
// or DISP_E_TYPEMISMATCH for a default type descriptions do not use.
HRESULT DefaultVariant(const PlatformParamInfo &p, VARIANT &out);

// Checks a description from a module before it is trusted: counts, pointers, indexes.
bool DescriptionIsSound(const PlatformTypeLib *data);

// Late-bound call through the vtable (dispinvoke.cpp).
HRESULT InvokeThroughTypeInfo(const TypeInfoImpl &info, void *instance, MEMBERID memid, WORD flags,
                              DISPPARAMS *params, VARIANT *result, EXCEPINFO *excep, UINT *arg_err);

}  // namespace platform_typeinfo
