// One simulator per link path or socket file: an exclusive flock on PATH.lock, held while the
// simulator serves PATH. A second simulator started on the same path finds the lock taken and
// refuses, so it never replaces or removes what the first one serves. The kernel drops the lock
// when its holder dies, so a crashed run leaves nothing that blocks the next one.
#pragma once

#include <string>

namespace krosim {

struct EndpointLock {
  int fd = -1;
  std::string lock_path;  // PATH.lock; empty when nothing is held
};

// Takes the lock of `path`. Throws std::runtime_error naming the path (and the holder's process
// id when it can be read) when another simulator holds it, or when PATH.lock is no lock file of
// ours.
EndpointLock lock_endpoint(const std::string& path);
// Removes the lock file and drops the lock; idempotent.
void unlock_endpoint(EndpointLock& lock);

}  // namespace krosim
