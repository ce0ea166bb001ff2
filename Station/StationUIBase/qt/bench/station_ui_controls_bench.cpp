// The hot paths of the station controls against plain Qt widgets of the same size and content,
// measured in the same run and interleaved (bench/Interleaved.h), so that a loaded machine slows
// both alike. Each figure is the control's time over its yardstick's ("ratio"):
//   - ListScroll: a CListCtrlEx of 5,000 rows x 4 columns scrolled by one page, its viewport
//     repainted; the yardstick is a QTreeWidget with the same items, the same flat-list settings
//     and Qt's default delegate, scrolled and repainted the same way.
//   - ListScrollCut: the same with 259-character cells in 40-pixel columns, so that every cell
//     is cut with "..."; the yardstick elides the same texts with its own delegate.
//   - LedSetText: CLEDDisplay::SetText changing one of ten digits, with the posted events
//     delivered until it is painted; the yardstick is QLabel::setText on a label of the display's
//     size, changing one character of ten, delivered the same way.
//   - ToolBarRepaint: a full repaint of a 20-button CToolBarEx with an image strip; the
//     yardstick is a QToolBar holding the same 20 images as the icons of its actions, its tool
//     buttons of the same size.
// Everything runs headless (offscreen platform) in the Fusion style with the font of the UI
// tests, every widget shown in a window of its own. A benchmark whose subject or yardstick did
// not paint stops with an error rather than time nothing.
#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QScrollBar>
#include <QStyleFactory>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Station/StationUIBase/qt/LEDControl.h"
#include "Station/StationUIBase/qt/ListCtrlEx.h"
#include "Station/StationUIBase/qt/ToolBarEx.h"
#include "Station/StationUIBase/qt/bench/ScrollPage.h"
#include "bench/Interleaved.h"
#include "platform/mfc/ModuleState.h"
#include "platform/ui/qt/BitmapResources.h"
#include "platform/ui/qt/ControlIds.h"

namespace {

// Counts the paint events of one widget, to make sure a timed step painted.
class PaintCount : public QObject {
public:
    explicit PaintCount(QWidget* widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        count += event->type() == QEvent::Paint;
        return false;
    }
};

void DeliverPosted()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

constexpr int kRows = 5000;
constexpr int kColumns = 4;

QString CellText(int row, int column, bool wide)
{
    QString text = QStringLiteral("Screen %1, layer %2").arg(row).arg(column);
    if (!wide)
        return text;
    while (text.size() < 259)
        text += QStringLiteral(" - mesh 125, 40 degrees, repeat 640 mm");
    return text.left(259);
}

// A flat report list in a window of its own, set up as CListCtrlEx sets up the lists it attaches to.
std::unique_ptr<QTreeWidget> MakeList(bool wide)
{
    auto list = std::make_unique<QTreeWidget>();
    list->setColumnCount(kColumns);
    list->setHeaderLabels({QStringLiteral("Screen"), QStringLiteral("Layer"), QStringLiteral("Mesh"), QStringLiteral("Angle")});
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QList<QTreeWidgetItem*> items;
    items.reserve(kRows);
    for (int row = 0; row < kRows; ++row) {
        auto* item = new QTreeWidgetItem;
        for (int column = 0; column < kColumns; ++column)
            item->setText(column, CellText(row, column, wide));
        items.push_back(item);
    }
    list->addTopLevelItems(items);
    for (int column = 0; column < kColumns; ++column)
        list->setColumnWidth(column, wide ? 40 : 110);
    list->resize(480, 400);
    list->show();
    DeliverPosted();
    return list;
}

using station_ui_bench::ScrollPageAndPaint;

void ListScroll(benchmark::State& state, bool wide)
{
    std::unique_ptr<QTreeWidget> subjectList = MakeList(wide);
    std::unique_ptr<QTreeWidget> plainList = MakeList(wide);
    CListCtrlEx control(0, FALSE);
    if (!control.SubclassWindow(subjectList.get())) {
        state.SkipWithError("the list control did not attach");
        return;
    }
    PaintCount subjectPaints(subjectList->viewport());
    PaintCount plainPaints(plainList->viewport());
    int subjectDirection = 1;
    int plainDirection = 1;
    bench::RunInterleaved(
        state, 4, [&] { ScrollPageAndPaint(*subjectList, subjectDirection); },
        [&] { ScrollPageAndPaint(*plainList, plainDirection); });
    if (subjectPaints.count == 0 || plainPaints.count == 0)
        state.SkipWithError("a list did not paint");
}

void BM_ListScroll(benchmark::State& state) { ListScroll(state, false); }
BENCHMARK(BM_ListScroll)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ListScrollCut(benchmark::State& state) { ListScroll(state, true); }
BENCHMARK(BM_ListScrollCut)->UseManualTime()->Unit(benchmark::kMillisecond);

constexpr int kDigits = 10;
constexpr int kDigitWidth = 24;
constexpr int kDigitHeight = 36;

void BM_LedSetText(benchmark::State& state)
{
    // The display: ten static items side by side in a dialog.
    QWidget dialog;
    auto* layout = new QHBoxLayout(&dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    std::vector<UINT> ids;
    std::vector<QLabel*> digits;
    for (int i = 0; i < kDigits; ++i) {
        auto* label = new QLabel(&dialog);
        label->setFixedSize(kDigitWidth, kDigitHeight);
        ui::SetDlgCtrlID(label, 600 + i);
        layout->addWidget(label);
        ids.push_back(600 + static_cast<UINT>(i));
        digits.push_back(label);
    }
    dialog.show();
    CLEDDisplay display;
    display.Create(&dialog, ids.data(), kDigits);
    display.SetText("0123456789");

    QLabel label;
    label.setFixedSize(kDigits * kDigitWidth, kDigitHeight);
    label.setText(QStringLiteral("0123456789"));
    label.show();
    DeliverPosted();

    PaintCount subjectPaints(digits.back());
    PaintCount plainPaints(&label);
    const char* texts[] = {"0123456789", "0123456780"};
    const QString labelTexts[] = {QStringLiteral("0123456789"), QStringLiteral("0123456780")};
    int subjectNext = 1;
    int plainNext = 1;
    bench::RunInterleaved(
        state, 20,
        [&] {
            display.SetText(texts[subjectNext]);
            subjectNext ^= 1;
            DeliverPosted();
        },
        [&] {
            label.setText(labelTexts[plainNext]);
            plainNext ^= 1;
            DeliverPosted();
        });
    if (subjectPaints.count == 0 || plainPaints.count == 0)
        state.SkipWithError("a display did not paint");
}
BENCHMARK(BM_LedSetText)->UseManualTime()->Unit(benchmark::kMicrosecond);

constexpr int kButtons = 20;
constexpr UINT kStripId = 400;

void BM_ToolBarRepaint(benchmark::State& state)
{
    const QSize buttonSize(23, 22);
    const QSize imageSize(16, 15);
    const QPixmap strip = ui::LoadBitmap(AfxGetResourceHandle(), kStripId);
    if (strip.isNull()) {
        state.SkipWithError("no image strip");
        return;
    }

    QWidget subjectWindow;
    auto* bar = new CToolBarEx(&subjectWindow);
    std::vector<UINT> ids;
    for (int i = 0; i < kButtons; ++i)
        ids.push_back(100 + static_cast<UINT>(i));
    bar->SetButtons(ids.data(), kButtons);
    bar->SetSizes(buttonSize, imageSize);
    if (!bar->LoadBitmap(AfxGetResourceHandle(), kStripId)) {
        state.SkipWithError("the tool bar did not load its strip");
        return;
    }
    auto* subjectLayout = new QHBoxLayout(&subjectWindow);
    subjectLayout->addWidget(bar);
    subjectWindow.show();

    // The yardstick: the same images, 0xC0C0C0 made transparent, as icons of plain actions.
    QWidget plainWindow;
    auto* plain = new QToolBar(&plainWindow);
    plain->setIconSize(imageSize);
    const QBitmap mask = strip.createMaskFromColor(QColor(192, 192, 192));
    QPixmap masked = strip;
    masked.setMask(mask);
    for (int i = 0; i < kButtons; ++i) {
        QAction* action = plain->addAction(QIcon(masked.copy(i * imageSize.width(), 0, imageSize.width(), imageSize.height())), QString());
        if (QWidget* w = plain->widgetForAction(action))
            w->setFixedSize(buttonSize);
    }
    auto* plainLayout = new QHBoxLayout(&plainWindow);
    plainLayout->addWidget(plain);
    plainWindow.show();
    DeliverPosted();

    PaintCount subjectPaints(bar);
    PaintCount plainPaints(plain);
    bench::RunInterleaved(
        state, 10, [&] { bar->repaint(); }, [&] { plain->repaint(); });
    if (subjectPaints.count == 0 || plainPaints.count == 0)
        state.SkipWithError("a tool bar did not paint");
}
BENCHMARK(BM_ToolBarRepaint)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setPalette(QApplication::style()->standardPalette());
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
    ui::RegisterBitmapResources(AfxGetResourceHandle(), QStringLiteral("station-ui-bench"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ui::UnregisterBitmapResources(AfxGetResourceHandle());
    return 0;
}
