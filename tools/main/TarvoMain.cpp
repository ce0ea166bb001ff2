// The main job. The engraving job engine is not built yet, so this program shows the data root
// that the system uses and which layers are present.
#include <cstdio>

#include "win32/DataRoot.h"

int main()
{
    std::printf("Tarvo data root: %s\n", win32::DataRoot().c_str());
    std::printf("Built so far: the platform layers (no engraving job yet).\n");
    return 0;
}
