// Ctrl-C during a run of measurements: the first one asks the run to end after the measurement
// under way, so that the output stays complete; a second one ends the program at once.
#pragma once

#include <chrono>

namespace kro {

// With `endWaits`, a Ctrl-C also ends a wait for input (the read fails), so that a prompt can be
// abandoned; otherwise the system's calls carry on.
void CatchInterrupt(bool endWaits = false);
bool Interrupted();
// Waits up to `duration`, returning early when interrupted.
void WaitUnlessInterrupted(std::chrono::steady_clock::duration duration);

}  // namespace kro
