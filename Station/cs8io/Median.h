// CMedian: the palette of an 8-bit colour scan and the colour map that gives every 15-bit
// colour its palette index. Mode 5 divides the colour cube of an overscan (the temporary
// 15-bit file) by the median cut; mode 6 takes the line-work colours. The palette goes into the
// scanning object's D (256 x red, green, blue), the map into its C (32768 bytes).
//
// Colours are 15-bit values: component 0 (red) in bits 0-4, component 1 (green) in 5-9,
// component 2 (blue) in 10-14; a colour is a cell of a 32 x 32 x 32 cube. The histogram has a
// 32-bit counter a cell, of its own, so that no count wraps.
#pragma once

#include <cstdint>
#include <vector>

#include "Station/StationUIBase/LibraryVisibility.h"
#include "Station/cs8io/TrvCs8io.h"
#include "platform/win32/WinTypes.h"

class STATION_LIBRARY_LOCAL CMedian {
public:
    CMedian();
    virtual ~CMedian();
    CMedian(const CMedian&) = delete;
    CMedian& operator=(const CMedian&) = delete;

    // Histogram of the overscan file, then the cut into at most `wanted` colours; 1 with the
    // palette in D and the map in C, and the number of colours in `colours`; else 0.
    int BuildPaletteMedian(WORD wanted, WORD& colours);
    // The palette of the first `count` colours and its map.
    int PaletteFromColours(WORD count, const TRVScanColour* colours);

    int CreateOverscanHisto();
    int MedianCut(WORD wanted, WORD& colours);

    // The histogram, for the cut and for tests that give one of their own.
    std::vector<std::uint32_t> histogram;

private:
    struct Box {
        int min[3] = {0, 0, 0};
        int max[3] = {31, 31, 31};
        double sum[3] = {0.0, 0.0, 0.0};
        double diagonal = 0.0;
        double pixels = 0.0;
        double cells = 0.0;
    };

    void Shrink(Box& box) const;
    void Measure(Box& box) const;
    // true: "done" (nothing left to split, or the count reached).
    bool Split(DWORD k, WORD wanted);
    int MakePalette();
    int BuildColourMap();

    DWORD m_dwBoxes = 0;
    Box m_boxes[256];
    BYTE m_local[256][3] = {};
};
