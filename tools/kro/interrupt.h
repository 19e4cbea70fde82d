// Ctrl-C during a run of measurements: the first one asks the run to end after the measurement
// under way, so that the output stays complete; a second one ends the program at once.
#pragma once

#include <chrono>

namespace kro {

void CatchInterrupt();
bool Interrupted();
// Waits up to `duration`, returning early when interrupted.
void WaitUnlessInterrupted(std::chrono::steady_clock::duration duration);

}  // namespace kro
