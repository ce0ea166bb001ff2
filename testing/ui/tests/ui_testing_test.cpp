/*
 * Checks the UI test helpers on small real widgets: driving a modal dialog, typing, reading
 * pixels, saving a screenshot and the clean-up between tests. The last two tests are a pair and
 * prove something only when both run, in this order, in one process.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPalette>

#include <cstdlib>

#include "platform/ui/qt/ControlIds.h"
#include "platform/ui/qt/UserMessage.h"
#include "testing/ui/UiTesting.h"

namespace {

TEST(UiTesting, ModalDialogsAreDrivenFromATimer)
{
    QWidget owner;
    QDialog dialog(&owner);
    QString seenTitle;
    dialog.setWindowTitle(QStringLiteral("Setup"));
    // exec() blocks until the dialog closes, so the action is queued first. Without the done()
    // call in it, exec() would not return.
    testing_ui::WhenModal([&](QWidget* modal) {
        seenTitle = modal->windowTitle();
        static_cast<QDialog*>(modal)->done(QDialog::Accepted);
    });
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_EQ(seenTitle, QStringLiteral("Setup"));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST(UiTesting, ActiveWindowsGetKeysAndFocus)
{
    QWidget window;
    auto* edit = new QLineEdit(&window);
    ASSERT_TRUE(testing_ui::ShowAndActivate(&window));
    edit->setFocus();
    EXPECT_TRUE(edit->hasFocus());
    testing_ui::TypeText(edit, QStringLiteral("12"));
    testing_ui::KeyClick(edit, 'A', Qt::ShiftModifier);
    EXPECT_EQ(edit->text(), QStringLiteral("12A"));
}

TEST(UiTesting, PixelsAndScreenshots)
{
    QWidget window;
    window.resize(20, 10);
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(255, 0, 0));
    window.setPalette(palette);
    window.setAutoFillBackground(true);
    // COLORREF keeps red in the lowest byte, so pure red is 0x0000FF.
    EXPECT_EQ(testing_ui::PixelAt(&window, 5, 5), 0x0000FFu);
    // Column 50 lies outside the window, which is 20 wide.
    EXPECT_EQ(testing_ui::PixelAt(&window, 50, 5), 0u);
    // Needs TARVO_UI_SCREENSHOTS to name a writable folder, as SaveScreenshot returns false
    // without it.
    ASSERT_TRUE(testing_ui::SaveScreenshot(&window, QStringLiteral("red_window")));
    const QString folder = QString::fromUtf8(std::getenv("TARVO_UI_SCREENSHOTS"));
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/red_window.png")));
}

TEST(UiTesting, EveryTestStartsWithoutTheWindowsOfTheOneBefore)
{
    // The window is left open on purpose; the next test must not see it.
    auto* leftOpen = new QWidget;
    leftOpen->setObjectName(QStringLiteral("leftOpen"));
    leftOpen->show();
}

TEST(UiTesting, TheWindowLeftOpenIsGone)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_NE(w->objectName(), QStringLiteral("leftOpen"));
}

}  // namespace
