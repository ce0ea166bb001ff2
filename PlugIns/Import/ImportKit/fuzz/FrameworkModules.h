// What the fuzz target and the benchmark of the framework pattern file filter add to the process
// harness (ProcessHarness.h): the framework's modules that read a source pattern, registered from
// the paths the program defines (TARVO_DESIGNDOC_SERVER ... TARVO_COORD_SERVER), and the
// pattern's repeater and quick-mask manager as fakes, kept for the process. Used from the
// harness's thread.
#pragma once

#include <vector>

#include "Includes/QuickMaskMgrItf.h"
#include "Includes/RepeaterItf.h"
#include "testing/fwhost/FakeClassObject.h"
#include "testing/fwhost/FakeImageModel.h"
#include "testing/fwhost/FakePattern.h"
#include "testing/import/ProcessHarness.h"

namespace import_fuzzing {

namespace detail {

// The class objects, kept for the process like the harness.
inline std::vector<IUnknown*>& Kept()
{
    static auto* kept = new std::vector<IUnknown*>;
    return *kept;
}

template <class Made>
bool RegisterFake(REFCLSID clsid)
{
    CComObject<FakeClassObject<Made>>* object = nullptr;
    if (FAILED(CComObject<FakeClassObject<Made>>::CreateInstance(&object)))
        return false;
    object->AddRef();
    Kept().push_back(object->GetUnknown());
    return SUCCEEDED(object->Register(clsid));
}

}  // namespace detail

// Once per process; false when a module does not register.
inline bool RegisterFrameworkModules()
{
    static const bool registered = [] {
        import_testing::ProcessHarness::Get(uint64_t{64} << 20);
        for (const char* server : {TARVO_DESIGNDOC_SERVER, TARVO_RAWDATA_SERVER, TARVO_DESIGNINFO_SERVER,
                                   TARVO_SHAPELIST_SERVER, TARVO_COLORINFO_SERVER, TARVO_SCREENINFO_SERVER,
                                   TARVO_OUTPUTPARAM_SERVER, TARVO_MODEL_SERVER, TARVO_MASKDRAW_SERVER,
                                   TARVO_COORD_SERVER, TARVO_LINEWORKS_SERVER}) {
            if (FAILED(com::RegisterServerModule(server)))
                return false;
        }
        return detail::RegisterFake<FakeRepeater>(CLSID_Repeater) &&
               detail::RegisterFake<FakeQuickMaskMgr>(CLSID_QuickMaskMgr);
    }();
    return registered;
}

}  // namespace import_fuzzing
