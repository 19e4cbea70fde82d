// The kro-sim program as people and scripts run it.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>

#include "link_clients.h"
#include "scratch.h"
#include "tintra_version.h"

// Starts the kro-sim binary as a child process and judges it from outside: by the lines it prints,
// the replies on its links, its exit status and the files left on disk. Each test builds a
// Program, reads line() until the links are announced, talks to them through the test clients,
// then ends the child or waits for it. Paths come from a Scratch declared before the Program, so
// the child is gone before its folder is removed.
extern char** environ;

namespace krosim {
namespace {

namespace fs = std::filesystem;
using test::Scratch;

// A running kro-sim with its standard output and standard error on pipes of their own.
struct Program {
  // Above zero only while there is a child to reap. The destructor relies on this, because kill
  // with a pid of -1 would signal every process the user may signal.
  pid_t pid = -1;
  int out = -1;
  int err = -1;

  explicit Program(std::vector<std::string> args) {
    // posix_spawn does not search PATH, so the program's path must come first: it serves both as
    // the file to run and as argv[0].
    args.insert(args.begin(), KRO_SIM_PROGRAM);
    int out_pipe[2];
    int err_pipe[2];
    if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // These actions run in the child, in this order: the write ends become its descriptors 1 and
    // 2, then its copies of the read ends are closed.
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
    posix_spawn_file_actions_addclose(&actions, out_pipe[0]);
    posix_spawn_file_actions_addclose(&actions, err_pipe[0]);
    std::vector<char*> argv;
    // The pointers lead into the strings of args, which must stay unchanged until posix_spawn
    // returns.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out_pipe[1]);
    ::close(err_pipe[1]);
    // The parent has closed its write ends by now; if it kept them, rest() would see no end of
    // stream after the child exits, only the timeout.
    out = out_pipe[0];
    err = err_pipe[0];
  }
  ~Program() {
    if (pid > 0) {
      // Ends a child that a failed assertion left running; the waitpid after it keeps a zombie
      // from staying behind.
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    if (out >= 0) ::close(out);
    if (err >= 0) ::close(err);
  }
  // The next line of standard output, without its line end.
  std::string line() {
    std::string s;
    char c = 0;
    while (true) {
      pollfd p{out, POLLIN, 0};
      // Reads one byte at a time so that nothing after the line end is taken from a later line()
      // or rest(). A timeout, an error or the end of the stream returns what has come so far, so a
      // missing line shows up as a failed comparison.
      if (::poll(&p, 1, test::kWaitMs) <= 0 || ::read(out, &c, 1) != 1 || c == '\n') return s;
      s += c;
    }
  }
  // Everything up to the end of the stream (the program has exited or closed it).
  static std::string rest(int fd) {
    std::string s;
    char buf[4096];
    while (true) {
      pollfd p{fd, POLLIN, 0};
      // The time limit applies to each wait for more data, not to the whole read.
      if (::poll(&p, 1, test::kWaitMs) <= 0) return s;
      const ssize_t n = ::read(fd, buf, sizeof buf);
      if (n <= 0) return s;
      s.append(buf, static_cast<std::size_t>(n));
    }
  }
  std::string all_out() { return rest(out); }
  std::string all_err() { return rest(err); }
  int wait_exit() {
    int status = 0;
    waitpid(pid, &status, 0);
    // The pid is reaped and may be given to another process, so the destructor must no longer
    // signal it.
    pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

TEST(Program, ServesWhatTheOptionsDescribeAndStopsOnSigterm) {
  Scratch s;
  const std::string sock = s.path("usb.sock");
  const std::string link = s.path("com1");
  Program p({"--serial=" + link, "--usb", "unix:" + sock, "--model", "Kro-C3", "--firmware",
             "V2.0", "--probes", "125", "--output", "25", "--serial-no", "2=12345678", "--type",
             "5=2513", "--xyz", "5=1.5,2.5,3.5", "--rgb", "2=11,22,33", "--fma", "2=9.5",
             "--channel", "7", "--channel-id", "7=LEFT", "--display-mode", "7", "--unit", "fl",
             "--zero-cal", "5", "--pace", "--baud", "38400", "--measure-ms", "1", "--flicker",
             "1=20", "--no-ext-sync"});
  // Reading both lines first also serves as the wait for the links, so the clients below do not
  // connect too early.
  EXPECT_EQ(p.line(), "serial: " + link);
  EXPECT_EQ(p.line(), "usb: unix:" + sock);
  {
    test::UsbClient usb("unix:" + sock);
    EXPECT_EQ(usb.exchange("IDO"), "OK00,Kro-C3,V2.0\r");
    EXPECT_EQ(usb.exchange("STR,10"), "OK00,125\r");
    EXPECT_EQ(usb.exchange("STR,12"), "OK00,25\r");
    EXPECT_EQ(usb.exchange("STR,0"), "OK00,7\r");
    // Both options were given as 7, but STR,3 answers with two digits, 07, where STR,0 answers
    // with a bare 7.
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
    // The values come back in another order than on the command line: --rgb 2=11,22,33 is reported
    // as 11, 33, 22.
    EXPECT_EQ(usb.exchange("MES"), "OK00,2,11.00,33.00,22.00\r");
    EXPECT_EQ(usb.exchange("MDS,6"), "OK00\r");
    EXPECT_EQ(usb.exchange("MES"), "OK00,2,9.5\r");
    EXPECT_EQ(usb.exchange("SCS,2"), "OK00\r");
    EXPECT_EQ(usb.exchange("MES"), "ER20\r");
  }
  test::SerialClient port(link);
  EXPECT_EQ(port.exchange("A"), "ER10\r");
  kill(p.pid, SIGTERM);
  // Status 0 means the program handled SIGTERM and exited by itself; death by the signal would
  // give -1. The files are checked only after this, when the clean-up is over.
  EXPECT_EQ(p.wait_exit(), 0);
  EXPECT_FALSE(fs::exists(sock));
  // is_symlink looks at the link itself; exists would follow it and miss a link left dangling.
  EXPECT_FALSE(fs::is_symlink(link));
  EXPECT_FALSE(fs::exists(sock + ".lock"));
  EXPECT_FALSE(fs::exists(link + ".lock"));
}

// A second kro-sim on the link or socket of a running one says so and goes; the first one keeps
// its link, its socket and its clients.
TEST(Program, ASecondProgramOnTheSameLinkOrSocketRefusesAndLeavesTheFirstServing) {
  Scratch s;
  const std::string sock = s.path("usb0.sock");
  const std::string link = s.path("com3");
  Program first({"--serial=" + link, "--usb", "unix:" + sock});
  ASSERT_EQ(first.line(), "serial: " + link);
  ASSERT_EQ(first.line(), "usb: unix:" + sock);
  // Kept to show after the refusals that the link was not replaced, even by one of the same name.
  const fs::path target = fs::read_symlink(link);
  test::SerialClient port(link);
  EXPECT_EQ(port.exchange("IDO"), "OK00,Kro-B2,Ver.1.20\r");

  // Built while first is running, since wait_exit would reset the pid that the message must name.
  const std::string holder = "in use by another kro-sim (process " + std::to_string(first.pid) + ")";
  // The last case names the socket by its bare path, which has to clash just as the unix: form
  // does.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--serial=" + link}, {"--usb", "unix:" + sock},
        {"--serial", "--usb", sock}}) {
    Program second(args);
    EXPECT_EQ(second.wait_exit(), 1) << args[0];
    EXPECT_EQ(second.all_out(), "") << "nothing for a script to mistake for a link";
    EXPECT_NE(second.all_err().find(holder), std::string::npos) << args[0];
  }
  EXPECT_EQ(fs::read_symlink(link), target);
  // This port was opened before the refused starts, so a reply shows that the existing connection
  // outlived them.
  EXPECT_EQ(port.exchange("STR,3"), "OK00,00\r");
  test::UsbClient usb("unix:" + sock);
  EXPECT_EQ(usb.exchange("IDO"), "OK00,Kro-B2,Ver.1.20\r");
}

// Standard output holds the links' lines only once every link is up: a failed start prints
// nothing there, and removes the links it had already made.
TEST(Program, AFailedStartPrintsNothingOnStandardOutput) {
  Scratch s;
  const std::string link = s.path("com1");
  const std::string missing = s.path("no-such-folder") + "/x";
  struct Case { std::vector<std::string> args; std::string reason; };
  for (const Case& c : std::vector<Case>{
           {{"--serial=" + missing}, missing},
           {{"--usb", "unix:" + missing}, missing},
           {{"--serial=" + link, "--usb", "unix:" + missing}, missing}}) {
    Program p(c.args);
    EXPECT_EQ(p.wait_exit(), 1);
    EXPECT_EQ(p.all_out(), "");
    const std::string err = p.all_err();
    EXPECT_NE(err.find(c.reason), std::string::npos) << err;
    EXPECT_FALSE(fs::is_symlink(link));
    EXPECT_FALSE(fs::exists(link + ".lock"));
  }
}

TEST(Program, HelpAndVersion) {
  {
    Program p({"--help"});
    // Read to the end before waiting for the exit: a text larger than the pipe holds would block
    // the child while wait_exit blocks the test.
    const std::string help = p.all_out();
    EXPECT_EQ(p.wait_exit(), 0);
    EXPECT_EQ(help.rfind("Usage: kro-sim", 0), 0u) << help;
    for (const char* option :
         {"--serial[=LINK]", "--usb ADDRESS", "--model", "--firmware", "--probes", "--output",
          "--display-mode", "--channel C", "--channel-id", "--unit", "--no-ext-sync", "--serial-no",
          "--type", "--xyz", "--rgb", "--fma", "--flicker", "--zero-cal", "--baud", "--pace",
          "--measure-ms", "--verbose", "--help", "--version"}) {
      EXPECT_NE(help.find(option), std::string::npos) << option;
    }
  }
  {
    Program p({"--version"});
    EXPECT_EQ(p.all_out(), std::string("kro-sim (") + TINTRA_PROJECT_NAME + ") " + TINTRA_VERSION + "\n");
    EXPECT_EQ(p.wait_exit(), 0);
  }
}

TEST(Program, BadOptionsAreRefusedWithAReason) {
  struct Case { std::vector<std::string> args; std::string reason; };
  // The first case runs with no options at all. In the fourth, 1=1,2 gives two values where three
  // are needed.
  for (const Case& c : std::vector<Case>{
           {{}, "give --serial and/or --usb"},
           {{"--usb", "x.sock", "--probes", "16"}, "--probes"},
           {{"--usb", "x.sock", "--xyz", "2=1,2,3"}, "probe 2 is not attached"},
           {{"--usb", "x.sock", "--xyz", "1=1,2"}, "expected 3 values"},
           {{"--usb", "x.sock", "--channel", "100"}, "--channel"},
           {{"--usb", "x.sock", "--bogus"}, "unknown"},
           {{"--usb", "tcp:10.0.0.1:5"}, "only tcp:127.0.0.1:PORT"},
           {{"--serial="}, "--serial=: the link path is empty"},
           {{"--usb", "x.sock", "--version", "V2.0"}, "the instrument's version text is --firmware TEXT"}}) {
    Program p(c.args);
    EXPECT_NE(p.wait_exit(), 0) << c.reason;
    EXPECT_EQ(p.all_out(), "") << c.reason;
    const std::string err = p.all_err();
    EXPECT_NE(err.find(c.reason), std::string::npos) << err;
  }
}

}  // namespace
}  // namespace krosim
