// How often a lookup or an activation reads the registry file: at most once each while the file
// is young (its content is compared again until its times prove it), not at all once it has
// aged unchanged, and once after it was replaced.
#include "activation_fixture.h"

#include "file_events.h"

#include <chrono>
#include <thread>

#include <sys/stat.h>

namespace {

class ActivationReadsTest : public ActivationTest {
 protected:
  static HRESULT CreateAndRelease() {
    IUnknown *object = nullptr;
    const HRESULT hr =
        CoCreateInstance(kTestClassId, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, reinterpret_cast<void **>(&object));
    if (object) object->Release();
    return hr;
  }
  static HRESULT Lookup() {
    CLSID clsid;
    return CLSIDFromProgID(kTestIndependentProgId, &clsid);
  }
  // Waits for the clock, not for work: until the file's last change lies more than 3 s back.
  void WaitUntilTheFileHasAged() const {
    struct stat info {};
    ASSERT_EQ(::stat(file_.c_str(), &info), 0);
    std::this_thread::sleep_until(std::chrono::system_clock::time_point(
        std::chrono::seconds(std::max(info.st_mtim.tv_sec, info.st_ctim.tv_sec) + 4)));
  }
  // Another writer's replacement of the file: the same content and one more key of that name.
  void ReplaceFromOutside(const std::string &name) const {
    std::string content = FileContent();
    const std::string end = "end ";
    const auto at = content.rfind(end);
    const int lines = std::stoi(content.substr(at + end.size()));
    content = content.substr(0, at) + "key \"" + name + "\"\nend " + std::to_string(lines + 1) + "\n";
    const std::string replacement = folder_ + "/replacement";
    std::ofstream(replacement, std::ios::binary) << content;
    ::chmod(replacement.c_str(), 0600);
    std::filesystem::rename(replacement, file_);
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
  const Call calls[] = {{"CLSIDFromProgID", &Lookup}, {"CoCreateInstance", &CreateAndRelease}};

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
    ReplaceFromOutside(std::string("Added.By.") + c.label);
    events.Take();
    ASSERT_EQ(c.call(), S_OK) << c.label;
    EXPECT_EQ(events.Take().opens, 1) << c.label << ": a new version is read once";
  }
}

}  // namespace
