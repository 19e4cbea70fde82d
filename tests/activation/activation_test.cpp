// Registration and activation of a registered class: ProgID -> CurVer -> CLSID -> module, and
// the module's lifetime under CoFreeUnusedLibraries.
#include "activation_fixture.h"

#include <thread>

namespace {

// Resolves links and relative parts, because the registered path is compared character by
// character. It throws if the file does not exist.
std::u16string RealPath(const char *path) {
  return Wide(std::filesystem::canonical(path).string());
}

// Follows the names in both directions after a registration: from either ProgID to the class, and
// from the class back to the versioned ProgID.
TEST_F(ActivationTest, RegistrationResolvesProgIdThroughCurVerToTheModule) {
  ASSERT_EQ(Register(), S_OK);
  CLSID clsid = GUID_NULL;
  ASSERT_EQ(CLSIDFromProgID(kTestIndependentProgId, &clsid), S_OK);
  EXPECT_EQ(clsid, kTestClassId);
  ASSERT_EQ(CLSIDFromProgID(kTestProgId, &clsid), S_OK);
  EXPECT_EQ(clsid, kTestClassId);
  // The version-independent ProgID must hold the versioned one as the default value of its CurVer
  // key, the link that the first lookup can follow.
  EXPECT_EQ(QueryText(kTestIndependentProgId + std::u16string(u"\\CurVer"), nullptr), kTestProgId);
  const std::u16string inproc = kTestClassKey + std::u16string(u"\\InprocServer32");
  EXPECT_EQ(QueryText(inproc, nullptr), RealPath(ACTIVATION_TEST_MODULE));
  EXPECT_EQ(QueryText(inproc, OLESTR("ThreadingModel")), u"Apartment");

  LPOLESTR progId = nullptr;
  ASSERT_EQ(ProgIDFromCLSID(kTestClassId, &progId), S_OK);
  EXPECT_EQ(std::u16string(progId), kTestProgId);
  // The string was allocated for the caller, who has to free it with CoTaskMemFree.
  CoTaskMemFree(progId);
}

TEST_F(ActivationTest, CurVerDecidesOverTheIndependentProgIdsOwnClsid) {
  ASSERT_EQ(Register(), S_OK);
  // A stale CLSID under the version-independent ProgID: the current version's wins.
  ASSERT_EQ(SetText(kTestIndependentProgId + std::u16string(u"\\CLSID"), nullptr,
                    u"{00000000-0000-0000-0000-0000000000AA}"),
            ERROR_SUCCESS);
  CLSID clsid = GUID_NULL;
  // The stale identifier ends in AA and differs from kTestClassId, so the expected result can only
  // have come by way of CurVer.
  ASSERT_EQ(CLSIDFromProgID(kTestIndependentProgId, &clsid), S_OK);
  EXPECT_EQ(clsid, kTestClassId);
}

// Compares the whole file byte by byte, so a repeated registration may neither add keys nor change
// their order.
TEST_F(ActivationTest, RegistrationIsIdempotent) {
  ASSERT_EQ(Register(), S_OK);
  const std::string first = FileContent();
  ASSERT_EQ(Register(), S_OK);
  EXPECT_EQ(FileContent(), first);
}

TEST_F(ActivationTest, UnregistrationRemovesTheClassAndKeepsTheClsidParent) {
  // Gives the CLSID key a child that does not belong to the module. Unregistration must take away
  // the module's own class and leave this neighbour and their common parent.
  ASSERT_EQ(SetText(u"CLSID\\{00000000-0000-0000-0000-0000000000BB}", nullptr, u"another class"), ERROR_SUCCESS);
  ASSERT_EQ(Register(), S_OK);
  ASSERT_EQ(Unregister(), S_OK);
  EXPECT_FALSE(KeyExists(kTestProgId));
  EXPECT_FALSE(KeyExists(kTestIndependentProgId));
  EXPECT_FALSE(KeyExists(kTestClassKey));
  EXPECT_TRUE(KeyExists(OLESTR("CLSID")));
  EXPECT_TRUE(KeyExists(OLESTR("CLSID\\{00000000-0000-0000-0000-0000000000BB}")));
  CLSID clsid;
  // The two lookups fail differently: an unknown ProgID is CO_E_CLASSSTRING, an unknown class
  // REGDB_E_CLASSNOTREG.
  EXPECT_EQ(CLSIDFromProgID(kTestProgId, &clsid), CO_E_CLASSSTRING);
  IUnknown *object = reinterpret_cast<IUnknown *>(0x1);
  EXPECT_EQ(CoCreateInstance(kTestClassId, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                             reinterpret_cast<void **>(&object)),
            REGDB_E_CLASSNOTREG);
  EXPECT_EQ(object, nullptr);
}

TEST_F(ActivationTest, ModuleStaysWhileAnObjectLives) {
  ASSERT_EQ(Register(), S_OK);
  // Registration loaded the module and released it again. If it were still mapped here, the load
  // counted in the log at the end would not be the activation's own.
  ASSERT_FALSE(IsLoaded(ACTIVATION_TEST_MODULE));
  IUnknown *object = nullptr;
  ASSERT_EQ(CoCreateInstance(kTestClassId, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                             reinterpret_cast<void **>(&object)),
            S_OK);
  ASSERT_NE(object, nullptr);
  IUnknown *second = nullptr;  // a second activation uses the module already loaded
  ASSERT_EQ(CoCreateInstance(kTestClassId, nullptr, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void **>(&second)),
            S_OK);
  second->Release();

  // The second object is gone but the first still lives, so this call must find the module in use.
  CoFreeUnusedLibraries();
  EXPECT_TRUE(IsLoaded(ACTIVATION_TEST_MODULE)) << "unloaded under a live object";
  object->Release();
  // Releasing the last object does not have to unload the module; the request to free unused
  // libraries is what the test relies on.
  CoFreeUnusedLibraries();
  EXPECT_FALSE(IsLoaded(ACTIVATION_TEST_MODULE));
  // Registration loads it once and activation once more: each load attaches and detaches once.
  EXPECT_EQ(ModuleLog(), "attach\ndetach\nattach\ndetach\n");
}

TEST_F(ActivationTest, ModuleStaysWhileTheClassObjectIsLocked) {
  ASSERT_EQ(Register(), S_OK);
  IClassFactory *factory = nullptr;
  ASSERT_EQ(CoGetClassObject(kTestClassId, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                             reinterpret_cast<void **>(&factory)),
            S_OK);
  ASSERT_EQ(factory->LockServer(TRUE), S_OK);
  CoFreeUnusedLibraries();
  EXPECT_TRUE(IsLoaded(ACTIVATION_TEST_MODULE)) << "unloaded under a class-object lock";
  // Lock and factory reference are both given back before the module is expected to go, since
  // either may keep it in use.
  ASSERT_EQ(factory->LockServer(FALSE), S_OK);
  factory->Release();
  CoFreeUnusedLibraries();
  EXPECT_FALSE(IsLoaded(ACTIVATION_TEST_MODULE));
}

TEST_F(ActivationTest, ActivationNeedsCoInitializeOnTheCallingThread) {
  ASSERT_EQ(Register(), S_OK);
  HRESULT before = S_OK, after = E_FAIL, classObject = S_OK;
  void *leftOver = reinterpret_cast<void *>(0x1);
  // A new thread is needed because the fixture has already initialised the apartment of the test's
  // own thread. The results are stored and checked after join, when the thread can no longer write
  // them.
  std::thread([&] {
    before = CoCreateInstance(kTestClassId, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &leftOver);
    void *factory = nullptr;
    classObject = CoGetClassObject(kTestClassId, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory, &factory);
    // The same activation is repeated once the thread has its apartment, so the earlier refusals
    // cannot be blamed on the registration.
    if (CoInitialize(nullptr) == S_OK) {
      IUnknown *object = nullptr;
      after = CoCreateInstance(kTestClassId, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               reinterpret_cast<void **>(&object));
      if (object) object->Release();
      CoUninitialize();
    }
  }).join();
  EXPECT_EQ(before, CO_E_NOTINITIALIZED);
  EXPECT_EQ(leftOver, nullptr);
  EXPECT_EQ(classObject, CO_E_NOTINITIALIZED);
  EXPECT_EQ(after, S_OK);
}

TEST_F(ActivationTest, CoInitializeCountsPerThreadAndKeepsItsMode) {
  ASSERT_EQ(Register(), S_OK);
  struct Step {
    const char *label;
    HRESULT expected;
    HRESULT actual;
  };
  // Collects expected and actual results in the order of the calls; they are compared after the
  // thread has ended.
  std::vector<Step> steps;
  std::thread([&] {
    auto activate = [] {
      IUnknown *object = nullptr;
      const HRESULT hr = CoCreateInstance(kTestClassId, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                          reinterpret_cast<void **>(&object));
      if (object) object->Release();
      return hr;
    };
    steps.push_back({"first CoInitialize", S_OK, CoInitialize(nullptr)});
    // S_FALSE is a success that counts, so it needs its own CoUninitialize. The refused change of
    // mode after it does not count: two calls are outstanding, the first CoUninitialize leaves one
    // and activation still works, the second leaves none.
    steps.push_back({"second CoInitialize", S_FALSE, CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)});
    steps.push_back({"other mode", RPC_E_CHANGED_MODE, CoInitializeEx(nullptr, COINIT_MULTITHREADED)});
    CoUninitialize();
    steps.push_back({"after one CoUninitialize", S_OK, activate()});
    CoUninitialize();
    steps.push_back({"after the last CoUninitialize", CO_E_NOTINITIALIZED, activate()});
    // With the count back at zero the thread may choose the other mode, which was refused while
    // the first apartment existed.
    steps.push_back({"multithreaded apartment", S_OK, CoInitializeEx(nullptr, COINIT_MULTITHREADED)});
    // An apartment-model class cannot be served to another apartment without marshalling.
    steps.push_back({"apartment class from the multithreaded apartment", CO_E_NOT_SUPPORTED, activate()});
    CoUninitialize();
  }).join();
  for (const Step &step : steps) EXPECT_EQ(step.actual, step.expected) << step.label;
}

}  // namespace
