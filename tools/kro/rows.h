// Rows of measured values and the three ways to write them: an aligned table for people, CSV and
// JSON lines for programs. Every row is written whole and flushed, so that a log can be followed
// while it grows. Numbers are written without the locale.
#pragma once

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace kro {

enum class Format { Table, Csv, Json };

// "table", "csv", "json"; nothing for any other text.
std::optional<Format> ParseFormat(const std::string& name);
// The table where a person reads the output (a terminal), CSV where a program does.
Format DefaultFormat(std::FILE* out);

struct Column {
  std::string key;    // CSV header and JSON key
  std::string label;  // table header
  int decimals = -1;  // table: digits after the point; -1 the shortest text that reads back
  std::size_t width = 0;  // table: at least this wide (the longest text the column will hold)
};

// Empty: no valid value (the instrument's marker for "not measured").
using Cell = std::variant<std::monostate, float, long, std::string>;

class RowWriter {
 public:
  virtual ~RowWriter() = default;
  virtual void Write(const std::vector<Cell>& cells) = 0;
};

std::unique_ptr<RowWriter> MakeRowWriter(Format format, std::vector<Column> columns, std::FILE* out);

// The shortest text that reads back as the same float; "inf"/"nan" never reach here.
std::string ShortestText(float value);
// value with `decimals` digits after the point.
std::string FixedText(float value, int decimals);
// A CSV field, quoted when it holds a comma, a quote or a line break.
std::string CsvField(const std::string& text);

}  // namespace kro
