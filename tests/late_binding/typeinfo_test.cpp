// What the type information says about the sample library: library and type attributes, the
// two views of a dual interface, member descriptions, names, documentation and references.
#include "sample_object.h"

#include <gtest/gtest.h>

namespace late_binding_test {
namespace {

class TypeInformation : public ::testing::Test {
 protected:
  void SetUp() override {
    lib_ = SampleTypeLib();
    ASSERT_EQ(lib_->GetTypeInfoOfGuid(IID_ISample, &dispatch_), S_OK);
    HREFTYPE href = 0;
    ASSERT_EQ(dispatch_->GetRefTypeOfImplType(static_cast<UINT>(-1), &href), S_OK);
    ASSERT_EQ(dispatch_->GetRefTypeInfo(href, &vtable_), S_OK);
  }
  void TearDown() override {
    if (vtable_) vtable_->Release();
    if (dispatch_) dispatch_->Release();
  }

  // The function with this member id and invoke kind, or null.
  FUNCDESC *Find(ITypeInfo *info, MEMBERID memid, INVOKEKIND kind) {
    TYPEATTR *attr = nullptr;
    if (FAILED(info->GetTypeAttr(&attr))) return nullptr;
    WORD count = attr->cFuncs;
    info->ReleaseTypeAttr(attr);
    for (UINT i = 0; i < count; ++i) {
      FUNCDESC *f = nullptr;
      if (FAILED(info->GetFuncDesc(i, &f))) return nullptr;
      if (f->memid == memid && f->invkind == kind) return f;
      info->ReleaseFuncDesc(f);
    }
    return nullptr;
  }

  std::vector<OleString> Names(ITypeInfo *info, MEMBERID memid) {
    BSTR names[8] = {};
    UINT got = 0;
    std::vector<OleString> out;
    if (FAILED(info->GetNames(memid, names, 8, &got))) return out;
    for (UINT i = 0; i < got; ++i) {
      out.push_back(Text(names[i]));
      SysFreeString(names[i]);
    }
    return out;
  }

  ITypeLib *lib_ = nullptr;
  ITypeInfo *dispatch_ = nullptr;
  ITypeInfo *vtable_ = nullptr;
};

TEST_F(TypeInformation, LibraryAttributesComeFromTheIdl) {
  TLIBATTR *attr = nullptr;
  ASSERT_EQ(lib_->GetLibAttr(&attr), S_OK);
  EXPECT_EQ(attr->guid, LIBID_LATEBINDINGSAMPLELib);
  EXPECT_EQ(attr->lcid, 1033u);
  EXPECT_EQ(attr->wMajorVerNum, 1);
  EXPECT_EQ(attr->wMinorVerNum, 1);
  EXPECT_EQ(attr->syskind, SYS_WIN64);
  lib_->ReleaseTLibAttr(attr);
  BSTR name = nullptr, doc = nullptr;
  ASSERT_EQ(lib_->GetDocumentation(-1, &name, &doc, nullptr, nullptr), S_OK);
  EXPECT_EQ(Text(name), OLESTR("LATEBINDINGSAMPLELib"));
  EXPECT_EQ(Text(doc), OLESTR("LateBindingSample 1.1 Type Library"));
  SysFreeString(name);
  SysFreeString(doc);
}

TEST_F(TypeInformation, TypesAreListedInIdlOrderWithTheirKinds) {
  ASSERT_EQ(lib_->GetTypeInfoCount(), 3u);
  const struct {
    const OLECHAR *name;
    TYPEKIND kind;
    const GUID *guid;
  } expected[] = {
      {OLESTR("Sample"), TKIND_COCLASS, &CLSID_Sample},
      {OLESTR("ISample"), TKIND_DISPATCH, &IID_ISample},
      {OLESTR("_ISampleEvents"), TKIND_DISPATCH, &DIID__ISampleEvents},
  };
  for (UINT i = 0; i < 3; ++i) {
    TYPEKIND kind = TKIND_MAX;
    ASSERT_EQ(lib_->GetTypeInfoType(i, &kind), S_OK);
    EXPECT_EQ(kind, expected[i].kind);
    ITypeInfo *info = nullptr;
    ASSERT_EQ(lib_->GetTypeInfo(i, &info), S_OK);
    TYPEATTR *attr = nullptr;
    ASSERT_EQ(info->GetTypeAttr(&attr), S_OK);
    EXPECT_EQ(attr->guid, *expected[i].guid);
    EXPECT_EQ(attr->typekind, expected[i].kind);
    info->ReleaseTypeAttr(attr);
    BSTR name = nullptr;
    ASSERT_EQ(info->GetDocumentation(MEMBERID_NIL, &name, nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(Text(name), expected[i].name);
    SysFreeString(name);
    info->Release();
  }
}

TEST_F(TypeInformation, OutOfRangeRequestsFailAndClearTheirResult) {
  ITypeInfo *info = reinterpret_cast<ITypeInfo *>(0x1);
  EXPECT_EQ(lib_->GetTypeInfo(3, &info), TYPE_E_ELEMENTNOTFOUND);
  EXPECT_EQ(info, nullptr);
  TYPEKIND kind = TKIND_MAX;
  EXPECT_EQ(lib_->GetTypeInfoType(7, &kind), TYPE_E_ELEMENTNOTFOUND);
  EXPECT_EQ(lib_->GetDocumentation(3, nullptr, nullptr, nullptr, nullptr), TYPE_E_ELEMENTNOTFOUND);
  info = reinterpret_cast<ITypeInfo *>(0x1);
  EXPECT_EQ(lib_->GetTypeInfoOfGuid(GUID_NULL, &info), TYPE_E_ELEMENTNOTFOUND);
  EXPECT_EQ(info, nullptr);
  EXPECT_EQ(lib_->GetTypeInfo(0, nullptr), E_INVALIDARG);

  FUNCDESC *f = reinterpret_cast<FUNCDESC *>(0x1);
  EXPECT_EQ(vtable_->GetFuncDesc(13, &f), TYPE_E_ELEMENTNOTFOUND);
  EXPECT_EQ(f, nullptr);
  EXPECT_EQ(dispatch_->GetFuncDesc(20, &f), TYPE_E_ELEMENTNOTFOUND);
  EXPECT_EQ(vtable_->GetFuncDesc(0, nullptr), E_INVALIDARG);
  HREFTYPE href = 0;
  EXPECT_EQ(vtable_->GetRefTypeOfImplType(static_cast<UINT>(-1), &href), TYPE_E_ELEMENTNOTFOUND);
  EXPECT_EQ(vtable_->GetRefTypeOfImplType(1, &href), TYPE_E_ELEMENTNOTFOUND);
  for (HREFTYPE bad : {HREFTYPE(0), HREFTYPE(0x2), HREFTYPE(0x7FFFFFFC), HREFTYPE(0xFFFFFFFF)}) {
    info = reinterpret_cast<ITypeInfo *>(0x1);
    EXPECT_EQ(vtable_->GetRefTypeInfo(bad, &info), TYPE_E_ELEMENTNOTFOUND) << bad;
    EXPECT_EQ(info, nullptr);
  }
  BSTR names[2] = {};
  UINT got = 9;
  EXPECT_EQ(vtable_->GetNames(555, names, 2, &got), TYPE_E_ELEMENTNOTFOUND);
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(vtable_->GetDocumentation(555, nullptr, nullptr, nullptr, nullptr), TYPE_E_ELEMENTNOTFOUND);
}

TEST_F(TypeInformation, DualInterfaceHasADispatchAndAVtableView) {
  const struct {
    ITypeInfo *info;
    TYPEKIND kind;
    WORD funcs;
    WORD vft_slots;
    WORD flags;
  } views[] = {
      {dispatch_, TKIND_DISPATCH, 7 + 13, 7,
       TYPEFLAG_FDUAL | TYPEFLAG_FNONEXTENSIBLE | TYPEFLAG_FDISPATCHABLE},
      {vtable_, TKIND_INTERFACE, 13, 7 + 13,
       TYPEFLAG_FDUAL | TYPEFLAG_FNONEXTENSIBLE | TYPEFLAG_FDISPATCHABLE | TYPEFLAG_FOLEAUTOMATION},
  };
  for (const auto &v : views) {
    ITypeInfo *info = v.info;
    TYPEATTR *attr = nullptr;
    ASSERT_EQ(info->GetTypeAttr(&attr), S_OK);
    EXPECT_EQ(attr->typekind, v.kind);
    EXPECT_EQ(attr->cFuncs, v.funcs);
    EXPECT_EQ(attr->cbSizeVft, v.vft_slots * sizeof(void *));
    EXPECT_EQ(attr->wTypeFlags, v.flags);
    EXPECT_EQ(attr->cImplTypes, 1);
    info->ReleaseTypeAttr(attr);
    HREFTYPE base = 0;
    ASSERT_EQ(info->GetRefTypeOfImplType(0, &base), S_OK);
    ITypeInfo *dispatch = nullptr;
    ASSERT_EQ(info->GetRefTypeInfo(base, &dispatch), S_OK);
    BSTR name = nullptr;
    dispatch->GetDocumentation(MEMBERID_NIL, &name, nullptr, nullptr, nullptr);
    EXPECT_EQ(Text(name), OLESTR("IDispatch"));
    SysFreeString(name);
    dispatch->Release();
  }
}

TEST_F(TypeInformation, DispatchViewListsTheInheritedMembersFirst) {
  const OLECHAR *inherited[] = {OLESTR("QueryInterface"), OLESTR("AddRef"), OLESTR("Release"),
                                OLESTR("GetTypeInfoCount"), OLESTR("GetTypeInfo"), OLESTR("GetIDsOfNames"),
                                OLESTR("Invoke")};
  for (UINT i = 0; i < 7; ++i) {
    FUNCDESC *f = nullptr;
    ASSERT_EQ(dispatch_->GetFuncDesc(i, &f), S_OK);
    EXPECT_EQ(f->funckind, FUNC_DISPATCH);
    EXPECT_EQ(f->wFuncFlags, FUNCFLAG_FRESTRICTED);
    EXPECT_EQ(f->oVft, static_cast<SHORT>(i * sizeof(void *)));
    auto names = Names(dispatch_, f->memid);
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names[0], inherited[i]);
    dispatch_->ReleaseFuncDesc(f);
  }
  FUNCDESC *first_own = nullptr;
  ASSERT_EQ(dispatch_->GetFuncDesc(7, &first_own), S_OK);
  EXPECT_EQ(first_own->memid, 1);
  EXPECT_EQ(first_own->invkind, INVOKE_PROPERTYGET);
  dispatch_->ReleaseFuncDesc(first_own);
}

TEST_F(TypeInformation, VtableViewDescribesEveryParameter) {
  FUNCDESC *f = Find(vtable_, 4, INVOKE_FUNC);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->funckind, FUNC_PUREVIRTUAL);
  EXPECT_EQ(f->callconv, CC_STDCALL);
  EXPECT_EQ(f->cParams, 4);
  EXPECT_EQ(f->cParamsOpt, 1);
  EXPECT_EQ(f->oVft, static_cast<SHORT>(12 * sizeof(void *)));
  EXPECT_EQ(f->elemdescFunc.tdesc.vt, VT_HRESULT);
  const struct {
    VARTYPE vt;
    USHORT flags;
  } params[] = {
      {VT_I4, PARAMFLAG_FIN},
      {VT_BSTR, PARAMFLAG_FIN},
      {VT_I4, PARAMFLAG_FIN | PARAMFLAG_FOPT | PARAMFLAG_FHASDEFAULT},
      {VT_PTR, PARAMFLAG_FOUT | PARAMFLAG_FRETVAL},
  };
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(f->lprgelemdescParam[i].tdesc.vt, params[i].vt) << i;
    EXPECT_EQ(f->lprgelemdescParam[i].paramdesc.wParamFlags, params[i].flags) << i;
  }
  const PARAMDESCEX *ex = f->lprgelemdescParam[2].paramdesc.pparamdescex;
  ASSERT_NE(ex, nullptr);
  EXPECT_EQ(ex->varDefaultValue.vt, VT_I4);
  EXPECT_EQ(ex->varDefaultValue.lVal, 38400);
  EXPECT_EQ(f->lprgelemdescParam[3].tdesc.lptdesc->vt, VT_I4);
  vtable_->ReleaseFuncDesc(f);

  EXPECT_EQ(Names(vtable_, 4),
            (std::vector<OleString>{OLESTR("Configure"), OLESTR("NumberVal"), OLESTR("TextVal"), OLESTR("RateVal"),
                                    OLESTR("EchoVal")}));
}

TEST_F(TypeInformation, DispatchViewTurnsTheRetvalIntoTheResult) {
  FUNCDESC *f = Find(dispatch_, 4, INVOKE_FUNC);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->funckind, FUNC_DISPATCH);
  EXPECT_EQ(f->cParams, 3);
  EXPECT_EQ(f->elemdescFunc.tdesc.vt, VT_I4);
  dispatch_->ReleaseFuncDesc(f);
  EXPECT_EQ(Names(dispatch_, 4),
            (std::vector<OleString>{OLESTR("Configure"), OLESTR("NumberVal"), OLESTR("TextVal"), OLESTR("RateVal")}));

  // Item returns ISample*: a pointer to a type of this library, resolved by reference.
  FUNCDESC *item = Find(dispatch_, DISPID_VALUE, INVOKE_PROPERTYGET);
  ASSERT_NE(item, nullptr);
  ASSERT_EQ(item->elemdescFunc.tdesc.vt, VT_PTR);
  ASSERT_EQ(item->elemdescFunc.tdesc.lptdesc->vt, VT_USERDEFINED);
  ITypeInfo *target = nullptr;
  ASSERT_EQ(dispatch_->GetRefTypeInfo(item->elemdescFunc.tdesc.lptdesc->hreftype, &target), S_OK);
  TYPEATTR *attr = nullptr;
  ASSERT_EQ(target->GetTypeAttr(&attr), S_OK);
  EXPECT_EQ(attr->guid, IID_ISample);
  target->ReleaseTypeAttr(attr);
  target->Release();
  dispatch_->ReleaseFuncDesc(item);

  FUNCDESC *put = Find(dispatch_, 1, INVOKE_PROPERTYPUT);
  ASSERT_NE(put, nullptr);
  EXPECT_EQ(put->cParams, 1);
  EXPECT_EQ(put->elemdescFunc.tdesc.vt, VT_VOID);
  dispatch_->ReleaseFuncDesc(put);
}

TEST_F(TypeInformation, DefaultsOfOtherTypesAndMemberFlags) {
  FUNCDESC *f = Find(vtable_, 10, INVOKE_FUNC);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->wFuncFlags, FUNCFLAG_FHIDDEN);
  EXPECT_EQ(f->cParamsOpt, 2);
  const VARIANT &shift = f->lprgelemdescParam[1].paramdesc.pparamdescex->varDefaultValue;
  EXPECT_EQ(shift.vt, VT_I2);
  EXPECT_EQ(shift.iVal, -2);
  const VARIANT &on = f->lprgelemdescParam[2].paramdesc.pparamdescex->varDefaultValue;
  EXPECT_EQ(on.vt, VT_BOOL);
  EXPECT_EQ(on.boolVal, VARIANT_TRUE);
  EXPECT_EQ(f->lprgelemdescParam[0].tdesc.vt, VT_R4);
  vtable_->ReleaseFuncDesc(f);
}

TEST_F(TypeInformation, NamesOfPropertiesFollowTheFirstAccessor) {
  // A property is found by its first accessor; an assignment's value has no name of its own.
  EXPECT_EQ(Names(dispatch_, 1), (std::vector<OleString>{OLESTR("Count")}));
  EXPECT_EQ(Names(vtable_, 1), (std::vector<OleString>{OLESTR("Count"), OLESTR("CountVal")}));
  EXPECT_EQ(Names(vtable_, 8), (std::vector<OleString>{OLESTR("WriteOnly")}));
  BSTR names[1] = {};
  UINT got = 0;
  ASSERT_EQ(vtable_->GetNames(4, names, 1, &got), S_OK);
  EXPECT_EQ(got, 1u);
  SysFreeString(names[0]);
}

TEST_F(TypeInformation, DocumentationCarriesTheHelpStrings) {
  BSTR name = nullptr, doc = nullptr;
  ASSERT_EQ(vtable_->GetDocumentation(3, &name, &doc, nullptr, nullptr), S_OK);
  EXPECT_EQ(Text(name), OLESTR("Subtract"));
  EXPECT_EQ(Text(doc), OLESTR("Subtract\n\tresult = FirstVal - SecondVal"));
  SysFreeString(name);
  SysFreeString(doc);
  ASSERT_EQ(dispatch_->GetDocumentation(MEMBERID_NIL, &name, &doc, nullptr, nullptr), S_OK);
  EXPECT_EQ(Text(name), OLESTR("ISample"));
  EXPECT_EQ(Text(doc), OLESTR("ISample Interface"));
  SysFreeString(name);
  SysFreeString(doc);
}

TEST_F(TypeInformation, CoclassListsItsInterfacesWithTheirRoles) {
  ITypeInfo *coclass = nullptr;
  ASSERT_EQ(lib_->GetTypeInfoOfGuid(CLSID_Sample, &coclass), S_OK);
  TYPEATTR *attr = nullptr;
  ASSERT_EQ(coclass->GetTypeAttr(&attr), S_OK);
  EXPECT_EQ(attr->wTypeFlags, TYPEFLAG_FCANCREATE);
  EXPECT_EQ(attr->cImplTypes, 2);
  coclass->ReleaseTypeAttr(attr);
  const struct {
    const GUID *iid;
    INT flags;
  } expected[] = {{&IID_ISample, IMPLTYPEFLAG_FDEFAULT},
                  {&DIID__ISampleEvents, IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE}};
  for (UINT i = 0; i < 2; ++i) {
    INT flags = -1;
    ASSERT_EQ(coclass->GetImplTypeFlags(i, &flags), S_OK);
    EXPECT_EQ(flags, expected[i].flags);
    HREFTYPE href = 0;
    ASSERT_EQ(coclass->GetRefTypeOfImplType(i, &href), S_OK);
    ITypeInfo *member = nullptr;
    ASSERT_EQ(coclass->GetRefTypeInfo(href, &member), S_OK);
    TYPEATTR *mattr = nullptr;
    ASSERT_EQ(member->GetTypeAttr(&mattr), S_OK);
    EXPECT_EQ(mattr->guid, *expected[i].iid);
    member->ReleaseTypeAttr(mattr);
    member->Release();
  }
  INT flags = 0;
  EXPECT_EQ(coclass->GetImplTypeFlags(2, &flags), TYPE_E_ELEMENTNOTFOUND);
  coclass->Release();
}

TEST_F(TypeInformation, TypeInfoKnowsItsLibrary) {
  ITypeLib *containing = nullptr;
  UINT index = 99;
  ASSERT_EQ(vtable_->GetContainingTypeLib(&containing, &index), S_OK);
  EXPECT_EQ(index, 1u);
  TLIBATTR *attr = nullptr;
  ASSERT_EQ(containing->GetLibAttr(&attr), S_OK);
  EXPECT_EQ(attr->guid, LIBID_LATEBINDINGSAMPLELib);
  containing->ReleaseTLibAttr(attr);
  containing->Release();
}

TEST_F(TypeInformation, NamesAreFoundInTheLibrary) {
  OLECHAR name[] = OLESTR("subTRACT");
  BOOL found = FALSE;
  ASSERT_EQ(lib_->IsName(name, 0, &found), S_OK);
  EXPECT_TRUE(found);
  EXPECT_EQ(OleString(name), OLESTR("Subtract"));
  OLECHAR missing[] = OLESTR("Nothing");
  ASSERT_EQ(lib_->IsName(missing, 0, &found), S_OK);
  EXPECT_FALSE(found);
}

TEST_F(TypeInformation, InvokeThroughTheVtableViewToo) {
  SampleObject *object = SampleObject::Create(true, 3);
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  VARIANT result;
  VariantInit(&result);
  EXPECT_EQ(vtable_->Invoke(static_cast<ISample *>(object), 1, DISPATCH_PROPERTYGET, &none, &result, nullptr,
                            nullptr),
            S_OK);
  EXPECT_EQ(result.vt, VT_I4);
  EXPECT_EQ(result.lVal, 3);
  object->Release();
}

TEST_F(TypeInformation, DispinterfaceCallsGoToTheObjectsOwnDispatch) {
  // A pure dispinterface has no vtable: its type information hands the call to IDispatch::Invoke
  // of the object (here the sample, whose member 1 is the Count property).
  ITypeInfo *events = nullptr;
  ASSERT_EQ(lib_->GetTypeInfoOfGuid(DIID__ISampleEvents, &events), S_OK);
  SampleObject *object = SampleObject::Create(true, 21);
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  VARIANT result;
  VariantInit(&result);
  EXPECT_EQ(events->Invoke(static_cast<IDispatch *>(object), 1, DISPATCH_PROPERTYGET, &none, &result, nullptr,
                           nullptr),
            S_OK);
  EXPECT_EQ(result.lVal, 21);
  object->Release();
  events->Release();
}

}  // namespace
}  // namespace late_binding_test
