// The translation tables of the grey design files (.PUB and the colour files of the 7000
// generation) and the two-level table of the layer files, built from a file's KGV block.
// Stateless; each call works on the object or array it is given.
#pragma once

#include "Station/TrvFle32/TrvFle32Types.h"

class CFileIO;

// The file's graph translation table from its KGV block: cleared; with KGV 71 (raster type) 0,
// entries 0 to t - 1 are 255 with t = KGV 72 (at most 256); otherwise entry i is 255 - raster
// graph point i for i up to 254 (a point above 255 gives 0) and entry 255 is 255.
TRVFLE32_LOCAL void FillGreyTranslationTable(CFileIO& file);

// out[0 .. t - 1] = 255, the rest 0; a t above 256 counts as 256.
TRVFLE32_LOCAL void FillTwoLevelTable(unsigned short t, BYTE out[256]);
