// tintra-regsvr as a program: its messages, its exit codes and what it leaves in the registry.
#include "activation_fixture.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

struct RegSvrRun {
  int exitCode = -1;
  std::string out;
  std::string err;
};

class RegSvrTest : public ActivationTest {
 protected:
  std::string ReadFile(const std::string &path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  RegSvrRun RegSvr(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), TINTRA_REGSVR);
    std::vector<char *> argv;
    for (auto &argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    const std::string outFile = folder_ + "/out.txt";
    const std::string errFile = folder_ + "/err.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    RegSvrRun run;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return run;
    int status = 0;
    if (::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
    run.out = ReadFile(outFile);
    run.err = ReadFile(errFile);
    return run;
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
