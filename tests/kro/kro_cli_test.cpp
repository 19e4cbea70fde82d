// kro as a user runs it: each command once against kro-sim on USB unit 0 (a UNIX socket in a
// device directory of the test's own), through the module registered in a registry of the
// test's own; the rows read back as CSV and JSON; a usage error and an instrument error with
// their exit statuses; Ctrl-C in a run of measurements.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "kro_sim.h"
#include "output_lines.h"
#include "run_program.h"

namespace {

namespace fs = std::filesystem;
using kro_test::CsvFields;
using kro_test::Lines;
using test_support::ProgramRun;

// D65 white at 120 cd/m2 on probe 1 (x 0.3127, y 0.3290), flickering at 20 Hz.
krosim::Config DisplayConfig() {
  krosim::Config config;
  // The order in the probes list matters: this one answers as P1 and the default one after it as
  // P2. The tests check values for P1, and for P2 little more than its name.
  krosim::ProbeSetup white = krosim::default_probe(1);
  // The XYZ values come from the chromaticity: X = x / y * Y and Z = (1 - x - y) / y * Y. Checked
  // backwards, 0.95047 + 1 + 1.08883 = 3.0393, so x = 0.95047 / 3.0393 = 0.3127 and y = 1 / 3.0393
  // = 0.3290, within the 0.0001 that the measuring test allows.
  white.X = 0.95047 * 120.0;
  white.Y = 120.0;
  white.Z = 1.08883 * 120.0;
  // The flicker test looks for its strongest spectrum component at this frequency, so the two must
  // change together.
  white.flicker_hz = 20.0;
  config.probes = {white, krosim::default_probe(2)};
  return config;
}

// `expected` appears in `commands` in this order (other commands may lie between).
::testing::AssertionResult SentInOrder(const std::vector<std::string>& commands, const std::vector<std::string>& expected) {
  // The search position is kept from one expected command to the next and moves forward, which is
  // what makes the order count.
  auto at = commands.begin();
  for (const std::string& one : expected) {
    at = std::find(at, commands.end(), one);
    if (at == commands.end()) {
      std::string all;
      for (const std::string& command : commands) all += command + " ";
      return ::testing::AssertionFailure() << "\"" << one << "\" not sent in order; sent: " << all;
    }
    // Stepping past the match makes a repeated expectation need a second command. With {"MDS,0",
    // "XYZ", "XYZ"}, one XYZ in the record would otherwise satisfy both entries.
    ++at;
  }
  return ::testing::AssertionSuccess();
}

// Used with regex_match, so the whole field has to fit: exactly three digits of milliseconds and a
// closing Z.
const std::regex kIsoTime(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)");

// Each test gets a fresh folder holding a registry, a device directory and the simulator's socket.
// The programs are separate processes that find all of it through environment_, while the test
// looks at the same simulator from inside through sim_: the commands it received and the state it
// was left in.
class KroCliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the generated name over the X characters, so this has to be a writable array
    // and not a pointer to a literal.
    char pattern[] = "/tmp/kro-cli-test-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    folder_ = pattern;
    fs::create_directory(folder_ + "/devices");
    // The port locks live in the runtime folder: one of the test's own keeps them apart from
    // every other test's instruments on the same port numbers.
    environment_ = {"TINTRA_REGISTRY=" + folder_ + "/registry", "TINTRA_DEVICES=" + folder_ + "/devices",
                    "XDG_RUNTIME_DIR=" + folder_, "PATH=/usr/bin:/bin", "HOME=" + folder_};
    // Registration runs with the same environment as kro will, so the module lands in the registry
    // that kro reads. The false keeps the kro path from being put in front of the arguments.
    ASSERT_EQ(Run({TINTRA_REGSVR, "/s", TINTRA_SERVER_MODULE}, false).exitCode, 0);
    sim_ = std::make_unique<krosim::Simulator>(DisplayConfig());
    // The socket's file name is what makes the simulator reachable as --port usb0. It needs the
    // devices directory created above.
    sim_->start_usb("unix:" + folder_ + "/devices/usb0");
  }
  void TearDown() override {
    // The simulator goes first because its socket lies in the folder that is deleted next.
    sim_.reset();
    fs::remove_all(folder_);
  }

  // The pointers refer to the strings inside environment_, so the result is valid only while that
  // vector and its entries stay unchanged.
  std::vector<char*> Environment() {
    std::vector<char*> envp;
    for (std::string& entry : environment_) envp.push_back(entry.data());
    // An envp array has no length of its own: the null pointer marks its end.
    envp.push_back(nullptr);
    return envp;
  }

  ProgramRun Run(std::vector<std::string> arguments, bool kro = true, const std::string* input = nullptr) {
    // By default the arguments are those of kro and its path is added here. With kro false, the
    // first argument must itself be the program to run.
    if (kro) arguments.insert(arguments.begin(), TINTRA_KRO);
    std::vector<char*> envp = Environment();
    return test_support::RunProgram(std::move(arguments), folder_, envp.data(), input);
  }
  ProgramRun Kro(std::vector<std::string> arguments) { return Run(std::move(arguments)); }

  // The exit status of `pid` once it ends; a run still going after `limit` is killed and counts
  // as ended by a signal.
  static int WaitForExit(pid_t pid, std::chrono::seconds limit = std::chrono::seconds(60)) {
    // The steady clock keeps the limit right even if the system time is changed during the wait.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    // With WNOHANG, waitpid returns 0 while the child is still running, so the loop polls every 10
    // ms and ends as soon as the child has been collected.
    while (::waitpid(pid, &status, WNOHANG) == 0) {
      // After the kill, the second waitpid blocks until the child is collected. It leaves no
      // zombie and puts the signal into status, so WIFEXITED is false for the caller.
      if (std::chrono::steady_clock::now() > deadline) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // This is the raw wait status, not the exit code: callers check WIFEXITED before they take
    // WEXITSTATUS.
    return status;
  }

  // Starts kro without waiting for it: standard output goes to `out`, standard error to
  // `out`.err, standard input comes from `input` (-1: the test's own). The pid, or -1.
  pid_t Start(std::vector<std::string> arguments, const std::string& out, int input = -1) {
    // posix_spawn does not search PATH, so argv[0] has to be a path to the program.
    arguments.insert(arguments.begin(), TINTRA_KRO);
    std::vector<char*> argv;
    // The pointers are taken after the insertion above, since inserting can move the strings and
    // leave earlier pointers dangling.
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child opens the files itself before the program starts. O_TRUNC empties an older file,
    // so a test that polls it sees the output of this run.
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, (out + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Descriptor 0 is valid, hence the test for >= 0. The child gets its own duplicate as standard
    // input, and the caller still owns `input` and has to close it.
    if (input >= 0) posix_spawn_file_actions_adddup2(&actions, input, 0);
    std::vector<char*> envp = Environment();
    pid_t pid = -1;
    // posix_spawn reports failure through its return value, and the pid is then unspecified, so it
    // is set to -1 for the callers' check.
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
  }
  ProgramRun KroWithInput(std::vector<std::string> arguments, const std::string& input) {
    // Passing the address is fine because Run returns only with the finished result, while `input`
    // is still alive.
    return Run(std::move(arguments), true, &input);
  }

  // Root of everything a test writes; TearDown deletes it with its contents.
  std::string folder_;
  // NAME=value entries handed to the programs that the fixture starts, in place of the test's own
  // environment.
  std::vector<std::string> environment_;
  std::unique_ptr<krosim::Simulator> sim_;
};

TEST_F(KroCliTest, MeasureWritesCsvRowsThatReadBack) {
  const ProgramRun run = Kro({"measure", "--port", "usb0", "--probes", "12", "--mode", "lvxy", "--count", "2",
                              "--format", "csv"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::vector<std::string> lines = Lines(run.out);
  // One header line, then 2 measurements times 2 probes: 1 + 4 = 5.
  ASSERT_EQ(lines.size(), 5u) << run.out;
  EXPECT_EQ(lines[0], "time,instrument,probe,Lv,x,y,unit,code");
  for (std::size_t i = 1; i < lines.size(); ++i) {
    SCOPED_TRACE(lines[i]);
    const std::vector<std::string> row = CsvFields(lines[i]);
    ASSERT_EQ(row.size(), 8u);
    EXPECT_TRUE(std::regex_match(row[0], kIsoTime));
    EXPECT_EQ(row[1], "KRO1");
    EXPECT_EQ(row[6], "cd/m2");
    EXPECT_EQ(row[7], "0");
    // P1 has the known colour set up in DisplayConfig, so its values can be compared. For the
    // other probe the name is enough.
    if (row[2] == "P1") {
      EXPECT_NEAR(std::stod(row[3]), 120.0, 0.01);
      EXPECT_NEAR(std::stod(row[4]), 0.3127, 0.0001);
      EXPECT_NEAR(std::stod(row[5]), 0.3290, 0.0001);
    } else {
      EXPECT_EQ(row[2], "P2");
    }
  }
  // The mode lvxy is sent as MDS,0 before the first measurement, and a count of 2 has to give at
  // least two XYZ commands.
  EXPECT_TRUE(SentInOrder(sim_->commands(), {"MDS,0", "XYZ", "XYZ"}));
}

TEST_F(KroCliTest, MeasureWritesJsonLinesThatReadBack) {
  const ProgramRun run = Kro({"measure", "--port", "usb0", "--mode", "tduv", "--format", "json"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::vector<std::string> lines = Lines(run.out);
  // JSON has no header line, and without --probes only P1 is measured, so there is a single row.
  ASSERT_EQ(lines.size(), 1u) << run.out;
  const nlohmann::json row = nlohmann::json::parse(lines[0]);
  EXPECT_TRUE(std::regex_match(row["time"].get<std::string>(), kIsoTime));
  EXPECT_EQ(row["instrument"], "KRO1");
  EXPECT_EQ(row["probe"], "P1");
  EXPECT_NEAR(row["Lv"].get<double>(), 120.0, 0.01);
  // The tolerance of 20 K leaves room for the rounded white point and for the way the temperature
  // is computed; the same holds for duv below.
  EXPECT_NEAR(row["T"].get<double>(), 6504, 20);  // D65
  EXPECT_NEAR(row["duv"].get<double>(), 0.0032, 0.001);
  EXPECT_EQ(row["code"], 0);
}

// A probe whose line is an error: its row goes out with no values and the code, the run fails.
TEST_F(KroCliTest, AProbeWithoutAValidValueGivesAnEmptyRowAndStatusOne) {
  // Probe 2 reports ER22 while probe 1 goes on working. The number in the reply comes back as code
  // 22 in the row and in the message on standard error.
  sim_->fail_probe(2, "ER22");
  const ProgramRun run = Kro({"measure", "--port", "usb0", "--probes", "12", "--format", "json"});
  // One failed probe is enough for status 1, although the row of P1 still carries its value.
  EXPECT_EQ(run.exitCode, 1) << run.err;
  const std::vector<std::string> lines = Lines(run.out);
  ASSERT_EQ(lines.size(), 2u) << run.out;
  for (const std::string& line : lines) {
    const nlohmann::json row = nlohmann::json::parse(line);
    if (row["probe"] == "P2") {
      EXPECT_TRUE(row["Lv"].is_null());
      EXPECT_EQ(row["code"], 22);
    } else {
      EXPECT_NEAR(row["Lv"].get<double>(), 120.0, 0.01);
      EXPECT_EQ(row["code"], 0);
    }
  }
  EXPECT_NE(run.err.find("code 22"), std::string::npos) << run.err;
}

// Ctrl-C in an endless run: the measurement under way ends, its rows go out whole, status 0.
TEST_F(KroCliTest, InterruptEndsTheRunAfterTheMeasurementUnderWay) {
  // A single measurement first shows that the setup works. Its commands are then cleared, so that
  // the count at the end covers the endless run alone.
  const ProgramRun once = Kro({"measure", "--port", "usb0"});
  ASSERT_EQ(once.exitCode, 0) << once.err;
  sim_->clear_commands();
  const std::string out = folder_ + "/run.csv";
  // A count of 0 means no end: this run stops only when it is interrupted.
  const pid_t pid = Start({"measure", "--port", "usb0", "--count", "0", "--format", "csv"}, out);
  ASSERT_GT(pid, 0);
  // Wait for a few rows (the simulator counts the measurements), then interrupt.
  ASSERT_TRUE(sim_->wait_for_commands(1, std::chrono::seconds(30)));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // Four lines are the header and three rows, the last perhaps still incomplete. The deadline
  // keeps the loop from hanging if kro stops writing.
  while (Lines(test_support::ReadWholeFile(out)).size() < 4 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(::kill(pid, SIGINT), 0);
  const int status = WaitForExit(pid);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by a signal, or did not end";
  EXPECT_EQ(WEXITSTATUS(status), 0) << test_support::ReadWholeFile(out + ".err");
  const std::string text = test_support::ReadWholeFile(out);
  ASSERT_FALSE(text.empty());
  // A closing line feed shows that the last row was not cut off by the interrupt.
  EXPECT_EQ(text.back(), '\n');
  const std::vector<std::string> lines = Lines(text);
  EXPECT_GE(lines.size(), 4u);
  for (std::size_t i = 1; i < lines.size(); ++i) EXPECT_EQ(CsvFields(lines[i]).size(), 8u) << lines[i];
  const auto commands = sim_->commands();
  // With one probe, each measurement gives one row. If the file has 7 lines, 6 are rows and
  // exactly 6 XYZ must have been sent; a seventh would be a measurement whose row was lost.
  EXPECT_EQ(static_cast<std::size_t>(std::count(commands.begin(), commands.end(), "XYZ")), lines.size() - 1);
}

// Ctrl-C while kro waits at a calibration prompt abandons the calibration: the calibration mode
// is left and nothing is entered.
TEST_F(KroCliTest, InterruptAtACalibrationPromptLeavesTheCalibrationMode) {
  int input[2];
  ASSERT_EQ(::pipe(input), 0);  // kept open: kro waits at the prompt until interrupted
  const std::string out = folder_ + "/cal.out";
  const pid_t pid = Start({"cal", "analyzer"}, out, input[0]);
  ::close(input[0]);
  ASSERT_GT(pid, 0);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // The prompt goes to standard error, so that file is polled. Interrupting before the prompt
  // appears would test the start of the program and not the wait.
  while (test_support::ReadWholeFile(out + ".err").find("Show red") == std::string::npos &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(::kill(pid, SIGINT), 0);
  const int status = WaitForExit(pid);
  ::close(input[1]);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by a signal, or did not end";
  // An abandoned calibration is status 1, unlike the interrupted measurement run, which ends with
  // 0.
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_NE(test_support::ReadWholeFile(out + ".err").find("calibration abandoned"), std::string::npos);
  const auto commands = sim_->commands();
  // CAL,1 enters the mode and CAL,0 leaves it. No Enter was given, so not even RED may have been
  // sent, and without ETR nothing is stored.
  EXPECT_TRUE(SentInOrder(commands, {"CAL,1", "CAL,0"}));
  EXPECT_EQ(std::count(commands.begin(), commands.end(), "RED"), 0);
  EXPECT_EQ(std::count(commands.begin(), commands.end(), "ETR"), 0);
  EXPECT_EQ(sim_->state().analyzer_cal_mode, 0);
}

TEST_F(KroCliTest, InfoShowsTheInstrumentAndItsProbes) {
  const ProgramRun run = Kro({"info", "--port", "usb0", "--probes", "12", "--format", "json"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // The whole output is parsed as one JSON document here, not line by line as for the measured
  // rows.
  const nlohmann::json info = nlohmann::json::parse(run.out);
  EXPECT_EQ(info["instrument"], "KRO1");
  EXPECT_EQ(info["port"], "USB");
  EXPECT_EQ(info["model"], "Kro-B2");
  EXPECT_EQ(info["version"], "Ver.1.20");
  EXPECT_EQ(info["display_mode"], "lvxy");
  EXPECT_EQ(info["channel"], 0);
  ASSERT_EQ(info["probes"].size(), 2u);
  EXPECT_EQ(info["probes"][0]["serial"], "20000001");
  EXPECT_EQ(info["probes"][1]["serial"], "20000002");
  EXPECT_EQ(info["probes"][0]["type"], 2100);

  const ProgramRun table = Kro({"info", "--format", "table"});
  ASSERT_EQ(table.exitCode, 0) << table.err;
  EXPECT_NE(table.out.find("model          Kro-B2, Ver.1.20"), std::string::npos) << table.out;
}

TEST_F(KroCliTest, SetChangesTheSettings) {
  const ProgramRun run = Kro({"set", "--mode", "tduv", "--unit", "fl", "--averaging", "fast", "--sync", "59.94"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // The commands go out in an order of their own, not that of the arguments: the averaging is
  // given before the sync mode but sent after it. The frequency is sent with one decimal, so 59.94
  // becomes 59.9.
  EXPECT_TRUE(SentInOrder(sim_->commands(), {"MDS,1", "SCS,59.9", "FSC,1", "LUS,0"}));
  const krosim::InstrumentState state = sim_->state();
  EXPECT_EQ(state.display_mode, 1);
  EXPECT_EQ(state.brightness_unit, 0);
  // The message shows the 59.9 that was sent, not the 59.94 that was typed.
  EXPECT_NE(run.out.find("KRO1 sync mode: internal, 59.9 Hz"), std::string::npos) << run.out;
}

TEST_F(KroCliTest, ChannelSelectRenameListShow) {
  // Every Kro call is a new process, so the channel and its name have to be kept by the instrument
  // for the later steps to find them.
  ProgramRun run = Kro({"channel", "select", "5"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "KRO1 channel 5\n");
  run = Kro({"channel", "rename", "LINE A"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "KRO1 channel 5 \"LINE A\"\n");
  run = Kro({"channel", "list"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("*     5  LINE A\n"), std::string::npos) << run.out;
  // A channel can be selected by its name as well as by its number.
  run = Kro({"channel", "select", "LINE A"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "KRO1 channel 5 \"LINE A\"\n");
  run = Kro({"channel", "show"});
  EXPECT_EQ(run.out, "KRO1 channel 5 \"LINE A\"\n");
  EXPECT_EQ(sim_->state().channel, 5);
}

TEST_F(KroCliTest, ZeroCalibration) {
  for (const std::vector<std::string>& command : {std::vector<std::string>{"zero"}, {"cal", "zero"}}) {
    // Cleared for each spelling, so that the second one cannot pass on the ZRC sent by the first.
    sim_->clear_commands();
    const ProgramRun run = Kro(command);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(SentInOrder(sim_->commands(), {"ZRC"}));
    EXPECT_EQ(run.out, "KRO1 zero calibration done\n");
  }
}

TEST_F(KroCliTest, FlickerGivesTheLevelTheSpectrumAndItsDrawing) {
  const std::string svg = folder_ + "/spectrum.svg";
  const ProgramRun run = Kro({"flicker", "--svg", svg, "--format", "json"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::vector<std::string> lines = Lines(run.out);
  ASSERT_EQ(lines.size(), 1u) << run.out;
  const nlohmann::json row = nlohmann::json::parse(lines[0]);
  EXPECT_EQ(row["probe"], "P1");
  ASSERT_TRUE(row["FlckrJEITA"].is_number()) << lines[0];
  ASSERT_FALSE(row["spectrum"].empty());
  // The strongest component is the display's 20 Hz.
  const auto strongest = std::max_element(row["spectrum"].begin(), row["spectrum"].end(),
                                          [](const auto& a, const auto& b) { return a["db"] < b["db"]; });
  EXPECT_EQ((*strongest)["hz"], 20);
  const std::string drawing = test_support::ReadWholeFile(svg);
  EXPECT_NE(drawing.find("Frequency (Hz)"), std::string::npos);
  EXPECT_NE(drawing.find("<polyline"), std::string::npos);
  EXPECT_NE(run.err.find("spectrum drawn in " + svg), std::string::npos) << run.err;
  EXPECT_EQ(sim_->state().display_mode, 0) << "the display mode is put back";
}

TEST_F(KroCliTest, RawSendsTheCommandAndPrintsTheReply) {
  ProgramRun run = Kro({"raw", "IDO"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "OK00,Kro-B2,Ver.1.20\n");
  // The reply to a refused command is still printed as it came on standard output; the explanation
  // goes to standard error and the status becomes 1.
  run = Kro({"raw", "NONSENSE"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out, "ER10\n");
  EXPECT_NE(run.err.find("refused \"NONSENSE\" (ER10)"), std::string::npos) << run.err;
}

TEST_F(KroCliTest, DevicesListsTheSimulatorsSocket) {
  const ProgramRun run = Kro({"devices"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("device directory " + folder_ + "/devices (named by TINTRA_DEVICES)"), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("usb0  " + folder_ + "/devices/usb0 (socket)  accepts connections"), std::string::npos)
      << run.out;
}

TEST_F(KroCliTest, AnalyzerCalibrationIsGuidedThroughThePrimaries) {
  // Four empty lines are four presses of Enter, one each for red, green, blue and white.
  const ProgramRun run = KroWithInput({"cal", "analyzer"}, "\n\n\n\n");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(SentInOrder(sim_->commands(), {"MDS,2", "CAL,1", "RED", "GRN", "BLU", "WHT", "ETR"}));
  EXPECT_NE(run.err.find("Show red on the display, then press Enter"), std::string::npos) << run.err;
  EXPECT_NE(run.out.find("KRO1 analyzer calibration entered"), std::string::npos) << run.out;

  // q after red abandons: the calibration mode is left, nothing is entered.
  sim_->clear_commands();
  // The first Enter measures red and the q answers the prompt for green. RED is therefore in the
  // record, while GRN and ETR must be missing.
  const ProgramRun abandoned = KroWithInput({"cal", "analyzer"}, "\nq\n");
  EXPECT_EQ(abandoned.exitCode, 1);
  const auto commands = sim_->commands();
  EXPECT_TRUE(SentInOrder(commands, {"CAL,1", "RED", "CAL,0"}));
  EXPECT_EQ(std::count(commands.begin(), commands.end(), "GRN"), 0);
  EXPECT_EQ(std::count(commands.begin(), commands.end(), "ETR"), 0);
  EXPECT_EQ(sim_->state().analyzer_cal_mode, 0);
}

TEST_F(KroCliTest, LvxyCalibrationSendsTheTargetsThenEnter) {
  const ProgramRun run = Kro({"cal", "lvxy", "--channel", "5", "--no-wait", "--red", "0.64,0.33,30", "--white",
                              "0.3127,0.3290,120"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // The channel is padded to two characters, and the luminance keeps four significant digits: 30
  // is sent as 30.00 and 120 as 120.0.
  EXPECT_TRUE(SentInOrder(sim_->commands(), {"MCH, 5", "UCS,1", "URD,0.6400,0.3300,30.00", "UWT,0.3127,0.3290,120.0", "ETR"}));

  // No channel is named here, so this run depends on the selection that the run before it left in
  // the instrument.
  const ProgramRun channel0 = Kro({"cal", "lvxy", "--no-wait", "--white", "0.3127,0.3290,120"});
  EXPECT_EQ(channel0.exitCode, 0) << "channel 5 stayed selected: " << channel0.err;
}

TEST_F(KroCliTest, CalibrationStandard) {
  ProgramRun run = Kro({"cal", "standard", "9300k"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(SentInOrder(sim_->commands(), {"MSS,2"}));
  EXPECT_EQ(run.out, "KRO1 calibration standard 2 (9300K)\n");
  // Without a name the command reads the setting back, which shows that the instrument kept it.
  run = Kro({"cal", "standard"});
  EXPECT_EQ(run.out, "KRO1 calibration standard 2 (9300K)\n");
}

TEST_F(KroCliTest, CalibrationDataToAFileCheckedAndBack) {
  const std::string file = folder_ + "/p1-ch3.cal";
  ProgramRun run = Kro({"caldata", "save", file, "--channel", "3", "--probe", "1"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(test_support::ReadWholeFile(file).size(), 241u);
  run = Kro({"caldata", "check", file, "--channel", "3"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("holds the same data (CheckCalData 0)"), std::string::npos) << run.out;
  sim_->clear_commands();
  run = Kro({"caldata", "load", file, "--channel", "5"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // The channel is written with two digits and followed by the probe. The load names no probe, so
  // the data goes to probe 1.
  EXPECT_TRUE(SentInOrder(sim_->commands(), {"CDW,05,1"}));
  EXPECT_NE(run.out.find("KRO1 P1 channel 5: calibration data loaded from " + file), std::string::npos) << run.out;
}

TEST_F(KroCliTest, AnalogRanges) {
  ProgramRun run = Kro({"range", "set", "5", "12.34"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // Each range is sent in three characters: 5 fits as 5.0, but 12.34 is cut down to " 12". The
  // output then reports 12.0, the range really set.
  EXPECT_TRUE(SentInOrder(sim_->commands(), {"ARS,5.0, 12"}));
  EXPECT_EQ(run.out, "KRO1 range 1 5.0, range 2 12.0\n");
  run = Kro({"range", "set", "--fma", "20"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // The FMA range is set while the instrument is in display mode 6, and the earlier mode 0 is
  // restored afterwards.
  EXPECT_TRUE(SentInOrder(sim_->commands(), {"MDS,6", "ARS,20.0", "MDS,0"}));
  run = Kro({"range", "get", "--fma"});
  EXPECT_EQ(run.out, "KRO1 FMA range 20.0\n");
}

// Every command documents itself with an example; the help goes to standard output with status 0.
TEST_F(KroCliTest, EveryCommandsHelpHasAnExample) {
  const std::vector<std::vector<std::string>> commands = {
      {"measure"},      {"flicker"},       {"info"},          {"set"},           {"channel"},
      {"channel", "show"}, {"channel", "list"}, {"channel", "select"}, {"channel", "rename"}, {"zero"},
      {"cal"},          {"cal", "zero"},   {"cal", "analyzer"}, {"cal", "lvxy"}, {"cal", "standard"},
      {"caldata"},      {"caldata", "save"}, {"caldata", "load"}, {"caldata", "check"}, {"range"},
      {"range", "get"}, {"range", "set"},  {"raw"},           {"devices"}};
  // Taken by value, because --help is appended to the command below.
  for (std::vector<std::string> command : commands) {
    std::string name;
    // The trailing space stays in the name, so the usage line is matched up to the end of the last
    // command word.
    for (const std::string& word : command) name += word + " ";
    SCOPED_TRACE(name);
    command.push_back("--help");
    const ProgramRun run = Kro(command);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(run.out.find("usage: kro " + name), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\nExample"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\n  kro " + command[0]), std::string::npos) << run.out;
  }
  // The record is never cleared in this test, so it being empty covers all the help calls
  // together.
  EXPECT_TRUE(sim_->commands().empty());
}

// A usage error sends nothing and says what was wrong; status 2.
TEST_F(KroCliTest, AUsageErrorSendsNothing) {
  // The cases cover a bad value, a port number out of range, missing arguments, options that do
  // not go together and a format the command does not offer. The empty braces are kro without any
  // arguments.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"measure", "--count", "-1"}, {"measure", "--port", "usb5"}, {"set"},
        {"measure", "--mode", "purple"}, {"range", "set", "5"}, {"cal", "lvxy", "--red", "0.6,0.3,20"}, {},
        {"info", "--probes", "12"}, {"info", "--auto", "--port", "usb0"}, {"info", "--format", "csv"}}) {
    SCOPED_TRACE(arguments.empty() ? "(none)" : arguments[0] + " " + (arguments.size() > 1 ? arguments[1] : ""));
    const ProgramRun run = Kro(arguments);
    EXPECT_EQ(run.exitCode, 2) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_FALSE(run.err.empty());
  }
  EXPECT_TRUE(sim_->commands().empty());
}

// The instrument refuses: the call, its failure code and the description's lines; status 1.
TEST_F(KroCliTest, AnInstrumentErrorShowsTheDescriptionAndTheCode) {
  // The simulator refuses the next MDS although xyz is a valid mode, so the error comes from the
  // instrument and not from the command line.
  sim_->fail_next("MDS", "ER10");
  ProgramRun run = Kro({"set", "--mode", "xyz"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out, "");
  // Only the start of the failure code is compared, which leaves its last digits open.
  EXPECT_NE(run.err.find("kro: DisplayMode = xyz failed with 0x8004"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("\n    "), std::string::npos) << run.err;

  // No instrument on the port.
  run = Kro({"info", "--port", "usb3"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("kro: SetConfiguration (instrument 1, probes 1, usb3) failed with 0x"), std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("Communication Port Error"), std::string::npos) << run.err;
}

}  // namespace
