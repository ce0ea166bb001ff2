// What the tests of the output parameters share: a design of a FakePattern holding a real
// RawData and a FakeScreenOwner standing for the screen, and OutputParam objects created as a
// screen creates them.
#pragma once

#include "Basic/APP/FileData/rawdata/tests/RawDataTestSupport.h"
#include "Defines/AtlExt.h"
#include "Includes/OutputParamItf.h"
#include "platform/com/TaskMem.h"

namespace outputparamtest {

using namespace rawdatatest;

struct Design {
    // 1000 x 2000 pixels at resolution 10 (100 x 200 mm), a side drop of `drop` mm.
    explicit Design(double drop = 0)
    {
        pattern->rawData = MakeRawData(1000, 2000, 10);
        EXPECT_EQ(pattern->rawData->SetPattern(pattern), S_OK);
        EXPECT_EQ(pattern->rawData->SetDropmm(drop), S_OK);
    }
    // The screen's end lets go of every object it still owns.
    ~Design()
    {
        owner->InformObservers(ObserverEvent_Destroy, nullptr, 0);
        End(pattern->rawData);
    }

    OutputParamCreateInfo Info(uint16_t mode, uint16_t graphSize = 256, uint16_t screen = 1)
    {
        return OutputParamCreateInfo{mode, screen, graphSize, pattern, owner, owner};
    }

    // Creates an OutputParam of `mode` through CreateTemplateComponent; the failure's error
    // number into *error (0 on success).
    CComPtr<IOutputParam> Create(uint16_t mode, uint16_t graphSize = 256, int* error = nullptr)
    {
        OutputParamCreateInfo info = Info(mode, graphSize);
        CComPtr<IOutputParam> made;
        int failed = 0;
        try {
            CreateTemplateComponent(made, CLSID_OutputParam, &info);
        } catch (COmbraException* e) {
            failed = e->GetError();
            e->Delete();
        }
        if (error)
            *error = failed;
        return made;
    }

    CComPtr<FakePattern> pattern = FakePattern::Make(3);
    CComPtr<FakeScreenOwner> owner = FakeScreenOwner::Make();
};

// Ends an output parameter object as its screen does.
inline void EndSet(CComPtr<IOutputParam>& set)
{
    if (set) {
        EXPECT_EQ(set->Destroy(), S_OK);
    }
    set.Release();
}

inline std::vector<uint16_t> GraphOf(IOutputParam* set)
{
    int size = 0;
    USHORT* values = nullptr;
    EXPECT_EQ(set->GetRasterGraph(&size, &values), S_OK);
    std::vector<uint16_t> graph(values, values + size);
    CoTaskMemFree(values);
    return graph;
}

}  // namespace outputparamtest
