// The main job. The engraving job engine is not built yet, so this program only shows the data
// root that the system uses and says that no job can run.
#include <cstdio>

#include "platform/win32/DataRoot.h"

int main()
{
    std::printf("Tarvo data root: %s\n", win32::DataRoot().c_str());
    std::printf("The engraving job engine is not built yet: there is no job to run.\n");
    return 0;
}
