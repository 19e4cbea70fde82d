/*
 * Turns a tree of keys and values into the registry's text and reads such text back into a tree.
 * Serialize walks the tree depth first, so a parent's line precedes those of its children, and
 * counts the lines it writes for the closing line. Parse splits the text at newlines, picks a line
 * parser by the line's first word, and keeps a pointer to the key that the next value lines belong
 * to. Writing and reading share one test for what counts as terminated text, so both sides agree
 * on which values are quoted and which are hex.
 */
#include "registry_format.h"

#include <platform/activation.h>

#include <charconv>
#include <cstdint>
#include <optional>

namespace platform_registry {
namespace {

constexpr std::string_view kHeader = "tintra-registry 1";
constexpr char kHexDigits[] = "0123456789abcdef";

void AppendQuoted(std::string &out, std::u16string_view text) {
  out.push_back('"');
  for (char16_t c : text) {
    if (c == u'"' || c == u'\\') {
      out.push_back('\\');
      out.push_back(static_cast<char>(c));
    } else if (c >= 0x20 && c <= 0x7E) {
      out.push_back(static_cast<char>(c));
    } else {
      out += "\\u";
      // The shifts 12, 8, 4 and 0 give exactly four digits with leading zeros, as Quoted()
      // demands: 0xE9 is written 00e9.
      for (int shift = 12; shift >= 0; shift -= 4) out.push_back(kHexDigits[(c >> shift) & 0xF]);
    }
  }
  out.push_back('"');
}

// The data as one NUL-terminated text, when it is exactly that.
std::optional<std::u16string> AsTerminatedText(const std::vector<BYTE> &data) {
  // An odd number of bytes or no bytes at all cannot be terminated text. The bytes 41 00 00 00
  // give "A", and 00 00 alone gives an empty text, which is still a text.
  if (data.size() < 2 || data.size() % 2 != 0) return std::nullopt;
  std::u16string text;
  // The bound stops before the last unit, which must be the terminator and is checked after the
  // loop; a NUL found earlier means that the data is more than one text.
  for (std::size_t i = 0; i + 2 < data.size(); i += 2) {
    const char16_t c = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
    if (c == 0) return std::nullopt;
    text.push_back(c);
  }
  if (data[data.size() - 2] != 0 || data[data.size() - 1] != 0) return std::nullopt;
  return text;
}

bool IsTextType(std::uint64_t type) { return type == REG_SZ || type == REG_EXPAND_SZ; }

void AppendValue(std::string &out, const Value &value) {
  out += "value ";
  AppendQuoted(out, value.name);
  out.push_back(' ');
  // Ten digits are enough for the largest 32-bit type. to_chars writes no NUL, so the end comes
  // from result.ptr.
  char number[16];
  const auto result = std::to_chars(number, number + sizeof number, value.type);
  out.append(number, result.ptr);
  out.push_back(' ');
  // A text type with unterminated or odd-sized data falls through to hex, which keeps its bytes
  // exactly.
  if (auto text = IsTextType(value.type) ? AsTerminatedText(value.data) : std::nullopt) {
    AppendQuoted(out, *text);
  } else {
    out += "hex:";
    for (BYTE b : value.data) {
      out.push_back(kHexDigits[b >> 4]);
      out.push_back(kHexDigits[b & 0xF]);
    }
  }
  out.push_back('\n');
}

// Each key line carries the full path, so path grows before a subkey is written and shrinks after
// it; the caller gets it back unchanged.
void AppendKey(std::string &out, const Key &key, KeyPath &path, std::size_t &lines) {
  for (const auto &subkey : key.subkeys) {
    path.push_back(subkey->name);
    out += "key";
    for (const auto &part : path) {
      out.push_back(' ');
      AppendQuoted(out, part);
    }
    out.push_back('\n');
    ++lines;
    // The values must come before the recursion: a value line does not name its key, and Parse
    // gives it to the last key line seen.
    for (const auto &value : subkey->values) {
      AppendValue(out, value);
      ++lines;
    }
    AppendKey(out, *subkey, path, lines);
    path.pop_back();
  }
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads tokens of one line; every method fails (returns false/nullopt) on anything unexpected.
class LineReader {
 public:
  explicit LineReader(std::string_view line) : line_(line) {}

  bool AtEnd() const { return pos_ == line_.size(); }

  bool Space() {
    if (pos_ >= line_.size() || line_[pos_] != ' ') return false;
    ++pos_;
    return true;
  }

  // Moves on only when the word matches, so Parse can try one word after another. It does not
  // check what follows the word: "keys" passes as "key" and is then refused by Space().
  bool Word(std::string_view word) {
    if (line_.substr(pos_, word.size()) != word) return false;
    pos_ += word.size();
    return true;
  }

  std::optional<std::uint64_t> Number() {
    const char *first = line_.data() + pos_;
    const char *last = line_.data() + line_.size();
    if (first == last || *first < '0' || *first > '9') return std::nullopt;
    // Refuses leading zeros, so a number has one spelling: "0" is accepted, "01" is not.
    if (*first == '0' && last - first > 1 && first[1] >= '0' && first[1] <= '9') return std::nullopt;
    std::uint64_t value = 0;
    const auto result = std::from_chars(first, last, value);
    // A number too large for 64 bits ends here instead of wrapping around.
    if (result.ec != std::errc()) return std::nullopt;
    pos_ += static_cast<std::size_t>(result.ptr - first);
    return value;
  }

  // On failure the position may be left inside the text, so callers must give up the line.
  std::optional<std::u16string> Quoted() {
    if (pos_ >= line_.size() || line_[pos_] != '"') return std::nullopt;
    ++pos_;
    std::u16string text;
    while (true) {
      if (pos_ >= line_.size()) return std::nullopt;
      const char c = line_[pos_++];
      if (c == '"') return text;
      // Bytes from 0x80 up are refused whether char is signed (they are negative) or unsigned
      // (they exceed 0x7E).
      if (c < 0x20 || c > 0x7E) return std::nullopt;
      if (c != '\\') {
        text.push_back(static_cast<char16_t>(c));
        continue;
      }
      if (pos_ >= line_.size()) return std::nullopt;
      const char escaped = line_[pos_++];
      if (escaped == '"' || escaped == '\\') {
        text.push_back(static_cast<char16_t>(escaped));
      } else if (escaped == 'u') {
        if (line_.size() - pos_ < 4) return std::nullopt;
        char16_t unit = 0;
        for (int k = 0; k < 4; ++k) {
          const int digit = HexDigit(line_[pos_++]);
          if (digit < 0) return std::nullopt;
          unit = static_cast<char16_t>((unit << 4) | digit);
        }
        text.push_back(unit);
      } else {
        return std::nullopt;
      }
    }
  }

  std::optional<std::vector<BYTE>> Hex() {
    if (!Word("hex:")) return std::nullopt;
    std::vector<BYTE> data;
    while (pos_ < line_.size() && line_[pos_] != ' ') {
      // An odd count of digits leaves a single one here and fails. "hex:" with nothing after it is
      // valid and gives empty data.
      if (line_.size() - pos_ < 2) return std::nullopt;
      const int high = HexDigit(line_[pos_]);
      const int low = HexDigit(line_[pos_ + 1]);
      if (high < 0 || low < 0) return std::nullopt;
      data.push_back(static_cast<BYTE>((high << 4) | low));
      pos_ += 2;
    }
    return data;
  }

  bool PeekQuote() const { return pos_ < line_.size() && line_[pos_] == '"'; }

 private:
  std::string_view line_;
  std::size_t pos_ = 0;
};

std::vector<BYTE> TerminatedTextBytes(std::u16string_view text) {
  std::vector<BYTE> data;
  data.reserve((text.size() + 1) * 2);
  for (char16_t c : text) {
    data.push_back(static_cast<BYTE>(c & 0xFF));
    data.push_back(static_cast<BYTE>(c >> 8));
  }
  data.push_back(0);
  data.push_back(0);
  return data;
}

// Each line parser returns nullptr when the line is well formed, else what is wrong with it.
const char *ParseValueLine(LineReader &reader, Key &key) {
  auto name = reader.Quoted();
  if (!name || !reader.Space()) return "a value whose name is not a well-formed quoted text";
  if (name->size() > kMaxValueNameLength) return "a value name longer than 16383 characters";
  auto type = reader.Number();
  // The limit must be checked before the cast to DWORD below, which would silently cut off the
  // high bits.
  if (!type || *type > 0xFFFFFFFFu) return "a value whose type is not a decimal number below 2^32";
  if (!reader.Space()) return "a value without data";
  std::vector<BYTE> data;
  if (reader.PeekQuote()) {
    auto text = reader.Quoted();
    if (!text) return "a value whose data is not a well-formed quoted text";
    if (!IsTextType(*type)) return "quoted data for a value whose type is not a text type (1 or 2)";
    data = TerminatedTextBytes(*text);
  } else {
    auto bytes = reader.Hex();
    if (!bytes) return "a value whose data is neither a quoted text nor hex:BYTES";
    // A text value is always written quoted; the same bytes in hex mean a foreign writer.
    if (IsTextType(*type) && AsTerminatedText(*bytes)) return "a text value written as hex bytes";
    data = std::move(*bytes);
  }
  if (!reader.AtEnd()) return "a value line with more after its data";
  // Names compare without regard to ASCII case, so "Path" and "PATH" clash. Without this check
  // SetValue would overwrite the first value.
  if (key.FindValue(*name)) return "a value given twice in one key";
  key.SetValue(*name, static_cast<DWORD>(*type), std::move(data));
  return nullptr;
}

const char *ParseKeyLine(LineReader &reader, Key &root, Key *&key) {
  KeyPath path;
  while (!reader.AtEnd()) {
    if (!reader.Space()) return "a key whose name parts are not separated by single spaces";
    auto part = reader.Quoted();
    if (!part) return "a key whose name part is not a well-formed quoted text";
    if (part->empty() || part->size() > kMaxKeyNameLength || part->find(u'\\') != std::u16string::npos)
      return "a key name part that is empty, longer than 255 characters or holds a backslash";
    path.push_back(std::move(*part));
  }
  if (path.empty()) return "a key line without a name";
  if (path.size() > kMaxDepth) return "a key more than 512 levels deep";
  // Copied, not referenced, because pop_back destroys the element. The remaining path names the
  // parent; for a key of one part it is empty and FindKey returns root itself.
  const std::u16string last = path.back();
  path.pop_back();
  Key *parent = FindKey(root, path);
  if (!parent) return "a key whose parent key has not appeared before it";
  // AddSubkey does not look for duplicates, so this must come first.
  if (parent->FindSubkey(last)) return "a key given twice";
  // The current key changes only when the whole line is valid. The pointer stays good while
  // siblings are added, since each subkey is a separate heap object.
  key = &parent->AddSubkey(last);
  return nullptr;
}

}  // namespace

std::string Serialize(const Key &root) {
  std::string out(kHeader);
  out.push_back('\n');
  std::size_t lines = 0;
  // The root's values go first, while Parse's current key is still the root; after any key line
  // they would belong to that key.
  for (const auto &value : root.values) {
    AppendValue(out, value);
    ++lines;
  }
  KeyPath path;
  AppendKey(out, root, path, lines);
  out += "end ";
  char number[24];
  const auto result = std::to_chars(number, number + sizeof number, lines);
  out.append(number, result.ptr);
  out.push_back('\n');
  return out;
}

bool Parse(std::string_view text, Key &root, ParseFailure *failure) {
  root = Key{};
  auto fail = [&](ParseFailure::Kind kind, std::size_t line, std::string reason) {
    if (failure) *failure = ParseFailure{kind, line, std::move(reason)};
    return false;
  };
  if (text.empty()) return true;
  std::size_t pos = 0;
  std::size_t lineNumber = 0;
  auto nextLine = [&](std::string_view &line) {
    // Only text ended by a newline counts as a line. For an unfinished tail pos stays at its
    // start, which the last return uses to tell the two kinds of truncation apart.
    const std::size_t newline = text.find('\n', pos);
    if (newline == std::string_view::npos) return false;
    line = text.substr(pos, newline - pos);
    pos = newline + 1;
    ++lineNumber;
    return true;
  };
  std::string_view line;
  const std::string headerLine = std::string(kHeader) + "\n";
  // A proper prefix of the header line, even one that lacks just the newline, is reported as cut
  // off rather than as a foreign file.
  if (text.size() < headerLine.size() && headerLine.starts_with(text))
    return fail(ParseFailure::Kind::Truncated, 0, "it stops within its first line");
  if (!nextLine(line) || line != kHeader)
    return fail(ParseFailure::Kind::NotARegistry, 0, "its first line is not \"" + std::string(kHeader) + "\"");
  Key *current = &root;
  std::uint64_t lines = 0;
  while (nextLine(line)) {
    LineReader reader(line);
    const char *wrong = nullptr;
    if (reader.Word("value ")) {
      wrong = ParseValueLine(reader, *current);
    } else if (reader.Word("key")) {
      wrong = ParseKeyLine(reader, root, current);
    } else if (reader.Word("end ")) {
      auto count = reader.Number();
      if (!count || !reader.AtEnd()) return fail(ParseFailure::Kind::Corrupt, lineNumber, "a malformed end line");
      // The header is not counted: one key with two values needs "end 3".
      if (*count != lines)
        return fail(ParseFailure::Kind::Corrupt, lineNumber,
                    "its end line counts " + std::to_string(*count) + " key and value lines, but " +
                        std::to_string(lines) + " come before it");
      if (pos != text.size()) return fail(ParseFailure::Kind::Corrupt, lineNumber + 1, "text after the end line");
      return true;
    } else {
      wrong = "a line that is neither a key, a value nor the end line";
    }
    if (wrong) return fail(ParseFailure::Kind::Corrupt, lineNumber, wrong);
    ++lines;
  }
  return fail(
      ParseFailure::Kind::Truncated, 0,
      pos == text.size() ? "it stops before its end line" : "it stops in the middle of a line, before its end line");
}

}  // namespace platform_registry
