// The cut of a cell text that is too wide for its column: whole characters are dropped from its
// end until the rest and "..." fit; an empty rest stays empty. The longest rest that fits is
// found by a binary search over the widths of the text's prefixes at character boundaries.
// Part of StationUIBaseQt.
#pragma once

#include <QFontMetrics>
#include <QString>

#include "Station/StationUIBase/StationUIBaseExport.h"

namespace station_ui::detail {

// `text` when it is at most `width` pixels wide, else its longest prefix (whole characters) that
// fits with "..." appended, with "..." appended; empty when no character fits.
STATIONUIBASE_LOCAL QString CutToWidth(const QFontMetrics& metrics, const QString& text, int width);

}  // namespace station_ui::detail
