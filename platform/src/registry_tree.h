// The registry's content in memory: a tree of keys below HKEY_CLASSES_ROOT, each with typed
// values. Names keep their case but compare without it (ASCII letters), as the system's do.
#pragma once

#include <platform/base.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform_registry {

// The system's limits: a key name part of 255 characters, a value name of 16383, 512 levels.
constexpr std::size_t kMaxKeyNameLength = 255;
constexpr std::size_t kMaxValueNameLength = 16383;
constexpr std::size_t kMaxDepth = 512;

// Orders names with ASCII letters folded; 0 means "the same name".
int CompareNames(std::u16string_view a, std::u16string_view b);

struct Value {
  std::u16string name;  // empty: the key's default value
  DWORD type = 0;
  std::vector<BYTE> data;
};

struct Key {
  Key() = default;
  Key(const Key &other);  // a deep copy
  Key &operator=(const Key &other);
  Key(Key &&) = default;
  Key &operator=(Key &&) = default;

  std::u16string name;
  std::vector<Value> values;                 // sorted by name
  std::vector<std::unique_ptr<Key>> subkeys;  // sorted by name

  Key *FindSubkey(std::u16string_view subkey) const;
  Key &AddSubkey(std::u16string_view subkey);  // the subkey must not exist yet
  bool RemoveSubkey(std::u16string_view subkey);
  const Value *FindValue(std::u16string_view value) const;
  // Returns false when the value was already exactly this.
  bool SetValue(std::u16string_view value, DWORD type, std::vector<BYTE> data);
  bool RemoveValue(std::u16string_view value);
};

using KeyPath = std::vector<std::u16string>;

// nullptr when some part of the path does not exist.
Key *FindKey(const Key &root, const KeyPath &path);

}  // namespace platform_registry
