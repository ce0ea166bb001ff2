// The output parameter records of a screen in the tagged design files: plotter (900/10, 672
// bytes), engraver (900/20, 668 bytes) and exposer (900/30, 668 bytes, laid out as the
// engraver's). Each holds a graph block of 536 bytes (raster type, KGV 72, 255 graph points).
// These are the only records the library creates, for a screen that lacks them; they are then
// appended when the header is written.
#pragma once

#include "Station/TrvFle32/TagBaseHeader.h"

class TRVFLE32_LOCAL CTagPlotterParameterV101 : public CTagBaseHeader {
public:
    static constexpr size_t kAtGraph = 118, kAtResolution = 654;
    explicit CTagPlotterParameterV101(CFile8000* file);
};

class TRVFLE32_LOCAL CTagEngraverParameterV101 : public CTagBaseHeader {
public:
    static constexpr size_t kAtGraph = 114, kAtResolution = 650;
    explicit CTagEngraverParameterV101(CFile8000* file, int16_t subId = 20);
};

class TRVFLE32_LOCAL CTagExposerParameterV101 : public CTagEngraverParameterV101 {
public:
    explicit CTagExposerParameterV101(CFile8000* file) : CTagEngraverParameterV101(file, 30) {}
};
