// The import set-up of ImportKit's tests with the pattern's modules registered beside ImportKit's,
// and ImportKit's own PatternProxy in place of the scope's double: what a host's import into a
// real Pattern needs. Test code; the program defines the modules' paths.
#pragma once

#include <chrono>

#include "testing/fwhost/LiveObjects.h"
#include "testing/import/ImportTestHost.h"
#include "platform/win32/Messages.h"

namespace import_testing {

class PatternImportScope : public ImportScope {
public:
    PatternImportScope()
    {
        proxyClass->Revoke();
        proxyClass.Release();
        // The coordinates module too: the process's host registered it only in the data root it
        // started in.
        for (const char* server :
             {TARVO_COORDUNIT_SERVER, TARVO_DESIGNDOC_SERVER, TARVO_RAWDATA_SERVER, TARVO_DESIGNINFO_SERVER,
              TARVO_SHAPELIST_SERVER, TARVO_COLORINFO_SERVER, TARVO_SCREENINFO_SERVER, TARVO_OUTPUTPARAM_SERVER,
              TARVO_MODEL_SERVER, TARVO_MASKDRAW_SERVER, TARVO_OVERVIEWRENDERER_SERVER})
            EXPECT_EQ(com::RegisterServerModule(server), S_OK) << server << ": " << com::ModuleLoadErrorText();
    }
};

// The framework's live test objects, once they are back to `count`, or after 5 s: the pattern
// apartment's thread lets go of what it held only after the last pattern has gone, so the caller
// waits for it, serving its own thread's messages meanwhile.
inline int LiveObjectsSettledAt(int count)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (FwLiveObjects() != count && std::chrono::steady_clock::now() < end) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 2, QS_ALLINPUT);
        MSG message;
        while (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&message);
    }
    CoFreeUnusedLibraries();
    return FwLiveObjects();
}

}  // namespace import_testing
