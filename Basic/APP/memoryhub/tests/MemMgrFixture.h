// The memory manager's test set-up: a framework host with the real settings store (maximum
// usage 75 %, minimum virtual space 500, threshold 100), a scripted memory status (MemTotal
// 4000, MemAvailable 1000, no swap, so 1000 MB free and a budget of 750) read afresh at every
// budget, and a manager made directly from its class.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Basic/APP/memoryhub/MemMgr.h"
#include "testing/fwhost/FakeMemObject.h"
#include "testing/fwhost/FwFrameworkHost.h"

inline void SetMemorySettings(IGeneralSettings* store, float usage, UINT minVirtual, UINT threshold)
{
    CComPtr<IMemorySettings> memory;
    ASSERT_EQ(store->QueryInterface(IID_IMemorySettings, reinterpret_cast<void**>(&memory)), S_OK);
    ASSERT_EQ(memory->SetMaxMemoryUsage(usage), S_OK);
    ASSERT_EQ(memory->SetMinVirtualSpace(minVirtual), S_OK);
    ASSERT_EQ(memory->SetThresholdValueForReorgMem(threshold), S_OK);
}

inline CComPtr<IMemMgr> MakeMemMgr(HRESULT* created = nullptr)
{
    CComObject<CMemMgr>* made = nullptr;
    HRESULT hr = CComObject<CMemMgr>::CreateInstance(&made);
    if (created)
        *created = hr;
    return CComPtr<IMemMgr>(made);
}

// The record (error number) an object holds.
inline int RecordOf(IUnknown* object)
{
    CComPtr<ITDError> error;
    if (FAILED(object->QueryInterface(IID_ITDError, reinterpret_cast<void**>(&error))))
        return -1;
    int number = 0;
    error->GetError(&number);
    return number;
}

// The calls that change a consumer's memory, "UpdateMemoryDemand(250)" and
// "ChangeToLowMemDemand".
inline std::vector<std::string> Changes(FakeMemObject* consumer)
{
    std::vector<std::string> names = consumer->CallNames();
    names.erase(std::remove_if(names.begin(), names.end(),
                               [](const std::string& name) {
                                   return name.rfind("UpdateMemoryDemand", 0) != 0 && name != "ChangeToLowMemDemand";
                               }),
                names.end());
    return names;
}

class MemMgrTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CMemMgr::SetReadingInterval(0);
        status.Set(4000, 1000);
        ASSERT_TRUE(host.settings);
        SetMemorySettings(host.settings, 75.0f, 500, 100);
        manager = MakeMemMgr();
        ASSERT_TRUE(manager);
    }
    void TearDown() override
    {
        manager.Release();
        CMemMgr::SetReadingInterval(10);
    }

    CComPtr<FakeMemObject> Add(ULONG id, _EPriorityLevel prio, UINT amount, UINT low, UINT maximum = 0)
    {
        CComPtr<FakeMemObject> consumer = FakeMemObject::Make(prio, amount, low, maximum ? maximum : amount, &status);
        EXPECT_EQ(manager->AddMemObject(consumer->Record(id)), S_OK);
        consumer->ClearCalls();
        return consumer;
    }

    UINT Query(UINT request, _EPriorityLevel prio, bool unload, UINT* overload = nullptr, ULONG id = 99)
    {
        UINT avail = 0;
        UINT over = 12345;
        EXPECT_EQ(manager->QueryMemObject(id, request, prio, unload ? 1 : 0, &avail, &over), S_OK);
        if (overload)
            *overload = over;
        return avail;
    }

    FwFrameworkHost host{TARVO_REGISTRYUNIT_SERVER};
    ScriptedMemoryStatus status;
    CComPtr<IMemMgr> manager;
};
