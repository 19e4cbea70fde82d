#include "cal_data_text.h"

#include "link/command_text.h"

namespace tintra {

LONG CalDataKind(std::string_view text) {
  if (text.size() < kShortestKindCodedText) return kUnknownCalDataKind;
  const char high = text[text.size() - 4];
  const char low = text[text.size() - 3];
  if (high == '0') {
    switch (low) {
      case '0': return 0;
      case '1': return 1;
      case '2': return 2;
      case 'A': return 10;
      case 'B': return 11;
      default: return kUnknownCalDataKind;
    }
  }
  if (high == '5' && low >= 'A' && low <= 'F') return kKroC3CalDataKind;
  if (high == '6' && (low == '0' || low == '1')) return kKroC3CalDataKind;
  return kUnknownCalDataKind;
}

bool KindFitsChannelZero(LONG kind) { return kind == 0 || kind == 1 || kind == 2; }

bool CalDataCanBeSent(std::string_view text) {
  for (const char c : text.substr(0, kCalDataLength)) {
    if (link::IsControlByte(c)) return false;
    switch (c) {
      case ' ': case ',': case ';': case '[': case ']': case '_': return false;
      default: break;
    }
  }
  return true;
}

std::string TextModeCharacters(std::string_view bytes) {
  std::string characters;
  characters.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
    characters += bytes[i];
  }
  return characters;
}

}  // namespace tintra
