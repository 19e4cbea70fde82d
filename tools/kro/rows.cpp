/*
 * Writes rows of cells as an aligned table, CSV or JSON lines. MakeRowWriter picks one of three
 * writers, which take the columns once and then one vector of cells per Write, matched to the
 * columns by position; missing cells count as empty and surplus ones are ignored. Each finished
 * line goes through WriteLine, and numbers become text through ShortestText or FixedText, which
 * use std::to_chars and so ignore the locale.
 */
#include "rows.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>

namespace kro {
namespace {

constexpr int kNumberWidth = 9;

// Negative decimals ask for the shortest text. An empty cell and a float that is not finite both
// give the empty text, which each writer then shows in its own way.
std::string CellText(const Cell& cell, int decimals) {
  if (const float* number = std::get_if<float>(&cell)) {
    return decimals >= 0 ? FixedText(*number, decimals) : ShortestText(*number);
  }
  if (const long* integer = std::get_if<long>(&cell)) return std::to_string(*integer);
  if (const std::string* text = std::get_if<std::string>(&cell)) return *text;
  return std::string();
}

void WriteLine(std::FILE* out, const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), out);
  std::fputc('\n', out);
  // Without the flush, output to a file or pipe would sit in the buffer and a reader would see
  // rows late.
  std::fflush(out);
}

// Holds the header back until the first row, because widths and alignment depend on that row's
// cells. Later rows never change them: a longer text pushes the rest of its own line to the right.
class TableWriter : public RowWriter {
 public:
  TableWriter(std::vector<Column> columns, std::FILE* out) : columns_(std::move(columns)), out_(out) {}

  void Write(const std::vector<Cell>& cells) override {
    if (!headerWritten_) {
      // The widths are fixed by the first row, so that every later row lines up as it arrives.
      std::vector<Cell> labels;
      for (std::size_t i = 0; i < columns_.size(); ++i) {
        const std::size_t cellWidth = i < cells.size() ? CellText(cells[i], columns_[i].decimals).size() : 0;
        // Text and missing cells align left, numbers right. An empty cell in the first row makes
        // its column right-aligned, so it shows as a dash.
        const bool text = i >= cells.size() || std::holds_alternative<std::string>(cells[i]);
        // A real number gets room to grow (the first row may show a small value); codes do not.
        const bool real = i < cells.size() && std::holds_alternative<float>(cells[i]);
        // The largest of four widths wins: label "Lv" (2), first value "5.25" (4), no set width
        // (0) and the room for a float (9) give 9.
        widths_.push_back(std::max({columns_[i].label.size(), cellWidth, columns_[i].width,
                                    real ? std::size_t{kNumberWidth} : std::size_t{0}}));
        leftAligned_.push_back(text);
        labels.emplace_back(columns_[i].label);
      }
      WriteLine(out_, Line(labels));
      headerWritten_ = true;
    }
    WriteLine(out_, Line(cells));
  }

 private:
  std::string Line(const std::vector<Cell>& cells) const {
    std::string line;
    for (std::size_t i = 0; i < columns_.size(); ++i) {
      const std::string text = i < cells.size() ? CellText(cells[i], columns_[i].decimals) : std::string();
      // A dash marks a missing number; in a left-aligned column an empty text stays blank.
      const std::string shown = text.empty() && !leftAligned_[i] ? "-" : text;
      // The sizes are unsigned, so the comparison comes first: subtracting from a smaller width
      // would wrap to a huge pad.
      const std::string pad(shown.size() < widths_[i] ? widths_[i] - shown.size() : 0, ' ');
      if (i > 0) line += "  ";
      line += leftAligned_[i] ? shown + pad : pad + shown;
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
  }

  std::vector<Column> columns_;
  std::FILE* out_;
  bool headerWritten_ = false;
  std::vector<std::size_t> widths_;
  std::vector<bool> leftAligned_;
};

class CsvWriter : public RowWriter {
 public:
  // The header needs only the keys, so it goes out at once, and a run without rows still leaves a
  // valid CSV file.
  CsvWriter(std::vector<Column> columns, std::FILE* out) : columns_(std::move(columns)), out_(out) {
    std::string header;
    for (std::size_t i = 0; i < columns_.size(); ++i) header += (i > 0 ? "," : "") + CsvField(columns_[i].key);
    WriteLine(out_, header);
  }

  void Write(const std::vector<Cell>& cells) override {
    std::string line;
    for (std::size_t i = 0; i < columns_.size(); ++i) {
      if (i > 0) line += ',';
      // The value -1 passes over the column's decimals, so programs get every digit the float
      // needs.
      if (i < cells.size()) line += CsvField(CellText(cells[i], -1));
    }
    WriteLine(out_, line);
  }

 private:
  std::vector<Column> columns_;
  std::FILE* out_;
};

class JsonWriter : public RowWriter {
 public:
  JsonWriter(std::vector<Column> columns, std::FILE* out) : columns_(std::move(columns)), out_(out) {}

  void Write(const std::vector<Cell>& cells) override {
    // The ordered kind keeps the keys in column order; the plain json type would sort them by
    // name.
    nlohmann::ordered_json row = nlohmann::ordered_json::object();
    for (std::size_t i = 0; i < columns_.size(); ++i) {
      const Cell cell = i < cells.size() ? cells[i] : Cell();
      nlohmann::ordered_json& value = row[columns_[i].key];
      // The check for finite values must precede the parse, which would throw on the empty text
      // ShortestText returns; such a value falls through to null.
      if (const float* number = std::get_if<float>(&cell); number != nullptr && std::isfinite(*number)) {
        // Assigning the float directly would widen it to double, and 0.1 would come out as
        // 0.10000000149011612.
        value = nlohmann::ordered_json::parse(ShortestText(*number));  // the float's own digits
      } else if (const long* integer = std::get_if<long>(&cell)) {
        value = *integer;
      } else if (const std::string* text = std::get_if<std::string>(&cell)) {
        value = *text;
      } else {
        value = nullptr;
      }
    }
    // With an indent of -1 the object stays on one line. Bytes that are not valid UTF-8 are
    // replaced, where the default handler would throw.
    WriteLine(out_, row.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
  }

 private:
  std::vector<Column> columns_;
  std::FILE* out_;
};

}  // namespace

std::optional<Format> ParseFormat(const std::string& name) {
  if (name == "table") return Format::Table;
  if (name == "csv") return Format::Csv;
  if (name == "json") return Format::Json;
  return std::nullopt;
}

Format DefaultFormat(std::FILE* out) { return isatty(fileno(out)) ? Format::Table : Format::Csv; }

std::unique_ptr<RowWriter> MakeRowWriter(Format format, std::vector<Column> columns, std::FILE* out) {
  switch (format) {
    case Format::Table:
      return std::make_unique<TableWriter>(std::move(columns), out);
    case Format::Csv:
      return std::make_unique<CsvWriter>(std::move(columns), out);
    case Format::Json:
      break;
  }
  return std::make_unique<JsonWriter>(std::move(columns), out);
}

std::string ShortestText(float value) {
  if (!std::isfinite(value)) return std::string();
  char text[64];
  // The result is not NUL-terminated, so the string is built from the end pointer.
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

std::string FixedText(float value, int decimals) {
  if (!std::isfinite(value)) return std::string();
  char text[128];
  const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
  // So many decimals that the buffer overflows fall back to the shortest text.
  if (result.ec != std::errc()) return ShortestText(value);
  return std::string(text, result.ptr);
}

std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) {
    // A quote inside a quoted field is doubled: a"b becomes "a""b".
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

}  // namespace kro
