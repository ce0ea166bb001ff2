// FakeMemMgr: a memory manager for tests of its consumers that need chosen figures.
// GetContinuousPhysicalMemory answers `continuousMegabytes`; UpdateMemObject is counted in
// `updates`; AddMemObject, RemoveMemObject and ChangePriority keep the ids (AddMemObject also the
// consumer, not held, in `consumer`, for the test's callbacks; ChangePriority the priorities);
// QueryMemObject is recorded in `queries` and, while `grants` is set, grants `available` (or
// everything asked with `grantAll`) and reports `overload`, else answers E_NOTIMPL; the rest
// answer E_NOTIMPL. Counts as a live test object; used on the test's thread.
#pragma once

#include <algorithm>
#include <utility>
#include <vector>

#include "Includes/ServiceItf.h"
#include "platform/com/AtlCom.h"
#include "testing/fwhost/LiveObjects.h"

class FakeMemMgr : public CComObjectRootEx<CComSingleThreadModel>, public IMemMgr {
public:
    BEGIN_COM_MAP(FakeMemMgr)
    COM_INTERFACE_ENTRY(IMemMgr)
    END_COM_MAP()

    static CComPtr<FakeMemMgr> Make()
    {
        CComObject<FakeMemMgr>* object = nullptr;
        CComObject<FakeMemMgr>::CreateInstance(&object);
        return CComPtr<FakeMemMgr>(object);
    }

    HRESULT STDMETHODCALLTYPE AddMemObject(_MemoryObject u_structMemObj) override
    {
        ids.push_back(u_structMemObj.ulUniqueID);
        consumer = u_structMemObj.pIMemoryObj;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE QueryMemObject(ULONG u_ulUniqueID, UINT u_uiMaxMem, _EPriorityLevel u_ePrioLevel,
                                             BYTE u_boImmediatelyUnload, UINT* u_puiAvailableMem,
                                             UINT* u_puiOverloadMem) override
    {
        queries.push_back({u_ulUniqueID, u_uiMaxMem, u_ePrioLevel, u_boImmediatelyUnload});
        if (!grants && !grantAll) {
            return E_NOTIMPL;
        }
        if (!u_puiAvailableMem || !u_puiOverloadMem) {
            return E_POINTER;
        }
        *u_puiAvailableMem = grantAll ? u_uiMaxMem : std::min(available, u_uiMaxMem);
        *u_puiOverloadMem = overload;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE UpdateMemObject() override
    {
        ++updates;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE RemoveMemObject(ULONG u_ulUniqueID) override
    {
        removed.push_back(u_ulUniqueID);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ChangePriority(ULONG u_ulUniqueID, _EPriorityLevel u_ePrioLevel) override
    {
        priorities.push_back({u_ulUniqueID, u_ePrioLevel});
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ReorganizeMemory() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetContinuousPhysicalMemory(unsigned int* u_puiAvailableMem) override
    {
        if (!u_puiAvailableMem) {
            return E_POINTER;
        }
        *u_puiAvailableMem = continuousMegabytes;
        return S_OK;
    }

    struct Query {
        ULONG id;
        UINT ask;
        _EPriorityLevel priority;
        BYTE immediately;
    };
    std::vector<Query> queries;
    bool grants = false;
    bool grantAll = false;
    UINT available = 0;
    UINT overload = 0;
    IMemObject* consumer = nullptr;
    std::vector<std::pair<ULONG, _EPriorityLevel>> priorities;
    unsigned int continuousMegabytes = 32;
    int updates = 0;
    std::vector<ULONG> ids;
    std::vector<ULONG> removed;
    virtual ~FakeMemMgr() = default;

private:
    FwLiveObject live_;
};
