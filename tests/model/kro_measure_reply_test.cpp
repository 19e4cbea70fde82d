// Reading measurement replies: which probe lines count as good, what a value field must look
// like, and how waveform blocks fill the sample list without reading past their fields.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "model/measurement_reply.h"

namespace {

using tintra::link::Reply;

// The copy stops at the reply's capacity, so a longer text is cut instead of being written past
// the buffer. `lines` is the number of lines expected, which may be more than the bytes hold.
Reply Split(const std::string& bytes, LONG lines) {
  Reply reply;
  std::memcpy(reply.Data(), bytes.data(), std::min(bytes.size(), reply.Capacity()));
  reply.Split(lines);
  return reply;
}

TEST(MeasurementReply, ANumberFieldIsADecimalNumberAndNothingElse) {
  struct Case {
    const char* text;
    bool read;
    double value;
  };
  const Case cases[] = {
      {"12.5", true, 12.5}, {"-3", true, -3},     {"+4", true, 4},       {"1e-2", true, 0.01},
      {".5", true, 0.5},    {"", false, 0},       {"+", false, 0},       {"+-1", false, 0},
      {"--1", false, 0},    {"1.2.3", false, 0},  {"0x10", false, 0},    {"12a", false, 0},
      {"nan", false, 0},    {"inf", false, 0},    {"1e999", false, 0},   {"-", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    double value = -7;
    EXPECT_EQ(tintra::ReadNumberField(c.text, value), c.read);
    // A refused field must leave the caller's number alone: the -7 put in beforehand has to
    // survive, for 1e999, which is beyond a double, as much as for an empty text.
    EXPECT_EQ(value, c.read ? c.value : -7);
  }
}

TEST(MeasurementReply, ALineIsGoodOnlyWithOkAReadableCodeAndEveryValue) {
  struct Case {
    const char* name;
    std::string bytes;
    LONG lines, m;
    std::size_t values;
    bool ok, errorReply, zeroCal;
    LONG code;
  };
  // A line is the result field, one more field, then the values, so OK00,1,1,2,3 holds 1, 2 and 3.
  // The code is 99 for a line that cannot be used, while a readable ER line keeps its own number.
  // The zero-calibration flag is the bit worth 2 in an OK code: 02 and 06 have it, 01 does not,
  // and 06 raises it even though its values are missing. The text with a NUL is built with its
  // length, 12, because it would otherwise end at the NUL.
  const Case cases[] = {
      {"three values", "OK00,1,1,2,3\r", 1, 0, 3, true, false, false, 0},
      {"more fields than values", "OK00,1,1,2,3,4\r", 1, 0, 3, true, false, false, 0},
      {"zero-calibration flag", "OK02,1,1,2,3\r", 1, 0, 3, true, false, true, 2},
      {"flag with bit 1 only", "OK01,1,1,2,3\r", 1, 0, 3, true, false, false, 1},
      {"a value missing", "OK00,1,1,2\r", 1, 0, 3, false, false, false, 99},
      {"the flag of a line without values", "OK06,1\r", 1, 0, 1, false, false, true, 99},
      {"no values asked", "OK00,1\r", 1, 0, 0, true, false, false, 0},
      {"error line", "ER22\r", 1, 0, 3, false, true, false, 22},
      {"error line with the flag's bit", "ER02\r", 1, 0, 3, false, true, false, 2},
      {"unreadable code", "OK0x,1,1,2,3\r", 1, 0, 3, false, false, false, 99},
      {"a line that did not arrive", "OK00,1,1,2,3\r", 2, 1, 3, false, false, false, 99},
      {"values of the next line are not this line's", "OK00,1\rOK00,2,5,6,7\r", 2, 0, 3, false, false, false, 99},
      {"second line", "ER10\rOK00,2,5,6,7\r", 2, 1, 3, true, false, false, 0},
      {"NUL inside a line", std::string("OK00,1,1\0,2\r", 12), 1, 0, 3, false, false, false, 99},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const tintra::MeasurementLine line = tintra::ReadMeasurementLine(Split(c.bytes, c.lines), c.m, c.values);
    EXPECT_EQ(line.ok, c.ok);
    EXPECT_EQ(line.errorReply, c.errorReply);
    EXPECT_EQ(line.zeroCalibrationRequest, c.zeroCal);
    EXPECT_EQ(line.code, c.code);
  }
  // Lines count from 0, so 1 picks the second one.
  const tintra::MeasurementLine line = tintra::ReadMeasurementLine(Split("ER10\rOK00,2,5,6,7\r", 2), 1, 3);
  EXPECT_EQ(line.values, (std::array<double, 3>{5, 6, 7}));
}

std::string Block(int samples, const std::string& sample = "1000") {
  std::string text = "OK00,05";
  for (int i = 0; i < samples; ++i) text += "," + sample;
  return text + "\r";
}

TEST(MeasurementReply, AWaveformBlockAddsItsFortySamplesUpToTheWholeWaveform) {
  std::array<std::int32_t, tintra::colour::kFlickerSamples> samples{};
  std::size_t count = 0;
  EXPECT_TRUE(tintra::AppendWaveformBlock(Split(Block(40, "7"), 1), samples, count));
  EXPECT_EQ(count, 40u);
  EXPECT_EQ(samples[39], 7);
  // The thirteenth block has 8 samples more than the waveform takes.
  count = 480;
  EXPECT_TRUE(tintra::AppendWaveformBlock(Split(Block(40, "9"), 1), samples, count));
  EXPECT_EQ(count, 512u);
  EXPECT_EQ(samples[511], 9);
  // With all 512 samples in place a good block is still accepted, but nothing of it is added.
  EXPECT_TRUE(tintra::AppendWaveformBlock(Split(Block(40), 1), samples, count));
  EXPECT_EQ(count, 512u);

  // A block short of samples, or with one that is no integer, adds nothing.
  for (const std::string& bad : {Block(39), Block(0), std::string("ER10\r"), Block(40, "1.5"), Block(40, "x"),
                                 Block(40, "99999999999")}) {
    SCOPED_TRACE(bad.substr(0, 20));
    count = 40;
    // Marks the slot the next sample would go to. Block(39) begins with good samples, so storing
    // them while still reading would show here; a block has to prove good as a whole before it
    // changes the list or the count.
    samples[40] = -1;
    EXPECT_FALSE(tintra::AppendWaveformBlock(Split(bad, 1), samples, count));
    EXPECT_EQ(count, 40u);
    EXPECT_EQ(samples[40], -1);
  }
}

}  // namespace
