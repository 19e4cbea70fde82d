// Calibration data files end to end against kro-sim: saving a probe's data, loading it into
// another channel, comparing, the kind rules for channel 0 and for Kro-C3 data, and every way a
// file or an exchange can fail.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <set>

#include "connected_kro.h"
#include "file_bytes.h"

namespace {

namespace fs = std::filesystem;
using CommandList = std::vector<std::string>;

// The low word of each code is, in decimal, the detail number the tests expect with it: 0x191 is
// 401, 0x196 is 406, 0x1A5 is 421. A test therefore checks the same refusal twice, as the returned
// HRESULT and as the reported detail.
constexpr HRESULT kCannotExecuteNow = static_cast<HRESULT>(0x80040191);
constexpr HRESULT kInvalidArgument = static_cast<HRESULT>(0x80040192);
constexpr HRESULT kCannotOpenCalFile = static_cast<HRESULT>(0x80040196);
constexpr HRESULT kProbeNotConnected = static_cast<HRESULT>(0x8004019C);
constexpr HRESULT kInvalidProbeNumber = static_cast<HRESULT>(0x800401A5);

// Overwrites the two characters that stand four from the end, which in a block of 241 are at index
// 237 and 238, and leaves the last two as they were. `data` needs at least four characters, or the
// unsigned position wraps and replace throws. `kind` must be two characters long to keep the
// block's length.
std::string WithKind(std::string data, const std::string& kind) {
  data.replace(data.size() - 4, 2, kind);
  return data;
}

// Takes `first` by value, so the caller's list stays usable for later comparisons. The tests
// compare whole command lists, so the order of the two parts is part of what is expected.
CommandList Joined(CommandList first, const CommandList& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

// The five pieces of `data` and the write into channel `channel` ("05") for probe `probe`.
CommandList Upload(const std::string& data, const std::string& channel, int probe) {
  // Four pieces of 50 and one of 41 make up 241 characters. substr throws when its start lies past
  // the end, so `data` must hold at least 200 characters; whatever follows character 241 is cut
  // off.
  return {"CDG,1," + data.substr(0, 50),   "CDG,2," + data.substr(50, 50),  "CDG,3," + data.substr(100, 50),
          "CDG,4," + data.substr(150, 50), "CDG,5," + data.substr(200, 41), "CDW," + channel + "," + std::to_string(probe)};
}

// Gives each test an empty folder of its own next to the wired simulator. The tests call Wire
// first, then compare three views of the same data: the file's bytes, the simulator's state and
// the commands sent. After Wire, channel 5 is current, which is why tests that never call Select
// expect "05" in their commands.
class CalDataFiles : public WiredMemory {
 protected:
  void SetUp() override {
    WiredMemory::SetUp();
    // mkdtemp writes the generated name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/tintra-caldata-test-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    folder = pattern;
    // The flag belongs to the whole process and outlives the connection that set it. Without this
    // reset, a test that expects Kro-C3 data to be refused would depend on which tests ran before
    // it.
    tintra::ServerWideFlags().KroC3Connected.store(false);
  }
  void TearDown() override {
    // With an error code the removal doesn't throw, so a file that can't be deleted neither fails
    // the test nor keeps the base class from tearing down.
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    WiredMemory::TearDown();
  }

  // The file name as the host passes it.
  static std::u16string Name(const fs::path& path) { return path.u16string(); }

  // Reads the simulator's state directly, so nothing is added to the list Sent() returns. The
  // channel is used as the index itself, while the probe number counts from 1.
  std::string InstrumentData(int channel, int probe) { return sim->state().channels[channel].cal_data[probe - 1]; }

  // Returns a set because a directory is listed in no particular order. Comparing it whole also
  // shows an extra file, such as a temporary one left behind.
  std::set<std::string> Entries() const {
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
  }

  // Selects `channel` and forgets the commands that took.
  void Select(LONG channel) {
    // A failed ASSERT leaves only this helper: the commands are then kept and the calling test
    // runs on.
    ASSERT_EQ(memory->put_ChannelNO(channel), S_OK);
    sim->clear_commands();
  }

  fs::path folder;
};

TEST_P(CalDataFiles, AProbesDataGoesToAFileAndFromThereIntoAnotherChannel) {
  Wire(TwoProbes(), "13");
  const fs::path file = folder / "channel3-probe1.dat";
  Select(3);
  ASSERT_EQ(memory->CopyToFile(1, OwnedBstr(Name(file))), S_OK);
  EXPECT_EQ(Sent(), CommandList{"CDR,03,1"});
  const std::string data = InstrumentData(3, 1);
  // Checked before the block is used further, since Upload slices it at fixed positions.
  ASSERT_EQ(data.size(), 241u);
  EXPECT_EQ(FileBytes(file), data);  // the characters, no line break, nothing else
  EXPECT_EQ(Entries(), std::set<std::string>{"channel3-probe1.dat"});
  // Were the two channels equal from the start, finding the data in channel 5 after the load would
  // prove nothing.
  ASSERT_NE(InstrumentData(5, 1), data);

  Select(5);
  ASSERT_EQ(memory->CopyFromFile(1, OwnedBstr(Name(file))), S_OK);
  const CommandList upload = Upload(data, "05", 1);
  // The status of the channel is read again after the write, because the data just loaded replaces
  // what was known about it.
  EXPECT_EQ(Sent(), Joined(upload, StatusRead("5", "13")));
  // The prefix "CDG,n," takes 6 characters, so the first four commands are 56 long and the fifth
  // is 47.
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(upload[i].size(), 6u + (i < 4 ? 50u : 41u)) << i;
  EXPECT_EQ(InstrumentData(5, 1), data);

  // The channel now holds what the file holds.
  sim->clear_commands();
  // 99 is none of the results the comparison gives (0, -1, -2), so a result that was never written
  // stands out.
  LONG result = 99;
  ASSERT_EQ(memory->CheckCalData(1, OwnedBstr(Name(file)), &result), S_OK);
  EXPECT_EQ(result, 0);
  // The comparison asks the instrument for its data again and doesn't rely on what was uploaded a
  // moment ago.
  EXPECT_EQ(Sent(), CommandList{"CDR,05,1"});
}

TEST_P(CalDataFiles, ASavedFileIsReplacedWholeAndKeepsNoTemporaryBeside) {
  Wire(TwoProbes(), "13");
  const fs::path file = folder / "cal.dat";
  // The old content is much longer than a block of 241, so a save that overwrote only the start
  // would leave a visible tail of 'o'.
  PutFileBytes(file, std::string(5000, 'o'));
  ASSERT_EQ(memory->CopyToFile(3, OwnedBstr(Name(file))), S_OK);
  EXPECT_EQ(FileBytes(file), InstrumentData(5, 3));
  ASSERT_EQ(memory->CopyToFile(1, OwnedBstr(Name(file))), S_OK);
  EXPECT_EQ(FileBytes(file), InstrumentData(5, 1));
  EXPECT_EQ(Entries(), std::set<std::string>{"cal.dat"});

  // A name beyond ASCII is the name the system shows.
  const fs::path wide = folder / fs::path(u"Kalibrierung \u00e9 \u65e5\u672c.dat");
  // The path is built from UTF-16 here and turned back into UTF-16 for the call. The file is then
  // looked up under the path's native name, so both conversions must agree for it to be found.
  ASSERT_EQ(memory->CopyToFile(1, OwnedBstr(Name(wide))), S_OK);
  EXPECT_EQ(FileBytes(wide), InstrumentData(5, 1));
}

TEST_P(CalDataFiles, OnlyKindsZeroToTwoGoIntoChannelZeroAndAnyKindIntoOthers) {
  Wire(TwoProbes(), "13");
  const fs::path file = folder / "cal.dat";
  const std::string base = InstrumentData(5, 1);
  struct Case {
    const char* kind;
    bool fitsChannelZero;
  };
  const Case cases[] = {{"00", true},  {"01", true},  {"02", true},  {"0A", false},
                        {"0B", false}, {"0C", false}, {"FF", false}, {"03", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    // Only the two kind characters vary between the cases, so a different outcome can come only
    // from them.
    const std::string data = WithKind(base, c.kind);
    PutFileBytes(file, data);
    Select(0);
    if (c.fitsChannelZero) {
      ASSERT_EQ(memory->CopyFromFile(1, OwnedBstr(Name(file))), S_OK);
      EXPECT_EQ(Sent(), Joined(Upload(data, "00", 1), StatusRead("0", "13")));
      EXPECT_EQ(InstrumentData(0, 1), data);
    } else {
      EXPECT_EQ(memory->CopyFromFile(1, OwnedBstr(Name(file))), kCannotExecuteNow);
      ExpectReported(400, 401);
      EXPECT_TRUE(Sent().empty());
    }
    // The same file then goes into channel 1 in the same pass. This shows that a refusal for
    // channel 0 came from the channel and not from the file's content.
    Select(1);
    ASSERT_EQ(memory->CopyFromFile(1, OwnedBstr(Name(file))), S_OK);
    EXPECT_EQ(Sent(), Joined(Upload(data, "01", 1), StatusRead("1", "13")));
    EXPECT_EQ(InstrumentData(1, 1), data);
  }
}

// A Kro-C3 connected as instrument 2 on COM8 of the same device folder.
class KroC3Elsewhere {
 public:
  // ASSERT macros can't be used in a constructor, so the result of Connect is kept for the test to
  // assert through connected(). `dir` is the test's own device folder, where the entry com8
  // becomes port 8.
  explicit KroC3Elsewhere(const DeviceDir& dir) {
    krosim::Config config;
    config.model = "Kro-C3";
    sim_ = std::make_unique<krosim::Simulator>(config);
    sim_->start_serial(dir.Entry("com8"));
    EXPECT_EQ(tintra::MakeObject(&kro_), S_OK);
    connected_ = kro_->Connect(2, tintra::IdText(1, OLECHAR('1')), 8, 38400);
  }
  HRESULT connected() const { return connected_; }

 private:
  // Members are destroyed in reverse order: the instrument object goes first, then its simulator,
  // then the runtime folder, so the object is released while the other end of its link still
  // exists.
  RuntimeFolder runtime_;
  std::unique_ptr<krosim::Simulator> sim_;
  tintra::ObjectPtr<tintra::CKro> kro_;
  HRESULT connected_ = E_FAIL;
};

TEST_P(CalDataFiles, KroC3DataIsRefusedUntilAKroC3HasBeenConnectedThenSentToAnyInstrument) {
  krosim::Config c3 = TwoProbes();
  c3.model = "Kro-C3";
  Wire(c3, "13");
  const fs::path file = folder / "cal.dat";
  for (const char* kind : {"5A", "5C", "5F", "60", "61"}) {
    SCOPED_TRACE(kind);
    PutFileBytes(file, WithKind(InstrumentData(5, 1), kind));
    // The instrument behind this memory object is one, but it has not been identified as one.
    EXPECT_EQ(memory->CopyFromFile(1, OwnedBstr(Name(file))), kCannotExecuteNow);
    ExpectReported(400, 401);
    EXPECT_TRUE(Sent().empty());
  }

  const std::string data = WithKind(InstrumentData(5, 1), "5C");
  PutFileBytes(file, data);
  {
    // The inner block destroys the second instrument before the flag is looked at, so what is seen
    // afterwards can't depend on a live connection.
    KroC3Elsewhere other(dir);
    ASSERT_EQ(other.connected(), S_OK);
  }
  // Once one has been connected, the flag stays after it is gone.
  ASSERT_TRUE(tintra::ServerWideFlags().KroC3Connected.load());
  ASSERT_EQ(memory->CopyFromFile(1, OwnedBstr(Name(file))), S_OK);
  EXPECT_EQ(Sent(), Joined(Upload(data, "05", 1), StatusRead("5", "13")));
  EXPECT_EQ(InstrumentData(5, 1), data);

  // Into channel 0 it still does not go.
  Select(0);
  // The flag opens only the other channels; the kinds that fit channel 0 stay the same with or
  // without a Kro-C3.
  EXPECT_EQ(memory->CopyFromFile(1, OwnedBstr(Name(file))), kCannotExecuteNow);
  ExpectReported(400, 401);
  EXPECT_TRUE(Sent().empty());

  // An instrument of another model now gets the data, and its refusal is reported as its own.
  Unwire();
  // The file is still there, because the folder belongs to the test and not to the wiring. This
  // time all five pieces and the write are sent, and code 3 comes back from the instrument, so the
  // category is 500 and not 400. No status read follows.
  Wire(TwoProbes(), "13");
  ASSERT_EQ(memory->CopyFromFile(1, OwnedBstr(Name(file))), tintra::KroCodeResult(3));
  ExpectReported(500, 3);
  EXPECT_EQ(Sent(), Upload(data, "05", 1));
}

TEST_P(CalDataFiles, TheComparisonTellsEqualDataFromDataDifferingInItsCheckSumOrElsewhere) {
  Wire(TwoProbes(), "13");
  const std::string data = InstrumentData(5, 1);
  // Turns '0' into '1' and any other character into '0', so the changed character always differs
  // from the original and the length stays 241.
  auto changedAt = [&](std::size_t at) {
    std::string text = data;
    text[at] = text[at] == '0' ? '1' : '0';
    return text;
  };
  struct Case {
    const char* what;
    std::string file;
    LONG expected;
  };
  // The result is -2 only when the length is right and nothing but the last two characters
  // differs. The third case joins characters 0 to 239 with 239 changed and a changed character
  // 240, which gives 241 again. Any other length gives -1, even when the first 241 characters
  // match.
  const std::vector<Case> cases = {
      {"the same", data, 0},
      {"last character", changedAt(240), -2},
      {"last two characters", changedAt(239).substr(0, 240) + changedAt(240).substr(240), -2},
      {"first character", changedAt(0), -1},
      {"kind code", changedAt(237), -1},
      {"a line feed added", data + "\n", -1},
      {"a line break added", data + "\r\n", -1},
      {"a character inserted", data.substr(0, 100) + "7" + data.substr(100), -1},
      {"a character missing", data.substr(0, 240), -1},
  };
  const fs::path file = folder / "cal.dat";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PutFileBytes(file, c.file);
    sim->clear_commands();
    LONG result = 99;
    // Differing data is no failure of the call: it returns S_OK and the difference is told only
    // through `result`.
    ASSERT_EQ(memory->CheckCalData(1, OwnedBstr(Name(file)), &result), S_OK);
    EXPECT_EQ(result, c.expected);
    EXPECT_EQ(Sent(), CommandList{"CDR,05,1"});
  }
  // A probe number without a probe is the instrument's to refuse.
  sim->clear_commands();
  // Probe 2 isn't connected, yet the command goes out and the instrument answers with code 10.
  // CopyToFile and CopyFromFile refuse such a probe themselves with detail 412. A failed call
  // leaves `result` as it was.
  LONG result = 99;
  EXPECT_EQ(memory->CheckCalData(2, OwnedBstr(Name(file)), &result), tintra::KroCodeResult(10));
  ExpectReported(500, 10);
  EXPECT_EQ(Sent(), CommandList{"CDR,05,2"});
  EXPECT_EQ(result, 99);
}

TEST_P(CalDataFiles, ArgumentsAreCheckedInOrderBeforeAnythingIsReadOrSent) {
  Wire(TwoProbes(), "13");
  const OwnedBstr missing(Name(folder / "absent.dat"));
  LONG result = 99;
  struct Case {
    const char* what;
    std::function<HRESULT()> call;
    HRESULT expected;
    LONG detail;
  };
  // Several cases break more than one rule, and the expected detail shows which is checked first.
  // The name comes before the probe's range, and the range before whether the probe is connected.
  // CheckCalData then looks at the result pointer, and the file comes last: a null result with an
  // absent file gives 410, not 406.
  const std::vector<Case> cases = {
      {"save, no name, no probe", [&] { return memory->CopyToFile(0, nullptr); }, kInvalidArgument, 402},
      {"save, probe 0", [&] { return memory->CopyToFile(0, missing); }, kInvalidProbeNumber, 421},
      {"save, probe 6", [&] { return memory->CopyToFile(6, missing); }, kInvalidProbeNumber, 421},
      {"save, probe 2 absent", [&] { return memory->CopyToFile(2, missing); }, kProbeNotConnected, 412},
      {"load, no name, no probe", [&] { return memory->CopyFromFile(9, nullptr); }, kInvalidArgument, 402},
      {"load, probe -1", [&] { return memory->CopyFromFile(-1, missing); }, kInvalidProbeNumber, 421},
      {"load, probe 5 absent", [&] { return memory->CopyFromFile(5, missing); }, kProbeNotConnected, 412},
      {"load, no such file", [&] { return memory->CopyFromFile(1, missing); }, kCannotOpenCalFile, 406},
      {"check, no name", [&] { return memory->CheckCalData(0, nullptr, nullptr); }, kInvalidArgument, 402},
      {"check, probe 7", [&] { return memory->CheckCalData(7, missing, nullptr); }, kInvalidProbeNumber, 421},
      {"check, no result", [&] { return memory->CheckCalData(1, missing, nullptr); }, E_POINTER, 410},
      {"check, no such file", [&] { return memory->CheckCalData(1, missing, &result); }, kCannotOpenCalFile, 406},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.call(), c.expected);
    ExpectReported(400, c.detail);
    EXPECT_TRUE(Sent().empty());
  }
  EXPECT_EQ(result, 99);
  // None of the refused saves may have created the file it named.
  EXPECT_TRUE(Entries().empty());
}

TEST_P(CalDataFiles, AFileTooShortOrUnfitToSendIsRefusedBeforeAnythingIsSent) {
  Wire(TwoProbes(), "13");
  const std::string data = InstrumentData(5, 1);
  auto with = [&](std::size_t at, char c) {
    std::string text = data;
    text[at] = c;
    return text;
  };
  struct Case {
    const char* what;
    std::string file;
    bool checkable;  // long enough for the comparison
  };
  // Loading needs a full block of characters fit to send, so every case is refused there. The
  // comparison is less strict: four characters are enough for it, and unsuitable characters merely
  // count as a difference. Three characters or 70000 are refused by both.
  const std::vector<Case> cases = {
      {"empty", "", false},
      {"three characters", "00A", false},
      {"four characters", "0A1F", true},
      {"240 characters", data.substr(0, 240), true},
      {"a carriage return inside", with(60, '\r'), true},
      {"a line feed inside", with(0, '\n'), true},
      {"a NUL inside", with(120, '\0'), true},
      {"a comma inside", with(200, ','), true},
      {"a space inside", with(100, ' '), true},
      {"far too long", std::string(70000, 'A'), false},
  };
  const fs::path file = folder / "cal.dat";
  Select(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PutFileBytes(file, c.file);
    EXPECT_EQ(memory->CopyFromFile(1, OwnedBstr(Name(file))), kInvalidArgument);
    ExpectReported(400, 402);
    EXPECT_TRUE(Sent().empty());
    LONG result = 99;
    if (c.checkable) {
      ASSERT_EQ(memory->CheckCalData(1, OwnedBstr(Name(file)), &result), S_OK);
      EXPECT_EQ(result, -1);
      EXPECT_EQ(Sent(), CommandList{"CDR,01,1"});
      // Keeps the next case's check that loading sent nothing from seeing this comparison's
      // command.
      sim->clear_commands();
    } else {
      EXPECT_EQ(memory->CheckCalData(1, OwnedBstr(Name(file)), &result), kInvalidArgument);
      ExpectReported(400, 402);
      EXPECT_TRUE(Sent().empty());
      EXPECT_EQ(result, 99);
    }
  }
  // What lies after the block is not sent.
  PutFileBytes(file, data + "\r\n");
  ASSERT_EQ(memory->CopyFromFile(1, OwnedBstr(Name(file))), S_OK);
  EXPECT_EQ(Sent(), Joined(Upload(data, "01", 1), StatusRead("1", "13")));
}

TEST_P(CalDataFiles, AFileThatCannotBeWrittenFailsAfterTheDataWasReadAndLeavesNothing) {
  Wire(TwoProbes(), "13");
  const fs::path kept = folder / "kept.dat";
  PutFileBytes(kept, "kept");
  struct Case {
    const char* what;
    fs::path name;
  };
  // An empty name isn't a null one: it passes the argument check and fails only when the file is
  // to be written, with detail 406 and not 402. In every case the instrument's data is read first,
  // so one CDR is sent.
  const std::vector<Case> cases = {
      {"missing folder", folder / "no-such-folder" / "cal.dat"},
      {"a folder", folder},
      {"empty name", fs::path()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim->clear_commands();
    EXPECT_EQ(memory->CopyToFile(1, OwnedBstr(Name(c.name))), kCannotOpenCalFile);
    ExpectReported(400, 406);
    EXPECT_EQ(Sent(), CommandList{"CDR,05,1"});
  }
  // A NUL would end the name early, naming another file.
  sim->clear_commands();
  std::u16string withNul = Name(kept);
  // Puts the NUL before ".dat". Cut off there, the name would read "kept", and a file of that name
  // would show up among the entries.
  withNul.insert(withNul.size() - 4, 1, u'\0');
  EXPECT_EQ(memory->CopyToFile(1, OwnedBstr(withNul)), kCannotOpenCalFile);
  ExpectReported(400, 406);
  EXPECT_EQ(FileBytes(kept), "kept");
  EXPECT_EQ(Entries(), std::set<std::string>{"kept.dat"});
}

TEST_P(CalDataFiles, AFailedReadOfTheDataLeavesTheFileUntouched) {
  Wire(TwoProbes(), "13");
  const fs::path file = folder / "cal.dat";
  PutFileBytes(file, "kept");
  struct Case {
    const char* what;
    std::function<void()> fault;
    HRESULT expected;
    LONG category;
    LONG detail;
  };
  // An error reply keeps the instrument's own code. A reply marked OK00 that carries no data or
  // too little is reported as code 99, the same as unreadable garbage, so a short block never
  // reaches the file.
  const std::vector<Case> cases = {
      {"error reply", [&] { sim->fail_next("CDR", "ER10"); }, tintra::KroCodeResult(10), 500, 10},
      {"no data", [&] { sim->garbage_next("CDR", "OK00\r"); }, tintra::KroCodeResult(99), 500, 99},
      {"a piece of data", [&] { sim->garbage_next("CDR", "OK00,0123456789ABCDEF0A3C\r"); },
       tintra::KroCodeResult(99), 500, 99},
      {"garbage", [&] { sim->garbage_next("CDR"); }, tintra::KroCodeResult(99), 500, 99},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim->clear_commands();
    // Arms the failure for the next CDR only, so each case has to set its own.
    c.fault();
    EXPECT_EQ(memory->CopyToFile(1, OwnedBstr(Name(file))), c.expected);
    ExpectReported(c.category, c.detail);
    EXPECT_EQ(Sent(), CommandList{"CDR,05,1"});
    EXPECT_EQ(FileBytes(file), "kept");
    EXPECT_EQ(Entries(), std::set<std::string>{"cal.dat"});
  }
}

TEST_P(CalDataFiles, ARefusedPieceEndsTheUploadWithoutTheWriteOrTheStatusRead) {
  Wire(TwoProbes(), "13");
  const std::string data = WithKind(InstrumentData(5, 1), "0B");
  const fs::path file = folder / "cal.dat";
  PutFileBytes(file, data);
  Select(7);
  const CommandList upload = Upload(data, "07", 1);
  // Matches the whole text of the third piece, so the first two are accepted and the refusal falls
  // in the middle of the upload.
  sim->fail_next(upload[2], "ER10");
  EXPECT_EQ(memory->CopyFromFile(1, OwnedBstr(Name(file))), tintra::KroCodeResult(10));
  ExpectReported(500, 10);
  EXPECT_EQ(Sent(), CommandList(upload.begin(), upload.begin() + 3));

  // A refused write: the pieces went, the status is not read.
  sim->clear_commands();
  sim->fail_next("CDW", "ER03");
  // The second attempt starts again at piece 1, as the full list below shows; it doesn't resume
  // after the pieces accepted before.
  EXPECT_EQ(memory->CopyFromFile(1, OwnedBstr(Name(file))), tintra::KroCodeResult(3));
  ExpectReported(500, 3);
  EXPECT_EQ(Sent(), upload);
  // Pieces alone don't alter the channel: its data changes only with an accepted CDW.
  EXPECT_NE(InstrumentData(7, 1), data);
}

// Runs every test once over the serial link and once over USB; the expected commands are the same
// on both.
INSTANTIATE_TEST_SUITE_P(Links, CalDataFiles, ::testing::Values(ModelLink::Serial, ModelLink::Usb), ModelLinkName);

}  // namespace
