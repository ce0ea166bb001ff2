// Memory-manager doubles for tests.
//
// ScriptedMemoryStatus: while it lives it replaces the system's memory readings (MemTotal,
// MemAvailable, swap, the address-space limit and the process's mapped size, all in megabytes)
// for GlobalMemoryStatusEx; the figures may change at any time, from any thread.
//
// FakeMemObject: a memory consumer with scripted priority, maximum, low demand and amount.
// Every call is recorded with its argument and the id of the thread it ran on. When it gives
// memory back (UpdateMemoryDemand below its amount, ChangeToLowMemDemand) or takes more, the
// scripted status shows the change at the next reading. `onChange` runs inside
// UpdateMemoryDemand and ChangeToLowMemDemand after the change, for the call-backs into the
// manager that the container header makes (UpdateMemObject, ChangePriority, RemoveMemObject,
// QueryMemObject). `failing` names a method that answers E_FAIL with record `failError`.
// Apartment-bound (no free-threaded marshaler): other apartments call it through its proxies,
// so its calls run on the thread of the apartment that made it; its figures are guarded, so
// that threads of the multi-threaded apartment may call it at once. Counts as a live object.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "Includes/TDErrorImpl.h"
#include "OmbraServiceFakes.h"
#include "platform/com/AtlCom.h"
#include "platform/win32/MemoryStatus.h"
#include "testing/fwhost/LiveObjects.h"

class ScriptedMemoryStatus {
public:
    ScriptedMemoryStatus();
    ~ScriptedMemoryStatus();
    ScriptedMemoryStatus(const ScriptedMemoryStatus&) = delete;
    ScriptedMemoryStatus& operator=(const ScriptedMemoryStatus&) = delete;

    // Sets the figures, megabytes; an address limit of 0 means none (the 47-bit user space).
    void Set(uint64_t memTotal, uint64_t memAvailable, uint64_t swapTotal = 0, uint64_t swapFree = 0);
    void SetAddressSpace(uint64_t limit, uint64_t mapped);
    // Memory given back (positive) or taken (negative), megabytes.
    void Give(int64_t megabytes);
    uint64_t Available() const;
    // How many readings were made.
    int Readings() const;

private:
    bool Fill(win32::MemoryReadings& readings);

    mutable std::mutex lock_;
    uint64_t memTotal_ = 4000, memAvailable_ = 1000, swapTotal_ = 0, swapFree_ = 0;
    uint64_t addressLimit_ = 0, mapped_ = 0;
    int readings_ = 0;
    win32::MemoryReadingsSource previous_;
};

class FakeMemObject : public CComObjectRootEx<CComMultiThreadModel>, public IMemObjectNotImpl, public ITDErrorImpl {
public:
    struct Call {
        std::string method;
        UINT argument;  // UpdateMemoryDemand's, SetPriority's; else 0
        DWORD thread;
        uint64_t sequence;  // process-wide order of the calls of all fakes
    };

    BEGIN_COM_MAP(FakeMemObject)
    COM_INTERFACE_ENTRY(IMemObject)
    COM_INTERFACE_ENTRY(ITDError)
    END_COM_MAP()

    // A consumer with the figures; `status` (may be null) sees what it gives and takes.
    static CComPtr<FakeMemObject> Make(_EPriorityLevel priority, UINT amount, UINT low, UINT maximum,
                                       ScriptedMemoryStatus* status);

    HRESULT STDMETHODCALLTYPE GetPriority(_EPriorityLevel* u_pePriority) override;
    HRESULT STDMETHODCALLTYPE SetPriority(_EPriorityLevel u_ePriority) override;
    HRESULT STDMETHODCALLTYPE GetMaxMemDemand(UINT* u_puiMegaBytes) override;
    HRESULT STDMETHODCALLTYPE GetLowMemDemand(UINT* u_puiMegaBytes) override;
    HRESULT STDMETHODCALLTYPE GetMemoryAmount(UINT* u_puiMegaBytes) override;
    HRESULT STDMETHODCALLTYPE ChangeToLowMemDemand() override;
    HRESULT STDMETHODCALLTYPE UpdateMemoryDemand(UINT u_uiMegaBytes) override;

    // ITDError under the fake's lock: threads of the multi-threaded apartment read it at once.
    HRESULT STDMETHODCALLTYPE GetError(int* u_pinErrNumber) override
    {
        std::lock_guard<std::mutex> guard(lock_);
        return ITDErrorImpl::GetError(u_pinErrNumber);
    }
    HRESULT STDMETHODCALLTYPE GetAllInfo(_TDComError* u_pComError) override
    {
        std::lock_guard<std::mutex> guard(lock_);
        return ITDErrorImpl::GetAllInfo(u_pComError);
    }

    // The record for the manager: this consumer under `id`, with its figures now.
    _MemoryObject Record(ULONG id);

    std::vector<Call> Calls() const;
    // The names of the calls in order, "UpdateMemoryDemand(250)" with the argument.
    std::vector<std::string> CallNames() const;
    void ClearCalls();
    // Scripted figures (safe from any thread).
    void SetFigures(_EPriorityLevel priority, UINT amount, UINT low, UINT maximum);
    UINT Amount() const;

    std::function<void()> onChange;
    std::string failing;
    int failError = 4242;

    virtual ~FakeMemObject() = default;

private:
    HRESULT Enter(const char* method, UINT argument = 0);
    // Records the call and, unless it fails, writes the figure.
    template <class T>
    HRESULT Answer(const char* method, T* out, const T& figure)
    {
        HRESULT hr = Enter(method);
        if (SUCCEEDED(hr)) {
            std::lock_guard<std::mutex> guard(lock_);
            *out = figure;
        }
        return hr;
    }
    void MoveTo(UINT amount);

    mutable std::mutex lock_;
    _EPriorityLevel priority_ = PriorityLevel_Medium;
    UINT amount_ = 0, low_ = 0, maximum_ = 0;
    ScriptedMemoryStatus* status_ = nullptr;
    std::vector<Call> calls_;
    FwLiveObject live_;
};
