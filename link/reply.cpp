#include "link/reply.h"

#include <charconv>
#include <cmath>
#include <algorithm>
#include <limits>

namespace tintra::link {

Reply::Reply(std::size_t capacity) : buffer_(capacity == 0 ? 1 : capacity, '\0') {}

void Reply::Reset() {
  std::fill(buffer_.begin(), buffer_.end(), '\0');
  offsets_.fill(0);
  fieldCount_ = 0;
  lineStarts_.clear();
}

void Reply::Split(LONG lineCount) {
  const LONG lines = lineCount > 0 ? lineCount : 1;
  lineStarts_.assign(static_cast<std::size_t>(lines), -1);
  fieldCount_ = SplitFields(buffer_.data(), static_cast<LONG>(buffer_.size()), lineCount, offsets_.data(),
                            kMaxReplyFields, lineStarts_.data(), lines);
}

LONG Reply::LineStart(LONG m) const {
  if (m < 0 || m >= LineCount()) return -1;
  return lineStarts_[static_cast<std::size_t>(m)];
}

KroResult Reply::LineResult(LONG m) const {
  if (m == 0) return ParseResult(std::string_view(buffer_.data(), buffer_.size()));
  LONG k = LineStart(m);
  if (k < 0 || k >= fieldCount_) return {};
  const auto offset = static_cast<std::size_t>(offsets_[static_cast<std::size_t>(k)]);
  return ParseResult(std::string_view(buffer_.data() + offset, buffer_.size() - offset));
}

LONG Reply::FieldOffset(LONG k) const {
  if (k < 0 || k >= fieldCount_) return -1;
  return offsets_[static_cast<std::size_t>(k)];
}

std::string_view Reply::Field(LONG k) const {
  LONG offset = FieldOffset(k);
  if (offset < 0) return {};
  // The split stops once the last field it counts has begun, so that field can run on into
  // unsplit text; a field ends at the first separator or line end whether or not it was split.
  std::string_view rest(buffer_.data() + offset, buffer_.size() - static_cast<std::size_t>(offset));
  const auto end = std::find_if(rest.begin(), rest.end(), [](char c) { return c == '\r' || IsFieldSeparator(c); });
  return rest.substr(0, static_cast<std::size_t>(end - rest.begin()));
}

std::string_view Reply::LineField(LONG m, LONG index) const {
  LONG first = LineStart(m);
  if (first < 0 || index < 0) return {};
  // A field index past the line's own fields would read the next line's; refuse it.
  LONG next = fieldCount_;
  for (LONG later = m + 1; later < LineCount(); ++later) {
    if (LineStart(later) >= 0) { next = LineStart(later); break; }
  }
  return first + index < next ? Field(first + index) : std::string_view{};
}

LONG Reply::LeadingInt(std::string_view text) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    // Out of range saturates, as the usual conversion does.
    if (value > static_cast<long long>(std::numeric_limits<LONG>::max()) + 1) {
      value = static_cast<long long>(std::numeric_limits<LONG>::max()) + 1;
    }
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<LONG>::max()) return std::numeric_limits<LONG>::max();
  return static_cast<LONG>(value);
}

double Reply::LeadingDouble(std::string_view text) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // from_chars rejects a sign of its own after ours.
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) return 0.0;
  double value = 0.0;
  const char* first = text.data() + i;
  const char* last = text.data() + text.size();
  auto [end, error] = std::from_chars(first, last, value, std::chars_format::general);
  if (error == std::errc::result_out_of_range) {
    // Tell overflow from underflow by the sign of the exponent.
    bool tiny = false;
    for (const char* p = first; p < end; ++p) {
      if ((*p == 'e' || *p == 'E') && p + 1 < end && p[1] == '-') tiny = true;
    }
    value = tiny ? 0.0 : HUGE_VAL;
  } else if (error != std::errc()) {
    value = 0.0;
  }
  return negative ? -value : value;
}

}  // namespace tintra::link
