// The probe collection and a probe late-bound through IDispatch::Invoke, as a script client calls
// them: names and DISPIDs from the module's type library, Item with a text and an integer index,
// a refused index type and a refused value getter arriving as exception information, and
// IProbeInfo through its own dispatch interface.
#include <windows.h>
#include <ole2.h>

#include <gtest/gtest.h>

#include <string>

#include "instrument_probes.h"
#include "object/module_state.h"

#ifndef TINTRA_TEST_MODULE
#error "TINTRA_TEST_MODULE must name the module whose type library late binding reads"
#endif

namespace model_test {
namespace {

using test_support::Narrow;

// A late-bound call's outcome: the HRESULT, the result and the exception information.
struct Outcome {
  HRESULT hr = S_OK;
  // Owned by the Outcome: the destructor frees the string or releases the object it holds, so a
  // test that wants to keep either must copy it or add a reference.
  VARIANT result;
  // Becomes the getter's own error code when the call ends in DISP_E_EXCEPTION, and 0 when no
  // exception was filled in.
  HRESULT scode = S_OK;
  std::string description;

  // VariantClear in the destructor acts on the type field, so that field has to be valid even if
  // no call is ever made.
  Outcome() { VariantInit(&result); }
  ~Outcome() { VariantClear(&result); }
  // A copy would hold the same string or object, and the two destructors would free it twice.
  Outcome(const Outcome&) = delete;
  Outcome& operator=(const Outcome&) = delete;
};

void Invoke(IDispatch* target, DISPID member, WORD flags, VARIANT* argument, Outcome& out) {
  // A null argument makes a call without arguments, as for a plain property; otherwise exactly one
  // positional argument is passed.
  DISPPARAMS params = {argument, nullptr, argument != nullptr ? 1u : 0u, 0};
  EXCEPINFO exception = {};
  UINT argError = 0;
  out.hr = target->Invoke(member, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, &out.result, &exception, &argError);
  out.scode = exception.scode;
  out.description = Narrow(exception.bstrDescription);
  // The caller owns the three strings of an EXCEPINFO. They are freed after the description has
  // been copied, and SysFreeString accepts the null ones a successful call leaves.
  SysFreeString(exception.bstrDescription);
  SysFreeString(exception.bstrSource);
  SysFreeString(exception.bstrHelpFile);
}

DISPID IdOfName(IDispatch* target, const OLECHAR* name) {
  LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
  // Starts at a value other than 0, because 0 is a real result here: it is the DISPID of Item.
  DISPID id = -99;
  EXPECT_EQ(target->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id), S_OK) << Narrow(name);
  return id;
}

// The module is loaded once for the whole suite and only supplies type information. Each test
// builds its own instrument with probes 1, 2 and 3 and calls it through IDispatch.
class ProbeDispatch : public ModelTest {
 protected:
  static void SetUpTestSuite() {
    std::basic_string<OLECHAR> path;
    // Widens the path byte by byte, so it must not hold multi-byte characters. The cast to
    // unsigned char keeps a byte above 0x7F from being sign-extended.
    for (const char* c = TINTRA_TEST_MODULE; *c != 0; ++c) path += static_cast<OLECHAR>(static_cast<unsigned char>(*c));
    module_ = LoadLibraryW(path.c_str());
    // The objects belong to this program; their type information comes from the module's library.
    if (module_ != nullptr) tintra::SetModuleInstance(module_);
  }
  static void TearDownTestSuite() {
    // The type information comes from the module, so it is released while the library is still
    // loaded.
    tintra::ReleaseModuleTypeInfo();
    tintra::SetModuleInstance(nullptr);
    if (module_ != nullptr) FreeLibrary(module_);
  }
  void SetUp() override {
    ModelTest::SetUp();
    // Checked here and not in SetUpTestSuite, so that each test fails with the path instead of
    // going on without type information.
    ASSERT_NE(module_, nullptr) << TINTRA_TEST_MODULE;
    ASSERT_NO_FATAL_FAILURE(BuildInstrumentProbes(std::make_shared<tintra::InstrumentContext>(), "123", instrument));
    ASSERT_EQ(instrument.probes->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&probes_)), S_OK);
  }
  void ReleaseObjects() override {
    // Given up before the base class releases its objects, so this extra reference does not keep
    // the collection alive.
    probes_.Reset();
    ModelTest::ReleaseObjects();
  }

  // The probe number of a VT_DISPATCH result.
  static LONG NumberOf(const VARIANT& result) {
    EXPECT_EQ(result.vt, VT_DISPATCH);
    // Returns 0, which no row expects, and avoids reading pdispVal when the result holds something
    // else.
    if (result.vt != VT_DISPATCH || result.pdispVal == nullptr) return 0;
    ComPtr<IProbe> probe;
    EXPECT_EQ(result.pdispVal->QueryInterface(IID_IProbe, reinterpret_cast<void**>(&probe)), S_OK);
    LONG number = 0;
    if (probe) {
      EXPECT_EQ(probe->get_Number(&number), S_OK);
    }
    return number;
  }

  static HMODULE module_;
  ComPtr<IDispatch> probes_;
};

HMODULE ProbeDispatch::module_ = nullptr;

TEST_F(ProbeDispatch, ItemTakesATextOrAnIntegerIndex) {
  EXPECT_EQ(IdOfName(probes_.Get(), OLESTR("Item")), 0);
  // After the rename, probe 3 answers to "Left" as well as to its default "P3"; the rows try both.
  ASSERT_EQ(instrument.probes->SetProbeID(3, Bstr(OLESTR("Left"))), S_OK);
  const struct {
    VARTYPE type;
    const OLECHAR* text;
    LONG integer;
    LONG number;
  } rows[] = {
      {VT_BSTR, OLESTR("P2"), 0, 2}, {VT_BSTR, OLESTR("Left"), 0, 3}, {VT_BSTR, OLESTR("P3"), 0, 3},
      {VT_I4, nullptr, 1, 1},        {VT_I2, nullptr, 3, 3},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text ? Narrow(row.text) : std::to_string(row.integer));
    VARIANT index = row.type == VT_BSTR ? TextIndex(row.text) : IntegerIndex(row.type, row.integer);
    Outcome out;
    // DISPID 0 is the default member, the one a script reaches by writing an index straight after
    // the collection. The first check of this test ties it to Item.
    Invoke(probes_.Get(), 0, DISPATCH_PROPERTYGET, &index, out);
    // Cleared before the assertion, which leaves the test on failure and would otherwise leak the
    // text.
    VariantClear(&index);
    ASSERT_EQ(out.hr, S_OK);
    EXPECT_EQ(NumberOf(out.result), row.number);
  }
}

TEST_F(ProbeDispatch, RefusalsArriveAsExceptionInformation) {
  const struct {
    VARTYPE type;
    LONG integer;
    HRESULT scode;
    const char* detail;
  } rows[] = {
      {VT_R8, 2, static_cast<HRESULT>(0x80040192), kInvalidArgument},  // 2.0 is no index
      {VT_I4, 4, static_cast<HRESULT>(0x800401A0), kInvalidIndex},
      {VT_BSTR, 0, static_cast<HRESULT>(0x800401A6), kInvalidProbeId},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(::testing::Message() << "vt " << row.type);
    VARIANT index = row.type == VT_BSTR ? TextIndex(OLESTR("P9")) : IntegerIndex(VT_I4, row.integer);
    // The index was built as an integer and becomes the real number 2.0 here. Probe 2 exists, so a
    // conversion to an integer would have succeeded.
    if (row.type == VT_R8) {
      index.vt = VT_R8;
      index.dblVal = row.integer;
    }
    Outcome out;
    Invoke(probes_.Get(), 0, DISPATCH_PROPERTYGET, &index, out);
    VariantClear(&index);
    // Invoke reports only that an exception occurred; the getter's own HRESULT and text arrive in
    // the exception information.
    EXPECT_EQ(out.hr, DISP_E_EXCEPTION);
    EXPECT_EQ(out.scode, row.scode);
    EXPECT_EQ(out.description, Sdk(row.detail));
  }
}

TEST_F(ProbeDispatch, AValueOfAProbeOutsideTheOutputSetIsRefused) {
  ComPtr<IDispatch> probe;
  ASSERT_EQ(instrument.probe[1]->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&probe)), S_OK);
  // The measurement is stored although the output flag is off; the flag decides whether it can be
  // read.
  instrument.Probe(2).StoreXYZ(95.047, 100, 108.883);
  const DISPID lv = IdOfName(probe.Get(), OLESTR("Lv"));
  EXPECT_EQ(lv, 10);
  {
    Outcome out;
    Invoke(probe.Get(), lv, DISPATCH_PROPERTYGET, nullptr, out);
    EXPECT_EQ(out.hr, DISP_E_EXCEPTION);
    EXPECT_EQ(out.scode, static_cast<HRESULT>(0x800401AD));
    EXPECT_EQ(out.description, Sdk(kNoOutputProbes));
  }
  // Setting the flag directly leaves the stored values alone, so the 100 from before is read
  // below. Joining through the output set would have cleared it.
  instrument.Probe(2).SetOutput(1);
  {
    Outcome out;
    Invoke(probe.Get(), lv, DISPATCH_PROPERTYGET, nullptr, out);
    ASSERT_EQ(out.hr, S_OK);
    EXPECT_EQ(out.result.vt, VT_R4);
    EXPECT_EQ(out.result.fltVal, 100.0f);
  }
  // The identity needs no output flag.
  instrument.Probe(2).SetOutput(0);
  {
    Outcome out;
    Invoke(probe.Get(), IdOfName(probe.Get(), OLESTR("ID")), DISPATCH_PROPERTYGET, nullptr, out);
    ASSERT_EQ(out.hr, S_OK);
    // An assertion, because bstrVal may be read only if the result really is a string.
    ASSERT_EQ(out.result.vt, VT_BSTR);
    EXPECT_EQ(Narrow(out.result.bstrVal), "P2");
  }
}

TEST_F(ProbeDispatch, ProbeInfoHasADispatchInterfaceOfItsOwn) {
  ComPtr<IProbeInfo> info;
  ASSERT_EQ(instrument.probe[0]->QueryInterface(IID_IProbeInfo, reinterpret_cast<void**>(&info)), S_OK);
  EXPECT_EQ(IdOfName(info.Get(), OLESTR("TypeNO")), 2);
  ComPtr<ITypeInfo> typeInfo;
  ASSERT_EQ(info->GetTypeInfo(0, LOCALE_USER_DEFAULT, &typeInfo), S_OK);
  TYPEATTR* attributes = nullptr;
  ASSERT_EQ(typeInfo->GetTypeAttr(&attributes), S_OK);
  EXPECT_TRUE(IsEqualGUID(attributes->guid, IID_IProbeInfo));
  // The attributes belong to the type information object and must be handed back to it, after the
  // last use of the GUID.
  typeInfo->ReleaseTypeAttr(attributes);
  // The port was never opened: the type query fails and is reported, but the getter succeeds
  // with the type it last knew.
  Outcome out;
  Invoke(info.Get(), 2, DISPATCH_PROPERTYGET, nullptr, out);
  ASSERT_EQ(out.hr, S_OK);
  EXPECT_EQ(out.result.vt, VT_I4);
  EXPECT_EQ(out.result.lVal, -1);
  // The getter returned S_OK, so the failed query shows up only in the thread's error object,
  // which is read here directly.
  const test_support::ErrorSeen seen = test_support::TakeErrorInfo();
  EXPECT_TRUE(seen.present);
  EXPECT_EQ(seen.description.rfind("Communication Port Error\n", 0), 0u) << seen.description;
  EXPECT_EQ(test_support::GuidText(seen.guid), test_support::GuidText(IID_IProbe)) << "reported under IProbe";
}

// Each class reports under its main interface and says so for that interface alone.
TEST_F(ProbeDispatch, ErrorInformationIsSupportedForTheMainInterfaceOnly) {
  const struct {
    const char* what;
    IUnknown* object;
    const IID* main;
    const IID* other;
  } rows[] = {
      {"Probe", instrument.ProbeItf(1), &IID_IProbe, &IID_IProbeInfo},
      {"Probes", static_cast<IProbes*>(instrument.probes.Get()), &IID_IProbes, &IID_IProbe},
      {"OutputProbes", static_cast<IOutputProbes*>(instrument.outputProbes.Get()), &IID_IOutputProbes, &IID_IProbes},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    ComPtr<ISupportErrorInfo> support;
    ASSERT_EQ(row.object->QueryInterface(IID_ISupportErrorInfo, reinterpret_cast<void**>(&support)), S_OK);
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(*row.main), S_OK);
    // S_FALSE is itself a success code, so the exact value is compared; SUCCEEDED would accept
    // both answers.
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(*row.other), S_FALSE);
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IDispatch), S_FALSE);
  }
}

}  // namespace
}  // namespace model_test
