/*
 * The flags are a function-local static, constructed once, on first use.
 */
#include "server_flags.h"

namespace tintra {

ServerFlags& ServerWideFlags() {
  static ServerFlags flags;
  return flags;
}

}  // namespace tintra
