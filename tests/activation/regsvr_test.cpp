// tintra-regsvr as a program: its messages, its exit codes and what it leaves in the registry.
#include "activation_fixture.h"
#include "run_program.h"

namespace {

using RegSvrRun = test_support::ProgramRun;

class RegSvrTest : public ActivationTest {
 protected:
  RegSvrRun RegSvr(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), TINTRA_REGSVR);
    return test_support::RunProgram(std::move(arguments), folder_);
  }
};

TEST_F(RegSvrTest, RegistersAndUnregisters) {
  const std::string module = ACTIVATION_TEST_MODULE;
  RegSvrRun run = RegSvr({module});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "DllRegisterServer in " + module + " succeeded.\n");
  CLSID clsid;
  ASSERT_EQ(CLSIDFromProgID(kTestIndependentProgId, &clsid), S_OK);
  EXPECT_EQ(clsid, kTestClassId);
  const std::string registered = FileContent();

  run = RegSvr({"-s", module});  // again, quietly: the same content
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(FileContent(), registered);

  run = RegSvr({"/u", module});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "DllUnregisterServer in " + module + " succeeded.\n");
  EXPECT_FALSE(KeyExists(kTestClassKey));
  EXPECT_FALSE(KeyExists(kTestProgId));
  EXPECT_TRUE(KeyExists(OLESTR("CLSID")));

  run = RegSvr({"-U", "/S", module});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "");
}

TEST_F(RegSvrTest, FailuresHaveTheirOwnExitCodesAndMessages) {
  struct Case {
    const char *label;
    std::vector<std::string> arguments;
    int exitCode;
    std::string message;  // expected within stderr
  };
  const std::string missing = folder_ + "/missing.so";
  const Case cases[] = {
      {"no module", {}, 1, "usage: tintra-regsvr"},
      {"unknown option", {"/x", ACTIVATION_TEST_MODULE}, 1, "unknown option /x"},
      {"two modules", {ACTIVATION_TEST_MODULE, ACTIVATION_TEST_BARE_MODULE}, 1, "only one module"},
      {"module missing", {missing}, 3, "The module \"" + missing + "\" failed to load (error 126)."},
      {"no entry point", {ACTIVATION_TEST_BARE_MODULE}, 4,
       "The module \"" + std::string(ACTIVATION_TEST_BARE_MODULE) +
           "\" was loaded but the entry-point DllRegisterServer was not found."},
      {"no unregistration entry point", {"-u", ACTIVATION_TEST_BARE_MODULE}, 4,
       "the entry-point DllUnregisterServer was not found."},
      {"entry point fails", {ACTIVATION_TEST_FAILING_MODULE}, 5,
       "The module \"" + std::string(ACTIVATION_TEST_FAILING_MODULE) +
           "\" was loaded but the call to DllRegisterServer failed with error code 0x80070005."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    const RegSvrRun run = RegSvr(c.arguments);
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
  }
  EXPECT_FALSE(std::filesystem::exists(file_)) << "a failed registration wrote to the registry";
}

}  // namespace
