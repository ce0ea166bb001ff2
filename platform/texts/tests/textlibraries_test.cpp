// The text stand-ins: the thread's language, the English fallback, the numbered fallback and
// the test texts.
#include <gtest/gtest.h>

#include <string>

#include "platform/mfc/StringTable.h"
#include "platform/texts/TextLibraries.h"

namespace {

// Copies into a std::string, so that the checks compare characters and a failure prints the text.
std::string S(const CString& text)
{
    return static_cast<const char*>(text);
}

// Sets the locale for one scope. The destructor puts the old one back, or the next case and later
// tests on this thread would inherit it.
class ThreadLocale {
public:
    explicit ThreadLocale(LCID locale) : previous_(GetThreadLocale()) { SetThreadLocale(locale); }
    ~ThreadLocale() { SetThreadLocale(previous_); }

private:
    LCID previous_;
};

TEST(TextLibraries, TextsFollowTheThreadLanguage)
{
    struct Case {
        LCID locale;
        int number;
        std::string single;
    };
    // 0x0407 and 0x0807 differ only in the sublanguage; their low ten bits are both 0x07, German,
    // so both use the German table.
    const Case cases[] = {
        {0x0409, 56, "Colorway"}, {0x0407, 56, "Farbvariante"}, {0x0807, 64, "Warnung"},  // Swiss German
        {0x0411, 56, "Colorway"},  // Japanese: the English text
        {0x0407, 107, "Orange"},   // no German text of its own
    };
    for (const Case& c : cases) {
        ThreadLocale locale(c.locale);
        EXPECT_EQ(S(GetSingleString(c.number)), c.single) << std::hex << c.locale;
    }
}

TEST(TextLibraries, NumbersWithoutTextGiveTheirKindAndNumber)
{
    EXPECT_EQ(S(GetErrorString(99999)), "Error 99999");
    EXPECT_EQ(S(GetInfoString(-5)), "Information -5");
    EXPECT_EQ(S(GetQuestionString(777)), "Question 777");
    EXPECT_EQ(S(GetSingleString(0)), "Text 0");
    EXPECT_EQ(S(GetConfirmationString(11)), "Confirmation 11");
    // Confirmations 1 to 10 must have a real text with a title, since the numbered fallback
    // contains no '#'.
    for (int number = 1; number <= 10; ++number)
        EXPECT_NE(S(GetConfirmationString(number)).find('#'), std::string::npos) << number;
    EXPECT_EQ(S(GetErrorString(7)), "A required object or file is missing.");
}

TEST(TextLibraries, TestTextsReplaceAndClear)
{
    // The percent signs must come back as they went in, which shows that the look-up does not
    // treat a text as a format.
    texts::SetTextForTesting(texts::Library::Question, 3, "a%sb%n");
    EXPECT_EQ(S(GetQuestionString(3)), "a%sb%n");
    // Test texts last for the whole process, so this one is cleared before other tests ask for
    // question 3.
    texts::SetTextForTesting(texts::Library::Question, 3, nullptr);
    EXPECT_NE(S(GetQuestionString(3)), "a%sb%n");
}

TEST(TextLibraries, BaseLanguageStartsOnce)
{
    InitBaseLanguageExtDll();
    InitBaseLanguageExtDll();
    EXPECT_EQ(texts::BaseLanguageInitCount(), 1);
}

}  // namespace
