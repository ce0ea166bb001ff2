/*
 * Checks a tool bar's buttons, painting, hot tracking and command updates by grabbing pixels and
 * recording events. BarWindow builds the bar inside a DrawReceiver, which becomes its notify
 * window: while painting, the bar sends it a WM_NOTIFY for each draw stage, and the answer decides
 * which stages follow. Tests change styles, sizes or the mouse position, deliver posted events and
 * compare colours, painted regions or the list of stages. Bitmap resources have to be registered
 * before LoadBitmap; BarWindow registers them on construction and removes them on destruction, so
 * other bars made during its life can load them too.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QPaintEvent>
#include <QRegion>
#include <QTest>
#include <QVBoxLayout>

#include <vector>

#include "Station/StationUIBase/qt/CustomDrawNotify.h"
#include "Station/StationUIBase/qt/ToolBarEx.h"
#include "platform/mfc/ModuleState.h"
#include "platform/ui/qt/BitmapResources.h"
#include "platform/ui/qt/Colors.h"
#include "platform/ui/qt/UserMessage.h"
#include "platform/win32/Messages.h"
#include "testing/ui/UiTesting.h"

namespace {

using testing_ui::PixelAt;

// The notify window: records every custom-draw stage and answers by stage from its script.
class DrawReceiver : public QWidget {
public:
    // Both default to 0, which asks for no further stages, so a test opts in by setting the CDRF
    // flags it wants.
    LRESULT prePaint = 0, itemPrePaint = 0;
    // Compared with the item's command ID, not its index, and takes precedence over itemPrePaint
    // for that one button.
    UINT skipId = 0;  // the button whose item pre-paint answers CDRF_SKIPDEFAULT
    std::vector<DWORD> stages;
    // Filled at item pre-paint alone, so it has one entry per button drawn even when item
    // post-paint stages are recorded too.
    std::vector<UINT> itemStates;

protected:
    // Events other than user messages go on to QWidget, or the window would not work as a widget.
    // The lParam points to the sender's notify structure, so the stage and state are copied out
    // here, and setResult hands the answer back to the bar. Stages other than the two pre-paint
    // ones are answered 0.
    bool event(QEvent* event) override
    {
        if (event->type() != ui::UserMessageEvent::EventType())
            return QWidget::event(event);
        auto* message = static_cast<ui::UserMessageEvent*>(event);
        if (message->message() != WM_NOTIFY)
            return false;
        auto* notify = reinterpret_cast<CCustomDrawNotify*>(message->lParam());
        EXPECT_EQ(notify->hdr.code, NM_CUSTOMDRAW);
        EXPECT_EQ(message->wParam(), static_cast<WPARAM>(AFX_IDW_TOOLBAR));
        stages.push_back(notify->dwDrawStage);
        LRESULT answer = 0;
        if (notify->dwDrawStage == CDDS_PREPAINT)
            answer = prePaint;
        if (notify->dwDrawStage == CDDS_ITEMPREPAINT) {
            itemStates.push_back(notify->uItemState);
            answer = notify->dwItemSpec == skipId ? CDRF_SKIPDEFAULT : itemPrePaint;
        }
        message->setResult(answer);
        return true;
    }
};

// The bar of a station program: two buttons, a separator, a check button, a disabled one and a
// text button, over the test strip of four images (0xC0C0C0 transparent).
struct BarWindow {
    // The bar gets the window as its parent in the constructor, and that makes the window its
    // notify window. The buttons all start out plain; the check, disabled and text looks come from
    // the tests that need them.
    explicit BarWindow(bool withImages = true)
    {
        ui::RegisterBitmapResources(AfxGetResourceHandle(), QStringLiteral("station-ui-test"));
        window.resize(360, 60);
        auto* layout = new QVBoxLayout(&window);
        bar = new CToolBarEx(&window);
        layout->addWidget(bar);
        // Separators take up an index as well: 102 stands at index 3, 103 at 4 and 104 at 6.
        const UINT ids[] = {100, 101, ID_SEPARATOR, 102, 103, ID_SEPARATOR, 104};
        EXPECT_TRUE(bar->SetButtons(ids, 7));
        bar->SetSizes(QSize(23, 22), QSize(16, 15));
        if (withImages) {
            EXPECT_TRUE(bar->LoadBitmap(AfxGetResourceHandle(), 300));
        }
        window.show();
        testing_ui::DeliverPosted();
    }
    ~BarWindow() { ui::UnregisterBitmapResources(AfxGetResourceHandle()); }
    // Two pixels in from the corner, past the one-pixel edge of the button and the ring inside it.
    QPoint Inside(int index) const { return bar->GetItemRect(index).topLeft() + QPoint(2, 2); }
    QPoint Centre(int index) const { return bar->GetItemRect(index).center(); }
    COLORREF At(QPoint p) { return PixelAt(bar, p.x(), p.y()); }

    DrawReceiver window;
    CToolBarEx* bar;
};

TEST(ToolBar, ButtonsAndTheirStyles)
{
    BarWindow w;
    EXPECT_EQ(w.bar->GetCount(), 7);
    EXPECT_EQ(w.bar->GetItemID(3), 102u);
    EXPECT_EQ(w.bar->CommandToIndex(104), 6);
    EXPECT_EQ(w.bar->CommandToIndex(999), -1);
    // Each style must read back exactly as it was set. The rows run on one bar, and the row for
    // index 2 leaves its separator flag in place for the check after the loop.
    const struct {
        int index;
        UINT style;
    } cases[] = {
        {0, TBBS_BUTTON},
        {3, TBBS_CHECKBOX | TBBS_CHECKED},
        {4, TBBS_DISABLED},
        {1, TBBS_HIDDEN},
        {1, TBBS_CHECKBOX},
        {2, TBBS_SEPARATOR | TBBS_WRAPPED},
    };
    for (const auto& c : cases) {
        w.bar->SetButtonStyle(c.index, c.style);
        EXPECT_EQ(w.bar->GetButtonStyle(c.index), c.style) << c.index;
    }
    EXPECT_EQ(w.bar->GetButtonStyle(2) & TBBS_SEPARATOR, TBBS_SEPARATOR);  // a separator stays one
    EXPECT_FALSE(w.bar->SetButtons(nullptr, -1));
    // A null list with a count makes that many separators, while a negative count is refused. This
    // replaces the buttons of the bar, so it comes after the checks that use them.
    EXPECT_TRUE(w.bar->SetButtons(nullptr, 3));
    EXPECT_EQ(w.bar->GetButtonStyle(1), TBBS_SEPARATOR);
    EXPECT_FALSE(w.bar->LoadBitmap(AfxGetResourceHandle(), 4711));
}

TEST(ToolBar, ImageOffsetFollowsSizesAndTexts)
{
    // Without text the image is centred, with halves cut off: (23 - 16) / 2 = 3 and (22 - 15) / 2
    // = 3; for 40 by 30 it is 12 and 7. In the last row the width still centres at (48 - 16) / 2 =
    // 16, but the text moves the image up to 3 instead of (40 - 15) / 2 = 12. Text on one button
    // is enough, since the offset is shared by the whole bar.
    BarWindow w;
    const struct {
        QSize button, image;
        const char* text;
        QPoint offset;
    } cases[] = {
        {QSize(23, 22), QSize(16, 15), nullptr, QPoint(3, 3)},
        {QSize(40, 30), QSize(16, 15), nullptr, QPoint(12, 7)},
        {QSize(48, 40), QSize(16, 15), "Start", QPoint(16, 3)},
    };
    for (const auto& c : cases) {
        if (c.text)
            w.bar->SetButtonText(6, c.text);
        w.bar->SetSizes(c.button, c.image);
        EXPECT_EQ(w.bar->GetImageOffset(), c.offset);
    }
}

TEST(ToolBar, ButtonFacesByState)
{
    BarWindow w;
    w.bar->SetButtonStyle(3, TBBS_CHECKBOX | TBBS_CHECKED);
    const COLORREF face = w.bar->GetFaceColor();
    const COLORREF light = w.bar->GetLightColor();
    // If the two colours were equal, the fill and ring checks below could not tell one state from
    // the other.
    ASSERT_NE(face, light);
    const COLORREF shadow = ui::GetSysColor(COLOR_BTNSHADOW);
    const COLORREF highlight = ui::GetSysColor(COLOR_BTNHIGHLIGHT);
    const QRect r = w.bar->GetItemRect(3);
    // A checked button that is not hot is filled with the light colour and drawn sunken (shadow
    // above and left, highlight below and right, a face-coloured ring inside); under the mouse it
    // is filled with the face colour, still sunken, without the ring.
    const struct {
        const char* name;
        bool hot;
        COLORREF fill, ring;
    } cases[] = {{"not hot", false, light, face}, {"hot", true, face, face}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The handler is called directly, so the result does not depend on where the real mouse
        // pointer is. A point outside the bar clears the hot button.
        w.bar->OnMouseMove(c.hot ? w.Centre(3) : QPoint(-10, -10));
        EXPECT_EQ(w.bar->GetHotButton(), c.hot ? 3 : -1);
        EXPECT_EQ(w.At(w.Inside(3) + QPoint(1, 1)), c.fill);
        EXPECT_EQ(w.At(QPoint(r.center().x(), r.top())), shadow);
        EXPECT_EQ(w.At(QPoint(r.left(), r.center().y())), shadow);
        EXPECT_EQ(w.At(QPoint(r.center().x(), r.bottom())), highlight);
        EXPECT_EQ(w.At(QPoint(r.right(), r.center().y())), highlight);
        EXPECT_EQ(w.At(QPoint(r.center().x(), r.top() + 1)), c.ring);
    }
    // The image sits at the offset, its 0xC0C0C0 backed with the face colour.
    const QPoint image = w.bar->GetItemRect(0).topLeft() + w.bar->GetImageOffset();
    EXPECT_EQ(w.At(image + QPoint(6, 6)), 0x008000u);
    EXPECT_EQ(w.At(image), face);
}

TEST(ToolBar, DisabledButtonsAreEmbossedAndNeverHot)
{
    BarWindow w;
    w.bar->SetButtonStyle(4, TBBS_DISABLED);
    // The mouse is over the middle of the button, and it still must not become hot.
    w.bar->OnMouseMove(w.Centre(4));
    EXPECT_EQ(w.bar->GetHotButton(), -1);
    const QRect r = w.bar->GetItemRect(4);
    const QImage image = w.bar->grab(r).toImage();
    // The alpha bits are set on each pixel read, so that the comparison is about the colour alone.
    const QRgb allowed[] = {ui::ColorFromColorRef(w.bar->GetFaceColor()).rgb(),
                            ui::ColorFromColorRef(ui::GetSysColor(COLOR_BTNHIGHLIGHT)).rgb(),
                            ui::ColorFromColorRef(ui::GetSysColor(COLOR_BTNSHADOW)).rgb()};
    // A button left blank in the face colour would pass the checks on single pixels, so both
    // emboss colours must also turn up at least once.
    bool shadowSeen = false, highlightSeen = false;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y) | 0xFF000000u;
            EXPECT_TRUE(c == allowed[0] || c == allowed[1] || c == allowed[2]) << x << "," << y;
            shadowSeen = shadowSeen || c == allowed[2];
            // The embossed look: the highlight is the shadow pattern moved by (1, 1).
            if (c == allowed[1]) {
                highlightSeen = true;
                // Stops the test before the lookup at (x - 1, y - 1) could leave the image. A
                // highlight in row or column 0 would be wrong anyway, as it has no shadow pixel to
                // come from.
                ASSERT_TRUE(x > 0 && y > 0) << x << "," << y;
                EXPECT_EQ(image.pixel(x - 1, y - 1) | 0xFF000000u, allowed[2]) << x << "," << y;
            }
        }
    }
    EXPECT_TRUE(shadowSeen);
    EXPECT_TRUE(highlightSeen);
    testing_ui::SaveScreenshot(w.bar, QStringLiteral("tool_bar_disabled_button"));
}

// Records the region of every paint of one widget.
class PaintRegions : public QObject {
public:
    // The filter only watches: eventFilter returns false, so the widget still paints as usual.
    explicit PaintRegions(QWidget* widget) { widget->installEventFilter(this); }
    QRegion Painted() const { return painted_; }
    void Reset() { painted_ = QRegion(); }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted_ += static_cast<QPaintEvent*>(event)->region();
        // Regions are united, so painting the same button twice looks like painting it once. This
        // tells where a widget was painted, not how often; the count comes from PaintCounter
        // elsewhere.
        return false;
    }

private:
    QRegion painted_;
};

TEST(ToolBar, HotTrackingRepaintsOnlyTheButtonsItChanges)
{
    BarWindow w;
    PaintRegions paints(w.bar);
    testing_ui::DeliverPosted();
    const auto rectOf = [&](int index) { return QRegion(w.bar->GetItemRect(index)); };
    // Each row starts from the hot button the row before left behind, so their order matters.
    // Moving from button 0 to 1 repaints both, the one losing the hot look and the one gaining it;
    // moving to a separator repaints only button 1, because nothing becomes hot.
    const struct {
        const char* name;
        QPoint to;
        QRegion repainted;
        int hot;
    } moves[] = {
        {"onto the first button", w.Centre(0), rectOf(0), 0},
        {"within it", w.Centre(0) + QPoint(2, 1), QRegion(), 0},
        {"onto the next", w.Centre(1), rectOf(0) + rectOf(1), 1},
        {"onto a separator", w.Centre(2), rectOf(1), -1},
        {"onto the check button", w.Centre(3), rectOf(3), 3},
    };
    for (const auto& m : moves) {
        SCOPED_TRACE(m.name);
        paints.Reset();
        w.bar->OnMouseMove(m.to);
        testing_ui::DeliverPosted();
        EXPECT_EQ(w.bar->GetHotButton(), m.hot);
        EXPECT_EQ(paints.Painted(), m.repainted);
    }
    // The timer handler after leaving repaints the hot button alone and clears it.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(w.bar, &leave);
    // Reset after the leave event, so that only what the timer handler causes is measured.
    paints.Reset();
    w.bar->OnHotTimer();
    testing_ui::DeliverPosted();
    EXPECT_EQ(w.bar->GetHotButton(), -1);
    EXPECT_EQ(paints.Painted(), rectOf(3));
}

TEST(ToolBar, HotTrackingEndsWhenTheTimerFindsTheMouseGone)
{
    BarWindow w;
    // The enter and leave events are sent by hand to tell the bar whether the mouse is over it;
    // OnHotTimer relies on that. While the mouse is inside, the handler keeps the hot button and
    // the timer goes on; after the leave it clears the button and stops the timer.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(w.bar, &enter);
    w.bar->OnMouseMove(w.Centre(0));
    EXPECT_EQ(w.bar->GetHotButton(), 0);
    EXPECT_TRUE(w.bar->IsHotTimerRunning());
    w.bar->OnMouseMove(w.Centre(1));
    EXPECT_EQ(w.bar->GetHotButton(), 1);
    w.bar->OnMouseMove(w.Centre(2));  // a separator is never hot
    EXPECT_EQ(w.bar->GetHotButton(), -1);
    w.bar->OnMouseMove(w.Centre(1));
    w.bar->OnHotTimer();  // the mouse is still over the bar
    EXPECT_EQ(w.bar->GetHotButton(), 1);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(w.bar, &leave);
    w.bar->OnHotTimer();
    EXPECT_EQ(w.bar->GetHotButton(), -1);
    EXPECT_FALSE(w.bar->IsHotTimerRunning());
    // Real mouse moves over a button reach the bar too.
    QTest::mouseMove(w.bar->widgetForAction(w.bar->GetButtonAction(3)), QPoint(5, 5));
    EXPECT_EQ(w.bar->GetHotButton(), 3);
}

TEST(ToolBar, CustomDrawStagesFollowTheAnswers)
{
    // The answer to CDDS_PREPAINT decides on item stages and the final post-paint, and the answer
    // to each item pre-paint decides on that item's own post-paint. With both flags and items
    // answering CDRF_NOTIFYPOSTPAINT, two buttons give 1 + 2 * 2 + 1 = 6 stages.
    const struct {
        const char* name;
        LRESULT prePaint, itemPrePaint;
        std::vector<DWORD> stages;  // for a bar of two buttons
    } cases[] = {
        {"answers 0", 0, 0, {CDDS_PREPAINT}},
        {"post-paint only", CDRF_NOTIFYPOSTPAINT, 0, {CDDS_PREPAINT, CDDS_POSTPAINT}},
        {"per item", CDRF_NOTIFYITEMDRAW, 0, {CDDS_PREPAINT, CDDS_ITEMPREPAINT, CDDS_ITEMPREPAINT}},
        {"per item and after painting, items answer 0",
         CDRF_NOTIFYITEMDRAW | CDRF_NOTIFYPOSTPAINT,
         0,
         {CDDS_PREPAINT, CDDS_ITEMPREPAINT, CDDS_ITEMPREPAINT, CDDS_POSTPAINT}},
        {"per item and after each",
         CDRF_NOTIFYITEMDRAW | CDRF_NOTIFYPOSTPAINT,
         CDRF_NOTIFYPOSTPAINT,
         {CDDS_PREPAINT, CDDS_ITEMPREPAINT, CDDS_ITEMPOSTPAINT, CDDS_ITEMPREPAINT, CDDS_ITEMPOSTPAINT, CDDS_POSTPAINT}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BarWindow w;
        // Two buttons without separators keep the expected stage lists short. The second is
        // checked, so its state differs from the first.
        const UINT ids[] = {100, 101};
        w.bar->SetButtons(ids, 2);
        w.bar->SetButtonStyle(1, TBBS_CHECKBOX | TBBS_CHECKED);
        w.window.prePaint = c.prePaint;
        w.window.itemPrePaint = c.itemPrePaint;
        // Showing the window may already have painted the bar, so those stages are dropped. The
        // item states need no clearing, since the earlier paints were answered 0 and so had no
        // item stages.
        w.window.stages.clear();
        w.bar->grab();
        EXPECT_EQ(w.window.stages, c.stages);
        if (c.prePaint & CDRF_NOTIFYITEMDRAW) {
            EXPECT_EQ(w.window.itemStates, (std::vector<UINT>{0, CDIS_CHECKED}));
        }
    }
}

TEST(ToolBar, AButtonTheReceiverSkipsStaysUndrawn)
{
    BarWindow w;
    // The point (6, 6) inside the first image is green, 0x008000. If the receiver skips the
    // button, the face colour of the bar shows there instead.
    const QPoint image = w.bar->GetItemRect(0).topLeft() + w.bar->GetImageOffset() + QPoint(6, 6);
    EXPECT_EQ(w.At(image), 0x008000u);
    w.window.prePaint = CDRF_NOTIFYITEMDRAW;
    w.window.skipId = 100;
    w.bar->update();
    EXPECT_EQ(w.At(image), w.bar->GetFaceColor());
    // The next button is drawn all the same.
    const QPoint next = w.bar->GetItemRect(1).topLeft() + w.bar->GetImageOffset() + QPoint(6, 6);
    EXPECT_EQ(w.At(next), 0x000080u);
}

TEST(ToolBar, WithoutANotifyWindowItPaintsAsIfEveryAnswerWere0)
{
    // No BarWindow exists in this test, so it registers the resources itself and removes them at
    // the end.
    ui::RegisterBitmapResources(AfxGetResourceHandle(), QStringLiteral("station-ui-test"));
    CToolBarEx bar;
    const UINT ids[] = {100, 101};
    bar.SetButtons(ids, 2);
    ASSERT_TRUE(bar.LoadBitmap(AfxGetResourceHandle(), 300));
    bar.show();
    EXPECT_EQ(bar.GetNotifyWindow(), nullptr);
    const QPoint image = bar.GetItemRect(0).topLeft() + bar.GetImageOffset() + QPoint(6, 6);
    EXPECT_EQ(PixelAt(&bar, image.x(), image.y()), 0x008000u);
    ui::UnregisterBitmapResources(AfxGetResourceHandle());
}

TEST(ToolBar, WithoutANotifyWindowItLooksAsWithOneAnswering0)
{
    // This window also keeps the bitmap resources registered for the second bar, so it has to
    // exist before that bar loads its images.
    BarWindow answering;  // its window answers 0 to every stage
    answering.bar->SetButtonStyle(3, TBBS_CHECKBOX | TBBS_CHECKED);
    answering.bar->SetButtonStyle(4, TBBS_DISABLED);
    // The same bar made without a parent, then placed in a window that is not its notify window.
    QWidget window;
    window.resize(answering.window.size());
    auto* layout = new QVBoxLayout(&window);
    auto* bar = new CToolBarEx;
    // Setting a parent later does not set a notify window; GetNotifyWindow stays null below even
    // though the bar now sits in a window.
    bar->setParent(&window);
    layout->addWidget(bar);
    const UINT ids[] = {100, 101, ID_SEPARATOR, 102, 103, ID_SEPARATOR, 104};
    bar->SetButtons(ids, 7);
    bar->SetSizes(QSize(23, 22), QSize(16, 15));
    ASSERT_TRUE(bar->LoadBitmap(AfxGetResourceHandle(), 300));
    bar->SetButtonStyle(3, TBBS_CHECKBOX | TBBS_CHECKED);
    bar->SetButtonStyle(4, TBBS_DISABLED);
    window.show();
    testing_ui::DeliverPosted();
    EXPECT_EQ(bar->GetNotifyWindow(), nullptr);
    // With different sizes the images could not be equal whatever was painted, so this is settled
    // first.
    ASSERT_EQ(bar->size(), answering.bar->size());
    answering.window.stages.clear();
    EXPECT_EQ(bar->grab().toImage(), answering.bar->grab().toImage());
    EXPECT_EQ(answering.window.stages, std::vector<DWORD>{CDDS_PREPAINT});  // the other bar sent nothing
}

TEST(ToolBar, CommandUiRepaintsOnlyChangedButtons)
{
    BarWindow w;
    testing_ui::PaintCounter paints(w.bar);
    testing_ui::DeliverPosted();
    paints.Reset();
    auto enableAll = [](CToolCmdUI& state) { state.Enable(TRUE); };
    // The buttons are enabled already, so this update changes nothing and must not cause a single
    // repaint.
    w.bar->OnUpdateCmdUI(enableAll, TRUE);
    testing_ui::DeliverPosted();
    EXPECT_EQ(paints.Count(), 0);
    w.bar->OnUpdateCmdUI(
        [](CToolCmdUI& state) {
            state.Enable(state.m_nID != 101);
            if (state.m_nID == 102)
                state.SetCheck(1);
        },
        TRUE);
    testing_ui::DeliverPosted();
    EXPECT_GT(paints.Count(), 0);
    EXPECT_EQ(w.bar->GetButtonStyle(1) & TBBS_DISABLED, TBBS_DISABLED);
    EXPECT_EQ(w.bar->GetButtonStyle(3) & TBBS_CHECKED, TBBS_CHECKED);
    // Buttons nobody answers for are disabled when asked.
    w.bar->OnUpdateCmdUI([](CToolCmdUI&) {}, TRUE);
    EXPECT_EQ(w.bar->GetButtonStyle(0) & TBBS_DISABLED, TBBS_DISABLED);
}

TEST(ToolBar, ColoursAreReadAgainOnAPaletteChange)
{
    BarWindow w;
    // The palette belongs to the whole application, so it must be put back or later tests would
    // see the changed button colour. The bar follows both changes: to the new colour, which as a
    // COLORREF is 0x3264C8, and back to the system face colour.
    const QPalette saved = QApplication::palette();
    QPalette changed = saved;
    changed.setColor(QPalette::Button, QColor(200, 100, 50));
    QApplication::setPalette(changed);
    testing_ui::DeliverPosted();
    EXPECT_EQ(w.bar->GetFaceColor(), ui::ColorRefFromColor(QColor(200, 100, 50)));
    QApplication::setPalette(saved);
    testing_ui::DeliverPosted();
    EXPECT_EQ(w.bar->GetFaceColor(), ui::GetSysColor(COLOR_BTNFACE));
}

TEST(ToolBar, GripperWhenDockedNotWhenFloating)
{
    BarWindow w;
    const COLORREF highlight = ui::GetSysColor(COLOR_BTNHIGHLIGHT);
    testing_ui::SaveScreenshot(w.bar, QStringLiteral("tool_bar_docked_gripper"));
    // The point (4, 10) lies on the gripper, left of the buttons; the same point on the floating
    // bar must show the plain face colour.
    EXPECT_EQ(w.At(QPoint(4, 10)), highlight);
    // Without a parent the bar is a window of its own, which is what makes isFloating true once it
    // is shown.
    CToolBarEx floating;
    const UINT ids[] = {100};
    floating.SetButtons(ids, 1);
    floating.LoadBitmap(AfxGetResourceHandle(), 300);
    floating.show();
    ASSERT_TRUE(floating.isFloating());
    EXPECT_EQ(PixelAt(&floating, 4, 10), floating.GetFaceColor());
}

TEST(ToolBar, WithoutImagesOrFlatLookItPaintsAsQToolBar)
{
    // Leaving out the bitmap is what switches the bar to Qt's painting; the buttons and sizes are
    // set up as in the other tests.
    BarWindow w(false);
    w.bar->SetSizes(QSize(48, 22), QSize(16, 15));  // room for the text
    w.bar->SetButtonText(0, "Open");
    // Qt's own tool buttons paint: the text shows, and no gripper of ours.
    EXPECT_NE(w.At(QPoint(4, 10)), ui::GetSysColor(COLOR_BTNHIGHLIGHT));
    testing_ui::SaveScreenshot(w.bar, QStringLiteral("tool_bar_without_images"));
}

TEST(ToolBar, StatesOfAStationBar)
{
    BarWindow w;
    w.bar->SetSizes(QSize(44, 38), QSize(16, 15));
    w.bar->SetButtonStyle(3, TBBS_CHECKBOX | TBBS_CHECKED);
    w.bar->SetButtonStyle(4, TBBS_DISABLED);
    w.bar->SetButtonText(6, "Start");
    w.window.resize(420, 70);
    // Lets the layout settle after the new sizes, text and window width, so that Centre(1) is
    // taken from the final position of the button.
    testing_ui::DeliverPosted();
    w.bar->OnMouseMove(w.Centre(1));
    testing_ui::DeliverPosted();
    EXPECT_EQ(w.bar->GetHotButton(), 1);
    testing_ui::SaveScreenshot(w.bar, QStringLiteral("tool_bar_hot_checked_disabled_text"));
}

}  // namespace
