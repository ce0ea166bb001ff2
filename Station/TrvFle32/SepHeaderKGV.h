// The steps between a separation header and the KGV block that the separation files and the
// separation header embedded in grey files share: the engraver and plotter parameters read
// from a header, and the header's fields made from the block.
#pragma once

#include "Station/TrvFle32/FileIO.h"
#include "Station/TrvFle32/SepHeader.h"

class CKGVParameter;

namespace trvfle {

// The whole-number, 16-bit and float forms of a parameter, as the block's getters give them.
TRVFLE32_LOCAL DWORD WholeParameter(const CFileIO& file, KGVINDEX index);
TRVFLE32_LOCAL WORD WordParameter(const CFileIO& file, KGVINDEX index);
TRVFLE32_LOCAL float FloatParameter(const CFileIO& file, KGVINDEX index);
// Whether every parameter from first to last is valid.
TRVFLE32_LOCAL bool AllValid(const CKGVParameter& block, int first, int last);

// The engraver parameters (sets 0 and 3) or the plotter parameters (set 2) from the header, when
// its engraver or plotter data count: any non-zero valid field, or only exactly 1 when
// `validMeansOne` is set. `dropFraction` is the fraction of the row that the drop was found to
// be, or 0 when it is none of them.
TRVFLE32_LOCAL void SepHeaderToKGV(CFileIO& file, const SepHeader& h, PARAMETERSET set, double dropFraction,
                                   bool validMeansOne);

// The header's fields from the block under the parameter set (sizes, resolutions, drop, remark,
// engraver and plotter data, the set-1 scanning form). False, with one log line and the header
// unchanged, when KGV 1 to 10 are not all valid or the remark cannot be held in Windows-1252.
TRVFLE32_LOCAL bool KGVToSepHeader(CFileIO& file, SepHeader& header, PARAMETERSET set);

}  // namespace trvfle
