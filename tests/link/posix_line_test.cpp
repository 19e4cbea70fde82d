// The POSIX line's waits and the discard over real descriptors: a host process may take signals
// at any rate (timers, child processes), and an interrupted wait must still end at its time-out,
// not start it over; the discard of stale input must end even on a line that never falls silent.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "link/posix_line.h"

namespace tintra::link {
namespace {

extern "C" void IgnoreSignal(int) {}

class InterruptedWait : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(pipe2(fds_, O_NONBLOCK), 0);  // the lines' descriptors are non-blocking
    line_ = posix::MakeLine(fds_[0], posix::Descriptor::Stream);
    // No SA_RESTART: every signal interrupts the poll with EINTR.
    struct sigaction action {};
    action.sa_handler = IgnoreSignal;
    sigemptyset(&action.sa_mask);
    ASSERT_EQ(sigaction(SIGUSR1, &action, &previous_), 0);
  }
  void TearDown() override {
    sigaction(SIGUSR1, &previous_, nullptr);
    line_.reset();
    close(fds_[1]);
  }

  // Interrupts the calling thread every few milliseconds while `wait` runs; true when the wait
  // ended while the interruptions were still coming (they stop after far longer than any
  // time-out used here).
  template <typename Wait>
  bool EndsWhileInterrupted(Wait wait, bool expected) {
    const pthread_t waiter = pthread_self();
    std::atomic<bool> done{false};
    std::atomic<bool> gaveUp{false};
    std::thread interrupter([&] {
      for (int sent = 0; sent < 3000 && !done; ++sent) {
        pthread_kill(waiter, SIGUSR1);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
      gaveUp = !done;
    });
    const bool result = wait();
    done = true;
    interrupter.join();
    EXPECT_EQ(result, expected);
    return !gaveUp;
  }

  int fds_[2] = {-1, -1};
  std::unique_ptr<Line> line_;
  struct sigaction previous_ {};
};

TEST_F(InterruptedWait, ReadableWaitEndsAtItsTimeOut) {
  EXPECT_TRUE(EndsWhileInterrupted(
      [&] { return posix::WaitReadable(fds_[0], 100) == posix::Wait::TimedOut; }, true));
}

TEST_F(InterruptedWait, ReadOfALineEndsAtItsTimeOut) {
  char byte = 0;
  EXPECT_TRUE(EndsWhileInterrupted([&] { return line_->Read(&byte, 1, 100) == 0; }, true));
}

TEST_F(InterruptedWait, ExactReadEndsAtItsDeadline) {
  char byte = 0;
  EXPECT_TRUE(EndsWhileInterrupted(
      [&] {
        const Deadline deadline(100);
        return ReadExact(*line_, &byte, 1, deadline);
      },
      false));
}

// A peer that never stops sending: the discard before each command must still end (the send
// then fails) rather than drain for ever. Run in a child so that a discard that does not end
// fails the test instead of holding the test program.
TEST(DiscardStaleInput, EndsOnAStreamThatNeverRunsDry) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const int endless = open("/dev/zero", O_RDONLY | O_NONBLOCK);
    if (endless < 0) _exit(2);
    auto line = posix::MakeLine(endless, posix::Descriptor::Stream);
    _exit(DiscardStaleInput(*line) ? 1 : 0);
  }
  int status = 0;
  pid_t ended = 0;
  for (int i = 0; i < 600 && ended == 0; ++i) {
    ended = waitpid(child, &status, WNOHANG);
    if (ended == 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (ended == 0) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    FAIL() << "the discard did not end";
  }
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the discard did not report the endless stream";
}

TEST(DiscardStaleInput, EmptiesWhatIsWaiting) {
  int fds[2];
  ASSERT_EQ(pipe2(fds, O_NONBLOCK), 0);
  auto line = posix::MakeLine(fds[0], posix::Descriptor::Stream);
  const std::string stale(3000, 'x');
  ASSERT_EQ(write(fds[1], stale.data(), stale.size()), static_cast<ssize_t>(stale.size()));
  EXPECT_TRUE(DiscardStaleInput(*line));
  char byte;
  EXPECT_EQ(line->ReadNow(&byte, 1), 0);
  close(fds[1]);
  EXPECT_FALSE(DiscardStaleInput(*line));  // the stream has ended
  EXPECT_EQ(line->Read(&byte, 1, 1000), -1);
}

}  // namespace
}  // namespace tintra::link
