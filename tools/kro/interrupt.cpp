#include "interrupt.h"

#include <csignal>
#include <thread>

namespace kro {
namespace {

volatile std::sig_atomic_t interrupted = 0;

void OnInterrupt(int) {
  interrupted = 1;
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigaction(SIGINT, &fallback, nullptr);  // the next Ctrl-C is the system's: the program ends
}

}  // namespace

void CatchInterrupt(bool endWaits) {
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = endWaits ? 0 : SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
}

bool Interrupted() { return interrupted != 0; }

void WaitUnlessInterrupted(std::chrono::steady_clock::duration duration) {
  // Short steps: a signal handler cannot wake a sleeping std::this_thread::sleep_for portably.
  const auto end = std::chrono::steady_clock::now() + duration;
  while (!Interrupted()) {
    const auto left = end - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero()) return;
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(left, std::chrono::milliseconds(50)));
  }
}

}  // namespace kro
