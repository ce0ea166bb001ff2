// Keys of the station controls: the character step of a Qt key press, and the focus moves that
// stand for a key-down of Tab. Part of StationUIBaseQt.
#pragma once

#include <QKeyEvent>
#include <QWidget>

#include "Station/StationUIBase/StationUIBaseExport.h"

namespace station_ui::detail {

// Ctrl+Backspace; Ctrl+Z counts the same.
constexpr int kCharRestore = 127;

// The character a key press types: 127 for Ctrl+Backspace and Ctrl+Z, else the first code unit
// of the key's text; 0 when it types none.
STATIONUIBASE_LOCAL int CharacterOf(const QKeyEvent& key);
// Moves the focus on from `widget` as Tab (forward) or Shift+Tab moves it.
STATIONUIBASE_LOCAL void MoveFocusAsTab(QWidget* widget, bool forward);
// The widget that Tab (forward) or Shift+Tab would move the focus to from `widget`; null when none.
STATIONUIBASE_LOCAL QWidget* TabNeighbour(QWidget* widget, bool forward);

}  // namespace station_ui::detail

namespace station_ui::detail {

// Starts following the application's focus (once per module); FocusLosingWidget then answers,
// while a FocusIn event is delivered, which widget had the focus before.
STATIONUIBASE_LOCAL void FollowFocus();
STATIONUIBASE_LOCAL QWidget* FocusLosingWidget();

}  // namespace station_ui::detail
