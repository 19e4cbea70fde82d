// Texts across the automation boundary: BSTRs in and out, and the instrument's 8-bit texts (ANSI
// code page) turned into automation texts.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "object/id_text.h"

namespace tintra {

// The text of a BSTR; a null BSTR is the empty text.
IdText TextOf(BSTR text);

// A new BSTR holding `text` in *out. Throws std::bad_alloc when there is no memory for it, which
// the automation guard reports.
void CopyText(const IdText& text, BSTR* out);

// 8-bit text in the ANSI code page, as the instrument sends it, as automation text.
IdText TextFromAnsi(std::string_view bytes);

// Automation text as 8-bit text in the ANSI code page, as the instrument takes it; a character
// that page lacks becomes its default character.
std::string AnsiFromText(const IdText& text);

}  // namespace tintra
