// The registry file's form with arbitrary bytes: every input either parses or is refused with a
// reason, and what parses is written back in a form that parses to the same content again.
#include "registry_format.h"

#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char *>(data), size);
  platform_registry::Key root;
  platform_registry::ParseFailure failure;
  if (!platform_registry::Parse(text, root, &failure)) {
    if (failure.reason.empty()) __builtin_trap();  // a refusal always says why
    return 0;
  }
  const std::string written = platform_registry::Serialize(root);
  platform_registry::Key again;
  if (!platform_registry::Parse(written, again) || platform_registry::Serialize(again) != written) __builtin_trap();
  return 0;
}
