// The scroll step of the list benchmarks: one page on, turning at either end, then the viewport
// repainted at once.
#pragma once

#include <QScrollBar>
#include <QTreeWidget>

namespace station_ui_bench {

inline void ScrollPageAndPaint(QTreeWidget& list, int& direction)
{
    QScrollBar* bar = list.verticalScrollBar();
    int next = bar->value() + direction * bar->pageStep();
    if (next < bar->minimum() || next > bar->maximum()) {
        direction = -direction;
        next = bar->value() + direction * bar->pageStep();
    }
    bar->setValue(next);
    list.viewport()->repaint();
}

}  // namespace station_ui_bench
