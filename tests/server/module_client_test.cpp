// The real module through the real path: registration into the registry, activation by ProgID,
// early and late binding, the unload check. Uses only Windows names, so the same source runs on
// the Linux platform layer and, built with MinGW, under Wine.
#include <windows.h>
#include <ole2.h>
#include <olectl.h>

#include <gtest/gtest.h>

#include "counting_outer.h"
#include <functional>
#include <string>
#include <thread>

#include "TintraSrvr.h"
#include "error_info_seen.h"
#include "registry_values.h"
#include "test_text.h"

#ifndef TINTRA_TEST_MODULE
#error "TINTRA_TEST_MODULE must name the module to load"
#endif

namespace {

using Text = std::basic_string<OLECHAR>;
// Stands in an out-pointer before a failing call, so that null afterwards can only have come from
// the call.
void* const kSentinel = reinterpret_cast<void*>(static_cast<ULONG_PTR>(0x5E5E5E5E));

using test_support::GuidText;
using test_support::KeyExists;
using test_support::Narrow;
using test_support::ReadValue;
using test_support::ErrorSeen;
using test_support::TakeErrorInfo;
using test_support::Widen;

// The module is loaded at run time and its entries are fetched by name, so nothing checks these
// types against it. Signature and calling convention must be kept equal to the exports by hand.
typedef HRESULT(STDAPICALLTYPE* NoArgumentEntry)();
typedef HRESULT(STDAPICALLTYPE* GetClassObjectEntry)(REFCLSID, REFIID, LPVOID*);
typedef BOOL(WINAPI* DllMainEntry)(HINSTANCE, DWORD, LPVOID);

// The reference count of `object` as it stands.
ULONG References(IUnknown* object) {
  // Release returns the count after its own decrement, so the pair leaves the count unchanged and
  // reports it. The tests compare two such readings and never rely on one absolute number.
  object->AddRef();
  return object->Release();
}

// The tests share one loaded module and one registration through the static members, so a test
// that unregisters or detaches it must restore it before it ends. LateBinding inherits the suite
// set-up, which therefore runs again for that suite.
class Module : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    module_ = LoadLibraryW(Widen(TINTRA_TEST_MODULE).c_str());
    ASSERT_NE(module_, nullptr) << "cannot load " << TINTRA_TEST_MODULE;
    register_ = Entry<NoArgumentEntry>("DllRegisterServer");
    unregister_ = Entry<NoArgumentEntry>("DllUnregisterServer");
    can_unload_ = Entry<NoArgumentEntry>("DllCanUnloadNow");
    get_class_object_ = Entry<GetClassObjectEntry>("DllGetClassObject");
    // Entry gives null for a name the module does not export; this stops the suite before a null
    // entry is called.
    ASSERT_TRUE(register_ && unregister_ && can_unload_ && get_class_object_);
    // Creation by ProgID looks the class up in the registry, so registration has to come before
    // the tests.
    ASSERT_EQ(register_(), S_OK);
    OLECHAR path[MAX_PATH] = {};
    // The path as the loader reports it. The registration tests expect this text under
    // InprocServer32 and its folder under HELPDIR.
    ASSERT_GT(GetModuleFileNameW(module_, path, MAX_PATH), 0u);
    module_path_ = Narrow(path);
  }
  static void TearDownTestSuite() {
    if (module_ != nullptr) FreeLibrary(module_);
    CoUninitialize();
  }
  // Clears the thread's error object, so a description read in a test cannot have been left by the
  // test before it.
  void SetUp() override { SetErrorInfo(0, nullptr); }

  // Null when the module has no export of that name, which the DllMain test uses to skip itself. F
  // must be the exact type of the entry, as the cast checks nothing.
  template <class F>
  static F Entry(const char* name) {
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module_, name)));
  }

  // The path is relative to HKEY_CLASSES_ROOT.
  static Text ClassKey() { return Text(OLESTR("CLSID\\")) + GuidText(CLSID_Tintra); }

  // The caller owns the returned reference and must release it. The checks are EXPECT because
  // ASSERT cannot be used in a function that returns a value; a failed creation therefore returns
  // null, and callers test for that.
  static ITintra* CreateByProgId() {
    CLSID clsid = {};
    EXPECT_EQ(CLSIDFromProgID(OLESTR("TintraSrvr.Tintra"), &clsid), S_OK);
    ITintra* tintra = nullptr;
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_ITintra, reinterpret_cast<void**>(&tintra)),
              S_OK);
    return tintra;
  }

  static HMODULE module_;
  static std::string module_path_;
  static NoArgumentEntry register_, unregister_, can_unload_;
  static GetClassObjectEntry get_class_object_;
};

HMODULE Module::module_ = nullptr;
std::string Module::module_path_;
NoArgumentEntry Module::register_ = nullptr;
NoArgumentEntry Module::unregister_ = nullptr;
NoArgumentEntry Module::can_unload_ = nullptr;
GetClassObjectEntry Module::get_class_object_ = nullptr;

TEST_F(Module, RegistrationLeadsFromProgIdToTheModule) {
  const std::string clsid = Narrow(GuidText(CLSID_Tintra));
  // A null value name reads the default value of the key.
  EXPECT_EQ(ReadValue(OLESTR("TintraSrvr.Tintra"), nullptr), "Tintra Class");
  // CurVer leads from the name without a version to the versioned one. Both names carry a CLSID of
  // their own, so either can be resolved directly.
  EXPECT_EQ(ReadValue(OLESTR("TintraSrvr.Tintra\\CurVer"), nullptr), "TintraSrvr.Tintra.1");
  EXPECT_EQ(ReadValue(OLESTR("TintraSrvr.Tintra\\CLSID"), nullptr), clsid);
  EXPECT_EQ(ReadValue(OLESTR("TintraSrvr.Tintra.1"), nullptr), "Tintra Class");
  EXPECT_EQ(ReadValue(OLESTR("TintraSrvr.Tintra.1\\CLSID"), nullptr), clsid);

  const Text key = ClassKey();
  EXPECT_EQ(ReadValue(key, nullptr), "Tintra Class");
  EXPECT_EQ(ReadValue(key + OLESTR("\\ProgID"), nullptr), "TintraSrvr.Tintra.1");
  EXPECT_EQ(ReadValue(key + OLESTR("\\VersionIndependentProgID"), nullptr), "TintraSrvr.Tintra");
  EXPECT_TRUE(KeyExists(key + OLESTR("\\Programmable")));
  EXPECT_EQ(ReadValue(key + OLESTR("\\InprocServer32"), nullptr), module_path_);
  EXPECT_EQ(ReadValue(key + OLESTR("\\InprocServer32"), OLESTR("ThreadingModel")), "Apartment");
  EXPECT_EQ(ReadValue(key + OLESTR("\\TypeLib"), nullptr), Narrow(GuidText(LIBID_TINTRASRVRLib)));

  // The same registration seen through the system calls. The way back from the CLSID gives the
  // versioned name, although the lookup began with the one without a version.
  CLSID resolved = {};
  EXPECT_EQ(CLSIDFromProgID(OLESTR("TintraSrvr.Tintra"), &resolved), S_OK);
  EXPECT_TRUE(IsEqualCLSID(resolved, CLSID_Tintra));
  LPOLESTR prog_id = nullptr;
  ASSERT_EQ(ProgIDFromCLSID(CLSID_Tintra, &prog_id), S_OK);
  EXPECT_EQ(Narrow(prog_id), "TintraSrvr.Tintra.1");
  // ProgIDFromCLSID allocates the text with the COM task allocator, and the caller frees it there.
  CoTaskMemFree(prog_id);
}

TEST_F(Module, RegistrationRegistersTheTypeLibraryWithTheModuleFolderAsHelp) {
  ITypeLib* library = nullptr;
  // Major version, minor version and locale, in that order; the attributes read below must repeat
  // the same three values.
  ASSERT_EQ(LoadRegTypeLib(LIBID_TINTRASRVRLib, 1, 1, 0x409, &library), S_OK);
  TLIBATTR* attributes = nullptr;
  ASSERT_EQ(library->GetLibAttr(&attributes), S_OK);
  EXPECT_EQ(attributes->wMajorVerNum, 1);
  EXPECT_EQ(attributes->wMinorVerNum, 1);
  EXPECT_EQ(attributes->lcid, 0x409u);
  // The attributes belong to the library and are handed back to it before its last reference goes.
  library->ReleaseTLibAttr(attributes);
  library->Release();
  // Cuts at the last separator of either kind, since the path may be a Linux or a Windows one:
  // "/lib/t.so" gives "/lib".
  const std::string folder = module_path_.substr(0, module_path_.find_last_of("/\\"));
  EXPECT_EQ(ReadValue(Text(OLESTR("TypeLib\\")) + GuidText(LIBID_TINTRASRVRLib) + OLESTR("\\1.1\\HELPDIR"), nullptr),
            folder);
}

TEST_F(Module, RegistrationIsIdempotentAndRewritesTheClassKey) {
  // A subkey that registration does not write itself. It would survive if registration only
  // overwrote its own values.
  HKEY stale = nullptr;
  const Text stale_key = ClassKey() + OLESTR("\\Stale");
  ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, stale_key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE,
                            nullptr, &stale, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(stale);
  EXPECT_EQ(register_(), S_OK);
  // The second run finds every key in place and must still succeed.
  EXPECT_EQ(register_(), S_OK);
  EXPECT_FALSE(KeyExists(stale_key)) << "the class key is deleted before it is written anew";
  EXPECT_EQ(ReadValue(ClassKey() + OLESTR("\\InprocServer32"), OLESTR("ThreadingModel")), "Apartment");
  EXPECT_EQ(ReadValue(OLESTR("TintraSrvr.Tintra\\CurVer"), nullptr), "TintraSrvr.Tintra.1");
}

TEST_F(Module, UnregistrationRemovesTheClassButNotTheClsidKey) {
  ASSERT_EQ(unregister_(), S_OK);
  EXPECT_FALSE(KeyExists(OLESTR("TintraSrvr.Tintra")));
  EXPECT_FALSE(KeyExists(OLESTR("TintraSrvr.Tintra.1")));
  EXPECT_FALSE(KeyExists(ClassKey()));
  // The CLSID key is the parent of every registered class, so deleting it with this class would
  // unregister the others.
  EXPECT_TRUE(KeyExists(OLESTR("CLSID")));
  CLSID clsid = {};
  EXPECT_TRUE(FAILED(CLSIDFromProgID(OLESTR("TintraSrvr.Tintra"), &clsid)));
  // Starts as null, so the release below happens only if the load succeeded against expectation.
  ITypeLib* library = nullptr;
  EXPECT_TRUE(FAILED(LoadRegTypeLib(LIBID_TINTRASRVRLib, 1, 1, 0x409, &library)));
  if (library != nullptr) library->Release();
  ASSERT_EQ(register_(), S_OK);  // the other tests (and any later ones) need it registered
}

TEST_F(Module, CreatesTheRootByProgId) {
  ITintra* tintra = CreateByProgId();
  ASSERT_NE(tintra, nullptr);
  ISupportErrorInfo* support = nullptr;
  ASSERT_EQ(tintra->QueryInterface(IID_ISupportErrorInfo, reinterpret_cast<void**>(&support)), S_OK);
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_ITintra), S_OK);
  // S_FALSE means no rich error information for that interface. The object does answer
  // QueryInterface for IDispatch, as LateBinding shows, but only ITintra is reported as supported.
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IDispatch), S_FALSE);
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IKro), S_FALSE);
  support->Release();
  // QueryInterface must set the out-pointer to null when it refuses an interface.
  void* other = kSentinel;
  EXPECT_EQ(tintra->QueryInterface(IID_IKros, &other), E_NOINTERFACE);
  EXPECT_EQ(other, nullptr);
  tintra->Release();
}

TEST_F(Module, OnlyTheRootIsCreatable) {
  // These classes have CLSIDs, but the module gives no class object for them. Clients reach such
  // objects through the root, as with get_Kros and get_SingleKro.
  const CLSID* others[] = {&CLSID_Kros, &CLSID_Kro, &CLSID_Probes, &CLSID_Probe, &CLSID_OutputProbes, &CLSID_Memory};
  for (const CLSID* clsid : others) {
    SCOPED_TRACE(Narrow(GuidText(*clsid)));
    // Set anew in each round, because the refusal before it is expected to have cleared its own
    // pointer.
    void* factory = kSentinel;
    EXPECT_EQ(get_class_object_(*clsid, IID_IClassFactory, &factory), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(factory, nullptr);
  }
  void* dispatch = kSentinel;
  EXPECT_EQ(get_class_object_(CLSID_Tintra, IID_IDispatch, &dispatch), E_NOINTERFACE)
      << "the class object is no IDispatch";
  EXPECT_EQ(dispatch, nullptr);
  EXPECT_EQ(get_class_object_(CLSID_Tintra, IID_IClassFactory, nullptr), E_POINTER);
}

// The loader calls DllMain with a non-null `reserved` when the process ends: then the module must
// touch nothing. Only a real unload releases the class object and the cached type information.
// (Only the Linux module exports DllMain by name, so only there can a test call it.)
TEST_F(Module, DetachAtProcessEndTouchesNothingAndOnlyAnUnloadReleases) {
  const auto dll_main = Entry<DllMainEntry>("DllMain");
  if (dll_main == nullptr) GTEST_SKIP() << "DllMain is not exported by name on this platform";
  IClassFactory* factory = nullptr;
  // The test's own reference keeps the class object alive after the module drops its reference, so
  // the count can still be read then.
  ASSERT_EQ(get_class_object_(CLSID_Tintra, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
  ITintra* tintra = CreateByProgId();
  ASSERT_NE(tintra, nullptr);
  ITypeInfo* info = nullptr;
  // Asking for the type information makes sure that the module has it cached before the detach.
  // The reference obtained here serves the same purpose as the one on the factory.
  ASSERT_EQ(tintra->GetTypeInfo(0, LOCALE_USER_DEFAULT, &info), S_OK);
  tintra->Release();
  // Read after the root is released, so that the only later changes to the counts come from the
  // detach calls.
  const ULONG factory_references = References(factory);
  const ULONG info_references = References(info);

  // Any non-null third argument stands for the end of the process; the pointer itself is made up
  // and must not be followed.
  EXPECT_TRUE(dll_main(module_, DLL_PROCESS_DETACH, reinterpret_cast<LPVOID>(1)));
  EXPECT_EQ(References(factory), factory_references) << "the module kept its class object";
  EXPECT_EQ(References(info), info_references) << "the module kept its type information";

  // A null third argument stands for FreeLibrary. Each count falls by exactly one, the reference
  // the module held.
  EXPECT_TRUE(dll_main(module_, DLL_PROCESS_DETACH, nullptr));
  EXPECT_EQ(References(factory), factory_references - 1) << "an unload releases the class object";
  EXPECT_EQ(References(info), info_references - 1) << "an unload releases the type information";
  // These are the test's own references. They go before the unload check, which has to find
  // nothing outstanding.
  factory->Release();
  info->Release();
  EXPECT_EQ(can_unload_(), S_OK);

  // The module is still loaded here, so it is attached again and serves as before.
  EXPECT_TRUE(dll_main(module_, DLL_PROCESS_ATTACH, nullptr));
  // Creating the root again shows that the module builds its class object anew after the attach,
  // which the tests that follow depend on.
  tintra = CreateByProgId();
  ASSERT_NE(tintra, nullptr);
  tintra->Release();
}

TEST_F(Module, UnloadIsRefusedWhileAnObjectOrALockLives) {
  // The starting point: an object leaked by an earlier test would show up here and not as a
  // puzzling failure further down.
  ASSERT_EQ(can_unload_(), S_OK);
  ITintra* tintra = CreateByProgId();
  ASSERT_NE(tintra, nullptr);
  EXPECT_EQ(can_unload_(), S_FALSE);
  tintra->Release();
  EXPECT_EQ(can_unload_(), S_OK);

  IClassFactory* factory = nullptr;
  ASSERT_EQ(CoGetClassObject(CLSID_Tintra, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                             reinterpret_cast<void**>(&factory)),
            S_OK);
  // The lock is taken through a reference that is released on the next line, so what refuses the
  // unload afterwards is the lock alone.
  EXPECT_EQ(factory->LockServer(TRUE), S_OK);
  factory->Release();
  EXPECT_EQ(can_unload_(), S_FALSE) << "the lock outlives the reference";
  // A lock belongs to the module and not to the reference it was taken through, so a newly fetched
  // reference can undo it.
  ASSERT_EQ(CoGetClassObject(CLSID_Tintra, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                             reinterpret_cast<void**>(&factory)),
            S_OK);
  EXPECT_EQ(factory->LockServer(FALSE), S_OK);
  factory->Release();
  EXPECT_EQ(can_unload_(), S_OK);
}

using Outer = test_support::CountingOuter;

TEST_F(Module, AggregationGivesTheInnerUnknown) {
  Outer outer;
  IUnknown* inner = nullptr;
  // An outer object may ask only for IUnknown at creation; the end of this test shows another
  // interface being refused.
  ASSERT_EQ(CoCreateInstance(CLSID_Tintra, &outer, CLSCTX_INPROC_SERVER, IID_IUnknown,
                             reinterpret_cast<void**>(&inner)),
            S_OK);
  ASSERT_NE(inner, nullptr);
  // This is the inner object's own unknown. It does not forward to the outer, which is what lets
  // the outer control the inner object's life.
  EXPECT_NE(inner, static_cast<IUnknown*>(&outer));
  outer.inner = inner;
  // The base for the comparisons below, whatever count creation itself has left on the outer.
  const ULONG outer_references = outer.references;

  ITintra* tintra = nullptr;
  ASSERT_EQ(inner->QueryInterface(IID_ITintra, reinterpret_cast<void**>(&tintra)), S_OK);
  // An interface obtained from the inner object counts its references on the outer, so holding
  // ITintra keeps the whole aggregate alive.
  EXPECT_EQ(outer.references, outer_references + 1);
  IUnknown* identity = nullptr;
  // COM identity: asking any interface of the aggregate for IUnknown must lead to the outer, so
  // that a client sees one object.
  ASSERT_EQ(tintra->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)), S_OK);
  EXPECT_EQ(identity, static_cast<IUnknown*>(&outer));
  identity->Release();
  tintra->Release();
  EXPECT_EQ(outer.references, outer_references);
  EXPECT_EQ(can_unload_(), S_FALSE);
  // The interface references went to the outer, so the test holds the only one on the inner
  // unknown and this release destroys the object. The unload check passes only after that.
  EXPECT_EQ(inner->Release(), 0u);
  EXPECT_EQ(can_unload_(), S_OK);

  IClassFactory* factory = nullptr;
  ASSERT_EQ(CoGetClassObject(CLSID_Tintra, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                             reinterpret_cast<void**>(&factory)),
            S_OK);
  void* refused = kSentinel;
  // The class supports aggregation, as shown above; the refusal is due to the requested interface.
  EXPECT_EQ(factory->CreateInstance(&outer, IID_ITintra, &refused), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(refused, nullptr);
  factory->Release();
}

TEST_F(Module, GettersWithoutInstrumentsReportTheirErrors) {
  ITintra* tintra = CreateByProgId();
  ASSERT_NE(tintra, nullptr);
  const std::string null_pointer = "SDK Command Error\n--null pointer\n--check program";
  const std::string not_now = "SDK Command Error\n--cannot execute now\n--check context";

  EXPECT_EQ(tintra->get_Kros(nullptr), E_POINTER);
  // Taken straight after the failing call, as the next failure replaces what this one left.
  ErrorSeen seen = TakeErrorInfo();
  EXPECT_EQ(seen.description, null_pointer);
  EXPECT_EQ(seen.source, "TintraSrvr.Tintra.1");
  EXPECT_TRUE(IsEqualGUID(seen.guid, IID_ITintra));

  IKros* kros = reinterpret_cast<IKros*>(kSentinel);
  // 0x191 is 401, so this is the code that ServerCode(401) gives in the root tests. Here it means
  // that no instrument has been configured yet.
  EXPECT_EQ(tintra->get_Kros(&kros), static_cast<HRESULT>(0x80040191));
  EXPECT_EQ(kros, nullptr);
  EXPECT_EQ(TakeErrorInfo().description, not_now);

  EXPECT_EQ(tintra->get_SingleKro(nullptr), E_POINTER);
  EXPECT_EQ(TakeErrorInfo().description, null_pointer);
  IKro* kro = reinterpret_cast<IKro*>(kSentinel);
  EXPECT_EQ(tintra->get_SingleKro(&kro), static_cast<HRESULT>(0x80040191));
  EXPECT_EQ(kro, nullptr);
  seen = TakeErrorInfo();
  EXPECT_EQ(seen.description, not_now);
  EXPECT_EQ(seen.source, "TintraSrvr.Tintra.1");
  tintra->Release();
}

// An earlier failure's description that the client never fetched.
void LeaveEarlierDescription(ITintra* tintra) {
  // With no instrument configured, get_Kros fails and leaves the "cannot execute now" text for the
  // thread. The caller must not have configured any instrument before.
  IKros* kros = nullptr;
  ASSERT_EQ(tintra->get_Kros(&kros), static_cast<HRESULT>(0x80040191));
}

// A refused configuration leaves its own description, never the one an earlier failure left
// behind. (No device is mapped here: the automatic connection finds no USB unit 0.)
TEST_F(Module, RefusedConfigurationReplacesAnEarlierDescription) {
  ITintra* tintra = CreateByProgId();
  ASSERT_NE(tintra, nullptr);
  BSTR connect = SysAllocString(OLESTR("1"));
  LeaveEarlierDescription(tintra);
  // Instrument number 6 lies beyond the valid range. The late-bound test uses 0, so the two
  // together cover both ends.
  EXPECT_EQ(tintra->SetConfiguration(6, connect, 0, 38400), static_cast<HRESULT>(0x80040197));
  EXPECT_EQ(TakeErrorInfo().description, "SDK Command Error\n--invalid KRO number\n--check value");
  // Planted again, because the description was taken after the first refusal and AutoConnect needs
  // an old one to replace.
  LeaveEarlierDescription(tintra);
  EXPECT_EQ(tintra->AutoConnect(), static_cast<HRESULT>(0x8004012B));
  EXPECT_EQ(TakeErrorInfo().description, "Communication Port Error\n99");
  SysFreeString(connect);
  tintra->Release();
}

// Gives each test a root of its own, held twice: as ITintra for early-bound calls and as IDispatch
// for calls by name or number.
class LateBinding : public Module {
 protected:
  void SetUp() override {
    // The base step clears old error information and has to be kept in an override.
    Module::SetUp();
    tintra_ = CreateByProgId();
    ASSERT_NE(tintra_, nullptr);
    ASSERT_EQ(tintra_->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch_)), S_OK);
  }
  void TearDown() override {
    // TearDown also runs when an ASSERT in SetUp stopped it halfway, so either pointer may still
    // be null.
    if (dispatch_ != nullptr) dispatch_->Release();
    if (tintra_ != nullptr) tintra_->Release();
  }

  // Gives the id of a member, DISPID_UNKNOWN for a name the object does not know, or -12345 for
  // any other failure. An id of 12345 means that the call reported success without writing one.
  DISPID IdOf(const OLECHAR* name) {
    // GetIDsOfNames takes non-const strings, hence the cast.
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    DISPID id = 12345;
    const HRESULT hr = dispatch_->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
    return hr == S_OK ? id : (hr == DISP_E_UNKNOWNNAME ? DISPID_UNKNOWN : -12345);
  }

  ITintra* tintra_ = nullptr;
  IDispatch* dispatch_ = nullptr;
};

TEST_F(LateBinding, NamesGiveTheInterfaceDispids) {
  // These ids are a contract with clients: one bound to the type library may call by number
  // without asking for the name. The Invoke calls in the tests below use the same numbers.
  struct {
    const OLECHAR* name;
    DISPID id;
  } const rows[] = {
      {OLESTR("Kros"), 1}, {OLESTR("SingleKro"), 2}, {OLESTR("SetConfiguration"), 3}, {OLESTR("AutoConnect"), 4},
      {OLESTR("kros"), 1},  // names are looked up without regard to case
      {OLESTR("NoSuchMember"), DISPID_UNKNOWN},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(Narrow(row.name));
    EXPECT_EQ(IdOf(row.name), row.id);
  }
  UINT count = 0;
  EXPECT_EQ(dispatch_->GetTypeInfoCount(&count), S_OK);
  EXPECT_EQ(count, 1u);
  ITypeInfo* info = reinterpret_cast<ITypeInfo*>(kSentinel);
  // The count is 1, so index 0 is the only valid one and 1 is the first that must be refused.
  EXPECT_EQ(dispatch_->GetTypeInfo(1, LOCALE_USER_DEFAULT, &info), DISP_E_BADINDEX);
  EXPECT_EQ(info, nullptr);
  ASSERT_EQ(dispatch_->GetTypeInfo(0, LOCALE_USER_DEFAULT, &info), S_OK);
  TYPEATTR* attributes = nullptr;
  ASSERT_EQ(info->GetTypeAttr(&attributes), S_OK);
  EXPECT_TRUE(IsEqualGUID(attributes->guid, IID_ITintra));
  info->ReleaseTypeAttr(attributes);
  info->Release();
}

TEST_F(LateBinding, FailingPropertyGetArrivesAsExceptionWithDescription) {
  DISPPARAMS no_arguments = {nullptr, nullptr, 0, 0};
  VARIANT result;
  VariantInit(&result);
  EXCEPINFO exception = {};
  UINT arg_error = 0;
  // Member 1 is Kros, which fails here because no instrument is configured.
  const HRESULT hr = dispatch_->Invoke(1, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &no_arguments,
                                       &result, &exception, &arg_error);
  EXPECT_EQ(hr, DISP_E_EXCEPTION);
  // Invoke itself returns only DISP_E_EXCEPTION. The code that an early-bound get_Kros returns
  // directly travels in scode, and the error object's description and source travel in the
  // strings.
  EXPECT_EQ(exception.scode, static_cast<HRESULT>(0x80040191));
  EXPECT_EQ(Narrow(exception.bstrDescription), "SDK Command Error\n--cannot execute now\n--check context");
  EXPECT_EQ(Narrow(exception.bstrSource), "TintraSrvr.Tintra.1");
  // The caller owns the strings of an EXCEPINFO. SysFreeString accepts null, so a string that was
  // not filled in needs no check.
  SysFreeString(exception.bstrDescription);
  SysFreeString(exception.bstrSource);
  SysFreeString(exception.bstrHelpFile);
  VariantClear(&result);
}

TEST_F(LateBinding, RefusedConfigurationArrivesWithItsOwnDescription) {
  BSTR connect = SysAllocString(OLESTR("1"));
  VARIANT arguments[3];  // in reverse order: PortVal, ConnecStringVal, KroNumberVal
  // VariantInit makes each one VT_EMPTY; the type tag and the matching union member are then set
  // together, because Invoke reads the member the tag names.
  for (VARIANT& argument : arguments) VariantInit(&argument);
  arguments[0].vt = VT_I4;
  arguments[0].lVal = 0;
  arguments[1].vt = VT_BSTR;
  arguments[1].bstrVal = connect;
  arguments[2].vt = VT_I4;
  // Number 0 is below the first instrument, so the call is refused for its number.
  arguments[2].lVal = 0;
  const struct {
    const char* member;
    DISPID id;
    // Arguments, ids of named arguments, and the count of each: three positional arguments for
    // SetConfiguration and none for AutoConnect.
    DISPPARAMS params;
    HRESULT scode;
    const char* description;
    const char* source;
  } calls[] = {
      {"SetConfiguration", 3, {arguments, nullptr, 3, 0}, static_cast<HRESULT>(0x80040197),
       "SDK Command Error\n--invalid KRO number\n--check value", "TintraSrvr.Tintra.1"},
      // The instrument's report: its class is not registered, so it names no source.
      {"AutoConnect", 4, {nullptr, nullptr, 0, 0}, static_cast<HRESULT>(0x8004012B), "Communication Port Error\n99",
       ""},
  };
  // A copy, because the table is const while Invoke takes a non-const DISPPARAMS pointer.
  for (auto call : calls) {
    SCOPED_TRACE(call.member);
    // Leaves "cannot execute now" behind before each call; if the call set no description of its
    // own, that text would arrive in the exception.
    LeaveEarlierDescription(tintra_);
    VARIANT result;
    VariantInit(&result);
    EXCEPINFO exception = {};
    UINT arg_error = 0;
    EXPECT_EQ(dispatch_->Invoke(call.id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &call.params, &result,
                                &exception, &arg_error),
              DISP_E_EXCEPTION);
    EXPECT_EQ(exception.scode, call.scode);
    EXPECT_EQ(Narrow(exception.bstrDescription), call.description);
    EXPECT_EQ(Narrow(exception.bstrSource), call.source);
    SysFreeString(exception.bstrDescription);
    SysFreeString(exception.bstrSource);
    SysFreeString(exception.bstrHelpFile);
    VariantClear(&result);
  }
  // The argument only borrows this string, so it is freed once, after the last call. Clearing the
  // VARIANT as well would free it twice.
  SysFreeString(connect);
}

TEST_F(LateBinding, UnknownMemberAndForeignThreadAreRefused) {
  DISPPARAMS no_arguments = {nullptr, nullptr, 0, 0};
  VARIANT result;
  VariantInit(&result);
  // No member has id 99. The null exception and argument-error pointers are allowed, since both
  // are optional outputs of Invoke.
  EXPECT_EQ(dispatch_->Invoke(99, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &no_arguments, &result, nullptr,
                              nullptr),
            DISP_E_MEMBERNOTFOUND);
  // Every IDispatch call from a thread outside the object's apartment is refused.
  UINT count = 0;
  // Starts as the sentinel so that the check at the end can tell a cleared pointer from an
  // untouched one.
  ITypeInfo* info = reinterpret_cast<ITypeInfo*>(kSentinel);
  LPOLESTR names[] = {const_cast<LPOLESTR>(OLESTR("Kros"))};
  DISPID id = 0;
  const struct {
    const char* call;
    // The lambdas capture the locals by reference. That holds because each thread is joined before
    // the test goes on, so no call outlives them.
    std::function<HRESULT()> run;
  } calls[] = {
      {"GetTypeInfoCount", [&] { return dispatch_->GetTypeInfoCount(&count); }},
      {"GetTypeInfo", [&] { return dispatch_->GetTypeInfo(0, LOCALE_USER_DEFAULT, &info); }},
      {"GetIDsOfNames", [&] { return dispatch_->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id); }},
      {"Invoke",
       [&] {
         return dispatch_->Invoke(1, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &no_arguments, &result,
                                  nullptr, nullptr);
       }},
  };
  for (const auto& call : calls) {
    SCOPED_TRACE(call.call);
    HRESULT from_other_thread = S_OK;
    // The raw pointer is used on the new thread without marshalling, so the call reaches the
    // object itself and the object has to refuse it. The result starts as S_OK, so a call that let
    // the thread through would fail the check.
    std::thread([&] { from_other_thread = call.run(); }).join();
    EXPECT_EQ(from_other_thread, RPC_E_WRONG_THREAD);
  }
  EXPECT_EQ(info, nullptr) << "a refused request still clears its out-pointer";
}

}  // namespace
