// CPubParameterBlock: the 704-byte parameter block of the .PUB files, which foreign pictures
// also carry (in a TIFF tag). One layout with two readings: the engraver reading applies when
// the station's machine is not a plotter, the plotter reading when it is. All numbers are
// little-endian; the block is kept as its bytes, so fields a reading does not use travel
// unchanged.
//
//   offset  type         engraver KGV   plotter KGV
//   0..32   5 doubles    16 17 18 20 21 34 35 36 37 38
//   40      int32        30             49
//   44      uint32       19             -
//   48      uint32       31             50
//   56      double       79             (input of the time formula only)
//   64      double       -              80
//   72      double       23             39
//   80      double       -              40
//   88      double       22             41
//   96,104  doubles      -              43 44
//   112..   3 doubles    25 26 27       46 47 45
//   136     double       28             -
//   144     uint16       24             42
//   146,148 uint16       71 72          71 72
//   152,160 doubles      73 74          73 74
//   168     char[22]     76, Windows-1252, NUL-terminated
//   190     256 uint16   raster graph points 0 to 255
//
// Owned by its file object; one thread at a time.
#pragma once

#include <cstddef>

#include "Station/TrvFle32/TrvFle32Types.h"

class CFileIO;

class TRVFLE32_LOCAL CPubParameterBlock {
public:
    static constexpr size_t kSize = 704;
    static constexpr size_t kTextOffset = 168;
    static constexpr size_t kTextBytes = 22;
    static constexpr size_t kGraphOffset = 190;

    BYTE* Bytes() { return m_Bytes; }
    const BYTE* Bytes() const { return m_Bytes; }
    void Clear();

    double Double(size_t offset) const;
    WORD Word(size_t offset) const;
    void SetDouble(size_t offset, double value);

    // The block into the file's KGV block by the reading, each value with valid flag 1 (a
    // double that is not finite is not stored: the parameter is flagged). KGV 29 gets the
    // engraving time (engraver) or the plotting time (plotter, which also goes into KGV 48) of
    // the doubles at 112 and 56, (72 x 24) cut to a whole number and the word at 144.
    void ToKGV(CFileIO& file, bool plotter) const;
    // The file's KGV block into the block by the reading (KGV 29 is not written back). False,
    // with the block unchanged, when the KGV 76 text has a character Windows-1252 cannot hold.
    bool FromKGV(const CFileIO& file, bool plotter);

private:
    BYTE m_Bytes[kSize] = {};
};
