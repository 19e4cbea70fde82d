// What the dynamic loader said about this thread's last LoadLibraryW that failed.
#pragma once

#include <string>

namespace platform_loader {

// The loader's own words (dlerror), or ours for a failure it did not see (a refused DllMain);
// they name the module's file. PlatformFailureText gives the same with the error code.
const std::string &LastLoadFailure();

}  // namespace platform_loader
