// SPLASH32 shown offscreen: the record STARTUP_InitDLL leaves, the default splash and its
// notice year, text cuts, fit to picture, unreadable picture files, the timeout and the
// remembered splash; a program with its own application object drives the exports.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <cstring>
#include <string>

#include "Station/splash32/Splash32.h"
#include "platform/ui/qt/ControlIds.h"
#include "platform/ui/qt/QtWindow.h"
#include "platform/win32/DataRoot.h"
#include "platform/win32/Display.h"
#include "platform/win32/Gdi.h"
#include "testing/clock/VirtualClock.h"
#include "testing/ui/UiTesting.h"

namespace {

// Drives the exports against real windows and inspects the result through the widgets behind the
// handles. Item labels are fetched by control id, and splashes that return no handle are found
// among the visible top-level widgets. Closing only schedules deletion, so tests call Settle
// before they check that a window is gone. The fixture's destructor closes what a test left open,
// since the remembered handle and the widget list are shared by the whole process.
QLabel* ItemOf(QWidget* splash, int id) { return qobject_cast<QLabel*>(ui::GetDlgItem(splash, id)); }

QWidget* SplashOf(HWND handle) { return ui::QtWindow::WidgetOf(handle); }

// The splashes on screen now.
QList<QWidget*> Splashes()
{
    QList<QWidget*> found;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        // The dialog's constructor sets this object name. A closed splash still waiting for
        // deletion is hidden and so is not counted.
        if (w->objectName() == QLatin1String("CStartupDlg") && w->isVisible())
            found << w;
    }
    return found;
}

// Lets closed splashes go (they delete themselves later).
void Settle()
{
    testing_ui::DeliverPosted();
    // Deferred deletions have to be requested by type here, as an ordinary round of event
    // processing outside a running event loop leaves them queued.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class SplashTest : public testing::Test {
protected:
    ~SplashTest() override
    {
        // Hide reaches only the remembered splash; the loop below takes timed ones and those whose
        // handle was replaced.
        STARTUP_HideStartup();
        for (QWidget* w : Splashes())
            w->close();
        Settle();
    }
};

TEST_F(SplashTest, InitDLLLeavesOnlyTheModuleAndTheRightsLine)
{
    STARTUPPARAMS params;
    // A non-zero pattern shows that InitDLL clears the record itself and does not rely on the
    // caller.
    std::memset(&params, 0x5A, sizeof params);
    ASSERT_EQ(1, STARTUP_InitDLL(&params));
    EXPECT_EQ(STARTUP_GetResourceHandle(), params.hResourceModule);
    EXPECT_NE(nullptr, params.hResourceModule);
    EXPECT_GT(std::strlen(params.szRights), 10u);
    STARTUPPARAMS zero;
    std::memset(&zero, 0, sizeof zero);
    zero.hResourceModule = params.hResourceModule;
    std::memcpy(zero.szRights, params.szRights, sizeof zero.szRights);
    // memcmp also compares padding bytes, which works because both records were filled by memset
    // over their full size.
    EXPECT_EQ(0, std::memcmp(&zero, &params, sizeof zero)) << "everything else is zero";
    EXPECT_EQ(0, STARTUP_InitDLL(nullptr));

    QWidget* splash = SplashOf(STARTUP_ShowStartup(&params));
    ASSERT_NE(nullptr, splash);
    for (int id : {1003, 1004, 1005, 1006, 1007, 1008, 1009, 1010})
        EXPECT_FALSE(ItemOf(splash, id)->isVisible()) << id;
    QLabel* rights = ItemOf(splash, 1001);
    EXPECT_TRUE(rights->isVisible());
    EXPECT_EQ(QString::fromUtf8(params.szRights), rights->text());
    // The zeroed record gives bLightFont 0, hence bold, and nTextColor 0, hence black.
    EXPECT_EQ(QFont::Bold, rights->font().weight());
    EXPECT_EQ(QColor(Qt::black), rights->palette().color(QPalette::WindowText));
    EXPECT_TRUE(ItemOf(splash, 1002)->pixmap().isNull()) << "bitmap 0: no picture";
    testing_ui::SaveScreenshot(splash, QStringLiteral("init-dll"));
    EXPECT_EQ(nullptr, STARTUP_ShowStartup(nullptr));
}

TEST_F(SplashTest, TheDefaultSplashShowsTheProgramAndTheYear)
{
    testing_support::ScopedVirtualClock clock;
    // The years 2026 to 2030 take 1826 days with leap year 2028, which leaves 174 days: 24 June
    // 2031. The uint64_t factor comes first so that the product of 1.728e17 nanoseconds is
    // computed in 64 bits.
    clock.Advance(uint64_t{2000} * 86400 * 1000000000ull);  // 2026-01-01 + 2000 days: mid 2031
    QWidget* splash = SplashOf(STARTUP_ShowStartupWithDefaultBitmap("Engraving Station", ""));
    ASSERT_NE(nullptr, splash);
    EXPECT_TRUE(splash->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(splash->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_FALSE(ItemOf(splash, 1007)->isVisible()) << "an empty version hides its item";
    EXPECT_EQ(QStringLiteral("Engraving Station"), ItemOf(splash, 1003)->text());
    EXPECT_FALSE(ItemOf(splash, 1002)->pixmap().isNull()) << "bitmap 405";
    EXPECT_TRUE(ItemOf(splash, 1002)->hasScaledContents());
    EXPECT_TRUE(ItemOf(splash, 1008)->text().contains(QStringLiteral("2031"))) << ItemOf(splash, 1008)->text().toStdString();
    for (int id : {1001, 1003, 1008})
        EXPECT_EQ(QColor(Qt::white), ItemOf(splash, id)->palette().color(QPalette::WindowText)) << id;
    // Eight pixels above the bottom edge is clear of the 4-pixel bevel, and the picture item ends
    // at unit 119 of 145, so the dialog's grey background shows here.
    EXPECT_EQ(RGB(0xC0, 0xC0, 0xC0), testing_ui::PixelAt(splash, splash->width() / 2, splash->height() - 8));
    testing_ui::SaveScreenshot(splash, QStringLiteral("default"));
}

TEST_F(SplashTest, TextsAreCutToTheirFieldsOnCharacterBoundaries)
{
    const std::string sixty(60, 'P');
    QWidget* splash = SplashOf(STARTUP_ShowStartupEx(STARTUP_GetResourceHandle(), 405, sixty.c_str(), "V 1.0", 0));
    ASSERT_NE(nullptr, splash);
    EXPECT_EQ(QString(49, QLatin1Char('P')), ItemOf(splash, 1003)->text());
    EXPECT_EQ(QStringLiteral("V 1.0"), ItemOf(splash, 1007)->text());

    // 48 letters and a two-byte character: the character does not fit in 49 bytes whole.
    const std::string accented = std::string(48, 'a') + "\xC3\xA9";
    // The text is 48 + 2 = 50 bytes, so a plain cut at 49 would split the last character. The null
    // version leaves its field empty.
    splash = SplashOf(STARTUP_ShowStartupEx(STARTUP_GetResourceHandle(), 405, accented.c_str(), nullptr, 0));
    ASSERT_NE(nullptr, splash);
    EXPECT_EQ(QString(48, QLatin1Char('a')), ItemOf(splash, 1003)->text());

    // A record whose fields have no NUL: each is read to its size - 1; broken bytes are shown
    // as replacement characters.
    STARTUPPARAMS params;
    STARTUP_InitDLL(&params);
    // All 80 bytes are filled, so no NUL remains and 79 characters are expected below.
    std::memset(params.szLine1004, 'x', sizeof params.szLine1004);
    // Six bytes: four valid characters, the invalid byte 0xFF and the literal's NUL.
    std::memcpy(params.szLine1005, "bad \xFF", 6);
    splash = SplashOf(STARTUP_ShowStartup(&params));
    ASSERT_NE(nullptr, splash);
    EXPECT_EQ(QString(79, QLatin1Char('x')), ItemOf(splash, 1004)->text());
    EXPECT_EQ(QStringLiteral("bad \uFFFD"), ItemOf(splash, 1005)->text());
}

// Writes a w x h BMP into the data root and returns its path.
std::string WriteBmp(const char* name, int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb(40 + x * 200 / w, 90, 60 + y * 180 / h));
    const std::string path = (win32::DataRoot() / name).string();
    EXPECT_TRUE(image.save(QString::fromStdString(path), "BMP"));
    return path;
}

TEST_F(SplashTest, FitToPictureTakesThePicturesSize)
{
    STARTUPPARAMS params;
    STARTUP_InitDLL(&params);
    const std::string path = WriteBmp("picture.bmp", 300, 200);
    std::strcpy(params.szPictureFile, path.c_str());
    // The dialog compares with exactly 1, and fits only when a picture was loaded.
    params.bFitToPicture = 1;
    std::strcpy(params.szProgram, "Flexo Station");
    std::strcpy(params.szVersion, "2.4");
    std::strcpy(params.szLine1004, "Line 1004");
    std::strcpy(params.szNotice, "Notice");
    std::strcpy(params.szLine1010, "Line 1010");
    ASSERT_TRUE(STARTUP_WithPictureName(&params, 0));
    // The export returns only TRUE or FALSE, so the window has to be looked up.
    ASSERT_EQ(1, Splashes().size());
    QWidget* splash = Splashes().first();
    EXPECT_EQ(QSize(300, 200), splash->size());
    EXPECT_EQ(QRect(0, 0, 300, 200), ItemOf(splash, 1002)->geometry());
    const int frame = GetSystemMetrics(SM_CXDLGFRAME);
    for (int id = 1004; id <= 1010; ++id) {
        const QRect r = ItemOf(splash, id)->geometry();
        // QRect's right() is x + width - 1, which is why the dialog moves it to w - 3 * frame - 1.
        // Items hidden for lack of text are moved too, so the whole id range can be checked.
        EXPECT_EQ(300 - 3 * frame, r.x() + r.width()) << id;
    }
    const QRect rights = ItemOf(splash, 1001)->geometry();
    EXPECT_EQ(200 - frame, rights.y() + rights.height());
    testing_ui::SaveScreenshot(splash, QStringLiteral("fit-to-picture"));
}

TEST_F(SplashTest, UnreadablePictureFilesShowNothing)
{
    const std::string notImage = (win32::DataRoot() / "notes.bmp").string();
    {
        // The inner scope closes the file, so its bytes are written out before the splash reads
        // it.
        QFile file(QString::fromStdString(notImage));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("this is no picture");
    }
    // A BMP header that claims 60000 x 60000 pixels.
    const std::string huge = WriteBmp("huge.bmp", 4, 4);
    {
        QFile file(QString::fromStdString(huge));
        // ReadWrite keeps the valid BMP in place; WriteOnly would truncate it.
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // In a BMP header the width is at offset 18 and the height follows at 22, so two 4-byte
        // writes replace both. The claim becomes 3.6 billion pixels, far beyond QImageReader's
        // allocation limit.
        file.seek(18);
        const qint32 side = 60000;
        file.write(reinterpret_cast<const char*>(&side), 4);
        file.write(reinterpret_cast<const char*>(&side), 4);
    }
    for (const std::string& path : {(win32::DataRoot() / "missing.bmp").string(), notImage, huge}) {
        STARTUPPARAMS params;
        STARTUP_InitDLL(&params);
        std::strcpy(params.szPictureFile, path.c_str());
        EXPECT_FALSE(STARTUP_WithPictureName(&params, 0)) << path;
        EXPECT_EQ(nullptr, STARTUP_ShowStartup(nullptr));
    }
    Settle();
    EXPECT_TRUE(Splashes().isEmpty());
    STARTUPPARAMS empty;
    STARTUP_InitDLL(&empty);
    // Refused before a dialog is made, as InitDLL leaves the file name empty.
    EXPECT_FALSE(STARTUP_WithPictureName(&empty, 0)) << "no picture file named";
}

TEST_F(SplashTest, ATimedSplashClosesByItsTimerAndTheRememberedOneByHide)
{
    STARTUPPARAMS params;
    STARTUP_InitDLL(&params);
    std::strcpy(params.szProgram, "Remembered");
    // QPointer turns null when the widget is destroyed, which is how this test tells deletion from
    // mere hiding.
    QPointer<QWidget> remembered = SplashOf(STARTUP_ShowStartup(&params));
    ASSERT_FALSE(remembered.isNull());

    // The record can be reused because the first dialog keeps its own copy.
    params.nBitmapID = 405;
    std::strcpy(params.szProgram, "Timed");
    EXPECT_EQ(0, STARTUP_WithPictureID(&params, 3));
    QPointer<QWidget> timed;
    // The export returns 0 even on success, so the timed splash is found as the visible one that
    // is not remembered.
    for (QWidget* w : Splashes())
        if (w != remembered)
            timed = w;
    ASSERT_FALSE(timed.isNull());
    // The timer is a child of the dialog and carries its number as object name.
    auto* timer = timed->findChild<QTimer*>(QStringLiteral("1000"));
    ASSERT_NE(nullptr, timer);
    EXPECT_TRUE(timer->isActive());
    // The timeout is given in seconds: 3 * 1000 ms.
    EXPECT_EQ(3000, timer->interval());

    EXPECT_EQ(1, STARTUP_HideStartup());
    Settle();
    EXPECT_TRUE(remembered.isNull()) << "hide closes the remembered splash";
    ASSERT_FALSE(timed.isNull()) << "hide leaves the timed one";

    // A new remembered splash, then the timed one's timer fires.
    remembered = SplashOf(STARTUP_ShowStartup(&params));
    // Restarting with interval 0 fires the real timeout path as soon as events are processed,
    // without a wait of three seconds.
    timer->start(0);
    // Either outcome ends the wait, since the closed window may be hidden or already deleted when
    // the condition is checked.
    EXPECT_TRUE(QTest::qWaitFor([&] { return timed.isNull() || !timed->isVisible(); }));
    Settle();
    EXPECT_TRUE(timed.isNull());
    ASSERT_FALSE(remembered.isNull()) << "the timer leaves the remembered splash";
    STARTUP_HideStartup();
    Settle();
    EXPECT_TRUE(remembered.isNull()) << "still remembered after the other splash went";
    // The second hide finds a null handle, closes nothing and still returns 1.
    EXPECT_EQ(1, STARTUP_HideStartup()) << "nothing remembered: nothing to do";
}

TEST_F(SplashTest, TheLightFontSplash)
{
    STARTUPPARAMS params;
    STARTUP_InitDLL(&params);
    params.nBitmapID = 405;
    params.bLightFont = 1;
    params.nTextColor = 1;
    std::strcpy(params.szProgram, "Screen Station");
    std::strcpy(params.szVersion, "Version 3.1");
    std::strcpy(params.szLine1004, "Rotary screens and sleeves");
    std::strcpy(params.szLine1005, "Loading setup");
    std::strcpy(params.szLine1009, "Machine: 7032");
    QWidget* splash = SplashOf(STARTUP_ShowStartup(&params));
    ASSERT_NE(nullptr, splash);
    // A non-zero bLightFont selects the thin weight for the text lines; the program and version
    // items use Arial instead.
    EXPECT_EQ(QFont::Thin, ItemOf(splash, 1004)->font().weight());
    EXPECT_EQ(QStringLiteral("MS Sans Serif"), ItemOf(splash, 1004)->font().family());
    testing_ui::SaveScreenshot(splash, QStringLiteral("light-font"));
    MSG msg{};
    EXPECT_FALSE(STARTUP_PreTranslateMessage(&msg));
    // Returning from this call shows that the idle loop comes to an end.
    STARTUP_OnIdle();
}

}  // namespace
