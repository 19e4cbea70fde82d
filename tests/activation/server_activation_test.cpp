// The product's module through the whole path a client takes: tintra-regsvr registers it,
// CoCreateInstance finds it by ProgID, and CoFreeUnusedLibraries unloads it only once nothing of
// it lives.
#include "activation_fixture.h"

#include <TintraSrvr.h>

#include <cstdlib>

namespace {

// Fixture for a test that registers the module from another process and activates it in this one.
// The registry file is the only link between the two, so each lookup here must follow what the
// tool wrote.
class ServerActivationTest : public ActivationTest {
 protected:
  // The options stay outside the quotes so that "-s -u" reaches the tool as two arguments, while
  // the quoted module path stays one argument even with spaces.
  static int RegSvr(const std::string &options) {
    const std::string command = std::string(TINTRA_REGSVR) + " " + options + " '" + TINTRA_SERVER_MODULE + "'";
    const int status = std::system(command.c_str());
    // std::system returns a wait status, not an exit code. A tool ended by a signal gives -1,
    // which no exit code equals.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

TEST_F(ServerActivationTest, RegisteredModuleIsFoundAndUnloadedOnlyWhenUnused) {
  ASSERT_EQ(RegSvr("-s"), 0);
  const std::string registered = FileContent();
  ASSERT_EQ(RegSvr("-s"), 0);
  EXPECT_EQ(FileContent(), registered) << "registration is not idempotent";

  CLSID clsid = GUID_NULL;
  ASSERT_EQ(CLSIDFromProgID(OLESTR("TintraSrvr.Tintra"), &clsid), S_OK);
  EXPECT_EQ(clsid, CLSID_Tintra);
  // The lookup goes from the version-independent ProgID to the class, and back to the versioned
  // one ending in ".1". The returned string belongs to the caller, hence CoTaskMemFree.
  LPOLESTR progId = nullptr;
  ASSERT_EQ(ProgIDFromCLSID(CLSID_Tintra, &progId), S_OK);
  EXPECT_EQ(std::u16string(progId), u"TintraSrvr.Tintra.1");
  CoTaskMemFree(progId);

  ITintra *root = nullptr;
  ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_ITintra, reinterpret_cast<void **>(&root)),
            S_OK);
  ASSERT_NE(root, nullptr);
  CoFreeUnusedLibraries();
  EXPECT_TRUE(IsLoaded(TINTRA_SERVER_MODULE)) << "unloaded under a live object";
  root->Release();

  IClassFactory *factory = nullptr;
  ASSERT_EQ(CoGetClassObject(clsid, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                             reinterpret_cast<void **>(&factory)),
            S_OK);
  // The lock must outlast the factory pointer, so the pointer is released before the unload
  // attempt and the lock alone holds the module.
  ASSERT_EQ(factory->LockServer(TRUE), S_OK);
  factory->Release();
  CoFreeUnusedLibraries();
  EXPECT_TRUE(IsLoaded(TINTRA_SERVER_MODULE)) << "unloaded under a class-object lock";
  // The earlier pointer is gone, so the class object is fetched again to undo the one lock. With
  // that lock and the pointer released, the next call may unload the module.
  ASSERT_EQ(CoGetClassObject(clsid, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                             reinterpret_cast<void **>(&factory)),
            S_OK);
  ASSERT_EQ(factory->LockServer(FALSE), S_OK);
  factory->Release();
  CoFreeUnusedLibraries();
  EXPECT_FALSE(IsLoaded(TINTRA_SERVER_MODULE)) << "still loaded with nothing of it alive";

  IUnknown *kros = nullptr;
  EXPECT_EQ(CoCreateInstance(CLSID_Kros, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                             reinterpret_cast<void **>(&kros)),
            REGDB_E_CLASSNOTREG);  // only the root is registered, let alone creatable

  ASSERT_EQ(RegSvr("-s -u"), 0);
  const std::string unregistered = FileContent();
  EXPECT_EQ(RegSvr("-s -u"), 0) << "unregistering what is not registered is no failure";
  EXPECT_EQ(FileContent(), unregistered);
  EXPECT_FALSE(KeyExists(OLESTR("TintraSrvr.Tintra")));
  EXPECT_FALSE(KeyExists(OLESTR("TintraSrvr.Tintra.1")));
  EXPECT_TRUE(KeyExists(OLESTR("CLSID")));
  // This process resolved the same ProgID earlier, so the failure shows that it noticed the other
  // process's removal.
  EXPECT_EQ(CLSIDFromProgID(OLESTR("TintraSrvr.Tintra"), &clsid), CO_E_CLASSSTRING);
}

}  // namespace
