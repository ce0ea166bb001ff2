// The 256-byte separation header (.SEP files and the header the .GRT family embeds), held field
// by field. Every number is little-endian, floats as IEEE single; the text fields are
// Windows-1252 in the file. Parse and Serialize are the one place that knows the layout:
//
//   0 lData (int32)           4 fRevnr (float)         8 customer char[20]     28 date char[20]
//  48 dwPixelX (uint32)      52 dwPixelY (uint32)     56 dwDrop (uint32)      60 fResx, 64 fResy
//  68 fOparea               72 flags (uint16: bit 0 run-length rows, 1 overview present,
//                               3 the sep4data fields are set; the other bits are kept)
//  74 reserved (uint16)      76 engraver word         78 plotter word
//  80 engraver data valid    82 plotter data valid    84 repeats (uint32)
//  88 fSumfang  92 fBas  96 fHas  100 fGhres  104 fDruckbreite  108 fGravurbeginn  112 fCutspeed
// 116 fEngrfokus  120 fLaserpower  124 engraving mode (uint16)  126 engraving time (uint16)
// 128 fHaf  132 fBaf  136 fPlhres  140 fPlothoehe  144 fPlotbreite  148 fPlotbeginn
// 152 fPlotfokus  156 fPlotpower  160 fPlotspeed  164 plot mode (uint16)  166 plotting time
// 168 remark char[28]       196 overview position (uint32)                200 reserved (4 bytes)
// 204 sep4data.fStartDeltaX  208 sep4data.fStartDeltaY  212 sep4data.fPulsverlaeng
// 216 reserved (40 bytes; the comment-block position of other writers lies there)
//
// The reserved bytes are carried along as read, so a rewrite keeps what other writers put
// there. Pure data; one thread at a time.
#pragma once

#include <array>

#include "Station/TrvFle32/TrvFle32Types.h"

struct TRVFLE32_LOCAL SepHeader {
    static constexpr size_t kSize = 256;
    static constexpr WORD kFlagRunLength = 1;
    static constexpr WORD kFlagOverview = 2;
    static constexpr WORD kFlagSep4Data = 8;

    LONG lData = 0;
    float fRevnr = 0;
    char customer[20] = {};
    char date[20] = {};
    DWORD dwPixelX = 0;
    DWORD dwPixelY = 0;
    DWORD dwDrop = 0;
    float fResx = 0, fResy = 0, fOparea = 0;
    WORD flags = 0;
    WORD reserved74 = 0;
    WORD engraverWord = 0, plotterWord = 0;
    WORD engraverDataValid = 0, plotterDataValid = 0;
    DWORD repeats = 0;
    float fSumfang = 0, fBas = 0, fHas = 0, fGhres = 0, fDruckbreite = 0, fGravurbeginn = 0, fCutspeed = 0,
          fEngrfokus = 0, fLaserpower = 0;
    WORD engravingMode = 0, engravingTime = 0;
    float fHaf = 0, fBaf = 0, fPlhres = 0, fPlothoehe = 0, fPlotbreite = 0, fPlotbeginn = 0, fPlotfokus = 0,
          fPlotpower = 0, fPlotspeed = 0;
    WORD plotMode = 0, plottingTime = 0;
    char remark[28] = {};
    DWORD overviewPosition = 0;
    std::array<BYTE, 4> reserved200{};
    float fStartDeltaX = 0, fStartDeltaY = 0, fPulsverlaeng = 0;
    std::array<BYTE, 40> reserved216{};

    void Parse(const BYTE* bytes);
    void Serialize(BYTE* bytes) const;
};
