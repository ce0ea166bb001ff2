// The edit hook's cost on everything else: its filter sees every event of the application, so
// the application with the hook installed is timed against the same work without it, in the
// same run and interleaved (bench/Interleaved.h), so that load on the machine falls on both:
//   - HookedScroll: a 5,000-row, 4-column QTreeWidget scrolled one page and its viewport
//     repainted, with the hook installed; the yardstick is the same list, the same step, the
//     hook removed. Both lists are built alike, so the only difference is the filter.
//   - HookedPostedEvents: 100,000 posted events delivered to a QObject, hook on against hook off.
// The hook is installed at the start of each subject round and removed at its end (two calls
// per round of thousands of events). Target: ratio <= 1.05.
//   - Broadcast: CObserverList::Broadcast over 100 full slots whose 8-entry key tables hold the
//     key at their last entry; the yardstick calls the same 100 observers' Dispatch directly,
//     so the ratio is the cost of the table walk.
// Headless (offscreen), Fusion style, the UI tests' font.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEvent>
#include <QFont>
#include <QScrollBar>
#include <QStyleFactory>
#include <QTreeWidget>

#include <cstdlib>
#include <memory>
#include <vector>

#include "Station/StationUIBase/ObserverList.h"
#include "Station/StationUIBase/qt/EditHook.h"
#include "Station/StationUIBase/qt/bench/ScrollPage.h"
#include "bench/Interleaved.h"

namespace {

constexpr int kRows = 5000;
constexpr int kColumns = 4;

std::unique_ptr<QTreeWidget> MakeList()
{
    auto list = std::make_unique<QTreeWidget>();
    list->setColumnCount(kColumns);
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    QList<QTreeWidgetItem*> items;
    for (int row = 0; row < kRows; ++row) {
        auto* item = new QTreeWidgetItem;
        for (int column = 0; column < kColumns; ++column)
            item->setText(column, QStringLiteral("Row %1 cell %2").arg(row).arg(column));
        items << item;
    }
    list->addTopLevelItems(items);
    list->resize(480, 400);
    list->show();
    QCoreApplication::processEvents();
    return list;
}

// One page on and painted, then whatever the step posted delivered.
void ScrollAndDeliver(QTreeWidget& list, int& direction)
{
    station_ui_bench::ScrollPageAndPaint(list, direction);
    QCoreApplication::processEvents();
}

void BM_HookedScroll(benchmark::State& state)
{
    std::unique_ptr<QTreeWidget> hooked = MakeList();
    std::unique_ptr<QTreeWidget> plain = MakeList();
    int hookedDirection = 1;
    int plainDirection = 1;
    constexpr int kPages = 8;
    bench::RunInterleaved(
        state, 1,
        [&] {
            InstallEditHook(0);
            for (int i = 0; i < kPages; ++i)
                ScrollAndDeliver(*hooked, hookedDirection);
            RemoveEditHook();
        },
        [&] {
            for (int i = 0; i < kPages; ++i)
                ScrollAndDeliver(*plain, plainDirection);
        });
}
BENCHMARK(BM_HookedScroll)->UseManualTime()->Unit(benchmark::kMillisecond);

class Sink : public QObject {
public:
    long received = 0;

protected:
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::User) {
            ++received;
            return true;
        }
        return QObject::event(event);
    }
};

void PostAndDeliver(Sink& sink, int count)
{
    for (int i = 0; i < count; ++i)
        QCoreApplication::postEvent(&sink, new QEvent(QEvent::User));
    QCoreApplication::sendPostedEvents(&sink, QEvent::User);
}

void BM_HookedPostedEvents(benchmark::State& state)
{
    Sink hooked;
    Sink plain;
    constexpr int kEvents = 100000;
    bench::RunInterleaved(
        state, 1,
        [&] {
            InstallEditHook(0);
            PostAndDeliver(hooked, kEvents);
            RemoveEditHook();
        },
        [&] { PostAndDeliver(plain, kEvents); });
    if (hooked.received == 0 || hooked.received != plain.received)
        state.SkipWithError("the events were not all delivered");
}
BENCHMARK(BM_HookedPostedEvents)->UseManualTime()->Unit(benchmark::kMillisecond);

// An observer with an 8-entry key table (keys 1..7, then 100) and a counter.
class CountingObserver : public CControllerCmd {
public:
    CountingObserver()
    {
        for (int i = 0; i < 8; ++i) {
            table_[i * 8] = 8;
            const DWORD key = i < 7 ? static_cast<DWORD>(i + 1) : 100u;
            for (int b = 0; b < 4; ++b)
                table_[i * 8 + 4 + b] = static_cast<BYTE>(key >> (8 * b));
        }
    }
    const BYTE* GetCommandTable() const override { return table_; }
    void Dispatch(int entry, void* data) override
    {
        calls += entry;
        benchmark::DoNotOptimize(data);
    }
    long calls = 0;

private:
    BYTE table_[8 * 8 + 8] = {};
};

void BM_Broadcast(benchmark::State& state)
{
    std::vector<std::unique_ptr<CountingObserver>> observers;
    CObserverList list;
    for (int i = 0; i < CObserverList::kSlots; ++i) {
        observers.push_back(std::make_unique<CountingObserver>());
        list.Register(observers.back().get());
    }
    int data = 0;
    bench::RunInterleaved<bench::ThreadClock>(
        state, 1000, [&] { benchmark::DoNotOptimize(list.Broadcast(100, &data)); },
        [&] {
            for (auto& o : observers) {
                CControllerCmd* observer = o.get();
                benchmark::DoNotOptimize(observer);
                observer->Dispatch(7, &data);
            }
        });
}
BENCHMARK(BM_Broadcast)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setPalette(QApplication::style()->standardPalette());
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
