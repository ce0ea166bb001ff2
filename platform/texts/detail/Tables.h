// The text tables of one language: per library, number -> UTF-8 text, sorted by number.
#pragma once

#include <span>

namespace texts::detail {

struct Text {
    int number;
    const char* text;
};

struct LanguageTables {
    std::span<const Text> errors, infos, questions, singles, confirmations;
};

const LanguageTables& EnglishTables();
const LanguageTables& GermanTables();

}  // namespace texts::detail
