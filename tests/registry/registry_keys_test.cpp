// Keys: creating, opening, enumerating and deleting, and what handles do when the key goes.
#include "registry_fixture.h"

namespace {

// Exercises the life of a key through the public calls: creation level by level, lookup without
// regard to case, enumeration, deletion, and the handles that outlive a close or a delete. The
// tests mostly build a small tree with Create, close its handles at once, and then judge the
// result through separate lookups from HKEY_CLASSES_ROOT. The last one leaves the named file and
// checks where the registry goes when only XDG_CONFIG_HOME guides it.
TEST_F(RegistryTest, CreateMakesEveryMissingLevelAndReportsWhatItDid) {
  HKEY key = nullptr;
  DWORD disposition = 0;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, u"CLSID\\{X}\\InprocServer32", 0, nullptr, REG_OPTION_NON_VOLATILE,
                            KEY_ALL_ACCESS, nullptr, &key, &disposition),
            ERROR_SUCCESS);
  // The disposition speaks of the last key of the path; the two levels above it are checked
  // separately below.
  EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
  RegCloseKey(key);
  EXPECT_TRUE(KeyExists(u"CLSID"));
  EXPECT_TRUE(KeyExists(u"CLSID\\{X}"));
  // The same path in other case must find the existing keys and not make a second set beside them.
  ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, u"clsid\\{x}\\INPROCSERVER32", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &key, &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
  RegCloseKey(key);
}

TEST_F(RegistryTest, KeysOpenRelativeToAnOpenKeyAndIgnoreCase) {
  HKEY parent = Create(u"Parent");
  HKEY child = nullptr;
  ASSERT_EQ(RegCreateKeyExW(parent, u"Child", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &child, nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(SetText(child, nullptr, u"value"), ERROR_SUCCESS);
  RegCloseKey(child);
  RegCloseKey(parent);

  HKEY opened = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, u"PARENT\\child", 0, KEY_READ, &opened), ERROR_SUCCESS);
  EXPECT_EQ(QueryText(opened, nullptr), u"value");
  HKEY same = nullptr;
  // A null subkey gives a second handle to the same key, which needs its own close.
  ASSERT_EQ(RegOpenKeyExW(opened, nullptr, 0, KEY_READ, &same), ERROR_SUCCESS);  // the key itself
  EXPECT_EQ(QueryText(same, nullptr), u"value");
  RegCloseKey(same);
  RegCloseKey(opened);
}

TEST_F(RegistryTest, OpenFailures) {
  struct Case {
    HKEY parent;
    const char16_t *subkey;
    LSTATUS expected;
  };
  RegCloseKey(Create(u"A\\B"));
  // Empty path components are malformed (invalid parameter), while well-formed names that lead
  // nowhere are merely not found. "A" exists under HKEY_CLASSES_ROOT only, so the
  // HKEY_LOCAL_MACHINE row also shows that the roots do not share keys.
  const Case cases[] = {
      {HKEY_CLASSES_ROOT, u"Missing", ERROR_FILE_NOT_FOUND},
      {HKEY_CLASSES_ROOT, u"A\\Missing", ERROR_FILE_NOT_FOUND},
      {HKEY_CLASSES_ROOT, u"\\A", ERROR_INVALID_PARAMETER},
      {HKEY_CLASSES_ROOT, u"A\\\\B", ERROR_INVALID_PARAMETER},
      {HKEY_CLASSES_ROOT, u"A\\", ERROR_INVALID_PARAMETER},
      {HKEY_LOCAL_MACHINE, u"A", ERROR_FILE_NOT_FOUND},
      {reinterpret_cast<HKEY>(0x1234), u"A", ERROR_INVALID_HANDLE},
  };
  for (const Case &c : cases) {
    // Starts as a non-null dummy, as otherwise a call that never touched the out-handle would pass
    // the check for null.
    HKEY key = reinterpret_cast<HKEY>(0x5A5A);
    EXPECT_EQ(RegOpenKeyExW(c.parent, c.subkey, 0, KEY_READ, &key), c.expected);
    EXPECT_EQ(key, nullptr) << "the out-handle is cleared on failure";
  }
  // One more than the 255 characters a key name may have.
  const std::u16string tooLong(256, u'k');
  HKEY key = nullptr;
  EXPECT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, tooLong.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_INVALID_PARAMETER);
}

TEST_F(RegistryTest, ClosedHandlesAreRefused) {
  HKEY key = Create(u"Closed");
  ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);
  // The closed handle is used on purpose here: both a second close and a write must report it as
  // invalid.
  EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
  EXPECT_EQ(SetText(key, u"V", u"x"), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegCloseKey(HKEY_CLASSES_ROOT), ERROR_SUCCESS);  // predefined handles never close
}

TEST_F(RegistryTest, DeleteTreeRemovesEverythingBelowAndKeepsTheParent) {
  RegCloseKey(Create(u"CLSID\\{A}\\InprocServer32"));
  RegCloseKey(Create(u"CLSID\\{A}\\Programmable"));
  RegCloseKey(Create(u"CLSID\\{B}"));
  // Spelled in other case than at creation, so the delete has to match names as opening does.
  EXPECT_EQ(RegDeleteTreeW(HKEY_CLASSES_ROOT, u"clsid\\{a}"), ERROR_SUCCESS);
  EXPECT_FALSE(KeyExists(u"CLSID\\{A}"));
  EXPECT_FALSE(KeyExists(u"CLSID\\{A}\\Programmable"));
  EXPECT_TRUE(KeyExists(u"CLSID\\{B}"));
  EXPECT_EQ(RegDeleteTreeW(HKEY_CLASSES_ROOT, u"CLSID\\{A}"), ERROR_FILE_NOT_FOUND);

  HKEY clsid = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, u"CLSID", 0, KEY_ALL_ACCESS, &clsid), ERROR_SUCCESS);
  ASSERT_EQ(SetText(clsid, u"V", u"x"), ERROR_SUCCESS);
  // With a null subkey the values go as well as the subkeys, which the three checks below confirm;
  // the handle stays usable because its key survives.
  EXPECT_EQ(RegDeleteTreeW(clsid, nullptr), ERROR_SUCCESS);  // empties the key, keeps it
  EXPECT_TRUE(KeyExists(u"CLSID"));
  EXPECT_FALSE(KeyExists(u"CLSID\\{B}"));
  EXPECT_EQ(QueryText(clsid, u"V"), u"<missing>");
  RegCloseKey(clsid);
}

TEST_F(RegistryTest, DeleteKeyRemovesOnlyKeysWithoutSubkeys) {
  RegCloseKey(Create(u"Outer\\Inner"));
  // The order matters: Outer is refused while Inner exists, and the same call succeeds once Inner
  // has been deleted.
  EXPECT_EQ(RegDeleteKeyW(HKEY_CLASSES_ROOT, u"Outer"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteKeyW(HKEY_CLASSES_ROOT, u"Outer\\Inner"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKeyW(HKEY_CLASSES_ROOT, u"Outer"), ERROR_SUCCESS);
  EXPECT_FALSE(KeyExists(u"Outer"));
  EXPECT_EQ(RegDeleteKeyW(HKEY_CLASSES_ROOT, u"Outer"), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, HandleOfADeletedKeySaysSo) {
  HKEY key = Create(u"Doomed\\Leaf");
  // Deleting the parent takes Leaf with it while its handle is still open. Such a handle gives
  // ERROR_KEY_DELETED, unlike a closed one, which gives ERROR_INVALID_HANDLE.
  ASSERT_EQ(RegDeleteTreeW(HKEY_CLASSES_ROOT, u"Doomed"), ERROR_SUCCESS);
  EXPECT_EQ(SetText(key, u"V", u"x"), ERROR_KEY_DELETED);
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueExW(key, u"V", nullptr, nullptr, nullptr, &size), ERROR_KEY_DELETED);
  HKEY sub = nullptr;
  EXPECT_EQ(RegCreateKeyExW(key, u"Sub", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr), ERROR_KEY_DELETED);
  EXPECT_FALSE(KeyExists(u"Doomed")) << "a stale handle must not bring its key back";
  RegCloseKey(key);
}

TEST_F(RegistryTest, EnumeratesSubkeysInNameOrderWithTheirSpelling) {
  // Created in an order that is neither sorted nor the expected one. Comparing raw character codes
  // would give Alpha, GAMMA, beta, since capitals come before small letters; the expected order
  // ignores case.
  for (const char16_t *name : {u"Lib\\beta", u"Lib\\Alpha", u"Lib\\GAMMA"}) RegCloseKey(Create(name));
  HKEY lib = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, u"Lib", 0, KEY_READ, &lib), ERROR_SUCCESS);
  std::vector<std::u16string> names;
  for (DWORD index = 0;; ++index) {
    char16_t name[32];
    // Set anew in each round because the call uses it both ways: in goes the capacity with room
    // for the NUL, out comes the length without it. For "Alpha" that is 32 in and 5 out.
    DWORD length = 32;
    const LSTATUS status = RegEnumKeyExW(lib, index, name, &length, nullptr, nullptr, nullptr, nullptr);
    // The end of the list is the only way out of the loop apart from a failed assertion.
    if (status == ERROR_NO_MORE_ITEMS) break;
    ASSERT_EQ(status, ERROR_SUCCESS);
    ASSERT_EQ(length, std::char_traits<char16_t>::length(name));
    names.emplace_back(name);
  }
  EXPECT_EQ(names, (std::vector<std::u16string>{u"Alpha", u"beta", u"GAMMA"}));
  char16_t small[5] = {u'#', u'#', u'#', u'#', u'#'};
  DWORD length = 5;  // "Alpha" needs 6 with its NUL
  EXPECT_EQ(RegEnumKeyExW(lib, 0, small, &length, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
  RegCloseKey(lib);
}

TEST_F(RegistryTest, DefaultFileIsPerUserBelowTheConfigFolder) {
  const char *previous = std::getenv("XDG_CONFIG_HOME");
  // Copied before the variable is changed, because setenv and unsetenv may invalidate the pointer
  // getenv returned.
  const std::string saved = previous ? previous : "";
  ::unsetenv("TINTRA_REGISTRY");
  ::setenv("XDG_CONFIG_HOME", (folder_ + "/config").c_str(), 1);
  RegCloseKey(Create(u"InDefault"));
  // Restored before the first ASSERT, which would leave the function early and pass the changed
  // environment on to later tests. A variable that was not set is removed again, not set to empty.
  if (previous) {
    ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  } else {
    ::unsetenv("XDG_CONFIG_HOME");
  }
  struct stat info {};
  ASSERT_EQ(::stat((folder_ + "/config/tintra/registry").c_str(), &info), 0);
  // 077 selects the rights of group and others: 0600 leaves 0, whereas 0640 would leave 040.
  EXPECT_EQ(info.st_mode & 077, 0u) << "the registry is private to its user";
}

}  // namespace
