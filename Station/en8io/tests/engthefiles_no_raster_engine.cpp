// The raster engine's exports for test builds made before the engine exists: Open refuses every
// block (the job then ends a grey file with its open error), the row calls screen nothing.
#include "Station/trverr32/Trverr32.h"
#include "platform/trvrst/TrvRst32.h"

extern "C" {

int TRVRST_OpenRasterEngine(tagSONFLYDATA*)
{
    TRVERROR_WriteToLOGFile("TRVRST_OpenRasterEngine: no raster engine in this build \n");
    TRVERROR_SetLastDebugError(2109, nullptr, __FILE__, __LINE__);
    return 0;
}
void TRVRST_DitherRowRandom(const BYTE*, BYTE*, DWORD, DWORD) {}
int TRVRST_RasterOneRow(const BYTE*, BYTE*, DWORD, DWORD, DWORD*) { return 0; }
int TRVRST_RasterOneRowEx(const BYTE*, BYTE*, DWORD, DWORD, DWORD*, DWORD*) { return 0; }
void TRVRST_CloseRasterEngine() {}

}  // extern "C"
