// trverr32's numbered boxes shown as real Qt boxes: caption, icon, text, buttons, default
// button, Escape, the system-error caption, and boxes from a worker thread.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <string>
#include <thread>

#include "Station/StationUIBase/tests/ProfileFiles.h"
#include "Station/trverr32/Trverr32.h"
#include "platform/mfc/WinApp.h"
#include "platform/ui/qt/QtMessageBox.h"
#include "platform/win32/DataRoot.h"
#include "testing/ui/UiTesting.h"

namespace {

// Installs the Qt box handler for one test.
class QtBoxesTest : public testing::Test {
protected:
    // The handler in place before the test is kept and put back by the destructor, so later tests
    // in the same program don't get Qt boxes.
    QtBoxesTest() : previous_(ui::InstallQtMessageBoxHandler()) {}
    ~QtBoxesTest() override { ui::SetMessageBoxHandler(std::move(previous_)); }

    // What the next box showed, filled by Answer's callback.
    struct Seen {
        QString caption;
        QString text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QStringList buttons;
        QString defaultButton;
        Qt::WindowModality modality = Qt::NonModal;
        bool onTop = false;
    };

    // Looks at the next box, saves it as `shot` and presses the button with `press` as its text
    // (an empty text: Escape).
    static void Answer(Seen& seen, const QString& press, const QString& shot = QString())
    {
        // Call Answer before the call that shows the box, because that call returns only once the
        // box is closed. The callback runs after Answer has returned: it copies `press` and
        // `shot`, but holds `seen` by reference, so `seen` must outlive the box.
        testing_ui::WhenModal([&seen, press, shot](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(nullptr, box);
            seen.caption = box->windowTitle();
            seen.text = box->text();
            seen.icon = box->icon();
            // The texts are appended, so a Seen used for a second box must be reset first, or it
            // would list the buttons of both.
            for (QAbstractButton* b : box->buttons())
                seen.buttons << b->text();
            seen.defaultButton = box->defaultButton() ? box->defaultButton()->text() : QString();
            seen.modality = box->windowModality();
            seen.onTop = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
            if (!shot.isEmpty())
                testing_ui::SaveScreenshot(box, shot);
            if (press.isEmpty()) {
                // The check below is queued before the event loop runs again, with the box as its
                // context object, so Qt drops it if the box is destroyed first.
                QTest::keyClick(box, Qt::Key_Escape);
                // A box that ignores Escape stays open: close it with its first button.
                QTimer::singleShot(0, box, [box] {
                    if (box->isVisible())
                        box->buttons().first()->click();
                });
                return;
            }
            for (QAbstractButton* b : box->buttons()) {
                if (b->text() == press) {
                    b->click();
                    // Leaving right after the click keeps a successful press from reaching the
                    // failure below the loop.
                    return;
                }
            }
            ADD_FAILURE() << "no button " << press.toStdString();
        });
    }

private:
    ui::MessageBoxHandler previous_;
};

TEST_F(QtBoxesTest, AnErrorBoxHasItsCaptionIconAndText)
{
    Seen seen;
    Answer(seen, QStringLiteral("OK"), QStringLiteral("error-box"));
    // Message 4 is "Unable to write to file %s. ...", so the argument must turn up in the box's
    // text.
    EXPECT_EQ(IDOK, TRVERROR_ShowErrorEx(4, "a.sep"));
    EXPECT_EQ(QStringLiteral("TRV Message"), seen.caption);
    EXPECT_EQ(QMessageBox::Critical, seen.icon);
    EXPECT_TRUE(seen.text.contains(QStringLiteral("a.sep"))) << seen.text.toStdString();
    EXPECT_EQ(QStringList{QStringLiteral("OK")}, seen.buttons);
    EXPECT_EQ(Qt::ApplicationModal, seen.modality) << "trverr32 boxes are task-modal";
    EXPECT_TRUE(seen.onTop);

    // The assignment clears what the first box left and yields `seen` itself, which Answer then
    // takes by reference.
    Answer(seen = Seen(), QStringLiteral("OK"), QStringLiteral("warning-box"));
    EXPECT_EQ(IDOK, TRVERROR_ShowWarningEx(6, "X"));
    EXPECT_EQ(QMessageBox::Warning, seen.icon);
}

TEST_F(QtBoxesTest, QuestionsAnswerYesOrNo)
{
    Seen seen;
    Answer(seen, QStringLiteral("Yes"), QStringLiteral("question-box"));
    EXPECT_EQ(IDYES, TRVERROR_ShowQuestionEx(24, nullptr));
    EXPECT_EQ(QMessageBox::Question, seen.icon);
    EXPECT_EQ((QStringList{QStringLiteral("Yes"), QStringLiteral("No")}), seen.buttons);
    // The same question again with the other button: the result follows the button pressed and not
    // a fixed default.
    Answer(seen = Seen(), QStringLiteral("No"));
    EXPECT_EQ(IDNO, TRVERROR_ShowQuestionEx(24, nullptr));
}

TEST_F(QtBoxesTest, ButtonSetsDefaultButtonsAndEscape)
{
    // Escape has an answer where the set has a Cancel button or is a lone OK; Abort/Retry/Ignore
    // and Yes/No have none. The last row asks for a fourth button in a set of two, and the default
    // falls back to the first, "Yes".
    struct Case {
        UINT style;
        QStringList buttons;
        QString defaultButton;
        int onEscape;  // 0: Escape does nothing
    } cases[] = {
        {MB_YESNOCANCEL | MB_DEFBUTTON2, {"Yes", "No", "Cancel"}, "No", IDCANCEL},
        {MB_OK, {"OK"}, "OK", IDOK},
        {MB_OKCANCEL | MB_DEFBUTTON2, {"OK", "Cancel"}, "Cancel", IDCANCEL},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, {"Abort", "Retry", "Ignore"}, "Ignore", 0},
        {MB_YESNO, {"Yes", "No"}, "Yes", 0},
        {MB_RETRYCANCEL, {"Retry", "Cancel"}, "Retry", IDCANCEL},
        {MB_CANCELTRYCONTINUE | MB_DEFBUTTON2, {"Cancel", "Try Again", "Continue"}, "Try Again", IDCANCEL},
        {MB_YESNO | MB_DEFBUTTON4, {"Yes", "No"}, "Yes", 0},
    };
    for (const Case& c : cases) {
        // Adds the style's number to a failure message, as the rows share the same checks.
        SCOPED_TRACE(c.style);
        Seen seen;
        // The empty button text selects Escape.
        Answer(seen, QString());
        const int result = TRVERROR_ShowMessage(24, nullptr, c.style);
        EXPECT_EQ(c.buttons, seen.buttons);
        EXPECT_EQ(c.defaultButton, seen.defaultButton);
        // Without an Escape answer the test closed the box with its first button.
        const int first = ui::DefaultMessageBoxResult(c.style & MB_TYPEMASK);
        EXPECT_EQ(c.onEscape != 0 ? c.onEscape : first, result);
    }
}

TEST_F(QtBoxesTest, TheSystemErrorShowsTheLibrarysTitle)
{
    Seen seen;
    Answer(seen, QStringLiteral("OK"));
    // 65000 lies far above 4916, the highest number in the message table, so the system-error box
    // appears instead of a numbered message.
    TRVERROR_ShowErrorEx(65000, nullptr);
    // The standard box runs under the library's own module state: its application's title.
    EXPECT_EQ(QStringLiteral("TRVERR32.DLL"), seen.caption);
    EXPECT_TRUE(seen.text.startsWith(QStringLiteral("System-Error Nr.: 65000"))) << seen.text.toStdString();
}

TEST_F(QtBoxesTest, BrokenTextShowsReplacementCharacters)
{
    Seen seen;
    Answer(seen, QStringLiteral("OK"));
    // 0xC3 opens a two-byte UTF-8 character but a blank follows it, and 0xFF occurs nowhere in
    // UTF-8. Each bad byte becomes one U+FFFD and the text around it survives.
    MessageBox(nullptr, "bad \xC3 text", "caption \xFF", MB_OK);
    EXPECT_EQ(QStringLiteral("bad \uFFFD text"), seen.text);
    EXPECT_EQ(QStringLiteral("caption \uFFFD"), seen.caption);
}

TEST_F(QtBoxesTest, AWorkerThreadGetsTheDefaultAnswerAndOneLogLine)
{
    const auto log = win32::DataFolder("logs") / "debug.log";
    // The log may already hold lines from earlier calls. Its old length is used below to cut them
    // off, which relies on the file only growing in between.
    const std::string before = station_test::ReadWhole(log);
    int result = 0;
    // No Answer is set up here, since no box may appear. MB_DEFBUTTON2 makes No the default, so
    // IDNO tells the default answer apart from simply taking the first button.
    std::thread worker([&] { result = TRVERROR_ShowMessage(24, nullptr, MB_YESNO | MB_DEFBUTTON2); });
    // The join blocks the main thread, so its event loop cannot run a box meanwhile; a worker
    // waiting for one would hang the test. After the join `result` can be read without a lock.
    worker.join();
    EXPECT_EQ(IDNO, result);
    EXPECT_EQ(nullptr, QApplication::activeModalWidget());
    const std::string added = station_test::ReadWhole(log).substr(before.size());
    // One line break means one log line, and the check below finds the box's caption in it.
    EXPECT_EQ(1, std::count(added.begin(), added.end(), '\n')) << added;
    EXPECT_NE(std::string::npos, added.find("TRV Message")) << added;
}

}  // namespace
