/*
 * Checks how a frame window keeps its placement in the application profile and how it composes its
 * caption. The placement tests write text values to the MainWindow section, then construct and
 * show a frame and look at its geometry. Closing a frame writes the values back, so a second frame
 * or a direct read shows what the first one left. Stored right and bottom are exclusive edges, so
 * the width is right minus left. The caption and tool bar tests work on a CShadedFrame with
 * documents in its MDI area.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QMdiSubWindow>
#include <QScreen>
#include <QTextEdit>

#include <memory>

#include "Station/StationUIBase/qt/PersFrame.h"
#include "Station/StationUIBase/qt/ToolBarEx.h"
#include "platform/mfc/ModuleState.h"
#include "platform/mfc/WinApp.h"
#include "platform/ui/qt/BitmapResources.h"
#include "platform/win32/Registry.h"
#include "platform/win32/WinError.h"
#include "testing/ui/UiTesting.h"

namespace {

void Store(const char* key, const char* value) { AfxGetApp()->WriteProfileString("MainWindow", key, value); }
// An absent value comes back as "<missing>", which no stored number can equal, so a failed
// comparison tells absence from a wrong value.
CString Stored(const char* key) { return AfxGetApp()->GetProfileString("MainWindow", key, "<missing>"); }

// The values are text, as the profile stores them, so a test can supply "nan" or "left" as easily
// as "10".
struct StoredPlacement {
    const char* left;
    const char* top;
    const char* right;
    const char* bottom;
    const char* fullScreen;
};

// Writes all five values, so nothing from an earlier placement survives in the section. Call it
// before constructing the frame that is to use them.
void StoreAll(const StoredPlacement& p)
{
    Store("WindowLeft", p.left);
    Store("WindowTop", p.top);
    Store("WindowRight", p.right);
    Store("WindowBottom", p.bottom);
    Store("WindowFScreen", p.fullScreen);
}

// Relies on the section holding no placement when the test starts. GetFirstSize turns false with
// the first show.
TEST(PersistentFrame, WithoutAProfileItOpensMaximisedOverTheDefaultRectangle)
{
    CPersFrame frame;
    EXPECT_TRUE(frame.GetFirstSize());
    frame.show();
    EXPECT_FALSE(frame.GetFirstSize());
    EXPECT_TRUE(frame.isMaximized());
    EXPECT_EQ(frame.normalGeometry(), QRect(0, 0, 630, 470));
}

TEST(PersistentFrame, ClosingStoresTheNormalRectangleAndTheNextStartOpensThere)
{
    // Right and bottom are exclusive: 810 - 10 gives the width 800 and 620 - 20 the height 600.
    StoreAll({"10", "20", "810", "620", "0"});
    {
        auto frame = std::make_unique<CPersFrame>();
        frame->show();
        EXPECT_FALSE(frame->isMaximized());
        EXPECT_EQ(frame->geometry(), QRect(10, 20, 800, 600));
        frame->setGeometry(40, 50, 500, 300);
        // The close has to come before the values are read back. From (40, 50) with size 500 x 300
        // it stores 40 + 500 = 540 as right and 50 + 300 = 350 as bottom.
        frame->close();
    }
    const struct {
        const char* key;
        const char* value;
    } expected[] = {{"WindowLeft", "40"}, {"WindowTop", "50"}, {"WindowRight", "540"}, {"WindowBottom", "350"},
                    {"WindowFScreen", "0"}};
    for (const auto& e : expected)
        EXPECT_STREQ(Stored(e.key), e.value) << e.key;
    CPersFrame next;
    next.show();
    EXPECT_EQ(next.geometry(), QRect(40, 50, 500, 300));
}

// A value of the frame's section as it lies in the registry, not as the profile reads it back.
std::string RegistryValue(const char* name)
{
    const std::string path = std::string("Software\\TarvoTrv\\") + AfxGetApp()->m_pszProfileName + "\\MainWindow";
    HKEY key = nullptr;
    // The path goes into the result, so a failed comparison shows which key was looked for.
    if (RegOpenKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return "<no key " + path + ">";
    char data[64] = {};
    // One byte is held back from the zero-filled buffer, so the text ends in a null even if the
    // registry value was stored without one.
    DWORD size = sizeof data - 1;
    DWORD type = 0;
    const LSTATUS status = RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
    RegCloseKey(key);
    // A value of another type, or one too long for the 63 bytes offered, also counts as missing.
    if (status != ERROR_SUCCESS || type != REG_SZ)
        return "<missing>";
    return data;
}

TEST(PersistentFrame, ANewUserRestoresMovesClosesAndReopens)
{
    {
        CShadedFrame frame;
        frame.SetTitle(QStringLiteral("Title"));
        frame.show();
        ASSERT_TRUE(frame.isMaximized());
        // A QRect built from two points includes both corners, so (0, 0) to (629, 469) is the same
        // 630 x 470 rectangle.
        EXPECT_EQ(frame.normalGeometry(), QRect(QPoint(0, 0), QPoint(629, 469)));
        EXPECT_EQ(frame.windowTitle(), QStringLiteral("Title Untitled"));
        auto* view = new QTextEdit;
        QMdiSubWindow* sub = frame.GetMdiArea()->addSubWindow(view);
        sub->setWindowTitle(QStringLiteral("a.sep"));
        sub->show();
        frame.GetMdiArea()->setActiveSubWindow(sub);
        // The activation has to be worked off before the caption is compared; until then
        // "Untitled" may still stand there.
        testing_ui::DeliverPosted();
        EXPECT_EQ(frame.windowTitle(), QStringLiteral("Title a.sep"));

        // Leaving the maximised state comes first, so the new geometry is that of the normal
        // window and is what the close stores.
        frame.showNormal();
        frame.setGeometry(QRect(QPoint(10, 20), QPoint(809, 619)));  // (10, 20, 810, 620)
        testing_ui::DeliverPosted();
        ASSERT_FALSE(frame.isMaximized());
        frame.close();
    }
    const struct {
        const char* key;
        const char* value;
    } expected[] = {{"WindowLeft", "10"}, {"WindowTop", "20"}, {"WindowRight", "810"}, {"WindowBottom", "620"},
                    {"WindowFScreen", "0"}};
    // RegistryValue returns a std::string, so EXPECT_EQ compares contents here, where the CString
    // from Stored needs EXPECT_STREQ.
    for (const auto& e : expected)
        EXPECT_EQ(RegistryValue(e.key), e.value) << e.key;

    CShadedFrame next;
    next.show();
    EXPECT_FALSE(next.isMaximized());
    EXPECT_EQ(next.geometry(), QRect(10, 20, 800, 600));
}

// Closing while maximised stores the rectangle the frame would be restored to, not the
// screen-filling one, and marks the state with "1".
TEST(PersistentFrame, AMaximisedFrameKeepsItsNormalRectangle)
{
    {
        CPersFrame frame;
        frame.show();  // maximised over (0, 0, 630, 470)
        frame.close();
    }
    EXPECT_STREQ(Stored("WindowFScreen"), "1");
    EXPECT_STREQ(Stored("WindowRight"), "630");
    EXPECT_STREQ(Stored("WindowBottom"), "470");
}

TEST(PersistentFrame, StoredRectanglesThatCannotBeShownAsTheyAre)
{
    const QRect primary = QGuiApplication::primaryScreen()->availableGeometry();
    // A rectangle without positive width and height opens maximised: "right of left" gives 200 -
    // 300 = -100. One with a usable size but no place on a screen keeps to a normal window and is
    // brought onto the primary screen, as with 5000 to 5400. Text that is no number reads as 0, so
    // the last case ends up like "all zero".
    const struct {
        const char* name;
        StoredPlacement stored;
        bool maximised;
        bool onPrimary;  // the normal rectangle lies on the primary screen
    } cases[] = {
        {"all zero", {"0", "0", "0", "0", "0"}, true, false},
        {"right of left", {"300", "0", "200", "400", "0"}, true, false},
        {"off every screen", {"5000", "5000", "5400", "5300", "0"}, false, true},
        {"far off in the negative", {"-2000000000", "-2000000000", "-1999999600", "-1999999700", "0"}, false, true},
        {"beyond 32 bits reads as 0", {"1e12", "nan", "400", "300", "0"}, false, true},
        {"not numbers", {"left", "top", "right", "bottom", "no"}, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StoreAll(c.stored);
        CPersFrame frame;
        frame.show();
        EXPECT_EQ(frame.isMaximized(), c.maximised);
        // False means only that the position is not checked, as in the maximised cases, not that
        // the rectangle must lie elsewhere.
        if (c.onPrimary) {
            EXPECT_TRUE(primary.intersects(frame.normalGeometry())) << frame.normalGeometry().x();
        }
    }
    StoreAll({"1e12", "nan", "400", "300", "0"});
    CPersFrame frame;
    frame.show();
    // Left and top read as 0 (the window system may keep a frame margin off the screen edge).
    EXPECT_EQ(frame.geometry().size(), QSize(400, 300));
    EXPECT_LT(frame.geometry().left(), 10);
    EXPECT_LT(frame.geometry().top(), 10);
}

TEST(ShadedFrame, CaptionIsTheTitleABlankAndTheDocumentTitle)
{
    CShadedFrame frame;
    frame.SetTitle(QStringLiteral("Engrave Station"));
    frame.show();
    EXPECT_EQ(frame.windowTitle(), QStringLiteral("Engrave Station Untitled"));

    const struct {
        const char* name;
        QString document;
        QString caption;
    } cases[] = {
        {"named document", QStringLiteral("design.grt"), QStringLiteral("Engrave Station design.grt")},
        {"document without title", QString(), QStringLiteral("Engrave Station Untitled")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* view = new QTextEdit;
        view->setWindowTitle(c.document);
        QMdiSubWindow* sub = frame.GetMdiArea()->addSubWindow(view);
        // The title is set on the sub window as well as on the view. An empty one must fall back
        // to "Untitled" in both the caption and GetDocTitle.
        sub->setWindowTitle(c.document);
        sub->show();
        frame.GetMdiArea()->setActiveSubWindow(sub);
        testing_ui::DeliverPosted();
        EXPECT_EQ(frame.windowTitle(), c.caption);
        EXPECT_EQ(frame.GetDocTitle(), c.document.isEmpty() ? QStringLiteral("Untitled") : c.document);
    }
    // A retitled document retitles the frame.
    frame.GetMdiArea()->activeSubWindow()->setWindowTitle(QStringLiteral("sleeve.c24"));
    // Nothing posted is delivered in between, so the frame has to follow the title change at once.
    EXPECT_EQ(frame.windowTitle(), QStringLiteral("Engrave Station sleeve.c24"));
}

TEST(ShadedFrame, ResetCaptionForgetsFontsAndRectangle)
{
    CShadedFrame frame;
    frame.SetCaptionFonts(QFont(QStringLiteral("DejaVu Sans"), 9), QFont(QStringLiteral("DejaVu Sans"), 8));
    frame.SetCaptionRect(QRect(0, 0, 100, 18));
    frame.ResetCaption();
    EXPECT_FALSE(frame.HasCaptionFonts());
    EXPECT_TRUE(frame.GetCaptionRect().isNull());
    // A palette change does the same.
    frame.SetCaptionFonts(QFont(), QFont());
    QPalette palette = frame.palette();
    palette.setColor(QPalette::Window, Qt::darkGray);
    // Setting a changed palette sends the widget a change event directly, so the fonts are already
    // gone when the next line asks.
    frame.setPalette(palette);
    EXPECT_FALSE(frame.HasCaptionFonts());
}

TEST(ShadedFrame, RestoredWithTheToolBarDockedAndFloating)
{
    ui::RegisterBitmapResources(AfxGetResourceHandle(), QStringLiteral("station-ui-test"));
    StoreAll({"10", "20", "650", "420", "0"});
    CShadedFrame frame;
    frame.SetTitle(QStringLiteral("Scan Station"));
    auto* bar = new CToolBarEx(&frame);
    // The separator takes up an entry of its own, so five ids are passed for four buttons.
    const UINT ids[] = {100, 101, ID_SEPARATOR, 102, 103};
    bar->SetButtons(ids, 5);
    ASSERT_TRUE(bar->LoadBitmap(AfxGetResourceHandle(), 300));
    frame.addToolBar(bar);
    auto* view = new QTextEdit;
    view->setPlainText(QStringLiteral("Design 4711, screen 1 of 4"));
    frame.GetMdiArea()->addSubWindow(view)->setWindowTitle(QStringLiteral("design.grt"));
    frame.show();
    // The view's parent is the sub window that addSubWindow wrapped around it, and that has to be
    // shown separately.
    view->parentWidget()->show();
    testing_ui::DeliverPosted();
    EXPECT_FALSE(bar->isFloating());
    testing_ui::SaveScreenshot(&frame, QStringLiteral("frame_restored_tool_bar_docked"));

    // Floating: the bar as a window of its own, without its gripper.
    frame.removeToolBar(bar);
    // Qt::Tool turns the bar into a top-level window. Changing the parent hides a widget, hence
    // the show below, and the move now takes screen coordinates, hence the frame's own position as
    // the base.
    bar->setParent(&frame, Qt::Tool);
    bar->move(frame.geometry().topLeft() + QPoint(100, 100));
    bar->show();
    testing_ui::DeliverPosted();
    EXPECT_TRUE(bar->isFloating());
    testing_ui::SaveScreenshot(bar, QStringLiteral("frame_tool_bar_floating"));
    testing_ui::SaveScreenshot(&frame, QStringLiteral("frame_restored_without_tool_bar"));
    ui::UnregisterBitmapResources(AfxGetResourceHandle());
}

}  // namespace
