// The kro-sim program as people run it.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>

#include "link_clients.h"

extern char** environ;

namespace krosim {
namespace {

struct Program {
  pid_t pid = -1;
  int out = -1;  // the program's standard output

  explicit Program(std::vector<std::string> args, bool capture_stderr = false) {
    args.insert(args.begin(), KRO_SIM_PROGRAM);
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
    if (capture_stderr) posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 2);
    posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_fds[1]);
    out = pipe_fds[0];
  }
  ~Program() {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    if (out >= 0) ::close(out);
  }
  std::string line() {
    std::string s;
    char c = 0;
    while (true) {
      pollfd p{out, POLLIN, 0};
      if (::poll(&p, 1, test::kWaitMs) <= 0 || ::read(out, &c, 1) != 1 || c == '\n') return s;
      s += c;
    }
  }
  std::string all() {
    std::string s;
    while (true) {
      std::string l = line();
      if (l.empty()) {
        pollfd p{out, POLLIN, 0};
        if (::poll(&p, 1, 0) <= 0) return s;
        char c = 0;
        if (::read(out, &c, 1) != 1) return s;
        s += '\n';
        s += c;
        continue;
      }
      s += l + "\n";
    }
  }
  int wait_exit() {
    int status = 0;
    waitpid(pid, &status, 0);
    pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

TEST(Program, ServesWhatTheOptionsDescribeAndStopsOnSigterm) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                    ("kro-sim-program-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string sock = (dir / "usb.sock").string();
  const std::string link = (dir / "com1").string();
  Program p({"--serial=" + link, "--usb", "unix:" + sock, "--model", "Kro-C3", "--version",
             "V2.0", "--probes", "125", "--output", "25", "--serial-no", "2=12345678", "--type",
             "5=2513", "--xyz", "5=1.5,2.5,3.5", "--rgb", "2=11,22,33", "--fma", "2=9.5",
             "--channel", "7", "--channel-id", "7=LEFT", "--display-mode", "7", "--unit", "fl",
             "--zero-cal", "5", "--pace", "--baud", "38400", "--measure-ms", "1", "--flicker",
             "1=20", "--no-ext-sync"});
  EXPECT_EQ(p.line(), "serial: " + link);
  EXPECT_EQ(p.line(), "usb: unix:" + sock);
  {
    test::UsbClient usb("unix:" + sock);
    EXPECT_EQ(usb.exchange("IDO"), "OK00,Kro-C3,V2.0\r");
    EXPECT_EQ(usb.exchange("STR,10"), "OK00,125\r");
    EXPECT_EQ(usb.exchange("STR,12"), "OK00,25\r");
    EXPECT_EQ(usb.exchange("STR,0"), "OK00,7\r");
    EXPECT_EQ(usb.exchange("STR,3"), "OK00,07\r");
    EXPECT_EQ(usb.exchange("STR,4"), "OK00,LEFT\r");
    EXPECT_EQ(usb.exchange("STR,6"), "OK00,0\r");
    EXPECT_EQ(usb.exchange("RPR,2"), "OK00,12345678\r");
    EXPECT_EQ(usb.exchange("IDP,5"), "OK00,2513\r");
    EXPECT_EQ(usb.exchange("LUS,1"), "OK00\r");
    EXPECT_EQ(usb.exchange("OPR,5"), "OK00\r");
    EXPECT_EQ(usb.exchange("XYZ"), "OK02,5,1.5000,2.5000,3.5000\r");
    EXPECT_EQ(usb.exchange("OPR,2"), "OK00\r");
    EXPECT_EQ(usb.exchange("MDS,2"), "OK00\r");
    EXPECT_EQ(usb.exchange("MES"), "OK00,2,11.00,33.00,22.00\r");
    EXPECT_EQ(usb.exchange("MDS,6"), "OK00\r");
    EXPECT_EQ(usb.exchange("MES"), "OK00,2,9.5\r");
    EXPECT_EQ(usb.exchange("SCS,2"), "OK00\r");
    EXPECT_EQ(usb.exchange("MES"), "ER20\r");
  }
  test::SerialClient port(link);
  EXPECT_EQ(port.exchange("A"), "ER10\r");
  kill(p.pid, SIGTERM);
  EXPECT_EQ(p.wait_exit(), 0);
  EXPECT_FALSE(std::filesystem::exists(sock));
  EXPECT_FALSE(std::filesystem::is_symlink(link));
  std::filesystem::remove_all(dir);
}

TEST(Program, HelpDocumentsTheOptions) {
  Program p({"--help"});
  const std::string help = p.all();
  EXPECT_EQ(p.wait_exit(), 0);
  for (const char* option :
       {"--serial[=LINK]", "--usb ADDRESS", "--model", "--version", "--probes", "--output",
        "--display-mode", "--channel C", "--channel-id", "--unit", "--no-ext-sync", "--serial-no",
        "--type", "--xyz", "--rgb", "--fma", "--flicker", "--zero-cal", "--baud", "--pace",
        "--measure-ms", "--verbose", "--help"}) {
    EXPECT_NE(help.find(option), std::string::npos) << option;
  }
}

TEST(Program, BadOptionsAreRefusedWithAReason) {
  struct Case { std::vector<std::string> args; std::string reason; };
  for (const Case& c : std::vector<Case>{
           {{}, "give --serial and/or --usb"},
           {{"--usb", "x.sock", "--probes", "16"}, "--probes"},
           {{"--usb", "x.sock", "--xyz", "2=1,2,3"}, "probe 2 is not attached"},
           {{"--usb", "x.sock", "--xyz", "1=1,2"}, "expected 3 values"},
           {{"--usb", "x.sock", "--channel", "100"}, "--channel"},
           {{"--usb", "x.sock", "--bogus"}, "unknown"},
           {{"--usb", "tcp:10.0.0.1:5"}, "only tcp:127.0.0.1:PORT"}}) {
    Program p(c.args, true);
    const std::string text = p.all();
    EXPECT_NE(p.wait_exit(), 0) << c.reason;
    EXPECT_NE(text.find(c.reason), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace krosim
