// tintra-regsvr as a program: its messages, its exit codes and what it leaves in the registry.
#include "activation_fixture.h"
#include "file_events.h"
#include "run_program.h"

namespace {

using RegSvrRun = test_support::ProgramRun;

// Fixture that runs the registration tool as a separate program. Each test hands it a command
// line, then checks the exit code, both output streams and the registry file the run left behind.
class RegSvrTest : public ActivationTest {
 protected:
  RegSvrRun RegSvr(std::vector<std::string> arguments) {
    // The program path goes in front, so callers list only options and the module. An empty list
    // still runs the tool, which is how the "no module" case works.
    arguments.insert(arguments.begin(), TINTRA_REGSVR);
    return test_support::RunProgram(std::move(arguments), folder_);
  }
};

TEST_F(RegSvrTest, RegisterTwiceAndUnregisterTwice) {
  const std::string module = ACTIVATION_TEST_MODULE;
  const std::string registry = "registry file \"" + file_ + "\"";
  // The watcher must exist before the first run, or that run's replacement would go uncounted.
  // Take() also starts the count anew: the repeat run below expects 0 after this one's 1.
  FileEvents events(folder_, "registry");
  ASSERT_TRUE(events.Watching());
  RegSvrRun run = RegSvr({module});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "DllRegisterServer in " + module + " succeeded: wrote " + registry + ".\n");
  EXPECT_EQ(events.Take().replacements, 1) << "one registration, one replacement of the file";
  CLSID clsid;
  ASSERT_EQ(CLSIDFromProgID(kTestIndependentProgId, &clsid), S_OK);
  EXPECT_EQ(clsid, kTestClassId);
  const std::string registered = FileContent();

  run = RegSvr({module});  // again: the same content, so nothing is written
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "DllRegisterServer in " + module + " succeeded: " + registry + " already held all of it.\n");
  EXPECT_EQ(events.Take().replacements, 0);
  EXPECT_EQ(FileContent(), registered);
  // No Take() follows this silent run, so its events fall into the count taken after the
  // unregistration. The 1 expected there therefore also shows that this run replaced nothing.
  run = RegSvr({"-s", module});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "");

  run = RegSvr({"/u", module});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "DllUnregisterServer in " + module + " succeeded: wrote " + registry + ".\n");
  EXPECT_EQ(events.Take().replacements, 1);
  EXPECT_FALSE(KeyExists(kTestClassKey));
  EXPECT_FALSE(KeyExists(kTestProgId));
  // Unregistering removes the module's own trees below CLSID; the shared parent key has to
  // survive.
  EXPECT_TRUE(KeyExists(OLESTR("CLSID")));
  const std::string unregistered = FileContent();

  run = RegSvr({"-U", module});  // a module that is not registered: nothing to do, no failure
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, "DllUnregisterServer in " + module + " succeeded: " + registry + " held none of it.\n");
  EXPECT_EQ(FileContent(), unregistered);
  // Options work with a dash or a slash and in either case: this test uses -s, /S, /u and -U.
  run = RegSvr({"-U", "/S", module});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "");
}

TEST_F(RegSvrTest, RegistryThatCannotBeWrittenFailsTheRegistrationAndIsLeftAsItIs) {
  const std::string module = ACTIVATION_TEST_MODULE;
  const std::string corrupt = "tintra-registry 1\nkey \"Kept\"\nend 2\n";
  // The temporary stream closes at the end of this statement, so the content is on disk before the
  // mode changes and the tool starts. Mode 0600 keeps the permission refusal tested below from
  // hiding the corruption.
  std::ofstream(file_, std::ios::binary) << corrupt;
  ::chmod(file_.c_str(), 0600);
  RegSvrRun run = RegSvr({module});
  EXPECT_EQ(run.exitCode, 5);
  // The code is error 1015 as an HRESULT: 1015 is 0x3F7, and 0x80070000 + 0x3F7 gives 0x800703F7.
  EXPECT_EQ(run.err, "The module \"" + module +
                         "\" was loaded but the call to DllRegisterServer failed with error code 0x800703F7: "
                         "registry file \"" + file_ +
                         "\" is corrupt: line 3: its end line counts 2 key and value lines, but 1 come before it "
                         "(error 1015); it is left as it is and nothing is written to it.\n");
  EXPECT_EQ(FileContent(), corrupt);

  ::chmod(file_.c_str(), 0660);
  // This content is valid and empty, so only mode 0660 can cause the refusal. Truncating an
  // existing file keeps its mode, so the chmod may come first.
  std::ofstream(file_, std::ios::binary | std::ios::trunc) << "tintra-registry 1\nend 0\n";
  run = RegSvr({"-u", module});
  EXPECT_EQ(run.exitCode, 5);
  EXPECT_NE(run.err.find("failed with error code 0x80070005: registry file \"" + file_ +
                         "\" is refused: it may be written by its group or others (mode 0660)"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(FileContent(), "tintra-registry 1\nend 0\n");
}

TEST_F(RegSvrTest, FailuresHaveTheirOwnExitCodesAndMessages) {
  struct Case {
    const char *label;
    std::vector<std::string> arguments;
    int exitCode;
    std::string message;  // expected within stderr
  };
  const std::string missing = folder_ + "/missing.so";
  // The exit code tells how far a run got: 1 for a bad command line, 3 when the module does not
  // load, 4 when it lacks the entry point, and 5 when the entry point itself fails.
  const Case cases[] = {
      {"no module", {}, 1, "usage: tintra-regsvr"},
      {"unknown option", {"/x", ACTIVATION_TEST_MODULE}, 1, "unknown option /x"},
      {"two modules", {ACTIVATION_TEST_MODULE, ACTIVATION_TEST_BARE_MODULE}, 1, "only one module"},
      {"module missing", {missing}, 3,
       "The module \"" + missing + "\" failed to load: " + missing +
           ": cannot open shared object file: No such file or directory (error 126).\n"},
      {"no entry point", {ACTIVATION_TEST_BARE_MODULE}, 4,
       "The module \"" + std::string(ACTIVATION_TEST_BARE_MODULE) +
           "\" was loaded but the entry-point DllRegisterServer was not found."},
      {"no unregistration entry point", {"-u", ACTIVATION_TEST_BARE_MODULE}, 4,
       "the entry-point DllUnregisterServer was not found."},
      // It fails after writing its keys: none of them reaches the file.
      {"entry point fails", {ACTIVATION_TEST_FAILING_MODULE}, 5,
       "The module \"" + std::string(ACTIVATION_TEST_FAILING_MODULE) +
           "\" was loaded but the call to DllRegisterServer failed with error code 0x80070005.\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    const RegSvrRun run = RegSvr(c.arguments);
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
  }
  // One check after the loop covers all the cases, since a file created by any of them would still
  // be there.
  EXPECT_FALSE(std::filesystem::exists(file_)) << "a failed registration wrote to the registry";
}

}  // namespace
