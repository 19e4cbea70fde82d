// What creating the product's root costs in registry work. One CoCreateInstance looks at the
// file once and reads it at most once: the first time this process meets the file's version it
// reads and parses it; while the version is young it reads it again to compare, without parsing;
// once the file has aged unchanged it does not read it at all. Another writer's replacement is
// read and parsed by the very next activation, which acts on it.
//
// Reads are counted twice: by the registry's own count and, from outside, by the opens inotify
// sees; the two must agree.
#include "activation_fixture.h"

#include "file_events.h"
#include "registry_store.h"

#include <TintraSrvr.h>

#include <cstdlib>
#include <functional>
#include <memory>

namespace {

struct Work {
  unsigned long looks = 0;
  unsigned long reads = 0;
  unsigned long parses = 0;
  int opens = 0;  // seen from outside
};

void ExpectNoRead(const Work &work, unsigned long looks) {
  EXPECT_EQ(work.looks, looks);
  EXPECT_EQ(work.reads, 0u);
  EXPECT_EQ(work.parses, 0u);
}

class RootActivationReadsTest : public ActivationTest {
 protected:
  void SetUp() override {
    ActivationTest::SetUp();
    const std::string command = std::string(TINTRA_REGSVR) + " -s '" + TINTRA_SERVER_MODULE + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);  // another process: this one has not seen the file
    events_ = std::make_unique<FileEvents>(folder_, "registry");
    ASSERT_TRUE(events_->Watching());
  }

  // The registry work done by call, which must return expected.
  Work WorkOf(const std::function<HRESULT()> &call, HRESULT expected = S_OK) {
    events_->Take();
    const platform_registry::FileWork before = platform_registry::WorkDone();
    const HRESULT hr = call();
    const platform_registry::FileWork after = platform_registry::WorkDone();
    EXPECT_EQ(hr, expected) << FailureText(hr);
    Work work{after.looks - before.looks, after.reads - before.reads, after.parses - before.parses,
              events_->Take().opens};
    EXPECT_EQ(work.opens, static_cast<int>(work.reads)) << "the count of reads disagrees with the file's opens";
    return work;
  }

  static HRESULT CreateRoot() { return CreateAndRelease(CLSID_Tintra, IID_ITintra); }
  // What a client does: the ProgID's class, then the class's object.
  static HRESULT CreateRootByProgId() {
    CLSID clsid = GUID_NULL;
    const HRESULT hr = CLSIDFromProgID(OLESTR("TintraSrvr.Tintra"), &clsid);
    return FAILED(hr) ? hr : CreateRoot();
  }

  // The registration with the class's threading model replaced by model.
  void ReplaceThreadingModel(const std::string &model) const {
    std::string content = FileContent();
    const std::string line = "value \"ThreadingModel\" 1 \"";
    const auto at = content.find(line);
    ASSERT_NE(at, std::string::npos);
    const auto start = at + line.size();
    content.replace(start, content.find('"', start) - start, model);
    ReplaceFromOutside(content);
  }

  std::unique_ptr<FileEvents> events_;
};

TEST_F(RootActivationReadsTest, FirstActivationReadsAndParsesTheFileOnce) {
  const Work work = WorkOf(&CreateRoot);
  EXPECT_EQ(work.looks, 1u);
  EXPECT_EQ(work.reads, 1u);
  EXPECT_EQ(work.parses, 1u);
}

TEST_F(RootActivationReadsTest, KeptVersionIsComparedWhileYoungAndThenNoLongerRead) {
  ASSERT_EQ(WorkOf(&CreateRootByProgId).parses, 1u);
  // Still young, unless this machine took more than 3 s to get here: compared, never parsed.
  for (int call = 0; call < 10; ++call) {
    SCOPED_TRACE(call);
    const Work work = WorkOf(&CreateRoot);
    EXPECT_EQ(work.looks, 1u);
    EXPECT_LE(work.reads, 1u);
    EXPECT_EQ(work.parses, 0u);
  }

  WaitUntilTheFileHasAged();
  EXPECT_LE(WorkOf(&CreateRoot).reads, 1u);  // the read that proves the kept content
  for (int call = 0; call < 10; ++call) {
    SCOPED_TRACE(call);
    ExpectNoRead(WorkOf(&CreateRoot), 1);
    ExpectNoRead(WorkOf(&CreateRootByProgId), 2);  // one look per lookup
  }
}

TEST_F(RootActivationReadsTest, AnotherWritersChangeIsReadAndActedOnByTheNextActivation) {
  ASSERT_EQ(WorkOf(&CreateRoot).parses, 1u);
  // A class that needs a multithreaded apartment cannot be served to this one: the refusal shows
  // that the activation used the new version, and setting the model back that it follows again.
  struct Step {
    const char *model;
    HRESULT expected;
  };
  const Step steps[] = {{"Free", CO_E_NOT_SUPPORTED}, {"Apartment", S_OK}, {"Free", CO_E_NOT_SUPPORTED}};
  for (const Step &step : steps) {
    SCOPED_TRACE(step.model);
    ReplaceThreadingModel(step.model);
    const Work work = WorkOf(&CreateRoot, step.expected);
    EXPECT_EQ(work.reads, 1u);
    EXPECT_EQ(work.parses, 1u);
  }
  ReplaceThreadingModel("Apartment");
  const Work work = WorkOf(&CreateRootByProgId);
  EXPECT_EQ(work.parses, 1u) << "the lookup of the ProgID and the activation parse the new version once";
  EXPECT_LE(work.reads, 2u);
}

}  // namespace
