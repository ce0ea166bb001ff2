// The grey graph of the raster formats (the .GRT family, publication and layer files): how the
// raster parameters of a file's KGV block become the 256-entry table that row type 0 maps every
// byte through, and the two-level table of a threshold.
#pragma once

#include "Station/TrvFle32/TrvFle32Types.h"

class CFileIO;

namespace trvfle {

// Fills the object's graph translation table from its block: cleared first; with KGV 71 (the
// raster kind) 0, entries 0 to t - 1 are 255 with t = KGV 72 (at most 256); otherwise entry i
// is 255 - raster graph point i for i up to 254 (points above 255 count as 255) and entry 255
// is 255. Without a block the table stays clear.
TRVFLE32_LOCAL void FillGreyTranslationTable(CFileIO& file);

// out[0 ... t - 1] = 255 and the rest 0; a threshold above 256 counts as 256.
TRVFLE32_LOCAL void FillTwoLevelTable(unsigned short threshold, BYTE out[256]);

}  // namespace trvfle
