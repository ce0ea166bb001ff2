/*
 * Passes each line to the installed sink, or to OutputDebugString when none is set.
 */
#include "platform/kernel/Trace.h"

#include <mutex>

#include "platform/win32/DebugOutput.h"

namespace kernel {
namespace {
std::mutex gMutex;
TraceSink gSink;
}  // namespace

void Trace(std::string_view line)
{
    TraceSink sink;
    {
        // The sink is copied and called after unlocking, so it may itself call Trace or
        // SetTraceSink.
        std::lock_guard lock(gMutex);
        sink = gSink;
    }
    std::string text(line);
    if (sink)
        sink(text);
    else
        OutputDebugString(text.c_str());
}

TraceSink SetTraceSink(TraceSink sink)
{
    std::lock_guard lock(gMutex);
    std::swap(gSink, sink);
    return sink;
}

}  // namespace kernel
