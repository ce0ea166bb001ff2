// The cut of a report-list cell text that is too wide for its column: the binary search over
// prefix widths against the yardstick of dropping one character at a time and measuring again.
// Runs headless (offscreen platform) with the font of the UI tests.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFont>
#include <QFontMetrics>

#include <cstdlib>

#include "Station/StationUIBase/qt/detail/TextCut.h"
#include "bench/Interleaved.h"

namespace {

// The cut as it reads at first sight: drop a character, measure, until the rest fits.
QString CutOneAtATime(const QFontMetrics& metrics, const QString& text, int width)
{
    if (metrics.horizontalAdvance(text) <= width)
        return text;
    QString rest = text;
    while (!rest.isEmpty()) {
        rest.chop(rest.size() >= 2 && rest.at(rest.size() - 1).isLowSurrogate() ? 2 : 1);
        if (metrics.horizontalAdvance(rest + QStringLiteral("...")) <= width)
            return rest.isEmpty() ? QString() : rest + QStringLiteral("...");
    }
    return QString();
}

// A cell text of the buffer's 259 bytes in a 100-pixel column.
const QString& CellText()
{
    static const QString text = QString::fromUtf8(
        "Engraving head 2, screen 4 of 6, mesh 125, 40 degrees, repeat 640 mm, circumference 641.3 mm, "
        "colour 'Bordeaux red', layer file design-4711-sep4.c24, exposure 1200 dpi, last change by the "
        "night shift at 03:12 after the pressure check of the second station.");
    return text;
}

void BM_CutTextToColumn(benchmark::State& state)
{
    const QFontMetrics metrics(QApplication::font());
    const QString& text = CellText();
    bench::RunInterleaved(
        state, 20, [&] { benchmark::DoNotOptimize(station_ui::detail::CutToWidth(metrics, text, 100)); },
        [&] { benchmark::DoNotOptimize(CutOneAtATime(metrics, text, 100)); }, [] {});
}
BENCHMARK(BM_CutTextToColumn)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
