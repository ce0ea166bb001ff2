// CMemMgr, the class MemMgr: the memory manager. It keeps the registered consumers in one list,
// sorted by priority (ascending), then by amount (larger first), stably, and answers their
// requests from a budget worked out from the machine's memory status and two memory settings
// (maximum usage percent, minimum virtual space), read once at creation; where the budget is
// too small, consumers of lower priority give memory back through IMemObject, and
// ReorganizeMemory lets them grow back.
//
// Threads: registered for both threading models, so the object is agile and every apartment
// calls it directly; several threads may call at once. One recursive lock guards the list and
// the budget reading. No method holds it while it calls a consumer: a consumer on another
// thread that calls back (UpdateMemObject from its reallocation, ChangePriority) would
// otherwise wait for the lock its caller holds. Each consumer is reached through the Global
// Interface Table, so it is called in its own apartment, on its own thread.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "Defines/ObserverItf.h"
#include "Includes/OmbraItf.h"
#include "Includes/ServiceItf.h"
#include "Includes/TDErrorImpl.h"
#include "platform/com/AtlCom.h"

class ATL_NO_VTABLE CMemMgr : public CComObjectRootEx<CComMultiThreadModel>,
                              public CComCoClass<CMemMgr, &CLSID_MemMgr>,
                              public IMemMgr,
                              public IMemMgrSync,
                              public ITDErrorImpl,
                              public IObservingImpl<CMemMgr> {
public:
    DECLARE_REGISTRY(CMemMgr, "MemoryHub.MemMgr.1", "MemoryHub.MemMgr", "MemMgr Class", THREADFLAGS_BOTH)
    BEGIN_COM_MAP(CMemMgr)
    COM_INTERFACE_ENTRY(IMemMgr)
    COM_INTERFACE_ENTRY(IMemMgrSync)
    COM_INTERFACE_ENTRY(IObserving)
    COM_INTERFACE_ENTRY(IObserverSink)
    COM_INTERFACE_ENTRY(ITDError)
    END_COM_MAP()

    CMemMgr();
    ~CMemMgr() override;

    // Reads the three settings from the registered store; E_UNEXPECTED (E_OUTOFMEMORY) when
    // that fails, with no record.
    HRESULT FinalConstruct();

    // IMemMgr
    HRESULT STDMETHODCALLTYPE AddMemObject(_MemoryObject u_structMemObj) override;
    HRESULT STDMETHODCALLTYPE QueryMemObject(ULONG u_ulUniqueID, UINT u_uiMaxMem, _EPriorityLevel u_ePrioLevel,
                                             BYTE u_boImmediatelyUnload, UINT* u_puiAvailMem,
                                             UINT* u_puiOverloadMem) override;
    HRESULT STDMETHODCALLTYPE UpdateMemObject() override;
    HRESULT STDMETHODCALLTYPE RemoveMemObject(ULONG u_ulUniqueID) override;
    HRESULT STDMETHODCALLTYPE ChangePriority(ULONG u_ulUniqueID, _EPriorityLevel u_ePrioLevel) override;
    HRESULT STDMETHODCALLTYPE ReorganizeMemory() override;
    HRESULT STDMETHODCALLTYPE GetContinuousPhysicalMemory(UINT* u_puiAvailableMem) override;

    // IMemMgrSync: takes and leaves the lock; answers false.
    char STDMETHODCALLTYPE Synchronize(ULONG u_ulReserved) override;

    // ITDError: the record under its own lock, since threads of the multi-threaded apartment
    // may fail at once.
    HRESULT STDMETHODCALLTYPE GetError(int* u_pinErrNumber) override;
    HRESULT STDMETHODCALLTYPE GetAllInfo(_TDComError* u_pComError) override;

    // IObserverSink: the manager watches nothing.
    HRESULT STDMETHODCALLTYPE InformedAction(ULONG u_ulInfoSource, _EObserverEvent u_eReason, void* u_pvData,
                                             int u_inDataSize) override;

    // The system is read at most once per this many milliseconds of the monotonic clock (10);
    // tests set 0 so that every budget is a fresh reading.
    static void SetReadingInterval(DWORD milliseconds);

private:
    struct Entry;
    using EntryRef = std::shared_ptr<Entry>;

    // The figures of one system reading, megabytes.
    struct Reading {
        UINT freePhys = 0;
        UINT spareVirtual = 0;
        UINT overload = 0;
    };

    // Runs a method's body; an exception becomes the record (under the record's lock) and
    // E_FAIL, as the framework's method body does.
    template <class Body>
    HRESULT MethodBody(int line, Body&& body);

    UINT GetFreeMemory(bool addressSpace);
    UINT GetPageFileOverload();
    // Reads the system when the last reading is older than the interval (lock held).
    const Reading& CurrentReading();
    void RefreshAndSort();
    UINT EstimateFreeable(ULONG id, UINT request, _EPriorityLevel prio);
    void ShrinkOthers(ULONG id, UINT request, _EPriorityLevel prio);

    // The consumer of an entry, valid in the calling apartment.
    CComPtr<IMemObject> Consumer(const Entry& entry);
    // Reads amount and low demand of the entry's consumer into the entry.
    void ReadAmountAndLow(const EntryRef& entry);
    std::vector<EntryRef> Snapshot();
    // The first entry, or null.
    EntryRef First();
    // The entry behind `entry` in the list as it is now; when `entry` has been removed, the
    // entry now at `index` (its old place).
    EntryRef After(const EntryRef& entry, size_t index);
    EntryRef Before(const EntryRef& entry, size_t index);
    size_t IndexOf(const EntryRef& entry);
    void SortLocked();
    void UpdateSumLocked();

    std::recursive_mutex m_lock;
    std::mutex m_errorLock;  // the record; never held while a consumer is called
    std::vector<EntryRef> m_entries;  // sorted, see the header comment
    UINT m_uiThreshold = 0xFFFFFFFFu;
    float m_flMaxUsage = 75.0f;
    UINT m_uiLastReorgBudget = 0;
    UINT m_uiMinVirtualSpace = 0;

    // The last reading, when it was made, and the consumers' summed amounts then and now.
    Reading m_reading;
    bool m_readingValid = false;
    ULONGLONG m_readingTick = 0;
    uint64_t m_sumAtReading = 0;
    uint64_t m_sum = 0;

    static std::atomic<DWORD> s_readingInterval;
};
