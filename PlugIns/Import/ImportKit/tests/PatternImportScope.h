// The import set-up of ImportKit's tests with the pattern's modules registered beside ImportKit's,
// and ImportKit's own PatternProxy in place of the scope's double: what a host's import into a
// real Pattern needs. Test code; the program defines the modules' paths.
#pragma once

#include "testing/import/ImportTestHost.h"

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

}  // namespace import_testing
