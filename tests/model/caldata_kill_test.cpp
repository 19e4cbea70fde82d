// A process saving calibration data, killed at random moments of its writes over an existing
// file: the file is then always the old complete data or the new complete data, never a torn or
// truncated one. A write that completes leaves nothing beside the file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <random>
#include <set>
#include <string>

#include "file_bytes.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int kTrials = 300;
// The kills fall anywhere in the first few writes (each takes well under this on an idle machine).
constexpr int kLongestDelayMicroseconds = 4000;

// A caldata_writer process (CALDATA_WRITER names the program), its standard output on a pipe.
class Writer {
 public:
  Writer(const fs::path& file, long count, const fs::path& devices) {
    int fromChild[2];
    if (::pipe2(fromChild, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
    std::string program = CALDATA_WRITER;
    std::string fileArgument = file.string();
    std::string countArgument = std::to_string(count);
    std::string devicesArgument = devices.string();
    char* argv[] = {program.data(), fileArgument.data(), countArgument.data(), devicesArgument.data(), nullptr};
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv, environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(fromChild[1]);
    output_ = ::fdopen(fromChild[0], "r");
  }
  ~Writer() {
    Kill();
    if (output_) std::fclose(output_);
  }
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  std::string ReadLine() {
    char line[64];
    if (!output_ || !std::fgets(line, sizeof line, output_)) return "<no answer>";
    std::string text = line;
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
  }
  // The exit code once the writer has ended by itself; -1 when it did not exit normally.
  int Wait() {
    if (pid_ <= 0) return -1;
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  void Kill() {
    if (pid_ > 0) ::kill(pid_, SIGKILL);
    Wait();
  }

 private:
  pid_t pid_ = -1;
  std::FILE* output_ = nullptr;
};

class KilledWriter : public ::testing::Test {
 protected:
  void SetUp() override {
    char filesPattern[] = "/tmp/tintra-caldata-kill-XXXXXX";
    char devicesPattern[] = "/tmp/tintra-caldata-devices-XXXXXX";
    ASSERT_NE(::mkdtemp(filesPattern), nullptr);
    ASSERT_NE(::mkdtemp(devicesPattern), nullptr);
    folder = filesPattern;
    devices = devicesPattern;
    target = folder / "cal.dat";
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    fs::remove_all(devices, ignored);
  }

  // What the file holds after a writer has made `count` writes and ended.
  std::string Completed(long count) {
    Writer writer(target, count, devices);
    EXPECT_EQ(writer.ReadLine(), "ready");
    EXPECT_EQ(writer.ReadLine(), "done");
    EXPECT_EQ(writer.Wait(), 0);
    EXPECT_EQ(Others(), std::set<std::string>{});
    return FileBytes(target);
  }

  // The names in the folder beside the file.
  std::set<std::string> Others() const {
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
      if (entry.path() != target) names.insert(entry.path().filename().string());
    }
    return names;
  }

  fs::path folder;
  fs::path devices;
  fs::path target;
};

TEST_F(KilledWriter, LeavesTheOldCompleteFileOrTheNewOneNeverATornOne) {
  // The writer saves probe 1's data first, then probe 3's, and so on in turn.
  const std::string first = Completed(1);
  const std::string second = Completed(2);
  ASSERT_EQ(first.size(), 241u);
  ASSERT_EQ(second.size(), 241u);
  ASSERT_NE(first, second);

  const unsigned seed = std::random_device{}();
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> delay(0, kLongestDelayMicroseconds);
  int changes = 0;
  int temporariesLeft = 0;
  std::string before = FileBytes(target);
  for (int trial = 0; trial < kTrials; ++trial) {
    Writer writer(target, 1000000, devices);
    ASSERT_EQ(writer.ReadLine(), "ready") << "trial " << trial;
    ::usleep(static_cast<useconds_t>(delay(random)));
    writer.Kill();
    const std::string after = FileBytes(target);
    ASSERT_TRUE(after == first || after == second)
        << "trial " << trial << " (seed " << seed << "): " << after.size() << " bytes: " << after;
    if (after != before) ++changes;
    before = after;
    // A write killed between making its new file and putting it in place leaves that file.
    for (const std::string& name : Others()) {
      ++temporariesLeft;
      fs::remove(folder / name);
    }
  }
  std::cout << kTrials << " kills (seed " << seed << "): the file changed " << changes << " times, "
            << temporariesLeft << " kills left a new file not yet in place\n";
  RecordProperty("changes", changes);
  RecordProperty("temporaries_left", temporariesLeft);

  // A writer that completes leaves the file it was to write and nothing else.
  EXPECT_EQ(Completed(3), first);
}

}  // namespace
