// What activation and the ProgID lookups answer when the registry or the module is not right.
#include "activation_fixture.h"

#include <cstdio>

#include <sys/stat.h>

#include "test_text.h"

namespace {

using test_support::Narrow;

constexpr CLSID kOtherClassId = {0x6B1C7E10, 0x2F4A, 0x4C3D, {0x9A, 0x51, 0x0E, 0x7D, 0x44, 0x12, 0xA0, 0x03}};
// The key spells the same identifier as kOtherClassId, so the two must change together:
// registrations are written under this text, while activation asks for the binary value.
const std::u16string kOtherClassKey = u"CLSID\\{6B1C7E10-2F4A-4C3D-9A51-0E7D4412A003}";

// Adds a second class whose registration the tests write by hand, value by value, so that one
// detail at a time can be wrong while the test module itself stays intact.
class ActivationFailureTest : public ActivationTest {
 protected:
  // Registers kOtherClassId with the given module and threading model (nullptr: none).
  void RegisterOther(const std::string &module, const OLECHAR *threadingModel) {
    // A null value name addresses the key's default value, which holds the module path.
    ASSERT_EQ(SetText(kOtherClassKey + u"\\InprocServer32", nullptr, Wide(module)), ERROR_SUCCESS);
    if (threadingModel) {
      ASSERT_EQ(SetText(kOtherClassKey + u"\\InprocServer32", OLESTR("ThreadingModel"), threadingModel),
                ERROR_SUCCESS);
    }
  }
  // Activates the class and returns only the result code. A created object is released at once, so
  // no case leaves one alive for the next.
  static HRESULT Create(REFCLSID clsid, DWORD context = CLSCTX_INPROC_SERVER) {
    // Starts as a non-null marker that must never be dereferenced. A failing call that left the
    // out-pointer untouched would otherwise look the same as one that cleared it.
    IUnknown *object = reinterpret_cast<IUnknown *>(0x1);
    const HRESULT hr = CoCreateInstance(clsid, nullptr, context, IID_IUnknown, reinterpret_cast<void **>(&object));
    if (SUCCEEDED(hr)) {
      object->Release();
    } else {
      EXPECT_EQ(object, nullptr) << "the out-pointer is cleared on failure";
    }
    return hr;
  }
};

// Runs one registration after another through the same steps and checks both the result code and
// the complete failure text, so a change in the wording of a message fails here as well as a
// change of code.
TEST_F(ActivationFailureTest, ClassesThatCannotBeServedAndWhatTheySay) {
  // Needed for the checks after the loop, which activate the classes of the test module. The cases
  // themselves use kOtherClassId, which this leaves unregistered.
  ASSERT_EQ(Register(), S_OK);
  const std::string notAModule = folder_ + "/not-a-module.so";
  std::FILE *file = std::fopen(notAModule.c_str(), "w");
  ASSERT_NE(file, nullptr);
  std::fputs("plain text, not a shared object\n", file);
  std::fclose(file);
  // A module registered from one place and moved to another afterwards.
  const std::string moved = folder_ + "/moved.so";
  // Works on a copy because the file is renamed later, and the other cases still need the module
  // at its built location.
  std::filesystem::copy_file(ACTIVATION_TEST_MODULE, moved);

  const std::string cls = "class {6B1C7E10-2F4A-4C3D-9A51-0E7D4412A003}";
  const std::string registry = "registry file \"" + file_ + "\"";
  struct Case {
    const char *label;
    std::string module;  // empty: leave kOtherClassId unregistered
    const OLECHAR *threadingModel;
    HRESULT expected;
    std::string description;  // the whole of it, or (ending in "...") its beginning
  };
  const Case cases[] = {
      {"not registered", "", nullptr, REGDB_E_CLASSNOTREG,
       cls + " is not registered (there is no key \"" + Narrow(kOtherClassKey.c_str()) + "\\InprocServer32\") in " +
           registry + " (error 0x80040154)"},
      {"module file missing", folder_ + "/missing.so", OLESTR("Apartment"), CO_E_DLLNOTFOUND,
       cls + " is registered in " + registry + " with module \"" + folder_ + "/missing.so\", which cannot be loaded: " +
           folder_ + "/missing.so: cannot open shared object file: No such file or directory (error 0x800401F8)"},
      {"module moved after registration", moved, OLESTR("Apartment"), CO_E_DLLNOTFOUND,
       cls + " is registered in " + registry + " with module \"" + moved + "\", which cannot be loaded: " + moved +
           ": cannot open shared object file: No such file or directory (error 0x800401F8)"},
      {"module is not a shared object", notAModule, OLESTR("Apartment"), CO_E_ERRORINDLL,
       cls + " is registered in " + registry + " with module \"" + notAModule + "\", which cannot be loaded: " +
           notAModule + ": file too short (error 0x800401F9)"},
      {"module without DllGetClassObject", ACTIVATION_TEST_BARE_MODULE, OLESTR("Apartment"), CO_E_ERRORINDLL,
       cls + " is registered with module \"" + std::string(ACTIVATION_TEST_BARE_MODULE) +
           "\", which does not export DllGetClassObject (error 0x800401F9)"},
      {"module does not serve the class", ACTIVATION_TEST_MODULE, OLESTR("Apartment"), CLASS_E_CLASSNOTAVAILABLE,
       cls + " is not served by the module registered for it (error 0x80040111)"},
      {"free-threaded class in a single-threaded apartment", ACTIVATION_TEST_MODULE, OLESTR("Free"),
       CO_E_NOT_SUPPORTED,
       cls + " has ThreadingModel \"Free\" in " + registry +
           ", so it cannot be served to a single-threaded apartment (error 0x80004021)"},
      {"unknown threading model", ACTIVATION_TEST_MODULE, OLESTR("Sometimes"), REGDB_E_INVALIDVALUE,
       cls + " has ThreadingModel \"Sometimes\" in " + registry +
           ", which is none of Apartment, Both, Free or Neutral (error 0x80040153)"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    // Clears what the previous case registered; otherwise its module or ThreadingModel would carry
    // over, and the case without a module would find a class. The result is ignored because the
    // first case has nothing to delete.
    RegDeleteTreeW(HKEY_CLASSES_ROOT, kOtherClassKey.c_str());
    if (!c.module.empty()) RegisterOther(c.module, c.threadingModel);
    // The rename comes after the registration and before the activation, so the registry names a
    // path that was valid when it was written. Only one case may use this module: a second rename
    // would throw, the source being gone.
    if (c.module == moved) std::filesystem::rename(moved, folder_ + "/elsewhere.so");
    EXPECT_EQ(Create(kOtherClassId), c.expected);
    // The failure text belongs to this thread's last failure and is given only for a matching
    // code, so it has to be read before another platform call can replace it.
    EXPECT_EQ(FailureText(c.expected), c.description);
  }
  // An unregistered class would answer REGDB_E_CLASSNOTREG, so this code shows that the lookup
  // succeeded and the refusal came later.
  EXPECT_EQ(Create(kUnservedClassId), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(Create(kTestClassId, CLSCTX_LOCAL_SERVER), REGDB_E_CLASSNOTREG);  // only in-process servers exist
  // The same class succeeds in-process, so the refusal just before was due to the requested
  // context and not to the registration.
  EXPECT_EQ(Create(kTestClassId), S_OK);
  EXPECT_EQ(CoCreateInstance(kTestClassId, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, nullptr), E_INVALIDARG);
}

// Checks the accepted models by the error that follows them: a refused model would end with
// CO_E_NOT_SUPPORTED or REGDB_E_INVALIDVALUE before the module was asked. The lower-case
// "apartment" shows that the value is compared without regard to case.
TEST_F(ActivationFailureTest, ThreadingModelsServedToASingleThreadedApartment) {
  for (const OLECHAR *model : {OLESTR("Apartment"), OLESTR("apartment"), OLESTR("Both"), OLESTR("Neutral")}) {
    RegDeleteTreeW(HKEY_CLASSES_ROOT, kOtherClassKey.c_str());
    ASSERT_EQ(SetText(kOtherClassKey + u"\\InprocServer32", nullptr, Wide(ACTIVATION_TEST_MODULE)), ERROR_SUCCESS);
    ASSERT_EQ(SetText(kOtherClassKey + u"\\InprocServer32", OLESTR("ThreadingModel"), model), ERROR_SUCCESS);
    // The module serves only its own class, so reaching its DllGetClassObject is the proof.
    EXPECT_EQ(Create(kOtherClassId), CLASS_E_CLASSNOTAVAILABLE) << Narrow(model);
  }
}

// A damaged file must not be mistaken for one that lacks the class. REGDB_E_CLASSNOTREG would
// suggest registering again, while REGDB_E_READREGDB says that the file itself could not be
// understood.
TEST_F(ActivationFailureTest, CorruptRegistryIsAReadFailureNotAMissingClass) {
  ASSERT_EQ(Register(), S_OK);
  const std::string content = FileContent();
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before the first lookup reads it.
  std::ofstream(file_, std::ios::binary | std::ios::trunc) << content.substr(0, content.size() / 2);
  const std::string truncated = "registry file \"" + file_ + "\" is truncated: it stops ";
  EXPECT_EQ(Create(kTestClassId), REGDB_E_READREGDB);
  // A reverse search from position 0 can match only at the start, so this is a prefix test. The
  // rest of the message, where the text stops, depends on the file's content and is left open.
  EXPECT_EQ(FailureText(REGDB_E_READREGDB).rfind(truncated, 0), 0u) << FailureText(REGDB_E_READREGDB);
  // The message joins two parts with a semicolon: what is wrong with the file, then which class
  // could not be looked up because of it.
  EXPECT_NE(FailureText(REGDB_E_READREGDB).find("; class {" ), std::string::npos);
  EXPECT_NE(FailureText(REGDB_E_READREGDB).find(" cannot be looked up (error 0x80040150)"), std::string::npos);
  CLSID clsid;
  EXPECT_EQ(CLSIDFromProgID(kTestProgId, &clsid), REGDB_E_READREGDB);
  EXPECT_EQ(FailureText(REGDB_E_READREGDB).rfind(truncated, 0), 0u) << FailureText(REGDB_E_READREGDB);
  LPOLESTR progId = nullptr;
  EXPECT_EQ(ProgIDFromCLSID(kTestClassId, &progId), REGDB_E_READREGDB);
  EXPECT_EQ(progId, nullptr);
  // Failed lookups must leave the damaged file as it was, neither repaired nor replaced.
  EXPECT_EQ(FileContent(), content.substr(0, content.size() / 2));
}

// A FIFO would block a reader until some writer came along: every activation would hang.
TEST_F(ActivationFailureTest, FifoAtTheRegistryPathFailsAtOnce) {
  // The fixture only names the registry path, so the FIFO can be created there as long as nothing
  // has been registered yet.
  ASSERT_EQ(::mkfifo(file_.c_str(), 0600), 0);
  EXPECT_EQ(Create(kTestClassId), REGDB_E_READREGDB);
  EXPECT_EQ(FailureText(REGDB_E_READREGDB).rfind("registry file \"" + file_ + "\" is a FIFO, not a registry file", 0), 0u)
      << FailureText(REGDB_E_READREGDB);
  CLSID clsid;
  EXPECT_EQ(CLSIDFromProgID(kTestProgId, &clsid), REGDB_E_READREGDB);
  // Registration takes the writing path, which must refuse too: writing a new file over the FIFO
  // would destroy something that is not a registry.
  EXPECT_EQ(Register(), HRESULT_FROM_WIN32(ERROR_CANTREAD));
  struct stat info {};
  // lstat reads the file's type without opening it, so this check cannot block on the FIFO either.
  ASSERT_EQ(::lstat(file_.c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode)) << "the FIFO was replaced";
}

TEST_F(ActivationFailureTest, ProgIdLookups) {
  ASSERT_EQ(SetText(u"NoClsid", nullptr, u"a ProgID without its CLSID"), ERROR_SUCCESS);
  ASSERT_EQ(SetText(u"BadClsid\\CLSID", nullptr, u"{not a guid}"), ERROR_SUCCESS);
  // LoopA and LoopB name each other as current version, and only LoopB has a CLSID. LoopA
  // therefore resolves only if the walk goes on to LoopB and stops there instead of returning to
  // LoopA.
  ASSERT_EQ(SetText(u"LoopA\\CurVer", nullptr, u"LoopB"), ERROR_SUCCESS);
  ASSERT_EQ(SetText(u"LoopB\\CurVer", nullptr, u"LoopA"), ERROR_SUCCESS);
  ASSERT_EQ(SetText(u"LoopB\\CLSID", nullptr, u"{6B1C7E10-2F4A-4C3D-9A51-0E7D4412A003}"), ERROR_SUCCESS);
  ASSERT_EQ(SetText(u"Dangling\\CurVer", nullptr, u"Dangling.9"), ERROR_SUCCESS);
  ASSERT_EQ(SetText(u"Dangling\\CLSID", nullptr, u"{6B1C7E10-2F4A-4C3D-9A51-0E7D4412A003}"), ERROR_SUCCESS);
  const std::string registry = "registry file \"" + file_ + "\"";
  struct Case {
    const OLECHAR *progId;
    HRESULT expected;
    std::string description;  // of a failure
  };
  const Case cases[] = {
      {OLESTR("Nobody.Registered"), CO_E_CLASSSTRING,
       "ProgID \"Nobody.Registered\" is not registered in " + registry + " (error 0x800401F3)"},
      {OLESTR(""), CO_E_CLASSSTRING,
       "ProgID \"\" is not a ProgID: one key name of 1 to 255 characters, without '\\' (error 0x800401F3)"},
      {OLESTR("CLSID\\{6B1C7E10-2F4A-4C3D-9A51-0E7D4412A003}"), CO_E_CLASSSTRING,  // a path, not a ProgID
       "ProgID \"CLSID\\{6B1C7E10-2F4A-4C3D-9A51-0E7D4412A003}\" is not a ProgID: one key name of 1 to 255 "
       "characters, without '\\' (error 0x800401F3)"},
      {OLESTR("NoClsid"), REGDB_E_CLASSNOTREG, "ProgID \"NoClsid\" has no CLSID key in " + registry + " (error 0x80040154)"},
      {OLESTR("BadClsid"), REGDB_E_INVALIDVALUE,
       "ProgID \"BadClsid\" has CLSID \"{not a guid}\" in " + registry + ", which is not a CLSID (error 0x80040153)"},
      {OLESTR("LoopA"), S_OK, ""},     // the walk stops where it would go round
      {OLESTR("Dangling"), S_OK, ""},  // a CurVer naming nothing leaves the ProgID's own CLSID
  };
  for (const Case &c : cases) {
    // Starts with an identifier that no case expects, so a call that wrote nothing fails the
    // comparison on success and on failure alike.
    CLSID clsid = kTestClassId;
    EXPECT_EQ(CLSIDFromProgID(c.progId, &clsid), c.expected) << Narrow(c.progId);
    EXPECT_EQ(clsid, SUCCEEDED(c.expected) ? kOtherClassId : GUID_NULL);
    if (FAILED(c.expected)) {
      EXPECT_EQ(FailureText(c.expected), c.description);
    }
  }
  CLSID clsid;
  EXPECT_EQ(CLSIDFromProgID(nullptr, &clsid), E_INVALIDARG);
  EXPECT_EQ(CLSIDFromProgID(OLESTR("LoopA"), nullptr), E_INVALIDARG);
  LPOLESTR progId = reinterpret_cast<LPOLESTR>(0x1);
  // LoopB and Dangling both name this class, yet it has no key of its own. The failure shows that
  // the lookup starts from the class and does not search the ProgIDs backwards.
  EXPECT_EQ(ProgIDFromCLSID(kOtherClassId, &progId), REGDB_E_CLASSNOTREG);
  EXPECT_EQ(FailureText(REGDB_E_CLASSNOTREG),
            "class {6B1C7E10-2F4A-4C3D-9A51-0E7D4412A003} has no ProgID in " + registry + " (error 0x80040154)");
  EXPECT_EQ(progId, nullptr);
  EXPECT_EQ(ProgIDFromCLSID(kOtherClassId, nullptr), E_INVALIDARG);
}

}  // namespace
