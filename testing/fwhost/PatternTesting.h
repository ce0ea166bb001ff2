// PatternTesting: a host for tests of the design document (DesignDocUnit). It is a framework
// host (FwServiceHost, in a single-threaded apartment on the calling thread) with DesignDocUnit
// and the modules of its sub-objects (RawDataUnit, DesignInfoUnit, ShapeListUnit) and the test
// server (FwTestServer, for FwThreadProbe) registered into the test's own data root, and the
// outside classes the pattern makes on request (the repeater, the quick-mask manager) served by
// FakeRepeater and FakeQuickMaskMgr. MakePattern creates either class in the calling apartment
// (a Pattern always lives in the module's own apartment and comes back as a proxy);
// EndPattern ends one as an owner does (DestroyAndFinalRelease). At the end the host checks that
// no test object is left alive. The test program defines the module paths (TARVO_DESIGNDOC_SERVER,
// TARVO_RAWDATA_SERVER, TARVO_DESIGNINFO_SERVER, TARVO_SHAPELIST_SERVER, TARVO_FW_TEST_SERVER).
// Header-only; used from the host apartment's thread (the helpers from any apartment).
#pragma once

#include <gtest/gtest.h>

#include <dirent.h>
#include <dlfcn.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

#include "Defines/FinalDestroy.h"
#include "Includes/PatternItf.h"
#include "Includes/QuickMaskMgrItf.h"
#include "Includes/RepeaterItf.h"
#include "testing/fwhost/FakeClassObject.h"
#include "testing/fwhost/FakeImageModel.h"
#include "testing/fwhost/FakePattern.h"
#include "testing/fwhost/FwServiceHost.h"
#include "testing/fwhost/FwThreadProbe.h"
#include "platform/com/Activation.h"
#include "platform/win32/Messages.h"

namespace patterntest {

// The number of threads of this process. The first thread a process makes can bring a thread of
// the runtime with it (ThreadSanitizer starts its background thread then): one thread is made and
// joined first, so that a count taken before the apartment thread starts is a true baseline.
inline int ProcessThreads()
{
    static const bool warmed = [] {
        std::thread([] {}).join();
        return true;
    }();
    (void)warmed;
    int count = 0;
    if (DIR* dir = opendir("/proc/self/task")) {
        while (dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.')
                ++count;
        closedir(dir);
    }
    return count;
}

// DesignDocUnit's DllCanUnloadNow (S_OK when no object, lock or running apartment thread is
// left); E_UNEXPECTED when the module is not loaded.
inline HRESULT DesignDocCanUnloadNow()
{
    void* module = dlopen(TARVO_DESIGNDOC_SERVER, RTLD_NOW | RTLD_NOLOAD);
    if (!module)
        return E_UNEXPECTED;
    using CanUnload = HRESULT (*)();
    auto canUnload = reinterpret_cast<CanUnload>(dlsym(module, "DllCanUnloadNow"));
    HRESULT hr = canUnload ? canUnload() : E_UNEXPECTED;
    dlclose(module);
    return hr;
}

// Waits up to `milliseconds` for `done` to hold, serving this thread's messages meanwhile.
inline bool WaitUntil(const std::function<bool()>& done, DWORD milliseconds = 5000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 2, QS_ALLINPUT);
        MSG message;
        while (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&message);
    }
    return true;
}

// A pattern of that class made in the calling apartment, null on failure (with `hr` set).
inline CComPtr<IPattern> MakePattern(REFCLSID clsid, HRESULT* hr = nullptr)
{
    CComPtr<IPattern> pattern;
    HRESULT made = ::CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IPattern,
                                      reinterpret_cast<void**>(&pattern));
    if (hr)
        *hr = made;
    return pattern;
}

// Ends a pattern as its owner does; the pointer is null afterwards.
inline void EndPattern(CComPtr<IPattern>& pattern)
{
    try {
        DestroyAndFinalRelease(pattern);
    } catch (COmbraException* e) {
        ADD_FAILURE() << "ending the pattern failed with error " << e->GetError();
        e->Delete();
        pattern.Release();
    }
}

// A thread probe made in the pattern's apartment (CreateObjInPatternSTA), null on failure.
inline CComPtr<IFwThreadProbe> ProbeIn(IPattern* pattern)
{
    CLSID clsid = CLSID_FwThreadProbe;
    CComPtr<IUnknown> made;
    if (FAILED(pattern->CreateObjInPatternSTA(&clsid, &made)) || !made)
        return nullptr;
    CComPtr<IFwThreadProbe> probe;
    made->QueryInterface(IID_IFwThreadProbe, reinterpret_cast<void**>(&probe));
    return probe;
}

// A sink that records every event it is told of, with its payload bytes; registered on a
// pattern through its IObserving (Watch). A live test object.
class EventSink : public CComObjectRootEx<CComSingleThreadModel>, public IObserverSink {
public:
    struct Event {
        _EObserverEvent reason;
        std::vector<uint8_t> data;
        bool operator==(const Event&) const = default;
    };
    BEGIN_COM_MAP(EventSink)
    COM_INTERFACE_ENTRY(IObserverSink)
    END_COM_MAP()

    static CComPtr<EventSink> Make()
    {
        CComObject<EventSink>* sink = nullptr;
        EXPECT_EQ(CComObject<EventSink>::CreateInstance(&sink), S_OK);
        return CComPtr<EventSink>(sink);
    }
    // Registers the sink with the pattern's observers.
    void Watch(IPattern* pattern)
    {
        CComPtr<IObserving> observing;
        ASSERT_EQ(pattern->QueryInterface(IID_IObserving, reinterpret_cast<void**>(&observing)), S_OK);
        ASSERT_EQ(observing->AddObserver(this), S_OK);
    }
    HRESULT STDMETHODCALLTYPE GetObserverID(ULONG* u_pulObserverID) override
    {
        if (!u_pulObserverID)
            return E_POINTER;
        *u_pulObserverID = 0x5EED;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE InformedAction(ULONG, _EObserverEvent u_eReason, void* u_pvData, int u_inDataSize) override
    {
        const auto* bytes = static_cast<const uint8_t*>(u_pvData);
        events.push_back({u_eReason, bytes ? std::vector<uint8_t>(bytes, bytes + u_inDataSize) : std::vector<uint8_t>()});
        return S_OK;
    }

    std::vector<Event> events;
    virtual ~EventSink() = default;

private:
    FwLiveObject live_;
};

class PatternHost {
public:
    PatternHost()
    {
        for (const char* server : {TARVO_DESIGNDOC_SERVER, TARVO_RAWDATA_SERVER, TARVO_DESIGNINFO_SERVER,
                                   TARVO_SHAPELIST_SERVER, TARVO_FW_TEST_SERVER})
            EXPECT_EQ(com::RegisterServerModule(server), S_OK) << server << ": " << com::ModuleLoadErrorText();
        repeaters = MakeClassObject<FakeRepeater>();
        quickMaskMgrs = MakeClassObject<FakeQuickMaskMgr>();
        EXPECT_EQ(repeaters->Register(CLSID_Repeater), S_OK);
        EXPECT_EQ(quickMaskMgrs->Register(CLSID_QuickMaskMgr), S_OK);
        FakeRepeater::Created().clear();
    }
    ~PatternHost()
    {
        FakeRepeater::Created().clear();
        repeaters->Revoke();
        quickMaskMgrs->Revoke();
        repeaters.Release();
        quickMaskMgrs.Release();
        CoFreeUnusedLibraries();
    }
    PatternHost(const PatternHost&) = delete;
    PatternHost& operator=(const PatternHost&) = delete;

    FwServiceHost host;
    CComPtr<FakeClassObject<FakeRepeater>> repeaters;
    CComPtr<FakeClassObject<FakeQuickMaskMgr>> quickMaskMgrs;

private:
    template <class Made>
    static CComPtr<FakeClassObject<Made>> MakeClassObject()
    {
        CComObject<FakeClassObject<Made>>* object = nullptr;
        EXPECT_EQ(CComObject<FakeClassObject<Made>>::CreateInstance(&object), S_OK);
        return CComPtr<FakeClassObject<Made>>(object);
    }
};

}  // namespace patterntest
