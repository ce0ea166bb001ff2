#include "Station/StationUIBase/qt/detail/TextCut.h"

#include <QTextBoundaryFinder>

#include <vector>

namespace station_ui::detail {

QString CutToWidth(const QFontMetrics& metrics, const QString& text, int width)
{
    if (metrics.horizontalAdvance(text) <= width)
        return text;
    static const QString kDots = QStringLiteral("...");
    // Character boundaries (grapheme clusters: a character never loses its marks or a half of a
    // surrogate pair), the first one after the text's start.
    std::vector<qsizetype> ends;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype at = finder.toNextBoundary(); at > 0; at = finder.toNextBoundary())
        ends.push_back(at);
    // The largest count of characters whose prefix plus "..." fits.
    size_t low = 0, high = ends.size();
    while (low < high) {
        const size_t mid = (low + high + 1) / 2;
        if (metrics.horizontalAdvance(text.left(ends[mid - 1]) + kDots) <= width)
            low = mid;
        else
            high = mid - 1;
    }
    if (low == 0)
        return QString();
    return text.left(ends[low - 1]) + kDots;
}

}  // namespace station_ui::detail
