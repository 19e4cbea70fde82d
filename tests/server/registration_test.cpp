// Registry script 101 as the registration code writes it, with the texts of a module path that
// the placeholders must not touch.
#include <windows.h>
#include <ole2.h>

#include <gtest/gtest.h>

#include <string>

#include "registration.h"
#include "registry_values.h"
#include "test_text.h"

namespace {

using Text = std::basic_string<OLECHAR>;

using test_support::Narrow;
using test_support::ReadValue;

// Builds the texts both tests use. The two GUIDs share no digit, so a mix-up of class and library
// id shows in the first character compared.
tintra::RegistrationTexts Texts(const OLECHAR* module_path) {
  tintra::RegistrationTexts texts;
  texts.module_path = module_path;
  texts.clsid = OLESTR("{11111111-2222-3333-4444-555555555555}");
  texts.libid = OLESTR("{66666666-7777-8888-9999-AAAAAAAAAAAA}");
  return texts;
}

// The module path itself contains the names of the three placeholders, so an expansion that
// scanned its own output again would change it. The rows with "%CLSID" and "100%" hold a percent
// sign that opens no complete placeholder and must come out unchanged.
TEST(RegistrationTexts, EachPlaceholderIsReplacedOnceByItsValue) {
  const tintra::RegistrationTexts texts = Texts(OLESTR("/opt/a%CLSID%b%LIBID%/%MODULE%/TintraSrvr.so"));
  const struct {
    const OLECHAR* text;
    const char* expanded;
  } rows[] = {
      {OLESTR("%MODULE%"), "/opt/a%CLSID%b%LIBID%/%MODULE%/TintraSrvr.so"},
      {OLESTR("CLSID\\%CLSID%\\TypeLib"), "CLSID\\{11111111-2222-3333-4444-555555555555}\\TypeLib"},
      {OLESTR("%LIBID%%CLSID%"), "{66666666-7777-8888-9999-AAAAAAAAAAAA}{11111111-2222-3333-4444-555555555555}"},
      {OLESTR("%CLSID"), "%CLSID"},
      {OLESTR("100%"), "100%"},
      {OLESTR(""), ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.expanded);
    EXPECT_EQ(Narrow(tintra::ExpandPlaceholders(row.text, texts)), row.expanded);
  }
}

// Runs the script against the registry: register, read back three values, then unregister. The
// path holds two placeholder names, which must reach InprocServer32 literally.
TEST(RegistrationScript, WritesTheModulePathAsItStands) {
  ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
  const tintra::RegistrationTexts texts = Texts(OLESTR("/srv/%LIBID%/%CLSID%/TintraSrvr.so"));
  ASSERT_EQ(tintra::RegisterScript(texts), S_OK);
  const Text key = Text(OLESTR("CLSID\\")) + texts.clsid;
  EXPECT_EQ(ReadValue(key + OLESTR("\\InprocServer32"), nullptr), "/srv/%LIBID%/%CLSID%/TintraSrvr.so");
  EXPECT_EQ(ReadValue(key + OLESTR("\\TypeLib"), nullptr), Narrow(texts.libid));
  EXPECT_EQ(ReadValue(OLESTR("TintraSrvr.Tintra.1\\CLSID"), nullptr), Narrow(texts.clsid));
  EXPECT_EQ(tintra::UnregisterScript(texts), S_OK);
  // Reading the class key itself, not just one of its subkeys, shows that unregistering removed
  // it.
  EXPECT_EQ(ReadValue(key, nullptr), "<missing>");
  CoUninitialize();
}

}  // namespace
