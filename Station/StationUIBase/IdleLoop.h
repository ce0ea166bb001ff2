// The idle loop of a station library's host hook: the library's application object does its
// idle work, OnIdle(0), OnIdle(1), ..., for as long as it asks for more. Call from the UI thread.
#pragma once

#include "platform/mfc/Afx.h"

namespace station_ui_base {

// Always 0: the loop has already run until the application object asked for no more.
inline BOOL RunIdleLoop(CWinApp& app)
{
    for (LONG count = 0; app.OnIdle(count) != 0; ++count) {
    }
    return 0;
}

}  // namespace station_ui_base
