// The warning texts by language: which block answers, which ids each block translates, and
// what the English block holds verbatim.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "Basic/APP/WarnTexts/WarnTexts.h"
#include "platform/mfc/StringTable.h"
#include "platform/win32/CodePage.h"

namespace {

// Checks the text lookup by switching the calling thread's locale, asking for an id and comparing
// the result with literal texts or with the English answer. WarningIn does the switch and the
// lookup for most tests, and ThreadLanguage puts the old locale back afterwards, so the tests
// don't influence one another. IsHeld and IsEnglishIn describe the expected contents of the
// blocks, and the test over all blocks walks them id by id. A change to which ids a block
// translates has to be repeated in those two functions.
constexpr LANGID kEnglish = 0x0409;
constexpr LANGID kGerman = 0x0407;
constexpr LANGID kJapanese = 0x0411;
constexpr LANGID kTurkish = 0x041F;
constexpr LANGID kChinese = 0x0804;
constexpr LANGID kBlocks[] = {0x0407, 0x0409, 0x040A, 0x040C, 0x0410, 0x0411, 0x0416, 0x041F, 0x0804};

// Sets the calling thread's language for the scope.
class ThreadLanguage {
public:
    // The old locale is read in the initialiser list, before the body replaces it, so the
    // destructor restores what the thread had, also when scopes are nested.
    explicit ThreadLanguage(LANGID language) : previous_(GetThreadLocale())
    {
        EXPECT_TRUE(SetThreadLocale(MAKELCID(language, SORT_DEFAULT)));
    }
    ~ThreadLanguage() { SetThreadLocale(previous_); }

private:
    LCID previous_;
};

std::string WarningIn(LANGID language, int id)
{
    ThreadLanguage scope(language);
    // The text is copied into the std::string before the scope's destructor restores the locale,
    // so the lookup runs entirely in the requested language.
    return std::string(static_cast<const char*>(GetWarningString(id)));
}

// Ids 27 and 28 lie in a gap between two ranges, so 33 of the ids 1 to 35 are held.
bool IsHeld(int id)
{
    return (id >= 1 && id <= 26) || (id >= 29 && id <= 35);
}

// Where a block carries the English text instead of a translation.
bool IsEnglishIn(LANGID language, int id)
{
    switch (language) {
    case kEnglish:
    case kTurkish:
        return true;
    case kJapanese:
        return id >= 22;
    case kChinese:
        // Chinese has one gap inside its translated range: 18 and 20 are translated, 19 is
        // English, and from 22 on everything is English.
        return id == 19 || id >= 22;
    default:
        return id == 22;
    }
}

TEST(WarnTexts, ChoosesTheBlockOfTheThreadLanguage)
{
    struct Case {
        LANGID language;
        int id;
        const char* expected;  // null: a translation, other than the English text
    };
    const Case cases[] = {
        {kEnglish, 6, "Nothing selected !"},
        {kGerman, 6, nullptr},
        {kJapanese, 21, nullptr},
        {kJapanese, 22, "None or more than one separation(s) in the file !"},
        {kChinese, 19, "The base color for some separations has not been found in the color book !"},
        {kChinese, 20, nullptr},
        {0x0413, 6, "Nothing selected !"},  // Dutch: no block, English
    };
    for (const Case& c : cases) {
        std::string text = WarningIn(c.language, c.id);
        if (c.expected) {
            EXPECT_EQ(text, c.expected) << std::hex << c.language << " id " << std::dec << c.id;
        } else {
            EXPECT_FALSE(text.empty()) << std::hex << c.language << " id " << std::dec << c.id;
            EXPECT_NE(text, WarningIn(kEnglish, c.id)) << std::hex << c.language << " id " << std::dec << c.id;
        }
    }
}

TEST(WarnTexts, SublanguageWithoutBlockTakesItsPrimaryLanguage)
{
    // The low ten bits of a LANGID are the primary language: 0x0807 and 0x0407 both give 0x07,
    // with sublanguages 2 and 1.
    EXPECT_EQ(WarningIn(0x0807, 6), WarningIn(kGerman, 6));  // German (Switzerland)
    EXPECT_EQ(WarningIn(0x0407, 6), "Nichts ausgewählt !");
}

TEST(WarnTexts, EveryBlockTranslatesExactlyWhereItShould)
{
    for (LANGID language : kBlocks) {
        for (int id = 1; id <= 35; ++id) {
            if (!IsHeld(id))
                continue;
            std::string text = WarningIn(language, id);
            std::string english = WarningIn(kEnglish, id);
            // Without this check, two empty texts would compare equal and pass as a correct
            // English fallback.
            ASSERT_FALSE(english.empty()) << id;
            if (IsEnglishIn(language, id))
                EXPECT_EQ(text, english) << std::hex << language << " id " << std::dec << id;
            else
                EXPECT_NE(text, english) << std::hex << language << " id " << std::dec << id;
            // The text manager turns the text into a BSTR; a text that is not UTF-8 would be lost.
            EXPECT_TRUE(win32::IsValidUtf8(text)) << std::hex << language << " id " << std::dec << id;
        }
    }
}

TEST(WarnTexts, EnglishTextsAreVerbatim)
{
    EXPECT_EQ(WarningIn(kEnglish, 5), "File currently in use !  Cannot be processed ! ");
    EXPECT_EQ(WarningIn(kEnglish, 13),
              "No predefined cursors available. \nMaybe the file does not exist or access violation !");
    // The double space here and the spelling below are matched as they stand, so a tidied text
    // would fail.
    EXPECT_NE(WarningIn(kEnglish, 24).find("because of  insufficient memory !\nStart fill again"), std::string::npos);
    EXPECT_NE(WarningIn(kEnglish, 33).find("exatly"), std::string::npos);
}

TEST(WarnTexts, IdsNoBlockHoldsGiveEmptyText)
{
    for (LANGID language : {kEnglish, kGerman, kChinese}) {
        // The list covers both sides of the held ranges, the gap, and the smallest int, written as
        // a subtraction because 2147483648 does not fit an int.
        for (int id : {0, -1, 27, 28, 36, 1000, -2147483647 - 1}) {
            EXPECT_EQ(WarningIn(language, id), "") << std::hex << language << " id " << std::dec << id;
        }
    }
}

TEST(WarnTexts, EachThreadGetsItsOwnLanguage)
{
    ThreadLanguage german(kGerman);
    std::string other;
    // The join ends the thread before `other` is read, so the string needs no lock.
    std::thread([&] {
        ThreadLanguage japanese(kJapanese);
        other = static_cast<const char*>(GetWarningString(6));
    }).join();
    EXPECT_EQ(other, "何も選択されていません !");
    // The main thread must still get German after the other thread chose Japanese, which a
    // process-wide language would break.
    EXPECT_EQ(std::string(static_cast<const char*>(GetWarningString(6))), "Nichts ausgewählt !");
}

}  // namespace
