// Splitting and result parsing from a table of canned replies, and the locale-free readers and
// formatters of command and reply numbers.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "link/command_text.h"
#include "link/reply.h"
#include "link/reply_parsing.h"

namespace tintra::link {
namespace {

using namespace std::string_literals;

// One canned reply with all that splitting and result parsing must make of it. The offsets are
// byte positions in the buffer, while lineStarts holds indices into the fields: in
// "OK00,1\rER21\r" the second line starts at field 2, byte 7.
struct SplitCase {
  const char* name;
  std::string reply;  // bytes at the buffer start; the rest of the 256 bytes is NUL
  LONG lineCount;
  std::vector<std::string> fields;
  std::vector<LONG> offsets;
  std::vector<LONG> lineStarts;
  LONG errorFlag;  // of the result field at the buffer start
  LONG code;
};

class Split : public ::testing::TestWithParam<SplitCase> {};

// The order matters: the split rewrites the buffer in place, and the result is then parsed from
// the rewritten bytes, so a separator that became a NUL can change the expected flag and code.
TEST_P(Split, FieldsLineStartsAndResult) {
  const SplitCase& c = GetParam();
  std::vector<char> buffer(256, '\0');
  std::copy(c.reply.begin(), c.reply.end(), buffer.begin());
  // Both arrays start at -1, which no field offset or index can be, so an entry the split leaves
  // alone shows up as -1 in the comparison.
  std::vector<LONG> offsets(kMaxReplyFields, -1);
  std::vector<LONG> lineStarts(static_cast<std::size_t>(c.lineCount), -1);
  LONG n = SplitFields(buffer.data(), 256, c.lineCount, offsets.data(), kMaxReplyFields,
                                  lineStarts.data(), c.lineCount);
  // This must stop the test on a mismatch, because the loop below indexes the expected fields up
  // to n.
  ASSERT_EQ(n, static_cast<LONG>(c.fields.size()));
  for (LONG k = 0; k < n; ++k) {
    // The split stops once the fiftieth field has begun, so the last field may still run into
    // unsplit text; a field's text ends at the first separator or line end in any case.
    const char* field = buffer.data() + offsets[k];
    EXPECT_EQ(std::string(field, std::strcspn(field, " ,;[]_\r")), c.fields[k]) << "field " << k;
    // A row may leave its offsets empty to skip this check, as the sixty-field row does.
    if (!c.offsets.empty()) {
      EXPECT_EQ(offsets[k], c.offsets[k]) << "field " << k;
    }
  }
  EXPECT_EQ(lineStarts, c.lineStarts);
  KroResult r = ParseResult(std::string_view(buffer.data(), buffer.size()));
  EXPECT_EQ(r.ErrorFlag, c.errorFlag);
  EXPECT_EQ(r.Code, c.code);
}

// Builds a one-line reply of `count` fields, the result field included: 3 gives "OK00,1,2\r".
// Field k holds the text of k from field 1 on, so a wrong index shows in the value. Sixty fields
// take 173 bytes and fit the 256-byte buffer.
std::string ManyFields(int count) {
  std::string s = "OK00";
  for (int i = 1; i < count; ++i) {
    s += ',';
    s += std::to_string(i);
  }
  return s + "\r";
}

// The expected fields for ManyFields; a smaller count here describes a split that stopped early.
std::vector<std::string> FieldNames(int count) {
  std::vector<std::string> f{"OK00"};
  for (int i = 1; i < count; ++i) f.push_back(std::to_string(i));
  return f;
}

// A run of separators counts as one: in EverySeparator a NUL and six other separators follow
// "OK01", so "x" is at byte 4 + 7 = 11. That row needs the s suffix, or its text would end at the
// embedded NUL. In NoFieldOnTheFirstLine the bare line end takes no entry of its own: "OK00" fills
// entry 0 and entry 1 stays -1. Fewer than two digits after the letters give code 99.
INSTANTIATE_TEST_SUITE_P(
    Table, Split,
    ::testing::Values(
        SplitCase{"Ok", "OK00\r", 1, {"OK00"}, {0}, {0}, 0, 0},
        SplitCase{"InvalidCommand", "ER10\r", 1, {"ER10"}, {0}, {0}, 1, 10},
        SplitCase{"OkWithoutDigits", "OK\r", 1, {"OK"}, {0}, {0}, 0, 99},
        SplitCase{"SingleDigitIsNoCode", "ER1\r", 1, {"ER1"}, {0}, {0}, 1, 99},
        SplitCase{"DataFields", "OK00,1.5,20\r", 1, {"OK00", "1.5", "20"}, {0, 5, 9}, {0}, 0, 0},
        SplitCase{"SeparatorRunsGiveNoEmptyField", "OK00, ,5\r", 1, {"OK00", "5"}, {0, 7}, {0}, 0, 0},
        SplitCase{"EverySeparator", "OK01\0 ,;[]_x\r"s, 1, {"OK01", "x"}, {0, 11}, {0}, 0, 1},
        SplitCase{"TwoLines", "OK00,1\rER21\r", 2, {"OK00", "1", "ER21"}, {0, 5, 7}, {0, 2}, 0, 0},
        // The blank becomes a NUL, so the result field read at the buffer start is "\0OK0".
        SplitCase{"LeadingBlank", " OK00\r", 1, {"OK00"}, {1}, {0}, 1, 99},
        SplitCase{"SixtyFieldsStopAtFifty", ManyFields(60), 1, FieldNames(50), {}, {0}, 0, 0},
        SplitCase{"TextAfterTheLastLineIsIgnored", "OK00\rER22,9\r", 1, {"OK00"}, {0}, {0}, 0, 0},
        SplitCase{"MissingCarriageReturn", "OK00,5", 1, {"OK00", "5"}, {0, 5}, {0}, 0, 0},
        SplitCase{"DigitsFromTheThirdOn", "OK0012\r", 1, {"OK0012"}, {0}, {0}, 0, 12},
        SplitCase{"OtherLettersAreAnError", "XX12\r", 1, {"XX12"}, {0}, {0}, 1, 12},
        SplitCase{"Empty", "", 1, {}, {}, {-1}, 1, 99},
        SplitCase{"NoFieldOnTheFirstLine", "\rOK00\r", 2, {"OK00"}, {1}, {0, -1}, 1, 99},
        SplitCase{"OverlongCode", "OK99999999999\r", 1, {"OK99999999999"}, {0}, {0}, 0, 99}),
    [](const auto& info) { return std::string(info.param.name); });

// With one line requested, only the first carriage return turns into a NUL; the blank and the
// carriage return of the second line must survive in bytes 5 to 11.
TEST(Split, LeavesTheBufferAfterTheLastRequestedLineUntouched) {
  std::string buffer = "OK00\rER22 9\r"s + std::string(244, '\0');
  std::vector<LONG> offsets(kMaxReplyFields);
  LONG line = 0;
  SplitFields(buffer.data(), 256, 1, offsets.data(), kMaxReplyFields, &line, 1);
  EXPECT_EQ(buffer.substr(0, 12), "OK00\0ER22 9\r"s);
}

TEST(Split, NeverWritesBeyondItsLengthOrItsArrays) {
  // A reply of nothing but fields and line ends, split with more lines than the array holds.
  std::string buffer(300, 'a');
  for (std::size_t i = 1; i < buffer.size(); i += 2) buffer[i] = '\r';
  const std::string original = buffer;
  // Each array has one element more than the split is told about. The -7 in it must still be there
  // afterwards, or the split wrote past its limit.
  std::vector<LONG> offsets(kMaxReplyFields + 1, -7);
  std::vector<LONG> lineStarts(4, -7);
  // 100 lines are requested but only 3 line starts may be stored. The length is 256 of the 300
  // bytes, so the last 44 must keep their content.
  LONG n = SplitFields(buffer.data(), 256, 100, offsets.data(), kMaxReplyFields, lineStarts.data(), 3);
  EXPECT_EQ(n, kMaxReplyFields);
  EXPECT_EQ(offsets[kMaxReplyFields], -7);
  EXPECT_EQ(lineStarts[3], -7);
  EXPECT_EQ(buffer.substr(256), original.substr(256));
}

// The split stops once field 49 has begun, so the comma behind it may still be in the buffer.
// Field and FieldInt must end there and give "49", not "49,50,51" and so on.
TEST(Reply, TheFiftiethFieldEndsAtItsSeparator) {
  Reply reply;
  const std::string text = ManyFields(60);
  std::copy(text.begin(), text.end(), reply.Data());
  reply.Split(1);
  ASSERT_EQ(reply.FieldCount(), 50);
  EXPECT_EQ(reply.Field(49), "49");
  EXPECT_EQ(reply.FieldInt(49), 49);
}

// The views are cut to an exact length, so "ER1" has no second digit and gives 99, while "OK12"
// ends right after its code and still gives 12. A lone "O" cannot match "OK" and counts as an
// error.
TEST(ParseResult, ReadsNoFurtherThanItsText) {
  // A field at the very end of the buffer: the bytes it would read beyond count as NUL.
  EXPECT_EQ(ParseResult(std::string_view("ER1", 3)).Code, 99);
  EXPECT_EQ(ParseResult(std::string_view("OK12", 4)).Code, 12);
  EXPECT_EQ(ParseResult(std::string_view("OK12", 4)).ErrorFlag, 0);
  EXPECT_EQ(ParseResult(std::string_view("O", 1)).ErrorFlag, 1);
}

TEST(Reply, LineResultsAndFieldsOfAMultiLineReply) {
  Reply reply;
  const std::string lines = "OK00,1.5,2\rER21\rOK02,7\r";
  std::copy(lines.begin(), lines.end(), reply.Data());
  reply.Split(3);
  // The first line holds fields 0 to 2, so "ER21" is field 3 and "OK02" is field 4.
  EXPECT_EQ(reply.LineStart(1), 3);
  EXPECT_EQ(reply.LineResult(1).ErrorFlag, 1);
  EXPECT_EQ(reply.LineResult(1).Code, 21);
  EXPECT_EQ(reply.LineResult(2).ErrorFlag, 0);
  EXPECT_EQ(reply.LineResult(2).Code, 2);
  EXPECT_EQ(reply.LineField(0, 2), "2");
  EXPECT_EQ(reply.LineField(1, 1), "");  // the error line has no data; line 2 is not read
  EXPECT_EQ(reply.LineField(2, 1), "7");
  // An index past the six fields gives an empty text, and a line that was not split gives code 99,
  // instead of a read out of range.
  EXPECT_EQ(reply.Field(50), "");
  EXPECT_EQ(reply.LineResult(3).Code, 99);
}

struct IntCase {
  const char* text;
  LONG value;
};

class LeadingInt : public ::testing::TestWithParam<IntCase> {};

TEST_P(LeadingInt, ReadsAsTheUsualConversion) {
  EXPECT_EQ(Reply::LeadingInt(GetParam().text), GetParam().value) << GetParam().text;
}

// Reading stops at the first character that is no digit, so "1.9" gives 1, and text without a
// leading number gives 0. Values out of range are held at the 32-bit limits instead of wrapping.
// The lowest is written as a difference because 2147483648 does not fit a 32-bit int.
INSTANTIATE_TEST_SUITE_P(Table, LeadingInt,
                         ::testing::Values(IntCase{"12", 12}, IntCase{"12abc", 12}, IntCase{"-7", -7},
                                           IntCase{"+5", 5}, IntCase{"007", 7}, IntCase{"abc", 0},
                                           IntCase{"", 0}, IntCase{"-", 0}, IntCase{"1.9", 1},
                                           IntCase{"99999999999", 2147483647},
                                           IntCase{"-99999999999", -2147483647 - 1}));

struct DoubleCase {
  const char* text;
  double value;
};

class LeadingDouble : public ::testing::TestWithParam<DoubleCase> {};

TEST_P(LeadingDouble, ReadsAsTheUsualConversionInAnyLocale) {
  // This check runs under whatever locale is in force, before the C locale is set for the
  // comparison with strtod.
  EXPECT_DOUBLE_EQ(Reply::LeadingDouble(GetParam().text), GetParam().value) << GetParam().text;
  // Against the C library's own reading in the C locale.
  ASSERT_NE(std::setlocale(LC_NUMERIC, "C"), nullptr);
  // strtod follows LC_NUMERIC: with a decimal comma it would read "1.5" as 1, so the C locale has
  // to be set first.
  EXPECT_DOUBLE_EQ(Reply::LeadingDouble(GetParam().text), std::strtod(GetParam().text, nullptr));
}

// A comma ends the number, so "1,5" gives 1. "1e-400" is below the smallest double and gives 0,
// and two signs in a row make no number at all.
INSTANTIATE_TEST_SUITE_P(Table, LeadingDouble,
                         ::testing::Values(DoubleCase{"1.5", 1.5}, DoubleCase{"-0.25x", -0.25},
                                           DoubleCase{"1e3", 1000.0}, DoubleCase{".5", 0.5},
                                           DoubleCase{"+2.5", 2.5}, DoubleCase{"1,5", 1.0},
                                           DoubleCase{"abc", 0.0}, DoubleCase{"", 0.0},
                                           DoubleCase{"0.3127", 0.3127}, DoubleCase{"6504", 6504.0},
                                           DoubleCase{"1e-400", 0.0}, DoubleCase{"+-1", 0.0}));

struct CommandCase {
  CommandText command;
  const char* expected;
};

class Command : public ::testing::TestWithParam<CommandCase> {};

TEST_P(Command, FormatsAsThePrintfPatterns) { EXPECT_EQ(GetParam().command.str(), GetParam().expected); }

// Int takes value, width and fill; Fixed takes value, decimals and width. Each puts a comma before
// its number, as Text does before its text, while Raw adds nothing, so its argument brings its own
// comma. 12.25 is exact in binary and lies halfway, so one decimal rounds it to the even digit,
// "12.2".
INSTANTIATE_TEST_SUITE_P(
    Table, Command,
    ::testing::Values(CommandCase{CommandText("STR").Int(0), "STR,0"},
                      CommandCase{CommandText("MCH").Int(5, 2), "MCH, 5"},
                      CommandCase{CommandText("MCH").Int(-1, 2), "MCH,-1"},
                      CommandCase{CommandText("MCH").Int(7, 2, '0'), "MCH,07"},
                      CommandCase{CommandText("CDR").Int(3, 2, '0').Int(1), "CDR,03,1"},
                      CommandCase{CommandText("ARS").Fixed(5.0, 1, 3).Fixed(20.0, 0, 3), "ARS,5.0, 20"},
                      CommandCase{CommandText("ARS").Fixed(12.25, 1, 3), "ARS,12.2"},
                      CommandCase{CommandText("IDS").Text("AB CD"), "IDS,AB CD"},
                      CommandCase{CommandText("ZRC"), "ZRC"},
                      CommandCase{CommandText("OPR").Raw(",135"), "OPR,135"}));

TEST(FormatFixed, MatchesPrintfInTheCLocaleOverASweep) {
  ASSERT_NE(std::setlocale(LC_NUMERIC, "C"), nullptr);
  // The sweep runs from -25 to 25 and meets halves such as 0.5 at no decimals, as well as small
  // negatives that round to zero but keep their sign: -0.0125 must give " -0".
  for (int i = -2000; i <= 2000; ++i) {
    const double v = i * 0.0125;
    for (int decimals : {0, 1, 3}) {
      char expected[64];
      std::snprintf(expected, sizeof expected, "%3.*f", decimals, v);
      EXPECT_EQ(FormatFixed(v, decimals, 3), expected) << v << " " << decimals;
    }
  }
}

TEST(FormatInt, MatchesPrintf) {
  for (LONG v : {0, 5, -5, 42, -42, 123, 2147483647, -2147483647 - 1}) {
    char expected[64];
    // %d takes an int, so the LONG is converted before it goes through the variable arguments.
    const int i = static_cast<int>(v);
    // The width is a minimum: 5 gives " 5|05|5", while 123 and both 32-bit limits come out in
    // full.
    std::snprintf(expected, sizeof expected, "%2d|%02d|%1d", i, i, i);
    EXPECT_EQ(FormatInt(v, 2) + "|" + FormatInt(v, 2, '0') + "|" + FormatInt(v, 1), expected);
  }
}

}  // namespace
}  // namespace tintra::link
