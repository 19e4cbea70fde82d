// The three row formats, read back as a program would read them, and numbers that stay the same
// under a comma-decimal locale.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "output_lines.h"
#include "rows.h"
#include "timestamp.h"

namespace {

using kro::Cell;
using kro::Column;
using kro::Format;
using kro_test::CsvFields;
using kro_test::Lines;

// What a writer printed, through a real FILE.
std::string Written(Format format, const std::vector<Column>& columns, const std::vector<std::vector<Cell>>& rows) {
  std::FILE* out = std::tmpfile();
  {
    auto writer = kro::MakeRowWriter(format, columns, out);
    for (const auto& row : rows) writer->Write(row);
  }
  std::rewind(out);
  std::string text;
  for (int c = std::fgetc(out); c != EOF; c = std::fgetc(out)) text += static_cast<char>(c);
  std::fclose(out);
  return text;
}

const std::vector<Column> kColumns = {{"time", "time"}, {"probe", "probe", -1, 14}, {"Lv", "Lv", 2}, {"x", "x", 4}, {"T", "T K", 0}};
const std::vector<std::vector<Cell>> kRows = {
    {std::string("2026-12-30T10:00:00.000Z"), std::string("P1"), 120.25f, 0.3127f, 6504L},
    {std::string("2026-12-30T10:00:01.000Z"), std::string("left, \"outer\""), Cell(), 0.1f, Cell()},
};

TEST(Rows, CsvReadsBackFieldForField) {
  const std::vector<std::string> lines = Lines(Written(Format::Csv, kColumns, kRows));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "time,probe,Lv,x,T");
  EXPECT_EQ(CsvFields(lines[1]), (std::vector<std::string>{"2026-12-30T10:00:00.000Z", "P1", "120.25", "0.3127", "6504"}));
  // A text with a comma and quotes comes back whole; no value reads as an empty field.
  EXPECT_EQ(CsvFields(lines[2]), (std::vector<std::string>{"2026-12-30T10:00:01.000Z", "left, \"outer\"", "", "0.1", ""}));
}

TEST(Rows, JsonLinesReadBackWithTypesAndNulls) {
  const std::vector<std::string> lines = Lines(Written(Format::Json, kColumns, kRows));
  ASSERT_EQ(lines.size(), 2u);
  const auto first = nlohmann::json::parse(lines[0]);
  EXPECT_EQ(first["probe"], "P1");
  EXPECT_FLOAT_EQ(first["Lv"].get<float>(), 120.25f);
  EXPECT_FLOAT_EQ(first["x"].get<float>(), 0.3127f);
  EXPECT_EQ(first["T"].get<long>(), 6504);
  const auto second = nlohmann::json::parse(lines[1]);
  EXPECT_EQ(second["probe"], "left, \"outer\"");
  EXPECT_TRUE(second["Lv"].is_null());
  EXPECT_TRUE(second["T"].is_null());
  // The keys keep the columns' order.
  EXPECT_EQ(lines[0].find("\"time\""), 1u);
  EXPECT_LT(lines[0].find("\"Lv\""), lines[0].find("\"x\""));
}

// The widths are fixed before the rows arrive: a text column as wide as its longest text keeps
// the rows after it aligned.
TEST(Rows, TableAlignsEveryRowUnderItsHeader) {
  const std::vector<std::string> lines = Lines(Written(Format::Table, kColumns, kRows));
  ASSERT_EQ(lines.size(), 3u);
  // Numbers are right-aligned: each column's last character sits under its header's.
  const std::size_t lvEnd = lines[0].find("Lv") + 2;
  EXPECT_EQ(lines[1].substr(lvEnd - 6, 6), "120.25");
  EXPECT_EQ(lines[2].substr(lvEnd - 1, 1), "-");  // no value
  const std::size_t xEnd = lines[0].find(" x") + 2;
  EXPECT_EQ(lines[1].substr(xEnd - 6, 6), "0.3127");
  EXPECT_EQ(lines[2].substr(xEnd - 6, 6), "0.1000");
}

TEST(Rows, NumbersIgnoreTheLocale) {
  const char* previous = std::setlocale(LC_ALL, nullptr);
  const std::string saved = previous ? previous : "C";
  if (std::setlocale(LC_ALL, "de_DE.utf8") == nullptr) GTEST_SKIP() << "no de_DE.utf8 locale";
  EXPECT_EQ(kro::FixedText(1234.5f, 2), "1234.50");
  EXPECT_EQ(kro::ShortestText(0.3127f), "0.3127");
  EXPECT_EQ(CsvFields(Lines(Written(Format::Csv, kColumns, kRows))[1])[2], "120.25");
  std::setlocale(LC_ALL, saved.c_str());
}

TEST(Rows, ShortestTextReadsBackAsTheSameFloat) {
  for (float value : {0.1f, 0.3127f, 1e-7f, 123456.789f, -1.0f, 3.4e38f}) {
    SCOPED_TRACE(value);
    EXPECT_EQ(std::stof(kro::ShortestText(value)), value);
  }
}

TEST(Rows, FormatNames) {
  EXPECT_EQ(kro::ParseFormat("table"), Format::Table);
  EXPECT_EQ(kro::ParseFormat("csv"), Format::Csv);
  EXPECT_EQ(kro::ParseFormat("json"), Format::Json);
  EXPECT_EQ(kro::ParseFormat("JSON"), std::nullopt);
  EXPECT_EQ(kro::ParseFormat(""), std::nullopt);
}

TEST(Timestamp, IsoUtcToTheMillisecond) {
  using namespace std::chrono;
  struct Case {
    system_clock::time_point when;
    const char* text;
  };
  const Case cases[] = {
      {system_clock::time_point{}, "1970-01-01T00:00:00.000Z"},
      {system_clock::time_point{seconds(1798625703) + milliseconds(45)}, "2026-12-30T10:15:03.045Z"},
      {system_clock::time_point{milliseconds(-1)}, "1969-12-31T23:59:59.999Z"},
  };
  for (const Case& c : cases) EXPECT_EQ(kro::IsoTimestamp(c.when), c.text);
}

}  // namespace
