/*
 * Converts between COLORREF and QColor and answers GetSysColor from the application's current
 * palette through a table that pairs each supported index with a palette role.
 */
#include "platform/ui/qt/Colors.h"

#include <QApplication>
#include <QPalette>

namespace ui {
namespace {

struct SysColor {
    int index;
    QPalette::ColorRole role;
};

constexpr SysColor kSysColors[] = {
    {COLOR_BTNFACE, QPalette::Button},          {COLOR_BTNHIGHLIGHT, QPalette::Light},
    {COLOR_BTNSHADOW, QPalette::Dark},          {COLOR_3DLIGHT, QPalette::Midlight},
    {COLOR_HIGHLIGHT, QPalette::Highlight},     {COLOR_HIGHLIGHTTEXT, QPalette::HighlightedText},
    {COLOR_WINDOW, QPalette::Base},             {COLOR_WINDOWTEXT, QPalette::Text},
};

}  // namespace

QColor ColorFromColorRef(COLORREF color) { return QColor(GetRValue(color), GetGValue(color), GetBValue(color)); }

COLORREF ColorRefFromColor(const QColor& color)
{
    const QColor rgb = color.toRgb();
    // COLORREF has no alpha, so transparency is lost here.
    return RGB(static_cast<BYTE>(rgb.red()), static_cast<BYTE>(rgb.green()), static_cast<BYTE>(rgb.blue()));
}

COLORREF GetSysColor(int index)
{
    const QPalette palette = QApplication::palette();
    for (const SysColor& c : kSysColors) {
        // The Active group is asked for by name, so the result doesn't change when a window loses
        // focus.
        if (c.index == index)
            return ColorRefFromColor(palette.color(QPalette::Active, c.role));
    }
    // An index outside the table gives 0, the same value as black.
    return 0;
}

}  // namespace ui
