// FakeMemMgr: a memory manager for tests of its consumers that need chosen figures.
// GetContinuousPhysicalMemory answers `continuousMegabytes`; UpdateMemObject is counted in
// `updates`; AddMemObject, RemoveMemObject and ChangePriority keep the ids; the rest answer
// E_NOTIMPL. Counts as a live test object; used on the test's thread.
#pragma once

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
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE QueryMemObject(ULONG, UINT, _EPriorityLevel, BYTE, UINT*, UINT*) override
    {
        return E_NOTIMPL;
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
    HRESULT STDMETHODCALLTYPE ChangePriority(ULONG, _EPriorityLevel) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ReorganizeMemory() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetContinuousPhysicalMemory(unsigned int* u_puiAvailableMem) override
    {
        if (!u_puiAvailableMem) {
            return E_POINTER;
        }
        *u_puiAvailableMem = continuousMegabytes;
        return S_OK;
    }

    unsigned int continuousMegabytes = 32;
    int updates = 0;
    std::vector<ULONG> ids;
    std::vector<ULONG> removed;
    virtual ~FakeMemMgr() = default;

private:
    FwLiveObject live_;
};
