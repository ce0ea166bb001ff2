#include "Station/StationUIBase/qt/detail/ControlText.h"

#include <cmath>

#include "platform/helpkit/HelpKit32.h"
#include "platform/win32/CodePage.h"

namespace station_ui::detail {

QString CutText(const QString& text, size_t maxBytes)
{
    const QByteArray utf8 = text.toUtf8();
    const std::string_view cut = win32::CutUtf8(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())), maxBytes);
    return QString::fromUtf8(cut.data(), static_cast<qsizetype>(cut.size()));
}

double ReadNumber(const QString& text) { return HELPER_atof(text.toUtf8().constData()); }

LONG WholeNumber(double value)
{
    // Truncating NaN, an infinity or a value beyond 32 bits is undefined: they count as 0.
    if (std::isnan(value) || value >= 2147483648.0 || value <= -2147483649.0)
        return 0;
    return static_cast<LONG>(value);
}

}  // namespace station_ui::detail
