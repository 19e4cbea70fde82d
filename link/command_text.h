// Builds a command text: the command word, then each argument after a comma, formatted without
// the process's locale (the instrument always reads "." as the decimal point). The carriage
// return is added by the exchange.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace tintra::link {

class CommandText {
 public:
  explicit CommandText(std::string_view word) : text_(word) {}

  // ",<value>" right-aligned in `width` characters padded with `pad` ("%2d" is Int(v, 2),
  // "%02d" is Int(v, 2, '0')).
  CommandText& Int(LONG value, int width = 0, char pad = ' ');
  // ",<value>" with `decimals` digits after the point, right-aligned in `width` ("%3.1f").
  CommandText& Fixed(double value, int decimals, int width = 0);
  // ",<text>".
  CommandText& Text(std::string_view text);
  // The text as it stands, without a comma.
  CommandText& Raw(std::string_view text);

  const std::string& str() const { return text_; }
  operator std::string_view() const { return text_; }

 private:
  std::string text_;
};

// Decimal text of `value` padded as "%<width>d" / "%0<width>d" would.
std::string FormatInt(LONG value, int width = 0, char pad = ' ');
// "%<width>.<decimals>f" without the locale.
std::string FormatFixed(double value, int decimals, int width = 0);

// A byte that no argument may hold: a control character would end the command early or begin
// another one on the line.
inline bool IsControlByte(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == 0x7F;
}

}  // namespace tintra::link
