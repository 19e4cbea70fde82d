// Every category and detail against the texts and failure codes clients see.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string>

#include "error_reporter.h"
#include "string_table.h"
#include "test_text.h"

namespace {

using tintra::ErrorDescription;
using tintra::KroCodeResult;
using tintra::ServerDetailResult;

using test_support::Narrow;

// One expected line of the error table. The text leaves out the category line, which the loops put
// in front before comparing.
struct Row {
  LONG detail;
  const char* text;
  HRESULT result;
};

// Each category line ends in a newline, so the detail text can follow directly. A detail without a
// string leaves exactly this line, newline included.
const char kPort[] = "Communication Port Error\n";
const char kServer[] = "SDK Command Error\n";
const char kInstrument[] = "KRO Command Error\n";
const char kObject[] = "COM Error\n";

// Port details are negative, and the text is compared exactly, spelling and line breaks included.
// Detail -299 has a string too, the bare digits "99".
TEST(ErrorTable, PortDetailsNameTheNegatedPortCode) {
  const Row rows[] = {
      {-201, "--invalid TimeOut data\n--check value", E_FAIL},
      {-202, "--cannot open USB\n--check hard", E_FAIL},
      {-203, "--cannot open USB(FIFO SEND)\n--check hard", E_FAIL},
      {-204, "--cannot open USB(FIFO RECEIVE)\n--check hard", E_FAIL},
      {-205, "--cannot open USB(DMA SEND)\n--check hard", E_FAIL},
      {-206, "--cannot open USB(DMA RECEIVE)\n--check hard", E_FAIL},
      {-207, "--cannot open RS\n--check hard", E_FAIL},
      {-208, "--fail RS parameter setting\n--check hard/program", E_FAIL},
      {-209, "--fail RS parameter getting\n--check hard/program", E_FAIL},
      {-210, "--fail USB sending\n--check hard", E_FAIL},
      {-211, "--fail RS sending\n--check hard", E_FAIL},
      {-212, "--RS already closed\n--chek program", E_FAIL},
      {-213, "--fail USB receiving\n--check hard", E_FAIL},
      {-214, "--fail RS receiving\n--check hard", E_FAIL},
      {-215, "--fail RS receiving(timeout)\n--check hard", E_FAIL},
      {-299, "99", E_FAIL},
  };
  for (const Row& row : rows) {
    // All rows share the same EXPECT lines, so the trace is what names the failing detail.
    SCOPED_TRACE(row.detail);
    EXPECT_EQ(Narrow(ErrorDescription(tintra::kCategoryPort, row.detail)), std::string(kPort) + row.text);
  }
  // A positive number is no port code: only the category line is left.
  EXPECT_EQ(Narrow(ErrorDescription(tintra::kCategoryPort, 211)), kPort);
}

// The code is normally 0x80040000 plus the detail: 401 is 0x191, which gives 0x80040191. Two rows
// depart from this and must stay special cases: 404 gives the general E_FAIL and 410 gives
// E_POINTER.
TEST(ErrorTable, ServerDetailsGiveTextAndCode) {
  const Row rows[] = {
      {401, "--cannot execute now\n--check context", static_cast<HRESULT>(0x80040191)},
      {402, "--invalid argument\n--check value", static_cast<HRESULT>(0x80040192)},
      {403, "--duplication of name or ID,etc\n--check context", static_cast<HRESULT>(0x80040193)},
      {404, "--SDK has problem\n--Please report to Vantor", E_FAIL},
      {405, "--API Fail\n--Restart Program", static_cast<HRESULT>(0x80040195)},
      {406, "--cannnot open cal_data_file\n--check filename", static_cast<HRESULT>(0x80040196)},
      {407, "--invalid KRO number\n--check value", static_cast<HRESULT>(0x80040197)},
      {408, "--invalid RS/USB ID\n--check value", static_cast<HRESULT>(0x80040198)},
      {409, "--invalid Baudrate\n--check value", static_cast<HRESULT>(0x80040199)},
      {410, "--null pointer\n--check program", E_POINTER},
      {411, "--Probe1 should be connected\n--check argument", static_cast<HRESULT>(0x8004019B)},
      {412, "--probe not connected\n--check program", static_cast<HRESULT>(0x8004019C)},
      {413, "--invalid x/y \n--check value ", static_cast<HRESULT>(0x8004019D)},
      {414, "--invalid Lv\n--check value", static_cast<HRESULT>(0x8004019E)},
      {415, "--invalid clr\n--check value", static_cast<HRESULT>(0x8004019F)},
      {416, "--invalid index\n--check value", static_cast<HRESULT>(0x800401A0)},
      {417, "--invalid KRO ID\n--check ID", static_cast<HRESULT>(0x800401A1)},
      {418, "--invalid Memory Channel number\n--check value", static_cast<HRESULT>(0x800401A2)},
      {419, "--invalid Memory Channnel ID\n--check value", static_cast<HRESULT>(0x800401A3)},
      {420, "--ID is too long(>10)\n--check value", static_cast<HRESULT>(0x800401A4)},
      {421, "--invalid Probe number\n--check value", static_cast<HRESULT>(0x800401A5)},
      {422, "--invalid Probe ID\n--check value", static_cast<HRESULT>(0x800401A6)},
      {423, "--Data value is too low\n--check value", static_cast<HRESULT>(0x800401A7)},
      {424, "--Data value is too high\n--check value", static_cast<HRESULT>(0x800401A8)},
      {425, "--nonexistent object\n--check program", static_cast<HRESULT>(0x800401A9)},
      {426, "--measurement fail\n--check probe/display_setting", static_cast<HRESULT>(0x800401AA)},
      {427, "--port already used\n--check PortID", static_cast<HRESULT>(0x800401AB)},
      {428, "--cannot cal channel 0\n--check program", static_cast<HRESULT>(0x800401AC)},
      {429, "--No output probes have been specified\n--check program", static_cast<HRESULT>(0x800401AD)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.detail);
    EXPECT_EQ(Narrow(ErrorDescription(tintra::kCategoryServer, row.detail)), std::string(kServer) + row.text);
    EXPECT_EQ(ServerDetailResult(row.detail), row.result);
  }
}

// The code is normally 0x800401F4 plus the instrument code, where 0x1F4 is 500: code 20 gives
// 0x80040208. Codes 9 and 10 are the exceptions: 9 gives 0x800401FE and reads "10", while 10 gives
// 0x800401FD. For code 0 the full text is the category line twice, once as the heading and once as
// the detail's own string.
TEST(ErrorTable, InstrumentCodesWithMessages) {
  const Row rows[] = {
      {0, "KRO Command Error\n", static_cast<HRESULT>(0x800401F4)},  // string 500 is the category line
      {3, "--unacceptable calibraion data\n--check value", static_cast<HRESULT>(0x800401F7)},
      {4, "--unacceptable analog range data\n--check value", static_cast<HRESULT>(0x800401F8)},
      {6, "--matrix calibration error\n--check calibration data", static_cast<HRESULT>(0x800401FA)},
      {9, "10", static_cast<HRESULT>(0x800401FE)},
      {10, "--invalid command\ncheck program", static_cast<HRESULT>(0x800401FD)},
      {15, "--hold error\n--reset hold_mode", static_cast<HRESULT>(0x80040203)},
      {20, "--no sync_signal\n--input an external synchronization signal", static_cast<HRESULT>(0x80040208)},
      {21, "--too bright\n--block light", static_cast<HRESULT>(0x80040209)},
      {22, "--over\n--set a color within KRO's measuring range", static_cast<HRESULT>(0x8004020A)},
      {23, "--offset error\n--perform zero_calibration", static_cast<HRESULT>(0x8004020B)},
      {24, "--over in TduvLv mode\n--set a color within KRO's measuring range", static_cast<HRESULT>(0x8004020C)},
      {50, "--over 100% in flicker mode", static_cast<HRESULT>(0x80040226)},
      {51, "--over 130Hz-Vsync in flicker mode", static_cast<HRESULT>(0x80040227)},
      {52, "--under 0.1cd/m2 in flicker mode", static_cast<HRESULT>(0x80040228)},
      {53, "--flicker error\n--check probe type", static_cast<HRESULT>(0x80040229)},
      {59, "59", static_cast<HRESULT>(0x8004022F)},
      {99, "99", static_cast<HRESULT>(0x80040257)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.detail);
    EXPECT_EQ(Narrow(ErrorDescription(tintra::kCategoryInstrument, row.detail)), std::string(kInstrument) + row.text);
    EXPECT_EQ(KroCodeResult(row.detail), row.result);
  }
}

// Covers the codes from 1 to 59 that the loop does not skip. Together with the rows of the test
// above, this checks the whole range without listing each plain code.
TEST(ErrorTable, InstrumentCodesWithoutMessageReadAsTheirTwoDigits) {
  // Must be kept in step with the rows above. Code 9 is listed although it has no message of its
  // own, because it reads "10" and not "09".
  const LONG with_message[] = {3, 4, 6, 9, 10, 15, 20, 21, 22, 23, 24, 50, 51, 52, 53};
  for (LONG code = 1; code <= 59; ++code) {
    if (std::find(std::begin(with_message), std::end(with_message), code) != std::end(with_message)) continue;
    SCOPED_TRACE(code);
    // Room for two digits and the terminator, which is enough because the loop stops at 59.
    char digits[3];
    // The zero padding matters: code 5 reads "05". The cast is there because LONG need not be an
    // int, which %d expects.
    std::snprintf(digits, sizeof digits, "%02d", static_cast<int>(code));
    EXPECT_EQ(Narrow(ErrorDescription(tintra::kCategoryInstrument, code)), std::string(kInstrument) + digits);
    // None of the codes left in the loop is an exception to the sum: code 5 gives 0x800401F9.
    EXPECT_EQ(KroCodeResult(code), static_cast<HRESULT>(0x800401F4 + code));
  }
}

TEST(ErrorTable, InstrumentCodesWithoutStringLeaveTheCategoryLineAlone) {
  // Samples from the gap between 59 and 99, both of which have strings: its first code, one from
  // the middle and its last.
  for (LONG code : {60, 75, 98}) {
    SCOPED_TRACE(code);
    EXPECT_EQ(Narrow(ErrorDescription(tintra::kCategoryInstrument, code)), kInstrument);
    // Only failure is required here, not a particular code.
    EXPECT_TRUE(FAILED(KroCodeResult(code)));
  }
}

// Each detail is tried in the four categories, since each may turn it into a string number in its
// own way, and each must fall back to its bare category line.
TEST(ErrorTable, ExtremeDetailsHaveNoStringAndDoNotOverflow) {
  // INT32_MIN has no positive counterpart in 32 bits, so it cannot simply be negated, and adding a
  // base to INT32_MAX overflows. The last two catch a number cut to 16 bits: 65536 + 401 would
  // become 401, and -65536 - 211, once negated, would become 211.
  const LONG extremes[] = {INT32_MIN, INT32_MIN + 1, INT32_MAX, -65536 - 211, 65536 + 401};
  for (LONG detail : extremes) {
    SCOPED_TRACE(detail);
    EXPECT_EQ(Narrow(ErrorDescription(tintra::kCategoryPort, detail)), kPort);
    EXPECT_EQ(Narrow(ErrorDescription(tintra::kCategoryServer, detail)), kServer);
    EXPECT_EQ(Narrow(ErrorDescription(tintra::kCategoryInstrument, detail)), kInstrument);
    EXPECT_EQ(Narrow(ErrorDescription(tintra::kCategoryObject, detail)), kObject);
    // A bare sum would break this: 0x800401F4 plus INT32_MIN wraps to 0x000401F4, whose top bit is
    // clear, and so would read as success.
    EXPECT_TRUE(FAILED(KroCodeResult(detail)));
  }
}

// The two texts differ only in their last letter, so the exact comparison is what tells 601 from
// 602.
TEST(ErrorTable, ObjectDetails) {
  EXPECT_EQ(Narrow(ErrorDescription(tintra::kCategoryObject, 601)), std::string(kObject) + "--QueryInterface() fail");
  EXPECT_EQ(Narrow(ErrorDescription(tintra::kCategoryObject, 602)), std::string(kObject) + "--QueryInterface() fai");
}

// The detail is ignored once the category is unknown. Detail 402 would read "--invalid argument"
// under the server category, but here the text is that of server detail 404.
TEST(ErrorTable, UnknownCategoryReadsAsServerProblem) {
  const std::string expected = std::string(kServer) + "--SDK has problem\n--Please report to Vantor";
  // 401 is a known server detail but no category, and -400 checks that the sign is not dropped.
  for (LONG category : {0, 100, 300, 401, 700, -400}) {
    SCOPED_TRACE(category);
    EXPECT_EQ(Narrow(ErrorDescription(category, 402)), expected);
  }
}

TEST(ErrorTable, TableIsOrderedWithoutDuplicates) {
  // The lookup relies on the order; a misplaced row would silently read as missing.
  for (const tintra::StringTableEntry* e = tintra::StringTableBegin(); e + 1 < tintra::StringTableEnd(); ++e)
    EXPECT_LT(e->id, (e + 1)->id);
  // An id without a row gives a null pointer, which callers have to expect.
  EXPECT_EQ(tintra::FindTableString(0), nullptr);
  EXPECT_EQ(tintra::FindTableString(-401), nullptr);
  // The id must be compared at full width: cut to 16 bits, 65937 would find the row of 401.
  EXPECT_EQ(tintra::FindTableString(65536 + 401), nullptr);
}

}  // namespace
