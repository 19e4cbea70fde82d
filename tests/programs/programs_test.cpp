// The programs as a user runs them: each one's --help and --version, and kro's message when the
// class it creates is not registered.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "TintraSrvr.h"
#include "run_program.h"
#include "tintra_version.h"

namespace {

namespace fs = std::filesystem;

using Outcome = test_support::ProgramRun;
using Environment = std::map<std::string, std::optional<std::string>>;  // nullopt: removed

class ProgramsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tintra-programs-test-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { fs::remove_all(folder_); }

  // Runs the program to its end, with the test's environment changed as `changes` says.
  Outcome Start(std::vector<std::string> arguments, const Environment &changes = {}) {
    std::vector<std::string> environment;
    for (char **entry = environ; *entry; ++entry) {
      const std::string text = *entry;
      if (!changes.count(text.substr(0, text.find('=')))) environment.push_back(text);
    }
    for (const auto &[name, value] : changes) {
      if (value) environment.push_back(name + "=" + *value);
    }
    std::vector<char *> envp;
    for (auto &entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    return test_support::RunProgram(std::move(arguments), folder_, envp.data());
  }

  std::string folder_;
};

TEST_F(ProgramsTest, EachProgramShowsItsHelpAndItsVersion) {
  struct Case {
    const char *path;
    const char *name;
    const char *helpBegins;
    std::vector<std::string> helpMentions;
  };
  const Case cases[] = {
      {TINTRA_KRO,
       "kro",
       "usage: kro [OPTIONS] [SUBCOMMAND]",
       {"measure", "flicker", "devices", "--help", "--version", "tintra-regsvr MODULE", "Exit status"}},
      {TINTRA_KRO_SIM, "kro-sim", "Usage: kro-sim [OPTIONS]", {"--serial", "--usb", "--firmware", "--version"}},
      {TINTRA_REGSVR, "tintra-regsvr", "usage: tintra-regsvr", {"/u", "/s", "--help", "--version"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome help = Start({c.path, "--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.out.rfind(c.helpBegins, 0), 0u) << help.out;
    for (const std::string &mention : c.helpMentions) {
      EXPECT_NE(help.out.find(mention), std::string::npos) << mention;
    }
    EXPECT_EQ(help.err, "");
    const Outcome version = Start({c.path, "--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, std::string(c.name) + " (" TINTRA_PROJECT_NAME ") " TINTRA_VERSION "\n");
    EXPECT_EQ(version.err, "");
  }
}

// The mistake named, and the way to the help, on standard error; nothing on standard output.
TEST_F(ProgramsTest, AMistakenArgumentIsNamedOnStandardError) {
  for (const std::vector<std::string> &arguments :
       {std::vector<std::string>{TINTRA_KRO, "--bogus"}, {TINTRA_KRO, "info", "--bogus"},
        {TINTRA_REGSVR, "--bogus"}, {TINTRA_KRO_SIM, "--bogus"}}) {
    SCOPED_TRACE(arguments[0]);
    const Outcome run = Start(arguments);
    EXPECT_NE(run.exitCode, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("--bogus"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("--help"), std::string::npos) << run.err;
  }
}

// Which registry was read, in the words of its source, and the command that fills it.
TEST_F(ProgramsTest, KroNamesTheRegistryItReadWhenTheClassIsNotRegistered) {
  struct Case {
    const char *label;
    Environment environment;
    std::string file;
    std::string source;
  };
  const std::string named = folder_ + "/named/registry";
  const std::string config = folder_ + "/config";
  const Case cases[] = {
      {"named", {{"TINTRA_REGISTRY", named}}, named, "(named by TINTRA_REGISTRY)"},
      {"default",
       {{"TINTRA_REGISTRY", std::nullopt}, {"XDG_CONFIG_HOME", config}},
       config + "/tintra/registry",
       "(the per-user default; TINTRA_REGISTRY names another)"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    const Outcome run = Start({TINTRA_KRO, "info"}, c.environment);
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("TintraSrvr.Tintra is not registered (0x800401F3) in the registry file " + c.file +
                           " " + c.source),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("tintra-regsvr MODULE"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(c.file)) << "reading created no registry";
  }
}

// Registered, the class found and created (the instrument is then missing: an instrument
// failure); its class key gone, the same advice; unregistered, again.
TEST_F(ProgramsTest, KroThroughRegistrationAndUnregistration) {
  const std::string registry = folder_ + "/registry";
  const std::string devices = folder_ + "/devices";  // empty: USB unit 0 is absent
  fs::create_directory(devices);
  const Environment environment{{"TINTRA_REGISTRY", registry}, {"TINTRA_DEVICES", devices}};
  ASSERT_EQ(Start({TINTRA_REGSVR, "/s", TINTRA_SERVER_MODULE}, environment).exitCode, 0);
  Outcome run = Start({TINTRA_KRO, "info"}, environment);
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_NE(run.err.find("kro: AutoConnect"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("not registered"), std::string::npos) << run.err;

  // The ProgID still leads to a class whose key is gone.
  ::setenv("TINTRA_REGISTRY", registry.c_str(), 1);
  OLECHAR clsid[40] = {};
  ASSERT_GT(StringFromGUID2(CLSID_Tintra, clsid, 40), 0);
  EXPECT_EQ(RegDeleteTreeW(HKEY_CLASSES_ROOT, (std::u16string(u"CLSID\\") + clsid).c_str()), ERROR_SUCCESS);
  ::unsetenv("TINTRA_REGISTRY");
  run = Start({TINTRA_KRO, "info"}, environment);
  EXPECT_EQ(run.exitCode, 3);
  EXPECT_NE(run.err.find("TintraSrvr.Tintra is not registered (0x80040154) in the registry file " + registry),
            std::string::npos)
      << run.err;

  ASSERT_EQ(Start({TINTRA_REGSVR, "/u", "/s", TINTRA_SERVER_MODULE}, environment).exitCode, 0);
  run = Start({TINTRA_KRO, "info"}, environment);
  EXPECT_EQ(run.exitCode, 3);
  EXPECT_NE(run.err.find("TintraSrvr.Tintra is not registered (0x800401F3) in the registry file " + registry),
            std::string::npos)
      << run.err;
}

// A module moved away after its registration: kro names the path that was tried and why it failed.
TEST_F(ProgramsTest, KroNamesTheModulePathThatCouldNotBeLoaded) {
  const std::string registry = folder_ + "/registry";
  const std::string module = folder_ + "/TintraSrvr.so";
  const Environment environment{{"TINTRA_REGISTRY", registry}};
  fs::copy_file(TINTRA_SERVER_MODULE, module);
  ASSERT_EQ(Start({TINTRA_REGSVR, "/s", module}, environment).exitCode, 0);
  fs::remove(module);

  const Outcome run = Start({TINTRA_KRO, "info"}, environment);
  EXPECT_EQ(run.exitCode, 3);
  EXPECT_NE(run.err.find(module), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("No such file or directory"), std::string::npos) << run.err;
}

}  // namespace
