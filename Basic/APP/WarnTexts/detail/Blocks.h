// The string tables of the warning texts, one per language. Each table holds the texts that the
// language translates; Registration.cpp completes every block with the English texts of the
// ids the table leaves out, so a block holds every id either translated or in English.
#pragma once

#include <span>

#include "platform/mfc/StringTable.h"

namespace warntexts::detail {

std::span<const AFX_STRING_RESOURCE> EnglishTexts();     // every id, verbatim
std::span<const AFX_STRING_RESOURCE> GermanTexts();      // every id but 22
std::span<const AFX_STRING_RESOURCE> SpanishTexts();     // every id but 22
std::span<const AFX_STRING_RESOURCE> FrenchTexts();      // every id but 22
std::span<const AFX_STRING_RESOURCE> ItalianTexts();     // every id but 22
std::span<const AFX_STRING_RESOURCE> PortugueseTexts();  // every id but 22
std::span<const AFX_STRING_RESOURCE> JapaneseTexts();    // 1 to 21
std::span<const AFX_STRING_RESOURCE> ChineseTexts();     // 1 to 18, 20 and 21

}  // namespace warntexts::detail
