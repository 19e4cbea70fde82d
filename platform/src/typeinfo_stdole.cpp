// The standard library every generated type library imports: IUnknown and IDispatch with the
// members a dual interface's dispatch view lists first, and the records those members name.
#include "typeinfo_internal.h"

namespace platform_typeinfo {

namespace {

constexpr GUID kStdoleLibid = {0x00020430, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// Indexes of the records below, referred to by the members' parameter types.
constexpr INT kGuidRecord = 2;
constexpr INT kDispParamsRecord = 3;
constexpr INT kExcepInfoRecord = 4;

#define STDOLE_PARAM(name, vt, depth, ref, flags) \
  { OLESTR(name), {vt, depth, ref}, flags, VT_EMPTY, 0, 0.0, nullptr }

const PlatformParamInfo kQueryInterfaceParams[] = {
    STDOLE_PARAM("riid", VT_USERDEFINED, 1, kGuidRecord, PARAMFLAG_FIN),
    STDOLE_PARAM("ppvObj", VT_VOID, 2, PLATFORM_TYPEREF_NONE, PARAMFLAG_FOUT),
};
const PlatformParamInfo kGetTypeInfoCountParams[] = {
    STDOLE_PARAM("pctinfo", VT_UINT, 1, PLATFORM_TYPEREF_NONE, PARAMFLAG_FOUT),
};
const PlatformParamInfo kGetTypeInfoParams[] = {
    STDOLE_PARAM("itinfo", VT_UINT, 0, PLATFORM_TYPEREF_NONE, PARAMFLAG_FIN),
    STDOLE_PARAM("lcid", VT_UI4, 0, PLATFORM_TYPEREF_NONE, PARAMFLAG_FIN),
    STDOLE_PARAM("pptinfo", VT_VOID, 2, PLATFORM_TYPEREF_NONE, PARAMFLAG_FOUT),
};
const PlatformParamInfo kGetIDsOfNamesParams[] = {
    STDOLE_PARAM("riid", VT_USERDEFINED, 1, kGuidRecord, PARAMFLAG_FIN),
    STDOLE_PARAM("rgszNames", VT_I1, 2, PLATFORM_TYPEREF_NONE, PARAMFLAG_FIN),
    STDOLE_PARAM("cNames", VT_UINT, 0, PLATFORM_TYPEREF_NONE, PARAMFLAG_FIN),
    STDOLE_PARAM("lcid", VT_UI4, 0, PLATFORM_TYPEREF_NONE, PARAMFLAG_FIN),
    STDOLE_PARAM("rgdispid", VT_I4, 1, PLATFORM_TYPEREF_NONE, PARAMFLAG_FOUT),
};
const PlatformParamInfo kInvokeParams[] = {
    STDOLE_PARAM("dispidMember", VT_I4, 0, PLATFORM_TYPEREF_NONE, PARAMFLAG_FIN),
    STDOLE_PARAM("riid", VT_USERDEFINED, 1, kGuidRecord, PARAMFLAG_FIN),
    STDOLE_PARAM("lcid", VT_UI4, 0, PLATFORM_TYPEREF_NONE, PARAMFLAG_FIN),
    STDOLE_PARAM("wFlags", VT_UI2, 0, PLATFORM_TYPEREF_NONE, PARAMFLAG_FIN),
    STDOLE_PARAM("pdispparams", VT_USERDEFINED, 1, kDispParamsRecord, PARAMFLAG_FIN),
    STDOLE_PARAM("pvarResult", VT_VARIANT, 1, PLATFORM_TYPEREF_NONE, PARAMFLAG_FOUT),
    STDOLE_PARAM("pexcepinfo", VT_USERDEFINED, 1, kExcepInfoRecord, PARAMFLAG_FOUT),
    STDOLE_PARAM("puArgErr", VT_UINT, 1, PLATFORM_TYPEREF_NONE, PARAMFLAG_FOUT),
};

#undef STDOLE_PARAM

const PlatformFuncInfo kIUnknownFuncs[] = {
    {OLESTR("QueryInterface"), nullptr, 0x60000000, INVOKE_FUNC, FUNCFLAG_FRESTRICTED, 0, VT_HRESULT,
     kQueryInterfaceParams, 2, nullptr},
    {OLESTR("AddRef"), nullptr, 0x60000001, INVOKE_FUNC, FUNCFLAG_FRESTRICTED, 1, VT_UI4, nullptr, 0, nullptr},
    {OLESTR("Release"), nullptr, 0x60000002, INVOKE_FUNC, FUNCFLAG_FRESTRICTED, 2, VT_UI4, nullptr, 0, nullptr},
};

const PlatformFuncInfo kIDispatchFuncs[] = {
    {OLESTR("GetTypeInfoCount"), nullptr, 0x60010000, INVOKE_FUNC, FUNCFLAG_FRESTRICTED, 3, VT_HRESULT,
     kGetTypeInfoCountParams, 1, nullptr},
    {OLESTR("GetTypeInfo"), nullptr, 0x60010001, INVOKE_FUNC, FUNCFLAG_FRESTRICTED, 4, VT_HRESULT,
     kGetTypeInfoParams, 3, nullptr},
    {OLESTR("GetIDsOfNames"), nullptr, 0x60010002, INVOKE_FUNC, FUNCFLAG_FRESTRICTED, 5, VT_HRESULT,
     kGetIDsOfNamesParams, 5, nullptr},
    {OLESTR("Invoke"), nullptr, 0x60010003, INVOKE_FUNC, FUNCFLAG_FRESTRICTED, 6, VT_HRESULT, kInvokeParams, 8,
     nullptr},
};

const PlatformImplTypeInfo kIDispatchBase[] = {{kStdoleIUnknown, 0}};

const PlatformTypeInfoData kStdoleTypes[] = {
    {OLESTR("IUnknown"), nullptr, &IID_IUnknown, TKIND_INTERFACE, TYPEFLAG_FHIDDEN, 0, 0, kIUnknownFuncs, 3, nullptr,
     0},
    {OLESTR("IDispatch"), nullptr, &IID_IDispatch, TKIND_INTERFACE, TYPEFLAG_FDISPATCHABLE, 0, 0, kIDispatchFuncs, 4,
     kIDispatchBase, 1},
    {OLESTR("GUID"), nullptr, &GUID_NULL, TKIND_RECORD, 0, 0, 0, nullptr, 0, nullptr, 0},
    {OLESTR("DISPPARAMS"), nullptr, &GUID_NULL, TKIND_RECORD, 0, 0, 0, nullptr, 0, nullptr, 0},
    {OLESTR("EXCEPINFO"), nullptr, &GUID_NULL, TKIND_RECORD, 0, 0, 0, nullptr, 0, nullptr, 0},
};

const PlatformTypeLib kStdole = {
    PLATFORM_TYPELIB_FORMAT, &kStdoleLibid, OLESTR("stdole"), OLESTR("OLE Automation"), 0, 2, 0, 0,
    kStdoleTypes, sizeof(kStdoleTypes) / sizeof(kStdoleTypes[0])};

}  // namespace

TypeLibImpl &Stdole() {
  // Never released: type infos anywhere in the process may refer to it until the end.
  static TypeLibImpl *lib = new TypeLibImpl(&kStdole, nullptr, true);
  return *lib;
}

}  // namespace platform_typeinfo
