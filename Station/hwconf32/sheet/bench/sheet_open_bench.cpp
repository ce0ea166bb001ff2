// The opening of the setup sheet: HDWSETUP_ShowDialog until its first page has painted (the
// default copy of 20 device sections, the device list filled, the first page built and loaded,
// then the sheet cancelled), against the default copy alone (HDWSETUP_InitDefaultList), which is
// the sheet's largest piece of registry work. Both run in the same benchmark, interleaved
// (bench/Interleaved.h), so load on the machine falls on both; the figure is the ratio of the
// sheet's time to the copy's. Offscreen, Fusion style, the UI tests' font; the registry is a
// data root of its own. There is no target: the sheet is opened by hand.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEvent>
#include <QFont>
#include <QStyleFactory>
#include <QTimer>

#include <cstdlib>
#include <cstring>
#include <string>

#include "Station/hwconf32/Hwconf32.h"
#include "Station/hwconf32/sheet/Hwconf32Sheet.h"
#include "bench/Interleaved.h"
#include "platform/ui/qt/PropertySheetHost.h"
#include "platform/win32/Registry.h"
#include "testing/TestHome.h"

namespace {

class PaintSeen : public QObject {
public:
    bool painted = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        painted = painted || event->type() == QEvent::Paint;
        return false;
    }
};

void FillDefaults()
{
    for (int section = 0; section < 20; ++section) {
        const std::string key = "Software\\TarvoTrv\\DefaultSettings\\Device " + std::to_string(section);
        HKEY open = nullptr;
        RegCreateKeyEx(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &open, nullptr);
        for (const char* name : {"RPMMin", "RPMMax", "Lasertype", "Scanoptic", "Drumcircumference"})
            RegSetValueEx(open, name, 0, REG_SZ, reinterpret_cast<const BYTE*>("300"), 4);
        RegCloseKey(open);
    }
}

// Opens the sheet and cancels it once its first page has painted; false when it never painted.
bool OpenSheetUntilPainted()
{
    PaintSeen seen;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* host = qobject_cast<ui::PropertySheetHost*>(QApplication::activeModalWidget());
        if (host == nullptr || host->PageWidget(0) == nullptr)
            return;
        if (!seen.painted) {
            host->PageWidget(0)->installEventFilter(&seen);
            host->PageWidget(0)->repaint();
            return;
        }
        host->reject();
    });
    poll.start(0);
    const int result = HDWSETUP_ShowDialog(nullptr, 0);
    return result == 2 && seen.painted;
}

void BM_SheetOpen(benchmark::State& state)
{
    bool painted = true;
    bench::RunInterleaved(
        state, 1, [&] { painted = OpenSheetUntilPainted() && painted; }, [] { HDWSETUP_InitDefaultList(); });
    if (!painted)
        state.SkipWithError("the first page did not paint");
}
BENCHMARK(BM_SheetOpen)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
    testing_support::TestHome home;
    FillDefaults();
    hwconf32sheet::InstallSetupWindows();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    HDWSETUP_CleanUpDLL();
    return 0;
}
