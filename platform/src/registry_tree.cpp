/*
 * Keeps each key's subkeys and values in vectors sorted by name without regard to ASCII case.
 * Lookups, insertions and removals all find their place with the same binary search, so the order
 * set by CompareNames must hold at all times; changing a name in place could make entries
 * unfindable.
 */
#include "registry_tree.h"

#include <algorithm>

namespace platform_registry {
namespace {

char16_t Fold(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - u'a' + u'A') : c; }

// Gives the first item not below name: the match if there is one, else the place to insert.
// Callers must therefore still compare the name found.
template <typename Items, typename NameOf>
auto LowerBound(Items &items, std::u16string_view name, NameOf nameOf) {
  return std::lower_bound(items.begin(), items.end(), name,
                          [&](const auto &item, std::u16string_view n) { return CompareNames(nameOf(item), n) < 0; });
}

const std::u16string &SubkeyName(const std::unique_ptr<Key> &key) { return key->name; }
const std::u16string &ValueName(const Value &value) { return value.name; }

}  // namespace

// Folds only a to z, to upper case, so '_' (0x5F) sorts after the letters. When one name begins
// the other, the shorter comes first: "Soft" before "Software".
int CompareNames(std::u16string_view a, std::u16string_view b) {
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    const char16_t x = Fold(a[i]);
    const char16_t y = Fold(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

// Copies the whole subtree, so changing the copy leaves a snapshot held by readers untouched.
Key::Key(const Key &other) : name(other.name), values(other.values) {
  subkeys.reserve(other.subkeys.size());
  for (const auto &subkey : other.subkeys) subkeys.push_back(std::make_unique<Key>(*subkey));
}

Key &Key::operator=(const Key &other) {
  // The copy is complete before anything here is replaced, so other may even be a descendant of
  // this key.
  if (this != &other) *this = Key(other);
  return *this;
}

Key *Key::FindSubkey(std::u16string_view subkey) const {
  auto &items = const_cast<std::vector<std::unique_ptr<Key>> &>(subkeys);
  auto it = LowerBound(items, subkey, SubkeyName);
  return (it != items.end() && CompareNames((*it)->name, subkey) == 0) ? it->get() : nullptr;
}

// Inserts without checking for an equal name; callers must have ruled that out with FindSubkey.
Key &Key::AddSubkey(std::u16string_view subkey) {
  auto it = LowerBound(subkeys, subkey, SubkeyName);
  auto key = std::make_unique<Key>();
  key->name = std::u16string(subkey);
  return **subkeys.insert(it, std::move(key));
}

bool Key::RemoveSubkey(std::u16string_view subkey) {
  auto it = LowerBound(subkeys, subkey, SubkeyName);
  if (it == subkeys.end() || CompareNames((*it)->name, subkey) != 0) return false;
  subkeys.erase(it);
  return true;
}

// The pointer leads into the vector, so adding or removing values can invalidate it.
const Value *Key::FindValue(std::u16string_view value) const {
  auto &items = const_cast<std::vector<Value> &>(values);
  auto it = LowerBound(items, value, ValueName);
  return (it != items.end() && CompareNames(it->name, value) == 0) ? &*it : nullptr;
}

bool Key::SetValue(std::u16string_view value, DWORD type, std::vector<BYTE> data) {
  auto it = LowerBound(values, value, ValueName);
  if (it != values.end() && CompareNames(it->name, value) == 0) {
    // Reports no change for identical type and data, which lets a caller skip rewriting.
    if (it->type == type && it->data == data) return false;
    it->type = type;
    it->data = std::move(data);
    return true;
  }
  values.insert(it, Value{std::u16string(value), type, std::move(data)});
  return true;
}

bool Key::RemoveValue(std::u16string_view value) {
  auto it = LowerBound(values, value, ValueName);
  if (it == values.end() || CompareNames(it->name, value) != 0) return false;
  values.erase(it);
  return true;
}

Key *FindKey(const Key &root, const KeyPath &path) {
  const Key *key = &root;
  for (const auto &part : path) {
    key = key->FindSubkey(part);
    if (!key) return nullptr;
  }
  return const_cast<Key *>(key);
}

}  // namespace platform_registry
