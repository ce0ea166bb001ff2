/*
 * Checks, mostly by reading painted pixels back, what the bitmap button, the bitmap static and the
 * LED display show on real widgets, and which packed bitmap blocks can be decoded. Small dialog
 * structs build an owner window with numbered children; a control is attached to a child by its
 * id, given an image or a text, and the child's pixels are compared. The LED tests also count
 * repaints. The dialog is declared before the control in these tests, so the control is destroyed
 * before the widget it is attached to.
 */
#include <gtest/gtest.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include <cstring>
#include <vector>

#include "Station/StationUIBase/qt/BitmapButtonEx.h"
#include "Station/StationUIBase/qt/BitmapStatic.h"
#include "Station/StationUIBase/qt/LEDControl.h"
#include "Station/StationUIBase/qt/detail/PackedDib.h"
#include "platform/mfc/ModuleState.h"
#include "platform/ui/qt/BitmapResources.h"
#include "platform/ui/qt/ControlIds.h"
#include "platform/win32/ByteOrder.h"
#include "testing/ui/UiTesting.h"

namespace {

using testing_ui::PixelAt;

// A COLORREF keeps red in its low byte and blue in its third (0x00BBGGRR), so 0xFF0000 in the
// tests below is blue and 0x0000FF is red. These four are greys and read the same either way.
constexpr COLORREF kFace = 0xC0C0C0;
constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kGrey = 0x808080;
constexpr COLORREF kBlack = 0x000000;

class BitmapControls : public testing::Test {
protected:
    // The bitmaps are registered anew for each test and dropped after it, so no test leans on what
    // another one registered.
    void SetUp() override { ui::RegisterBitmapResources(AfxGetResourceHandle(), QStringLiteral("station-ui-test")); }
    void TearDown() override { ui::UnregisterBitmapResources(AfxGetResourceHandle()); }
};

// A machine-panel button of the engraving station: its own face colour and a caption.
class PanelButton : public CBitmapButtonEx {
public:
    COLORREF GetBackColor() override { return 0x00C000; }
    // The caption is centred, which leaves the area near the corners free for reading the plain
    // face colour.
    void DrawExtra(QPainter& painter, const QRect& rect) override
    {
        painter.setPen(Qt::black);
        painter.drawText(rect, Qt::AlignCenter | Qt::TextSingleLine, QStringLiteral("ON"));
    }
};

// An owner window with one 60 x 40 button under id 358, the id by which the tests attach their
// control. Pixel probes use the button's own coordinates, so its last column is 59 and its last
// row 39.
struct ButtonDialog {
    ButtonDialog()
    {
        owner.resize(120, 60);
        button = new QPushButton(&owner);
        button->setGeometry(10, 10, 60, 40);
        ui::SetDlgCtrlID(button, 358);
        owner.show();
    }
    testing_ui::UserMessageRecorder owner;
    // Deleted by its parent, the owner; nothing here may delete it.
    QPushButton* button;
};

TEST_F(BitmapControls, ButtonWithoutBitmapsDrawsFaceAndEdges)
{
    ButtonDialog d;
    CBitmapButtonEx control;
    ASSERT_TRUE(control.SubclassDlgItem(358, &d.owner));
    // Neither id is registered, so the load fails and the button must still paint its face and
    // edges without a picture.
    EXPECT_FALSE(control.LoadBitmaps(999, 998, FALSE));
    EXPECT_EQ(control.GetBitmapSize(), QSize(0, 0));
    const struct {
        const char* name;
        bool down;
        COLORREF topLeft, centre, rightEdge;
    } cases[] = {
        {"up", false, kWhite, kFace, kGrey},
        {"down", true, kGrey, kFace, kBlack},  // no right edge: the face's outline shows
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Sets the pressed look directly, without a mouse click, so one widget can be read in both
        // states.
        d.button->setDown(c.down);
        EXPECT_EQ(PixelAt(d.button, 1, 1), c.topLeft);
        EXPECT_EQ(PixelAt(d.button, 30, 1), c.topLeft);
        EXPECT_EQ(PixelAt(d.button, 1, 20), c.topLeft);
        EXPECT_EQ(PixelAt(d.button, 30, 20), c.centre);
        // Column 59 here and row 39 below are the outermost right and bottom lines, while the
        // probes above lie one pixel inside the top and left.
        EXPECT_EQ(PixelAt(d.button, 59, 20), c.rightEdge);
        EXPECT_EQ(PixelAt(d.button, 30, 39), c.rightEdge);
    }
    d.button->setDown(false);
    testing_ui::SaveScreenshot(d.button, QStringLiteral("bitmap_button_no_bitmaps"));
}

TEST_F(BitmapControls, ButtonShowsItsBitmapCentredByState)
{
    ButtonDialog d;
    // The constructor alone already loads a normal picture, as the size shows before LoadBitmaps
    // adds a pressed one.
    CBitmapButtonEx control(101, FALSE);
    EXPECT_EQ(control.GetBitmapSize(), QSize(23, 22));
    ASSERT_TRUE(control.LoadBitmaps(101, 102, FALSE));
    ASSERT_TRUE(control.SubclassDlgItem(358, &d.owner));
    // The bitmap's point (11, 16) lies in its arrow; centred: x = (60 - 23) / 2, y = (40 - 22) / 2.
    const int x = (60 - 23) / 2 + 11, y = (40 - 22) / 2 + 16;
    // With integer division the image starts at x = 18, y = 9, so the probe is (29, 25). The
    // colour is blue here and dark blue once pressed, which tells the two bitmaps apart.
    EXPECT_EQ(PixelAt(d.button, x, y), 0xFF0000u);
    testing_ui::SaveScreenshot(d.button, QStringLiteral("bitmap_button_normal"));
    d.button->setDown(true);
    EXPECT_EQ(PixelAt(d.button, x, y), 0x800000u);
    testing_ui::SaveScreenshot(d.button, QStringLiteral("bitmap_button_pressed"));
}

TEST_F(BitmapControls, SixteenPixelBitmapsSitCentredAndPressedSinks)
{
    // 103: blue with a yellow top-left quarter; 104: dark red with a yellow bottom-right quarter.
    ButtonDialog d;
    CBitmapButtonEx control;
    ASSERT_TRUE(control.LoadBitmaps(103, 104, FALSE));
    EXPECT_EQ(control.GetBitmapSize(), QSize(16, 16));
    ASSERT_TRUE(control.SubclassDlgItem(358, &d.owner));
    // Gives left = 22 and top = 12: the image covers columns 22 to 37 and rows 12 to 27 in both
    // states. It does not move when the button is pressed; only the picture and the edge colours
    // change.
    const int left = (60 - 16) / 2, top = (40 - 16) / 2;
    const struct {
        const char* name;
        bool down;
        COLORREF topLeftQuarter, bottomRightQuarter, edgeTop, edgeLeft;
    } cases[] = {
        {"normal", false, 0x00FFFF, 0xFF0000, kWhite, kWhite},
        {"pressed", true, 0x000080, 0x00FFFF, kGrey, kGrey},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        d.button->setDown(c.down);
        EXPECT_EQ(PixelAt(d.button, left, top), c.topLeftQuarter);
        EXPECT_EQ(PixelAt(d.button, left + 15, top + 15), c.bottomRightQuarter);
        // The face shows just outside the image on every side.
        EXPECT_EQ(PixelAt(d.button, left - 1, top), kFace);
        // Column left + 16 = 38 is the first one right of the image. A picture placed one pixel
        // off, or scaled, would fail one of these four probes.
        EXPECT_EQ(PixelAt(d.button, left + 16, top + 15), kFace);
        EXPECT_EQ(PixelAt(d.button, left, top - 1), kFace);
        EXPECT_EQ(PixelAt(d.button, left + 15, top + 16), kFace);
        // Row 0 and column 0 are the outermost edge lines, white when up and grey when down.
        EXPECT_EQ(PixelAt(d.button, 30, 0), c.edgeTop);
        EXPECT_EQ(PixelAt(d.button, 0, 20), c.edgeLeft);
        testing_ui::SaveScreenshot(d.button, QStringLiteral("bitmap_button_16px_%1").arg(c.name));
    }
}

// One control takes all the loads in turn, so a failing row also shows that the pictures of the
// row before are dropped: after 101 and 102 give 23 x 22, a missing pressed bitmap brings the size
// back to 0 x 0. The last row asks for module ids as system bitmaps, which must fail too.
TEST_F(BitmapControls, LoadBitmapsFailsWhenEitherIsMissing)
{
    CBitmapButtonEx control;
    const struct {
        UINT normal, pressed;
        BOOL system;
        BOOL loaded;
        QSize size;
    } cases[] = {
        {101, 102, FALSE, TRUE, QSize(23, 22)},
        {101, 999, FALSE, FALSE, QSize(0, 0)},
        {999, 101, FALSE, FALSE, QSize(0, 0)},
        {OBM_UPARROW, OBM_DNARROW, TRUE, TRUE, ui::LoadSystemBitmap(OBM_UPARROW).size()},
        {0x10000u | OBM_CHECK, OBM_CLOSE, TRUE, TRUE, ui::LoadSystemBitmap(OBM_CHECK).size()},  // low 16 bits
        {101, 102, TRUE, FALSE, QSize(0, 0)},
    };
    for (const auto& c : cases) {
        // The reported size is that of the normal bitmap, hence the expected system sizes are
        // taken from the first id of the pair.
        EXPECT_EQ(control.LoadBitmaps(c.normal, c.pressed, c.system), c.loaded) << c.normal;
        EXPECT_EQ(control.GetBitmapSize(), c.size) << c.normal;
    }
}

TEST_F(BitmapControls, SubclassDrawsItsOwnFace)
{
    ButtonDialog d;
    PanelButton control;
    ASSERT_TRUE(control.SubclassDlgItem(358, &d.owner));
    // Six pixels in from the corner lies inside the edges and clear of the centred caption, so the
    // overridden face colour shows there.
    EXPECT_EQ(PixelAt(d.button, 6, 6), 0x00C000u);
    testing_ui::SaveScreenshot(d.button, QStringLiteral("bitmap_button_subclass"));
    // No child has the id 4711, so attaching reports failure.
    EXPECT_FALSE(PanelButton().SubclassDlgItem(4711, &d.owner));
}

// A packed DIB of 2 x 2 pixels, 24 bits, bottom-up: bottom row red, green; top row blue, white.
std::vector<uint8_t> SmallDib()
{
    // Two pixels of 3 bytes make 6, padded to 8 a row, so the block has 40 + 16 = 56 bytes. The
    // zero fill also supplies the fields not written below: no compression and no colour table.
    std::vector<uint8_t> dib(40 + 2 * 8, 0);
    win32::WriteLittleEndian<uint32_t>(&dib[0], 40);
    win32::WriteLittleEndian<int32_t>(&dib[4], 2);
    win32::WriteLittleEndian<int32_t>(&dib[8], 2);
    win32::WriteLittleEndian<uint16_t>(&dib[12], 1);
    win32::WriteLittleEndian<uint16_t>(&dib[14], 24);
    const uint8_t rows[2][6] = {{0, 0, 255, 0, 255, 0}, {255, 0, 0, 255, 255, 255}};  // B, G, R
    std::memcpy(&dib[40], rows[0], 6);
    // The second row starts at 48, not 46, because of the two padding bytes. With a positive
    // height the row stored first is the bottom one.
    std::memcpy(&dib[48], rows[1], 6);
    return dib;
}

// Makes a global memory block of `size` bytes with the start of `bytes` in it. A smaller size cuts
// the bitmap short, a larger one would leave zeros at the end. Once passed to SetDIB the block
// belongs to the control, so the tests do not free it.
HGLOBAL BlockOf(const std::vector<uint8_t>& bytes, size_t size)
{
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    // A movable block's handle is not an address; the bytes can be reached only between lock and
    // unlock.
    std::memcpy(GlobalLock(block), bytes.data(), std::min(size, bytes.size()));
    GlobalUnlock(block);
    return block;
}

// An owner window with one label of the given size under id 500. The label is the drawing area of
// the bitmap static, and the owner deletes it.
struct StaticDialog {
    explicit StaticDialog(QSize size)
    {
        owner.resize(160, 120);
        label = new QLabel(&owner);
        label->setGeometry(10, 10, size.width(), size.height());
        ui::SetDlgCtrlID(label, 500);
        owner.show();
    }
    testing_ui::UserMessageRecorder owner;
    QLabel* label;
};

TEST_F(BitmapControls, StaticStretchesOnlyWhenAskedOrTooSmall)
{
    // The quarters measure 20 x 15 each, so (30, 20) lies in the bottom-right one at full size.
    const QPixmap quarters = ui::LoadBitmap(AfxGetResourceHandle(), 201);  // 40 x 30
    ASSERT_FALSE(quarters.isNull());
    const struct {
        const char* name;
        QSize client;
        BOOL stretch;
        QPoint probe;
        COLORREF seen;
    } cases[] = {
        {"unscaled", QSize(80, 60), FALSE, QPoint(30, 20), 0x00FFFF},   // yellow quarter in place
        {"stretched", QSize(80, 60), TRUE, QPoint(30, 20), 0x0000FF},   // red quarter grown
        {"smaller", QSize(20, 15), FALSE, QPoint(15, 10), 0x00FFFF},    // shrunk to fit
    };
    // Stretched to 80 x 60, the probe (30, 20) shows source point (15, 10), in the red top-left
    // quarter. Shrunk to 20 x 15, the probe (15, 10) shows source point (30, 20), in the yellow
    // one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StaticDialog d(c.client);
        CBitmapStatic control(c.stretch);
        ASSERT_TRUE(control.SubclassDlgItem(500, &d.owner));
        control.SetBitmap(quarters);
        EXPECT_EQ(PixelAt(d.label, c.probe.x(), c.probe.y()), c.seen);
        testing_ui::SaveScreenshot(d.label, QStringLiteral("bitmap_static_%1").arg(c.name));
    }
}

// A 20 x 20 bitmap of four 10 x 10 quarters: red, green / blue, yellow.
QPixmap Quarters20()
{
    QImage image(20, 20, QImage::Format_RGB32);
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 20; ++x) {
            const QRgb colours[2][2] = {{qRgb(255, 0, 0), qRgb(0, 255, 0)}, {qRgb(0, 0, 255), qRgb(255, 255, 0)}};
            // Integer division picks the quarter: x = 12, y = 3 gives row 0, column 1, green.
            image.setPixel(x, y, colours[y / 10][x / 10]);
        }
    }
    return QPixmap::fromImage(image);
}

TEST_F(BitmapControls, TwentyPixelBitmapInLargerAndSmallerStatics)
{
    constexpr COLORREF red = 0x0000FF, green = 0x00FF00, blue = 0xFF0000, yellow = 0x00FFFF;
    struct Probe {
        int x, y;
        COLORREF seen;
    };
    // A client area of 10 halves the bitmap with or without the stretch flag, so both cases share
    // these probes: (7, 2) shows source point (14, 4), green.
    const std::vector<Probe> small = {{2, 2, red}, {7, 2, green}, {2, 7, blue}, {7, 7, yellow}};
    const struct {
        const char* name;
        int client;
        BOOL stretch;
        std::vector<Probe> probes;
    } cases[] = {
        {"40 unscaled", 40, FALSE, {{5, 5, red}, {15, 5, green}, {5, 15, blue}, {15, 15, yellow}}},
        {"40 stretched", 40, TRUE, {{5, 5, red}, {15, 15, red}, {25, 5, green}, {5, 25, blue}, {35, 35, yellow}}},
        {"10 without the stretch flag", 10, FALSE, small},
        {"10 stretched", 10, TRUE, small},
    };
    // Point (15, 15) tells the two 40-pixel cases apart: unscaled it lies in the yellow quarter,
    // doubled it shows source point (7, 7), which is red.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StaticDialog d(QSize(c.client, c.client));
        CBitmapStatic control(c.stretch);
        ASSERT_TRUE(control.SubclassDlgItem(500, &d.owner));
        control.SetBitmap(Quarters20());
        for (const Probe& p : c.probes)
            EXPECT_EQ(PixelAt(d.label, p.x, p.y), p.seen) << p.x << "," << p.y;
        if (c.client == 40 && !c.stretch) {
            EXPECT_NE(PixelAt(d.label, 35, 35), yellow);  // nothing drawn beyond the bitmap
        }
    }
}

TEST_F(BitmapControls, StaticWithoutBitmapIsBlack)
{
    StaticDialog d(QSize(50, 40));
    CBitmapStatic control(FALSE);
    ASSERT_TRUE(control.SubclassDlgItem(500, &d.owner));
    // With no image set the label is filled with black, the same picture that a refused block
    // gives below.
    EXPECT_EQ(PixelAt(d.label, 25, 20), kBlack);
    testing_ui::SaveScreenshot(d.label, QStringLiteral("bitmap_static_no_bitmap"));
}

// Stretched to 40 x 40, each of the four pixels covers a 20 x 20 area. The colours at the bottom
// are those of the row stored first, so an image drawn upside down would fail.
TEST_F(BitmapControls, StaticDrawsADibBlock)
{
    StaticDialog d(QSize(40, 40));
    CBitmapStatic control(TRUE);
    ASSERT_TRUE(control.SubclassDlgItem(500, &d.owner));
    const std::vector<uint8_t> dib = SmallDib();
    control.SetDIB(BlockOf(dib, dib.size()));
    const struct {
        int x, y;
        COLORREF seen;
    } probes[] = {{5, 35, 0x0000FF}, {35, 35, 0x00FF00}, {5, 5, 0xFF0000}, {35, 5, 0xFFFFFF}};
    for (const auto& p : probes)
        EXPECT_EQ(PixelAt(d.label, p.x, p.y), p.seen) << p.x << "," << p.y;
    testing_ui::SaveScreenshot(d.label, QStringLiteral("bitmap_static_dib"));
}

// Each case spoils one field or the length of a valid block and expects black. The huge height
// stops at the pixel limit, since 2 * 0x7FFFFFFF is far above 2^28; a table of 200 colours would
// need 40 + 800 + 16 = 856 bytes where the block has 56.
TEST_F(BitmapControls, DibBlocksThatDoNotFitDrawBlack)
{
    const std::vector<uint8_t> good = SmallDib();
    const struct {
        const char* name;
        size_t offset;  // a field to overwrite (SIZE_MAX: none)
        uint32_t value;
        int width;      // field width in bytes
        size_t size;    // block size
    } cases[] = {
        {"rows cut short", SIZE_MAX, 0, 0, good.size() - 1},
        {"header only", SIZE_MAX, 0, 0, 40},
        {"shorter than a header", SIZE_MAX, 0, 0, 39},
        {"unknown header size", 0, 12, 4, good.size()},
        {"header past the block", 0, 124, 4, good.size()},
        {"zero width", 4, 0, 4, good.size()},
        {"huge height", 8, 0x7FFFFFFF, 4, good.size()},
        {"two planes", 12, 2, 2, good.size()},
        {"odd bit count", 14, 7, 2, good.size()},
        {"run-length rows", 16, 1, 4, good.size()},
        {"colour table past the block", 32, 200, 4, good.size()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case, so that only one thing is wrong at a time.
        std::vector<uint8_t> bytes = good;
        if (c.offset != SIZE_MAX) {
            // Planes and bit count are 2 bytes wide; a 4-byte write there would spoil the
            // neighbouring field as well.
            if (c.width == 4)
                win32::WriteLittleEndian<uint32_t>(&bytes[c.offset], c.value);
            else
                win32::WriteLittleEndian<uint16_t>(&bytes[c.offset], static_cast<uint16_t>(c.value));
        }
        StaticDialog d(QSize(40, 40));
        CBitmapStatic control(TRUE);
        ASSERT_TRUE(control.SubclassDlgItem(500, &d.owner));
        control.SetDIB(BlockOf(bytes, c.size));
        // The intact bitmap shows red and white at these two points, so black can come only from a
        // refusal.
        for (QPoint p : {QPoint(5, 35), QPoint(35, 5)})
            EXPECT_EQ(PixelAt(d.label, p.x(), p.y()), kBlack);
    }
    // An 8-bit block whose colour count exceeds 256 is refused too.
    std::vector<uint8_t> indexed(40 + 256 * 4 + 4, 0);
    win32::WriteLittleEndian<uint32_t>(&indexed[0], 40);
    win32::WriteLittleEndian<int32_t>(&indexed[4], 1);
    win32::WriteLittleEndian<int32_t>(&indexed[8], 1);
    win32::WriteLittleEndian<uint16_t>(&indexed[12], 1);
    win32::WriteLittleEndian<uint16_t>(&indexed[14], 8);
    win32::WriteLittleEndian<uint32_t>(&indexed[32], 257);
    StaticDialog d(QSize(20, 20));
    CBitmapStatic control(TRUE);
    ASSERT_TRUE(control.SubclassDlgItem(500, &d.owner));
    control.SetDIB(BlockOf(indexed, indexed.size()));
    EXPECT_EQ(PixelAt(d.label, 10, 10), kBlack);
}

// Calls the decoder directly with blocks of exactly the computed size, then with one byte less.
// The first must decode and the second must fail on the length, which pins the size formula from
// both sides for each form.
TEST(PackedDib, FormsThatDecode)
{
    const auto header = [](int32_t w, int32_t h, uint16_t bits, uint32_t compression, uint32_t colours) {
        std::vector<uint8_t> b(40, 0);
        win32::WriteLittleEndian<uint32_t>(&b[0], 40);
        win32::WriteLittleEndian<int32_t>(&b[4], w);
        win32::WriteLittleEndian<int32_t>(&b[8], h);
        win32::WriteLittleEndian<uint16_t>(&b[12], 1);
        win32::WriteLittleEndian<uint16_t>(&b[14], bits);
        win32::WriteLittleEndian<uint32_t>(&b[16], compression);
        win32::WriteLittleEndian<uint32_t>(&b[32], colours);
        return b;
    };
    // The rest in numbers: 24 bits, 2 rows of 8; 8 bits, 2 colours of 4 bytes plus 3 rows of 4; 1
    // bit, 2 colours of 4 bytes plus 2 rows of 4; 16-bit fields, 3 masks of 4 bytes plus 2 rows of
    // 4. A colour count of 0 means the full table at 1 bit and no table at 16 or 24.
    const struct {
        const char* name;
        std::vector<uint8_t> block;
        size_t rest;  // bytes of masks, colour table and rows
        QSize size;
    } cases[] = {
        {"24 bits", header(2, 2, 24, 0, 0), 16, QSize(2, 2)},
        {"8 bits, two colours, top-down", header(3, -3, 8, 0, 2), 8 + 12, QSize(3, 3)},
        {"1 bit, full table", header(9, 2, 1, 0, 0), 8 + 8, QSize(9, 2)},
        {"16-bit fields", header(2, 2, 16, 3, 0), 12 + 8, QSize(2, 2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> block = c.block;
        // Only the appended bytes get the filler; the header stays as built. Just the image size
        // is compared, so the filler's colours do not matter.
        block.resize(block.size() + c.rest, 0x11);
        std::string why;
        const QImage image = station_ui::detail::DecodePackedDib(block.data(), block.size(), &why);
        EXPECT_EQ(image.size(), c.size) << why;
        // One byte less and the block no longer holds the bitmap.
        EXPECT_TRUE(station_ui::detail::DecodePackedDib(block.data(), block.size() - 1, &why).isNull());
        // The length is the last check before decoding, so this reason also shows that the header
        // fields passed.
        EXPECT_EQ(why, "rows run past the block");
    }
}

// SetDIB hands the block over to the control, which frees it when another block or a pixmap
// replaces it and when the control itself is destroyed. The handles are kept here only to ask for
// their size afterwards.
TEST_F(BitmapControls, ANewImageFreesTheOldDib)
{
    const std::vector<uint8_t> dib = SmallDib();
    HGLOBAL first = BlockOf(dib, dib.size());
    HGLOBAL second = BlockOf(dib, dib.size());
    HGLOBAL third = BlockOf(dib, dib.size());
    {
        // The inner scope ends the control's life before the last check. No widget is attached;
        // ownership works without one.
        CBitmapStatic control(FALSE);
        control.SetDIB(first);
        control.SetDIB(second);
        EXPECT_EQ(GlobalSize(first), 0u);  // freed
        EXPECT_EQ(control.GetDIB(), second);
        control.SetBitmap(QPixmap(4, 4));
        EXPECT_EQ(GlobalSize(second), 0u);
        // After a pixmap is set the control must not return the handle of the block it has just
        // freed.
        EXPECT_EQ(control.GetDIB(), nullptr);
        control.SetDIB(third);
    }
    EXPECT_EQ(GlobalSize(third), 0u);  // freed with the control
}

// A row of `count` labels without gaps, with ids from 600 upwards. The ids are also kept in an
// array, the form in which the display takes them, and the owner deletes the labels.
struct LedDialog {
    explicit LedDialog(int count)
    {
        auto* layout = new QHBoxLayout(&owner);
        layout->setSpacing(0);
        for (int i = 0; i < count; ++i) {
            auto* label = new QLabel(&owner);
            label->setFixedSize(24, 36);
            ui::SetDlgCtrlID(label, 600 + i);
            layout->addWidget(label);
            labels.push_back(label);
            ids.push_back(600 + static_cast<UINT>(i));
        }
        owner.show();
        // Delivers what showing the window has queued, so later steps start from a settled layout.
        testing_ui::DeliverPosted();
    }
    testing_ui::UserMessageRecorder owner;
    std::vector<QLabel*> labels;
    std::vector<UINT> ids;
};

TEST(LedDisplay, ShowsATimeOneCharacterADigit)
{
    LedDialog d(8);
    CLEDDisplay display;
    display.Create(&d.owner, d.ids.data(), 8);
    // Before any text is set, each digit shows 0.
    EXPECT_STREQ(display.GetText(), "00000000");
    display.SetText("12:34:56");
    EXPECT_STREQ(display.GetText(), "12:34:56");
    EXPECT_EQ(display.GetDigitControl(0)->GetDigit(), 1);
    // A digit control holds its character's distance from '0', so the colon, which follows '9' in
    // ASCII, is 10.
    EXPECT_EQ(display.GetDigitControl(2)->GetDigit(), ':' - '0');
    EXPECT_EQ(PixelAt(d.labels[0], 12, 2), kBlack);
    // Every digit is green on black in a grey frame: a pixel is a grey (the frame and the black)
    // or green alone. A colon's lit rows come in two runs (its two points), a digit's in one.
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        const QImage image = d.labels[i]->grab().toImage();
        std::vector<int> litRows;
        for (int y = 0; y < image.height(); ++y) {
            bool lit = false;
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = image.pixel(x, y);
                // Equal channels mean frame or background. Any other pixel must have neither red
                // nor blue, which leaves green, and marks its row as lit.
                const bool grey = qRed(p) == qGreen(p) && qGreen(p) == qBlue(p);
                EXPECT_TRUE(grey || (qRed(p) | qBlue(p)) == 0) << x << "," << y;
                lit = lit || !grey;
            }
            if (lit)
                litRows.push_back(y);
        }
        ASSERT_FALSE(litRows.empty());
        // Starts at one run and adds one at each gap: lit rows 10, 11, 20, 21 count as two runs.
        int runs = 1;
        for (size_t r = 1; r < litRows.size(); ++r)
            runs += litRows[r] != litRows[r - 1] + 1;
        EXPECT_EQ(runs, display.GetText()[i] == ':' ? 2 : 1);
    }
    testing_ui::SaveScreenshot(&d.owner, QStringLiteral("led_row_12_34_56"));
}

TEST(LedDisplay, OnlyChangedDigitsRepaint)
{
    LedDialog d(4);
    CLEDDisplay display;
    display.Create(&d.owner, d.ids.data(), 4);
    display.SetText("1234");
    // Delivers the repaints of the first text before the counters exist, so these are not counted.
    testing_ui::DeliverPosted();
    std::vector<std::unique_ptr<testing_ui::PaintCounter>> counters;
    for (QLabel* label : d.labels)
        counters.push_back(std::make_unique<testing_ui::PaintCounter>(label));
    // The same text again must not repaint a digit; after that only the third character changes, 3
    // to 8.
    display.SetText("1234");
    testing_ui::DeliverPosted();
    for (const auto& c : counters)
        EXPECT_EQ(c->Count(), 0);
    display.SetText("1284");
    testing_ui::DeliverPosted();
    EXPECT_EQ(counters[0]->Count(), 0);
    EXPECT_EQ(counters[1]->Count(), 0);
    EXPECT_GT(counters[2]->Count(), 0);
    EXPECT_EQ(counters[3]->Count(), 0);
}

TEST(LedDisplay, SixDigitsRepaintOnlyWhereTheTextChanged)
{
    LedDialog d(6);
    CLEDDisplay display;
    display.Create(&d.owner, d.ids.data(), 6);
    testing_ui::DeliverPosted();
    std::vector<std::unique_ptr<testing_ui::PaintCounter>> counters;
    for (QLabel* label : d.labels)
        counters.push_back(std::make_unique<testing_ui::PaintCounter>(label));
    // Applied one after the other, each from the text the one before left.
    const struct {
        const char* text;
        const char* shown;
        const char* repainted;  // one flag a digit
    } steps[] = {
        {"123456", "123456", "111111"},
        {"123456", "123456", "000000"},
        {"123457", "123457", "000001"},
        {"1234570", "123457", "000000"},  // the seventh character has no digit
        {"9876543", "987654", "111101"},  // the fifth stays 5
    };
    // The order of the steps matters. The first starts from 000000, so all six digits change; the
    // last goes from 123457 to 987654, where only the fifth character is the same.
    for (const auto& step : steps) {
        SCOPED_TRACE(step.text);
        // Counts start at zero for each step, so a flag speaks of this step alone.
        for (const auto& c : counters)
            c->Reset();
        display.SetText(step.text);
        testing_ui::DeliverPosted();
        EXPECT_STREQ(display.GetText(), step.shown);
        for (int i = 0; i < 6; ++i) {
            // Only whether a digit was repainted counts, not how often.
            EXPECT_EQ(counters[i]->Count() > 0, step.repainted[i] == '1') << "digit " << i;
            EXPECT_EQ(display.GetDigitControl(i)->GetDigit(), step.shown[i] - '0') << "digit " << i;
        }
    }
}

// The shown text has one character per digit: a short or null text is filled up with zeros, a long
// one is cut, and no more than ten ids are used.
TEST(LedDisplay, TextsOfOtherLengthsAndMissingItems)
{
    LedDialog d(12);
    const struct {
        const char* name;
        int length;
        const char* text;
        const char* shown;
    } cases[] = {
        {"shorter text", 4, "9", "9000"},
        {"longer text", 4, "123456", "1234"},
        {"null text", 4, nullptr, "0000"},
        {"more than ten ids", 12, "987654321012", "9876543210"},
        {"no ids", 0, "12", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new display for each case; it is destroyed at the end of the round, before the next
        // one is created on the same labels.
        CLEDDisplay display;
        display.Create(&d.owner, d.ids.data(), c.length);
        display.SetText(c.text);
        EXPECT_STREQ(display.GetText(), c.shown);
        EXPECT_EQ(display.GetLength(), static_cast<int>(std::strlen(c.shown)));
    }
    CLEDDisplay none;
    // A null id array gives no digits whatever the count says, and setting a text on that display
    // must still work.
    none.Create(&d.owner, nullptr, 3).SetText("123");
    EXPECT_EQ(none.GetLength(), 0);

    // An id without a widget leaves a null control but keeps its place: the third character still
    // goes to the third digit, and the text keeps all three.
    const UINT missing[] = {600, 4711, 601};
    CLEDDisplay gaps;
    gaps.Create(&d.owner, missing, 3).SetText("555");
    EXPECT_NE(gaps.GetDigitControl(0), nullptr);
    EXPECT_EQ(gaps.GetDigitControl(1), nullptr);
    EXPECT_EQ(gaps.GetDigitControl(2)->GetDigit(), 5);
    EXPECT_STREQ(gaps.GetText(), "555");
}

}  // namespace
