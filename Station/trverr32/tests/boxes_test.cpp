// The numbered boxes: the error-level filter, texts, captions, styles and results.
#include <gtest/gtest.h>

#include <string>

#include "testing/ScriptedMessageBoxes.h"
#include "Station/trverr32/tests/Trverr32Fixture.h"

namespace {

using testing_support::ScriptedMessageBoxes;
using trverr32_test::SetLogSettings;

// Every test here works through ScriptedMessageBoxes, which gets the answers in advance and hands
// back the boxes that were shown. The fixture's constructor sets the error level back to 0, at
// which nothing is filtered, so a level left by one test cannot hide a box in the next.
class BoxesTest : public trverr32_test::Trverr32Test {};

// Runs each code under each level and compares the result, the box count and the log with the
// table. Bits 31 and 30 of a code must each be present in a nonzero level: 0xC0000004 under
// 0x80000000 passes on bit 31 but fails on bit 30, so it stays hidden.
TEST_F(BoxesTest, ErrorLevelFilter)
{
    // 48 is 0x30: bit 0x20 lets lines without bit 0x40 through, and 0x10 selects the
    // announcements.
    SetLogSettings("C:\\LOGS\\BOXES.TSC", "48");  // message-box announcements only
    const DWORD codes[] = {4, 4 | 0x40000000u, 4 | 0x80000000u, 4 | 0xC0000000u};
    struct Row {
        DWORD level;
        bool shown[4];
    } rows[] = {
        {0, {true, true, true, true}},
        {0x80000000u, {true, false, true, false}},
        {0x40000000u, {true, true, false, false}},
        {0xC0000000u, {true, true, true, true}},
        {0x3FFFFFFFu, {true, false, false, false}},  // the low 30 bits play no part
    };
    std::string expectedLog;
    for (const Row& row : rows) {
        // The call returns the level just set, not the one before it.
        EXPECT_EQ(row.level, TRVERROR_SetErrorLevel(row.level));
        for (int i = 0; i < 4; ++i) {
            ScriptedMessageBoxes boxes;
            // An answer is queued only where a box is due; a hidden box gives IDCANCEL without
            // asking anyone.
            if (row.shown[i])
                boxes.Answer(IDOK);
            const int result = TRVERROR_ShowErrorEx(codes[i], "x");
            EXPECT_EQ(row.shown[i] ? IDOK : IDCANCEL, result) << std::hex << row.level << " " << codes[i];
            EXPECT_EQ(row.shown[i] ? 1u : 0u, boxes.Boxes().size()) << std::hex << row.level << " " << codes[i];
            // The log has the whole code in decimal, flag bits included: 4 | 0x40000000 appears as
            // 1073741828. The "|" stands for the CR LF that LogTexts replaces.
            expectedLog += "Show Error: " + std::to_string(codes[i]) + "\n|";
        }
    }
    // Every call, shown or not, is announced in the log.
    const std::string announced = trverr32_test::LogTexts(station_test::DriveFile('c', "LOGS/BOXES.TSC"));
    EXPECT_EQ(expectedLog, announced);
}

// 0x20000001 returns the current level and does not store itself, so the second query gives 0
// after the reset and not the query value.
TEST_F(BoxesTest, TheErrorLevelIsQueriedWithTheQueryValue)
{
    EXPECT_EQ(0x80000000u, TRVERROR_SetErrorLevel(0x80000000u));
    EXPECT_EQ(0x80000000u, TRVERROR_SetErrorLevel(0x20000001u));
    EXPECT_EQ(0u, TRVERROR_SetErrorLevel(0));
    EXPECT_EQ(0u, TRVERROR_SetErrorLevel(0x20000001u));
}

TEST_F(BoxesTest, BoxTextsStylesAndResults)
{
    // The lambdas capture nothing and so convert to plain function pointers, which delays each
    // call until its answer is queued. In the styles, 0x40000 is topmost and 0x2000 task modal;
    // the low byte holds icon and buttons, as in 0x24 for a question icon with Yes and No. The
    // text comes from the table entry as it stands, so number 4645 shows a text beginning with
    // F4656.
    struct Case {
        const char* what;
        int (*show)();
        int answer;
        const char* text;
        UINT style;
    } cases[] = {
        {"error", [] { return TRVERROR_ShowErrorEx(4, "C:\\A.SEP"); }, IDOK,
         "F0004: Unable to write to file C:\\A.SEP. (check free disk space !)", 0x42010},
        {"warning", [] { return TRVERROR_ShowWarningEx(6, "X"); }, IDOK, "F0006: Missing extension at file X.", 0x42030},
        {"question yes", [] { return TRVERROR_ShowQuestionEx(24, nullptr); }, IDYES,
         "F0024: Do you want to save previous parameters?", 0x42024},
        {"question no", [] { return TRVERROR_ShowQuestionEx(24, nullptr); }, IDNO,
         "F0024: Do you want to save previous parameters?", 0x42024},
        {"message", [] { return TRVERROR_ShowMessage(24, 0, 3); }, IDCANCEL,
         "F0024: Do you want to save previous parameters?", 0x42023},
        {"number", [] { return TRVERROR_ShowErrorEx(4729, "3"); }, IDOK, "M4729: Command manager was set to: 3", 0x42010},
        {"other number", [] { return TRVERROR_ShowErrorEx(4645, "T1"); }, IDOK,
         "F4656: The Task T1 has not been killed correctly.", 0x42010},
        {"no text", [] { return TRVERROR_ShowWarningEx(99, "x"); }, IDOK,
         "ERROR-Message 99 not defined, contact your system administrator", 0x42030},
        {"low 16 bits", [] { return TRVERROR_ShowErrorEx(0x10000u + 6, "Y"); }, IDOK,
         "F0006: Missing extension at file Y.", 0x42010},
        {"a format in the argument", [] { return TRVERROR_ShowErrorEx(6, "%s%n"); }, IDOK,
         "F0006: Missing extension at file %s%n.", 0x42010},
    };
    for (const Case& c : cases) {
        ScriptedMessageBoxes boxes;
        boxes.Answer(c.answer);
        EXPECT_EQ(c.answer, c.show()) << c.what;
        const auto shown = boxes.Boxes();
        // Must stop the test on a wrong count, because the lines below index shown[0].
        ASSERT_EQ(1u, shown.size()) << c.what;
        EXPECT_EQ("TRV Message", shown[0].caption) << c.what;
        EXPECT_EQ(c.text, shown[0].text) << c.what;
        EXPECT_EQ(c.style, shown[0].style) << c.what;
        EXPECT_EQ(nullptr, shown[0].owner) << c.what;
    }
}

// Finding the text at position 0 proves that the blank before F2100 was not trimmed; whatever
// follows the compared part is left open.
TEST_F(BoxesTest, AMessageKeepsItsLeadingBlankAndLineBreaks)
{
    ScriptedMessageBoxes boxes;
    boxes.Answer(IDOK);
    TRVERROR_ShowErrorEx(2100, nullptr);
    ASSERT_EQ(1u, boxes.Boxes().size());
    const std::string text = boxes.Boxes()[0].text;
    EXPECT_EQ(0u, text.find(" F2100: Error while initializing the electronic rack \n-is the machine switched on?\n"));
}

// The three calls share the stored code 4, but only ShowError fills in the stored argument.
// ShowWarning and ShowQuestion leave the placeholder empty, hence "file ." in their texts.
TEST_F(BoxesTest, TheLastErrorBoxes)
{
    TRVERROR_SetLastDebugError(4, "C:\\B.SEP", "file", 1);
    {
        ScriptedMessageBoxes boxes;
        // Answers are used up in the order of the calls below.
        boxes.Answer(IDOK);
        boxes.Answer(IDOK);
        boxes.Answer(IDNO);
        EXPECT_EQ(IDOK, TRVERROR_ShowError());
        EXPECT_EQ(IDOK, TRVERROR_ShowWarning());
        EXPECT_EQ(IDNO, TRVERROR_ShowQuestion());
        const auto shown = boxes.Boxes();
        ASSERT_EQ(3u, shown.size());
        EXPECT_EQ("F0004: Unable to write to file C:\\B.SEP. (check free disk space !)", shown[0].text);
        EXPECT_EQ(0x42010u, shown[0].style);
        EXPECT_EQ("F0004: Unable to write to file . (check free disk space !)", shown[1].text);
        EXPECT_EQ(0x42030u, shown[1].style);
        EXPECT_EQ("F0004: Unable to write to file . (check free disk space !)", shown[2].text);
        EXPECT_EQ(0x42024u, shown[2].style);
    }
    // After ClearError the old code shows, with an empty argument.
    TRVERROR_ClearError();
    {
        ScriptedMessageBoxes boxes;
        boxes.Answer(IDOK);
        TRVERROR_ShowError();
        ASSERT_EQ(1u, boxes.Boxes().size());
        EXPECT_EQ("F0004: Unable to write to file . (check free disk space !)", boxes.Boxes()[0].text);
    }
    // A stored 0 shows the text of id 0: none.
    TRVERROR_SetLastDebugError(0, nullptr, "file", 2);
    {
        ScriptedMessageBoxes boxes;
        boxes.Answer(IDOK);
        TRVERROR_ShowError();
        ASSERT_EQ(1u, boxes.Boxes().size());
        EXPECT_EQ("ERROR-Message 0 not defined, contact your system administrator", boxes.Boxes()[0].text);
    }
}

// 65000 | 0x40000000 is 1073741824 + 65000 = 1073806824, shown with its flag bit, whereas the
// numbered texts go by the low 16 bits. The argument is dropped, and the caller gets IDCANCEL
// although the box was answered with IDOK.
TEST_F(BoxesTest, ASystemErrorShowsTheWholeCodeInTheStandardBox)
{
    ScriptedMessageBoxes boxes;
    boxes.Answer(IDOK);
    EXPECT_EQ(IDCANCEL, TRVERROR_ShowQuestionEx(65000u | 0x40000000u, "ignored"));
    const auto shown = boxes.Boxes();
    ASSERT_EQ(1u, shown.size());
    EXPECT_EQ("System-Error Nr.: 1073806824l", shown[0].text);
    EXPECT_EQ("TRVERR32.DLL", shown[0].caption);
    EXPECT_EQ(MB_OK, shown[0].style);
}

}  // namespace
