// How often a lookup or an activation reads the registry file: at most once each while the file
// is young (its content is compared again until its times prove it), not at all once it has
// aged unchanged, and once after it was replaced.
#include "activation_fixture.h"

#include "file_events.h"

namespace {

class ActivationReadsTest : public ActivationTest {
 protected:
  static HRESULT CreateTestObject() { return CreateAndRelease(kTestClassId); }
  static HRESULT Lookup() {
    CLSID clsid;
    return CLSIDFromProgID(kTestIndependentProgId, &clsid);
  }
  // The same content and one more key of that name.
  void AddKeyFromOutside(const std::string &name) const {
    std::string content = FileContent();
    const std::string end = "end ";
    const auto at = content.rfind(end);
    const int lines = std::stoi(content.substr(at + end.size()));
    ReplaceFromOutside(content.substr(0, at) + "key \"" + name + "\"\nend " + std::to_string(lines + 1) + "\n");
  }
};

TEST_F(ActivationReadsTest, EachCallReadsTheFileAtMostOnceAndNotAtAllWhenItIsUnchanged) {
  ASSERT_EQ(Register(), S_OK);
  FileEvents events(folder_, "registry");
  ASSERT_TRUE(events.Watching());
  struct Call {
    const char *label;
    HRESULT (*call)();
  };
  const Call calls[] = {{"CLSIDFromProgID", &Lookup}, {"CoCreateInstance", &CreateTestObject}};

  for (const Call &c : calls) {  // just written
    events.Take();
    for (int i = 0; i < 10; ++i) ASSERT_EQ(c.call(), S_OK) << c.label;
    EXPECT_LE(events.Take().opens, 10) << c.label << ": more than one read per call";
  }

  WaitUntilTheFileHasAged();
  ASSERT_EQ(Lookup(), S_OK);  // the one read that proves the content
  for (const Call &c : calls) {
    events.Take();
    for (int i = 0; i < 10; ++i) ASSERT_EQ(c.call(), S_OK) << c.label;
    EXPECT_EQ(events.Take().opens, 0) << c.label << ": an unchanged file was read again";
  }

  for (const Call &c : calls) {
    AddKeyFromOutside(std::string("Added.By.") + c.label);
    events.Take();
    ASSERT_EQ(c.call(), S_OK) << c.label;
    EXPECT_EQ(events.Take().opens, 1) << c.label << ": a new version is read once";
  }
}

}  // namespace
