// Registers the nine language blocks as this library's string tables when it is loaded, as
// the resources of a Windows library are there from its start.
#include <algorithm>
#include <vector>

#include "Basic/APP/WarnTexts/detail/Blocks.h"
#include "platform/mfc/ModuleState.h"

namespace warntexts::detail {
namespace {

struct Block {
    LANGID language;
    std::span<const AFX_STRING_RESOURCE> (*texts)();  // null: the block holds the English texts
};

constexpr Block kBlocks[] = {
    {0x0409, nullptr},           // English (United States)
    {0x0407, &GermanTexts},      // German
    {0x040A, &SpanishTexts},     // Spanish
    {0x040C, &FrenchTexts},      // French
    {0x0410, &ItalianTexts},     // Italian
    {0x0411, &JapaneseTexts},    // Japanese
    {0x0416, &PortugueseTexts},  // Portuguese (Brazil)
    {0x041F, nullptr},           // Turkish: the English texts unchanged
    {0x0804, &ChineseTexts},     // Chinese (Simplified)
};

// One block: its translations, and the English text of every id it does not translate.
std::vector<AFX_STRING_RESOURCE> Complete(std::span<const AFX_STRING_RESOURCE> translated)
{
    std::vector<AFX_STRING_RESOURCE> entries(translated.begin(), translated.end());
    for (const AFX_STRING_RESOURCE& english : EnglishTexts()) {
        bool held = std::any_of(translated.begin(), translated.end(),
                                [&](const AFX_STRING_RESOURCE& entry) { return entry.nID == english.nID; });
        if (!held)
            entries.push_back(english);
    }
    return entries;
}

struct RegisterBlocks {
    RegisterBlocks()
    {
        HINSTANCE module = AfxGetStaticModuleState()->m_hCurrentInstanceHandle;
        for (const Block& block : kBlocks) {
            std::vector<AFX_STRING_RESOURCE> entries =
                Complete(block.texts ? block.texts() : std::span<const AFX_STRING_RESOURCE>());
            AfxRegisterStringTable(module, block.language, entries.data(), entries.size());
        }
    }
} registerBlocks;

}  // namespace
}  // namespace warntexts::detail
