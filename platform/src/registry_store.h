// The registry file on disk: where it is, reading it under a shared lock, and changing it under
// an exclusive lock by writing a complete new file beside it and renaming it into place, so that
// readers and concurrent writers (other threads or processes) never see half a change.
#pragma once

#include "registry_tree.h"

#include <functional>

namespace platform_registry {

// Loads the current content. ERROR_SUCCESS (a missing file is an empty registry),
// ERROR_REGISTRY_CORRUPT or ERROR_CANTREAD.
LSTATUS ReadRegistry(Key &root);

// The registry file as named: TINTRA_REGISTRY when set, else the per-user default
// (*isDefault tells which); empty when there is no home folder for the default.
std::string RegistryFile(bool &isDefault);

// Runs change on the current content with the file locked against other writers; when change
// returns ERROR_SUCCESS and sets *modified, the result replaces the file. A corrupt file is never
// replaced.
using Change = std::function<LSTATUS(Key &root, bool &modified)>;
LSTATUS ChangeRegistry(const Change &change);

}  // namespace platform_registry
