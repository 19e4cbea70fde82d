// Calibration data texts and the files that hold them, on both builds: the kind code table, the
// characters a file may send, the text-mode reading of a file's bytes, and whole files written
// without ever showing a half-written one.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "file_bytes.h"
#include "model/cal_data_text.h"
#include "model/whole_file.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;

unsigned long ProcessNumber() {
#ifdef _WIN32
  return static_cast<unsigned long>(GetCurrentProcessId());
#else
  return static_cast<unsigned long>(::getpid());
#endif
}
using tintra::IdText;

// A text of `length` characters ending in the kind characters `kind` and two check characters.
std::string DataOfKind(const std::string& kind, std::size_t length = tintra::kCalDataLength) {
  return std::string(length - 4, '7') + kind + "C3";
}

TEST(CalDataText, TheKindCodeComesFromTheFourthAndThirdCharacterFromTheEnd) {
  struct Case {
    const char* kind;
    LONG expected;
  };
  const Case cases[] = {
      {"00", 0},  {"01", 1},  {"02", 2},  {"0A", 10}, {"0B", 11}, {"03", -1}, {"09", -1}, {"0C", -1},
      {"0a", -1}, {"0b", -1}, {"5A", -2}, {"5C", -2}, {"5F", -2}, {"60", -2}, {"61", -2}, {"59", -1},
      {"5G", -1}, {"5a", -1}, {"62", -1}, {"6A", -1}, {"10", -1}, {"A0", -1}, {"  ", -1}, {"\xff" "0", -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tintra::CalDataKind(DataOfKind(c.kind)), c.expected) << c.kind;
    EXPECT_EQ(tintra::CalDataKind(DataOfKind(c.kind, 4)), c.expected) << c.kind << " alone";
  }
  // Too short to hold a kind code at all.
  for (const char* text : {"", "0", "00", "0A1"}) EXPECT_EQ(tintra::CalDataKind(text), -1) << text;
  // One character more at the end (a line break an editor added) shifts the kind code.
  EXPECT_EQ(tintra::CalDataKind("xx0A1F"), 10);
  EXPECT_EQ(tintra::CalDataKind("xx0A1F\n"), -1);
  EXPECT_EQ(tintra::CalDataKind("AB001F"), 0);
  EXPECT_EQ(tintra::CalDataKind("AB001F\n"), 1);
}

TEST(CalDataText, OnlyKindsZeroToTwoFitChannelZero) {
  for (const LONG kind : {0L, 1L, 2L}) EXPECT_TRUE(tintra::KindFitsChannelZero(kind)) << kind;
  for (const LONG kind : {-2L, -1L, 10L, 11L, 3L}) EXPECT_FALSE(tintra::KindFitsChannelZero(kind)) << kind;
}

TEST(CalDataText, CharactersThatWouldBreakUpACommandAreNotSent) {
  const std::string good = DataOfKind("0A");
  EXPECT_TRUE(tintra::CalDataCanBeSent(good));
  EXPECT_TRUE(tintra::CalDataCanBeSent(std::string(240, 'F') + "\xe9"));  // an 8-bit character
  for (const char bad : {'\r', '\n', '\0', '\t', '\x7f', ' ', ',', ';', '[', ']', '_'}) {
    for (const std::size_t at : {std::size_t{0}, std::size_t{120}, tintra::kCalDataLength - 1}) {
      std::string text = good;
      text[at] = bad;
      EXPECT_FALSE(tintra::CalDataCanBeSent(text)) << static_cast<int>(bad) << " at " << at;
    }
    // What lies after the block is never sent.
    EXPECT_TRUE(tintra::CalDataCanBeSent(good + bad)) << static_cast<int>(bad) << " after the block";
  }
}

TEST(CalDataText, ACarriageReturnAndLineFeedPairReadsAsOneLineFeed) {
  EXPECT_EQ(tintra::TextModeCharacters("AB\r\n"), "AB\n");
  EXPECT_EQ(tintra::TextModeCharacters("\r\n\r\nA"), "\n\nA");
  EXPECT_EQ(tintra::TextModeCharacters("A\rB\n\r"), "A\rB\n\r");
  EXPECT_EQ(tintra::TextModeCharacters("\r\r\n"), "\r\n");
  EXPECT_EQ(tintra::TextModeCharacters(""), "");
}

IdText NameOf(const fs::path& path) {
  const std::u16string wide = path.u16string();
  return IdText(wide.begin(), wide.end());
}

class WholeFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    folder = fs::temp_directory_path() / (std::string("tintra-wholefile-") + info->name() + "-" +
                                          std::to_string(ProcessNumber()));
    fs::remove_all(folder);
    ASSERT_TRUE(fs::create_directories(folder));
  }
  void TearDown() override {
    std::error_code ignored;
    fs::permissions(folder / "cal.dat", fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(folder, ignored);
  }

  std::set<std::string> Entries() const {
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
  }

  fs::path folder;
};

TEST_F(WholeFiles, TheFileHoldsExactlyTheBytesGivenAndNothingIsLeftBeside) {
  const fs::path target = folder / "cal.dat";
  // Line breaks of either kind stay as they are: no text-mode translation on any system.
  const std::string first = "0123\n45\r\n67" + std::string(300, 'x');
  ASSERT_TRUE(tintra::ReplaceWholeFile(NameOf(target), first));
  EXPECT_EQ(FileBytes(target), first);
  EXPECT_EQ(Entries(), std::set<std::string>{"cal.dat"});

  // A shorter content replaces a longer one whole: no tail of the old file stays.
  ASSERT_TRUE(tintra::ReplaceWholeFile(NameOf(target), "ABC"));
  EXPECT_EQ(FileBytes(target), "ABC");
  ASSERT_TRUE(tintra::ReplaceWholeFile(NameOf(target), ""));
  EXPECT_EQ(FileBytes(target), "");
  EXPECT_EQ(Entries(), std::set<std::string>{"cal.dat"});

  std::string read;
  ASSERT_TRUE(tintra::ReplaceWholeFile(NameOf(target), first));
  ASSERT_TRUE(tintra::ReadWholeFile(NameOf(target), 1000, read));
  EXPECT_EQ(read, first);
}

TEST_F(WholeFiles, AFileLongerThanTheLimitIsReadOnlyOneByteBeyondIt) {
  const fs::path target = folder / "cal.dat";
  PutFileBytes(target, std::string(10000, 'q'));
  std::string read;
  ASSERT_TRUE(tintra::ReadWholeFile(NameOf(target), 4095, read));
  EXPECT_EQ(read, std::string(4096, 'q'));
  ASSERT_TRUE(tintra::ReadWholeFile(NameOf(target), 10000, read));
  EXPECT_EQ(read.size(), 10000u);
}

TEST_F(WholeFiles, NamesThatNameNoFileFailAndCreateNothing) {
  std::string read = "stale";
  const fs::path missing = folder / "no-such-folder" / "cal.dat";
  EXPECT_FALSE(tintra::ReplaceWholeFile(NameOf(missing), "data"));
  EXPECT_FALSE(tintra::ReadWholeFile(NameOf(missing), 100, read));
  EXPECT_EQ(read, "");
  EXPECT_FALSE(tintra::ReadWholeFile(NameOf(folder / "absent.dat"), 100, read));

  // A folder is no file, for reading or writing.
  EXPECT_FALSE(tintra::ReplaceWholeFile(NameOf(folder), "data"));
  EXPECT_FALSE(tintra::ReadWholeFile(NameOf(folder), 100, read));
  EXPECT_TRUE(fs::is_directory(folder));

  // A NUL inside the name would name another file; an empty name names none.
  IdText withNul = NameOf(folder / "cal.dat");
  withNul.insert(withNul.size() - 4, 1, OLECHAR(0));
  EXPECT_FALSE(tintra::ReplaceWholeFile(withNul, "data"));
  EXPECT_FALSE(tintra::ReadWholeFile(withNul, 100, read));
  EXPECT_FALSE(tintra::ReplaceWholeFile(IdText(), "data"));
  EXPECT_FALSE(tintra::ReadWholeFile(IdText(), 100, read));
  EXPECT_TRUE(Entries().empty());
}

TEST_F(WholeFiles, NamesBeyondAsciiNameTheFileTheSystemShows) {
  for (const char16_t* name : {u"Kalibrierung-\u00e9.dat", u"\u65e5\u672c.dat", u"smile-\U0001F600.dat"}) {
    const fs::path target = folder / fs::path(name);
    // Wine without a UTF-8 locale cannot name such a file on the host's disk at all.
    if (!std::ofstream(target)) GTEST_SKIP() << "this system cannot hold file names beyond ASCII";
    fs::remove(target);
    SCOPED_TRACE(target.filename().string());
    ASSERT_TRUE(tintra::ReplaceWholeFile(NameOf(target), "data"));
    EXPECT_EQ(FileBytes(target), "data");
    std::string read;
    ASSERT_TRUE(tintra::ReadWholeFile(NameOf(target), 100, read));
    EXPECT_EQ(read, "data");
  }
  EXPECT_EQ(Entries().size(), 3u);
}

TEST_F(WholeFiles, ARelativeNameIsRelativeToTheCurrentFolder) {
  const fs::path previous = fs::current_path();
  fs::current_path(folder);
  const bool replaced = tintra::ReplaceWholeFile(NameOf("relative.dat"), "data");
  std::string read;
  const bool readBack = tintra::ReadWholeFile(NameOf("relative.dat"), 100, read);
  fs::current_path(previous);
  EXPECT_TRUE(replaced);
  EXPECT_TRUE(readBack);
  EXPECT_EQ(read, "data");
  EXPECT_EQ(FileBytes(folder / "relative.dat"), "data");
  EXPECT_EQ(Entries(), std::set<std::string>{"relative.dat"});
}

#ifndef _WIN32
// The superuser may write any file, so as the superuser the save runs in a child that has given
// up its rights ("nobody"), in a folder it may write to: only the file itself is refused it.
// 0 saved, 1 refused, 2 the rights could not be given up.
int ReplaceAsAnOrdinaryUser(const fs::path& folder, const IdText& name, const std::string& data) {
  if (::geteuid() != 0) return tintra::ReplaceWholeFile(name, data) ? 0 : 1;
  fs::permissions(folder, fs::perms::all);
  const pid_t child = ::fork();
  if (child == 0) {
    constexpr unsigned kNobody = 65534;
    if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(2);
    ::_exit(tintra::ReplaceWholeFile(name, data) ? 0 : 1);
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return 2;
  return WEXITSTATUS(status);
}
#endif

TEST_F(WholeFiles, AFileThatMayNotBeWrittenStaysAsItIs) {
  const fs::path target = folder / "cal.dat";
  PutFileBytes(target, "kept");
  fs::permissions(target, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
#ifdef _WIN32
  EXPECT_FALSE(tintra::ReplaceWholeFile(NameOf(target), "new data"));
#else
  EXPECT_EQ(ReplaceAsAnOrdinaryUser(folder, NameOf(target), "new data"), 1);
#endif
  EXPECT_EQ(FileBytes(target), "kept");
  EXPECT_EQ(Entries(), std::set<std::string>{"cal.dat"});
}

#ifndef _WIN32
TEST_F(WholeFiles, AReplacedFileKeepsItsPermissionsAndALinkKeepsPointingAtItsFile) {
  const fs::path target = folder / "cal.dat";
  PutFileBytes(target, "old");
  ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
  ASSERT_TRUE(tintra::ReplaceWholeFile(NameOf(target), "new"));
  struct stat status {};
  ASSERT_EQ(::stat(target.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0640u);

  const fs::path link = folder / "link.dat";
  fs::create_symlink("cal.dat", link);
  ASSERT_TRUE(tintra::ReplaceWholeFile(NameOf(link), "through the link"));
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(FileBytes(target), "through the link");
  EXPECT_EQ(Entries(), (std::set<std::string>{"cal.dat", "link.dat"}));
}

TEST_F(WholeFiles, ADeviceTakesTheBytesWhereItIs) {
  EXPECT_TRUE(tintra::ReplaceWholeFile(NameOf("/dev/null"), "data"));
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
}
#endif

}  // namespace
