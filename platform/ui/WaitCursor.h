// The wait cursor of code without Qt: BeginWaitCursor shows it, EndWaitCursor takes it away
// again; the calls nest. The Qt layer installs the handler that shows it (an override cursor);
// headless the calls only count. GUI thread only; the handler slot may be set from any thread.
#pragma once

#include <functional>

namespace ui {

// Called with true when the first BeginWaitCursor comes and with false when the last one ends.
using WaitCursorHandler = std::function<void(bool wait)>;
// Installs the handler (empty: none) and returns the previous one.
WaitCursorHandler SetWaitCursorHandler(WaitCursorHandler handler);

void BeginWaitCursor();
// Nothing when no wait cursor is shown.
void EndWaitCursor();

}  // namespace ui
