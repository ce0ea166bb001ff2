/*
 * Checks how Win32 values turn into their Qt counterparts: key codes, colours, system colours and
 * bitmaps. Keys and colours are run through both directions from one table, so an entry that
 * converts well one way but not back is caught. Unknown input is checked as well and must give a
 * neutral answer, 0 or a null pixmap. The palette and pixmap tests need a running QApplication,
 * which is not created here.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>

#include "platform/ui/qt/BitmapResources.h"
#include "platform/ui/qt/Colors.h"
#include "platform/ui/qt/Keys.h"
#include "platform/win32/Keys.h"
#include "testing/ui/UiTesting.h"

namespace {

TEST(Keys, TableGoesBothWays)
{
    const struct {
        int qt;
        int vk;
    } cases[] = {
        {Qt::Key_Backspace, VK_BACK}, {Qt::Key_Tab, VK_TAB},       {Qt::Key_Return, VK_RETURN},
        {Qt::Key_PageUp, VK_PRIOR},   {Qt::Key_PageDown, VK_NEXT}, {Qt::Key_Up, VK_UP},
        {Qt::Key_Down, VK_DOWN},      {Qt::Key_Right, VK_RIGHT},   {Qt::Key_Delete, VK_DELETE},
        {Qt::Key_F1, VK_F1},          {Qt::Key_F12, VK_F12},       {Qt::Key_A, 'A'},
        {Qt::Key_7, '7'},             {Qt::Key_Escape, VK_ESCAPE},
    };
    // The failing key is streamed as a number, since the loop would otherwise not tell which row
    // broke.
    for (const auto& c : cases) {
        EXPECT_EQ(ui::VirtualKeyFromQtKey(c.qt), c.vk) << c.qt;
        EXPECT_EQ(ui::QtKeyFromVirtualKey(c.vk), c.qt) << c.vk;
    }
    // Enter on the keypad maps one way only: it shares VK_RETURN with Key_Return, and the way back
    // gives Key_Return.
    EXPECT_EQ(ui::VirtualKeyFromQtKey(Qt::Key_Enter), VK_RETURN);
    EXPECT_EQ(ui::VirtualKeyFromQtKey(Qt::Key_Launch0), 0);
    EXPECT_EQ(ui::QtKeyFromVirtualKey(0xFF), 0);
}

TEST(Colors, ColorRefIsBlueGreenRed)
{
    // A COLORREF holds red in its lowest byte, so 0x0000FF is pure red and 0xFF0000 pure blue.
    // Those two rows would fail if the bytes were swapped, while 0x808080 reads the same in either
    // order.
    const struct {
        COLORREF ref;
        QColor color;
    } cases[] = {
        {0x0000FF, QColor(255, 0, 0)}, {0xFF00FF, QColor(255, 0, 255)}, {0x808080, QColor(128, 128, 128)},
        {0x00FF00, QColor(0, 255, 0)}, {0xFF0000, QColor(0, 0, 255)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ui::ColorFromColorRef(c.ref), c.color) << std::hex << c.ref;
        EXPECT_EQ(ui::ColorRefFromColor(c.color), c.ref) << std::hex << c.ref;
    }
}

TEST(Colors, SystemColoursComeFromThePalette)
{
    // The expected values are read from the palette at run time and not written as constants, so
    // the test holds under whichever style or theme is active.
    const QPalette p = QApplication::palette();
    const struct {
        int index;
        QPalette::ColorRole role;
    } cases[] = {
        {COLOR_BTNFACE, QPalette::Button},      {COLOR_BTNHIGHLIGHT, QPalette::Light},
        {COLOR_BTNSHADOW, QPalette::Dark},      {COLOR_3DLIGHT, QPalette::Midlight},
        {COLOR_HIGHLIGHT, QPalette::Highlight}, {COLOR_HIGHLIGHTTEXT, QPalette::HighlightedText},
        {COLOR_WINDOW, QPalette::Base},         {COLOR_WINDOWTEXT, QPalette::Text},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ui::GetSysColor(c.index), ui::ColorRefFromColor(p.color(QPalette::Active, c.role))) << c.index;
    EXPECT_EQ(ui::GetSysColor(9999), 0u);
}

TEST(BitmapResources, UnknownModulesAndIdsGiveNull)
{
    // A made-up handle that serves as a key for the registration and points to no real module.
    auto* module = reinterpret_cast<HINSTANCE>(0x1234);
    EXPECT_TRUE(ui::LoadBitmap(module, 100).isNull());
    // A registered prefix without a matching resource must give the same null bitmap as an
    // unregistered module.
    ui::RegisterBitmapResources(module, QStringLiteral(":/no-such-prefix/"));
    EXPECT_TRUE(ui::LoadBitmap(module, 100).isNull());
    // The registration is undone so that later tests do not find this module.
    ui::UnregisterBitmapResources(module);
}

TEST(BitmapResources, SystemBitmapsForTheirIdsOnly)
{
    // Side by side in one row, for the screenshot.
    QWidget row;
    auto* layout = new QHBoxLayout(&row);
    for (UINT id : {OBM_UPARROW, OBM_DNARROW, OBM_LFARROW, OBM_RGARROW, OBM_CHECK, OBM_CLOSE}) {
        const QPixmap bitmap = ui::LoadSystemBitmap(id);
        EXPECT_FALSE(bitmap.isNull()) << id;
        auto* label = new QLabel(&row);
        label->setPixmap(bitmap);
        layout->addWidget(label);
    }
    EXPECT_TRUE(ui::LoadSystemBitmap(1).isNull());
    row.show();
    testing_ui::SaveScreenshot(&row, QStringLiteral("system_bitmaps"));
}

}  // namespace
