// The process-wide values of the locator: counters, rendering intents and the host application
// object. All start with the process and are never reset.
#include <atomic>
#include <mutex>

#include "Includes/OmbraGlobals.h"
#include "platform/win32/Thread.h"

namespace {

std::atomic<int> g_printDocCount{1};
std::atomic<int> g_newFileCount{0};
std::atomic<LONG> g_patternStaInsideDispatch{0};
std::atomic<int> g_renderingIntent{0};
std::atomic<int> g_proofRenderingIntent{0};

// The host application object and the thread that stored it, changed together.
std::mutex g_appMutex;
COmbraAppItf* g_app = nullptr;
DWORD g_appThread = 0;

}  // namespace

int GetPrintDocCount()
{
    return g_printDocCount.fetch_add(1);
}

int GetNewFileCount()
{
    return g_newFileCount.fetch_add(1);
}

int CancelNewFileCount()
{
    return g_newFileCount.fetch_sub(1);
}

void IncrementPatternSTAInsideDispatch()
{
    g_patternStaInsideDispatch.fetch_add(1);
}

void DecrementPatternSTAInsideDispatch()
{
    g_patternStaInsideDispatch.fetch_sub(1);
}

int DllGetRenderingIntent()
{
    return g_renderingIntent.load();
}

void DllSetRenderingIntent(int intent)
{
    g_renderingIntent.store(intent);
}

int DllGetProofRenderingIntent()
{
    return g_proofRenderingIntent.load();
}

void DllSetProofRenderingIntent(int intent)
{
    g_proofRenderingIntent.store(intent);
}

void DllSetOmbraAppItf(COmbraAppItf* app)
{
    std::lock_guard<std::mutex> lock(g_appMutex);
    g_app = app;
    g_appThread = GetCurrentThreadId();
}

COmbraAppItf* DllGetOmbraAppItf()
{
    std::lock_guard<std::mutex> lock(g_appMutex);
    return g_appThread == GetCurrentThreadId() ? g_app : nullptr;
}
