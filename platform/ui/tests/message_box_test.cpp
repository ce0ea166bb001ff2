// The box hook: the headless default answers, handler replacement, the standard box's caption.
#include <gtest/gtest.h>

#include "testing/ScriptedMessageBoxes.h"
#include "platform/mfc/WinApp.h"
#include "platform/ui/MessageBox.h"

namespace {

// Without a handler a box answers with the button its style marks as default. For example,
// MB_OKCANCEL with MB_DEFBUTTON2 gives the second button, IDCANCEL. Icon and modality flags do not
// change the answer.
TEST(MessageBoxTest, HeadlessBoxesAnswerTheirDefaultButton)
{
    struct Case {
        UINT style;
        int result;
    } cases[] = {
        {MB_OK, IDOK},
        {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
        {MB_YESNO | MB_ICONQUESTION, IDYES},
        {MB_YESNO | MB_DEFBUTTON2, IDNO},
        {MB_YESNOCANCEL | MB_DEFBUTTON3 | MB_TASKMODAL | MB_TOPMOST, IDCANCEL},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, IDRETRY},
        {MB_RETRYCANCEL | MB_DEFBUTTON4, IDRETRY},  // beyond the set: the first button
        {MB_CANCELTRYCONTINUE | MB_DEFBUTTON3, IDCONTINUE},
        {0x0000000Fu, IDOK},
    };
    // The rule is checked directly and through MessageBox, so both have to agree for each style.
    for (const Case& c : cases) {
        EXPECT_EQ(c.result, ui::DefaultMessageBoxResult(c.style)) << std::hex << c.style;
        EXPECT_EQ(c.result, MessageBox(nullptr, "text", "caption", c.style)) << std::hex << c.style;
    }
    EXPECT_EQ(nullptr, GetActiveWindow());
}

TEST(MessageBoxTest, AHandlerSeesEveryBoxUntilItIsReplaced)
{
    {
        // The inner block limits the handler's life: its destruction must bring the default
        // answers back.
        testing_support::ScriptedMessageBoxes boxes;
        // IDNO differs from the default IDYES of this style, so the result can only come from the
        // script.
        boxes.Answer(IDNO);
        EXPECT_EQ(IDNO, MessageBox(nullptr, nullptr, "Q", MB_YESNO));
        const auto shown = boxes.Boxes();
        ASSERT_EQ(1u, shown.size());
        // A null text is recorded as an empty string.
        EXPECT_EQ("", shown[0].text);
        EXPECT_EQ("Q", shown[0].caption);
        EXPECT_EQ(MB_YESNO, shown[0].style);
    }
    // The scripted handler is gone: the default answers again.
    EXPECT_EQ(IDYES, MessageBox(nullptr, "t", "c", MB_YESNO));
}

TEST(MessageBoxTest, TheStandardBoxHasTheApplicationTitle)
{
    // The caption is taken from the application object, so it has to exist before AfxMessageBox is
    // called.
    CWinApp app("ENGRAVE.EXE");
    testing_support::ScriptedMessageBoxes boxes;
    boxes.Answer(IDOK);
    EXPECT_EQ(IDOK, AfxMessageBox("hello"));
    const auto shown = boxes.Boxes();
    ASSERT_EQ(1u, shown.size());
    EXPECT_EQ("ENGRAVE.EXE", shown[0].caption);
    EXPECT_EQ("hello", shown[0].text);
    EXPECT_EQ(MB_OK, shown[0].style);
}

}  // namespace
