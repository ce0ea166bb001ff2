// The wait cursor's nesting and its handler.
#include "platform/ui/WaitCursor.h"

#include <mutex>
#include <utility>

namespace ui {
namespace {

struct WaitCursorState {
    std::mutex lock;
    WaitCursorHandler handler;
    int depth = 0;
};

WaitCursorState& State()
{
    static WaitCursorState state;
    return state;
}

// Runs the handler outside the lock, so that it may call back.
void Notify(bool wait)
{
    WaitCursorHandler handler;
    {
        std::lock_guard<std::mutex> guard(State().lock);
        // Copied so that a handler swapped meanwhile stays alive until this call of it returns.
        handler = State().handler;
    }
    if (handler)
        handler(wait);
}

}  // namespace

WaitCursorHandler SetWaitCursorHandler(WaitCursorHandler handler)
{
    std::lock_guard<std::mutex> guard(State().lock);
    return std::exchange(State().handler, std::move(handler));
}

void BeginWaitCursor()
{
    bool first = false;
    {
        std::lock_guard<std::mutex> guard(State().lock);
        // Only the step from 0 reports: two nested begins take depth 0 to 1 to 2 and notify once.
        first = State().depth++ == 0;
    }
    if (first)
        Notify(true);
}

void EndWaitCursor()
{
    bool last = false;
    {
        std::lock_guard<std::mutex> guard(State().lock);
        // An end without a begin stops here; a depth of -1 would make the next begin miss the step
        // from 0 and show no cursor.
        if (State().depth == 0)
            return;
        last = --State().depth == 0;
    }
    if (last)
        Notify(false);
}

}  // namespace ui
