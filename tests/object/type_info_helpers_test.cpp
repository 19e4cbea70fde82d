// IDispatch and IProvideClassInfo of the object helpers over the module's own type library: a
// test class on the automation base, implementing one of the library's dual interfaces, is
// driven late-bound.
#include <windows.h>
#include <ole2.h>

#include <gtest/gtest.h>

#include <new>
#include <string>

#include "TintraSrvr.h"
#include "object/automation_object.h"
#include "object/com_object.h"
#include "object/com_ptr.h"
#include "object/module_state.h"
#include "object/provide_class_info.h"
#include "test_text.h"

#ifndef TINTRA_TEST_MODULE
#error "TINTRA_TEST_MODULE must name the module whose type library the helpers read"
#endif

namespace {

using tintra::ComPtr;
using tintra::InterfaceEntry;
using tintra::MapEntry;

using test_support::Narrow;

// Answers Command by echoing its text; an empty text is refused with a report, and "THROW" makes
// the body throw, as no entry point of the server's may let escape.
class CEchoOption : public tintra::AutomationObject<CEchoOption, IKroOption, &IID_IKroOption, &CLSID_Kro>,
                    public tintra::ProvideClassInfoImpl<&CLSID_Kro> {
 public:
  static const InterfaceEntry<CEchoOption>* InterfaceMap() {
    static const InterfaceEntry<CEchoOption> map[] = {
        MapEntry<CEchoOption, IKroOption>(IID_IKroOption),
        MapEntry<CEchoOption, IKroOption>(IID_IDispatch),
        MapEntry<CEchoOption, ISupportErrorInfo>(IID_ISupportErrorInfo),
        MapEntry<CEchoOption, IProvideClassInfo>(IID_IProvideClassInfo),
        {nullptr, nullptr},
    };
    return map;
  }

  STDMETHOD(Command)(BSTR CommandVal, BSTR* ResponseVal) override {
    return Guarded([&]() -> HRESULT {
      if (ResponseVal == nullptr) return Fail(tintra::ServerDetail::kNullPointer);
      *ResponseVal = nullptr;
      if (CommandVal == nullptr || SysStringLen(CommandVal) == 0) return Fail(tintra::ServerDetail::kInvalidArgument);
      const std::basic_string<OLECHAR> command(CommandVal, SysStringLen(CommandVal));
      if (command == OLESTR("THROW")) throw std::bad_alloc();
      const std::basic_string<OLECHAR> reply = OLESTR("OK00,") + command;
      *ResponseVal = SysAllocString(reply.c_str());
      return *ResponseVal != nullptr ? S_OK : E_OUTOFMEMORY;
    });
  }
};

class TypeInfoHelpers : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    std::basic_string<OLECHAR> path;
    for (const char* c = TINTRA_TEST_MODULE; *c != 0; ++c) path += static_cast<OLECHAR>(static_cast<unsigned char>(*c));
    module_ = LoadLibraryW(path.c_str());
    ASSERT_NE(module_, nullptr);
    // These helpers belong to this program, not to the loaded module: point them at its library.
    tintra::SetModuleInstance(module_);
  }
  static void TearDownTestSuite() {
    tintra::ReleaseModuleTypeInfo();
    tintra::SetModuleInstance(nullptr);
    if (module_ != nullptr) FreeLibrary(module_);
    CoUninitialize();
  }
  void SetUp() override {
    ASSERT_EQ(tintra::CreateInstance<CEchoOption>(IID_IDispatch, reinterpret_cast<void**>(&dispatch_)), S_OK);
  }

  HRESULT CallCommand(const OLECHAR* text, VARIANT* result, EXCEPINFO* exception) {
    VARIANT argument;
    VariantInit(&argument);
    argument.vt = VT_BSTR;
    argument.bstrVal = SysAllocString(text);
    DISPPARAMS params = {&argument, nullptr, 1, 0};
    UINT arg_error = 0;
    const HRESULT hr =
        dispatch_->Invoke(1, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, result, exception, &arg_error);
    VariantClear(&argument);
    return hr;
  }

  static HMODULE module_;
  ComPtr<IDispatch> dispatch_;
};

HMODULE TypeInfoHelpers::module_ = nullptr;

TEST_F(TypeInfoHelpers, LateBoundCallReachesTheMethodAndReturnsItsResult) {
  LPOLESTR names[] = {const_cast<LPOLESTR>(OLESTR("Command"))};
  DISPID id = 0;
  ASSERT_EQ(dispatch_->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id), S_OK);
  EXPECT_EQ(id, 1);

  VARIANT result;
  VariantInit(&result);
  EXCEPINFO exception = {};
  ASSERT_EQ(CallCommand(OLESTR("IDO"), &result, &exception), S_OK);
  ASSERT_EQ(result.vt, VT_BSTR);
  EXPECT_EQ(Narrow(result.bstrVal), "OK00,IDO");
  VariantClear(&result);
}

TEST_F(TypeInfoHelpers, ReportedFailureArrivesAsExceptionInformation) {
  VARIANT result;
  VariantInit(&result);
  EXCEPINFO exception = {};
  EXPECT_EQ(CallCommand(OLESTR(""), &result, &exception), DISP_E_EXCEPTION);
  EXPECT_EQ(exception.scode, static_cast<HRESULT>(0x80040192));
  EXPECT_EQ(Narrow(exception.bstrDescription), "SDK Command Error\n--invalid argument\n--check value");
  SysFreeString(exception.bstrDescription);
  SysFreeString(exception.bstrSource);
  SysFreeString(exception.bstrHelpFile);
  VariantClear(&result);
}

TEST_F(TypeInfoHelpers, ExceptionInTheBodyArrivesAsAReportedFailure) {
  VARIANT result;
  VariantInit(&result);
  EXCEPINFO exception = {};
  EXPECT_EQ(CallCommand(OLESTR("THROW"), &result, &exception), DISP_E_EXCEPTION);
  EXPECT_EQ(exception.scode, E_OUTOFMEMORY);
  EXPECT_EQ(Narrow(exception.bstrDescription), "SDK Command Error\n--SDK has problem\n--Please report to Vantor");
  SysFreeString(exception.bstrDescription);
  SysFreeString(exception.bstrSource);
  SysFreeString(exception.bstrHelpFile);
  VariantClear(&result);
}

TEST_F(TypeInfoHelpers, TypeInformationDescribesTheInterfaceAndTheClass) {
  ComPtr<ITypeInfo> info;
  ASSERT_EQ(dispatch_->GetTypeInfo(0, LOCALE_USER_DEFAULT, &info), S_OK);
  TYPEATTR* attributes = nullptr;
  ASSERT_EQ(info->GetTypeAttr(&attributes), S_OK);
  EXPECT_TRUE(IsEqualGUID(attributes->guid, IID_IKroOption));
  info->ReleaseTypeAttr(attributes);

  ComPtr<IProvideClassInfo> provider;
  ASSERT_EQ(dispatch_.As(IID_IProvideClassInfo, &provider), S_OK);
  ComPtr<ITypeInfo> coclass;
  ASSERT_EQ(provider->GetClassInfo(&coclass), S_OK);
  ASSERT_EQ(coclass->GetTypeAttr(&attributes), S_OK);
  EXPECT_EQ(attributes->typekind, TKIND_COCLASS);
  EXPECT_TRUE(IsEqualGUID(attributes->guid, CLSID_Kro));
  coclass->ReleaseTypeAttr(attributes);
  EXPECT_EQ(provider->GetClassInfo(nullptr), E_POINTER);
}

}  // namespace
