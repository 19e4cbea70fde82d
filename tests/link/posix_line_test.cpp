// The bounds of the POSIX waits and discards: a host process may take signals at any rate
// (timers, child processes), and an interrupted wait must still end at its time-out, not start it
// over; the discard of stale input must end even on a line that never falls silent.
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

#include "link/posix_io.h"

namespace {

extern "C" void IgnoreSignal(int) {}

class InterruptedWait : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(pipe2(fds_, O_NONBLOCK), 0);  // the transports' descriptors are non-blocking
    // No SA_RESTART: every signal interrupts the poll with EINTR.
    struct sigaction action {};
    action.sa_handler = IgnoreSignal;
    sigemptyset(&action.sa_mask);
    ASSERT_EQ(sigaction(SIGUSR1, &action, &previous_), 0);
  }
  void TearDown() override {
    sigaction(SIGUSR1, &previous_, nullptr);
    close(fds_[0]);
    close(fds_[1]);
  }

  // Interrupts the calling thread every few milliseconds while `wait` runs; true when the wait
  // ended while the interruptions were still coming (they stop after far longer than any
  // time-out used here).
  template <typename Wait>
  bool EndsWhileInterrupted(Wait wait, posix_io::Wait expected) {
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
    const posix_io::Wait result = wait();
    done = true;
    interrupter.join();
    EXPECT_EQ(result, expected);
    return !gaveUp;
  }

  int fds_[2] = {-1, -1};
  struct sigaction previous_ {};
};

TEST_F(InterruptedWait, ReadableWaitEndsAtItsTimeOut) {
  EXPECT_TRUE(EndsWhileInterrupted([&] { return posix_io::WaitReadable(fds_[0], 100); },
                                   posix_io::Wait::TimedOut));
}

TEST_F(InterruptedWait, ExactReadEndsAtItsDeadline) {
  char byte = 0;
  EXPECT_TRUE(EndsWhileInterrupted(
      [&] {
        posix_io::Deadline deadline(100);
        return posix_io::ReadExact(fds_[0], &byte, 1, deadline) ? posix_io::Wait::Ready
                                                                : posix_io::Wait::TimedOut;
      },
      posix_io::Wait::TimedOut));
}

// A peer that never stops sending: the discard before each command must still end (the send
// then fails) rather than drain for ever. Run in a child so that a discard that does not end
// fails the test instead of holding the test program.
TEST(DiscardInput, EndsOnAStreamThatNeverRunsDry) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const int endless = open("/dev/zero", O_RDONLY | O_NONBLOCK);
    _exit(endless >= 0 && !posix_io::DiscardInput(endless) ? 0 : 1);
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

TEST(DiscardInput, EmptiesWhatIsWaiting) {
  int fds[2];
  ASSERT_EQ(pipe2(fds, O_NONBLOCK), 0);
  const std::string stale(3000, 'x');
  ASSERT_EQ(write(fds[1], stale.data(), stale.size()), static_cast<ssize_t>(stale.size()));
  EXPECT_TRUE(posix_io::DiscardInput(fds[0]));
  char byte;
  EXPECT_EQ(posix_io::ReadAvailable(fds[0], &byte, 1), 0);
  close(fds[1]);
  EXPECT_FALSE(posix_io::DiscardInput(fds[0]));  // the stream has ended
  close(fds[0]);
}

}  // namespace
