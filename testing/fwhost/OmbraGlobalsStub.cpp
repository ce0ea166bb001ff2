// The test stand-in of the service locator, built under the locator's name until the locator
// itself lands: the services the component kit fetches, held in plain process-wide pointers
// (no Global Interface Table, so tests register and fetch them on one apartment's thread), and
// DllLogMsg over the registered logger. Registering while another thread fetches the same
// service is outside its contract, as for the locator.
#include <atomic>

#include "Includes/OmbraGlobals.h"
#include "com/BStr.h"
#include "win32/CodePage.h"

namespace {

template <class I>
class ServiceSlot {
public:
    void Set(I* p)
    {
        if (!p)
            return;
        p->AddRef();
        if (I* old = held_.exchange(p))
            old->Release();
    }
    void Get(I** out)
    {
        if (!out)
            return;
        I* p = held_.load(std::memory_order_acquire);
        if (p)
            p->AddRef();
        *out = p;
    }
    void Release()
    {
        if (I* old = held_.exchange(nullptr))
            old->Release();
    }

private:
    std::atomic<I*> held_{nullptr};
};

ServiceSlot<IObserver> g_observer;
ServiceSlot<ILogger> g_logger;
ServiceSlot<IModuleMgr> g_moduleMgr;
ServiceSlot<IProgress> g_progress;

void Log(int level, const char* file, int line, BSTR text)
{
    ILogger* logger = nullptr;
    g_logger.Get(&logger);
    if (!logger) {
        SysFreeString(text);
        return;
    }
    BSTR path = com::BstrFromUtf8(file ? file : "");
    logger->LogMsg(level, path, line, text);
    SysFreeString(path);
    SysFreeString(text);
    logger->Release();
}

}  // namespace

void DllSetObserver(IObserver* p) { g_observer.Set(p); }
void DllGetObserver(IObserver** out) { g_observer.Get(out); }
void DllReleaseObserver() { g_observer.Release(); }

void DllSetLogger(ILogger* p) { g_logger.Set(p); }
void DllGetLogger(ILogger** out) { g_logger.Get(out); }
void DllReleaseLogger() { g_logger.Release(); }

void DllSetModuleMgr(IModuleMgr* p) { g_moduleMgr.Set(p); }
void DllGetModuleMgr(IModuleMgr** out) { g_moduleMgr.Get(out); }
void DllReleaseModuleMgr() { g_moduleMgr.Release(); }

void DllSetProgressMgr(IProgress* p) { g_progress.Set(p); }
void DllGetProgressMgr(IProgress** out) { g_progress.Get(out); }
void DllReleaseProgressMgr() { g_progress.Release(); }

void DllLogMsg(int level, const char* file, int line, const char* text)
{
    Log(level, file, line, com::BstrFromUtf8(text ? text : ""));
}

void DllLogMsg(int level, const char* file, int line, const WCHAR* text)
{
    Log(level, file, line, SysAllocString(text ? text : u""));
}
