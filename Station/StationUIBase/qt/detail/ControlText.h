// Texts and numbers of the station controls: texts cut to the controls' buffer sizes at a
// character boundary, numbers read in the C locale, and doubles made whole numbers the way the
// setup store does it. Part of StationUIBaseQt.
#pragma once

#include <QString>

#include "Station/StationUIBase/StationUIBaseExport.h"
#include "platform/win32/WinTypes.h"

namespace station_ui::detail {

// The text's UTF-8 form cut to at most maxBytes bytes without splitting a character; invalid
// UTF-8 comes back with replacement characters.
STATIONUIBASE_LOCAL QString CutText(const QString& text, size_t maxBytes);
// The number at the start of the text in the C locale; 0 when it does not start with one.
STATIONUIBASE_LOCAL double ReadNumber(const QString& text);
// 0 for NaN and for values outside the 32-bit signed range, else the value truncated.
STATIONUIBASE_LOCAL LONG WholeNumber(double value);

}  // namespace station_ui::detail
