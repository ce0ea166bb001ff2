// Fuzz target of the framework pattern file filter: byte 0 picks the extension (.t32, .g08, .d08,
// .d16), the rest is the file (FormatFuzzing.h). The source pattern is real, so the framework's
// modules that read it are registered as well, with the pattern's repeater and quick-mask
// manager as fakes.
#include <vector>

#include "Includes/QuickMaskMgrItf.h"
#include "Includes/RepeaterItf.h"
#include "PlugIns/Import/ImportKit/fuzz/FormatFuzzing.h"
#include "testing/fwhost/FakeClassObject.h"
#include "testing/fwhost/FakeImageModel.h"
#include "testing/fwhost/FakePattern.h"

namespace {

// The class objects, kept for the process like the harness.
std::vector<IUnknown*>& Kept()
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

bool RegisterFramework()
{
    import_testing::ProcessHarness::Get(uint64_t{64} << 20);
    for (const char* server : {TARVO_DESIGNDOC_SERVER, TARVO_RAWDATA_SERVER, TARVO_DESIGNINFO_SERVER,
                               TARVO_SHAPELIST_SERVER, TARVO_COLORINFO_SERVER, TARVO_SCREENINFO_SERVER,
                               TARVO_OUTPUTPARAM_SERVER, TARVO_MODEL_SERVER, TARVO_MASKDRAW_SERVER, TARVO_COORD_SERVER}) {
        if (FAILED(com::RegisterServerModule(server)))
            return false;
    }
    return RegisterFake<FakeRepeater>(CLSID_Repeater) && RegisterFake<FakeQuickMaskMgr>(CLSID_QuickMaskMgr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = RegisterFramework();
    if (!registered)
        std::abort();
    if (size < 1)
        return 0;
    static const char* const kNames[] = {"C:\\F\\in.t32", "C:\\F\\in.g08", "C:\\F\\in.d08", "C:\\F\\in.d16"};
    import_fuzzing::ImportFile(kNames[data[0] % 4], data + 1, size - 1);
    return 0;
}
