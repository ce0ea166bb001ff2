// The colour records of the tagged design files: the colour table header (200/10, versions
// 100 and 101, body 14 and 18 bytes) with the link to the screen record, and a design's mask
// colour (200/60): mask bits and the screen numbers the mask serves.
#pragma once

#include "Station/TrvFle32/TagBaseHeader.h"

class TRVFLE32_LOCAL CTagDefinedColorV100 : public CTagBaseHeader {
public:
    explicit CTagDefinedColorV100(CFile8000* file) : CTagBaseHeader(file, 200, 10, 100, 14) {}
    int16_t Colours() const { return GetS16(4); }
    int32_t ScreenPosition() const { return GetS32(6); }

protected:
    size_t FieldLimit() const override;
    bool Decode() override;
};

class TRVFLE32_LOCAL CTagDefinedColorV101 : public CTagDefinedColorV100 {
public:
    explicit CTagDefinedColorV101(CFile8000* file) : CTagDefinedColorV100(file) { m_nVersion = 101, m_dwBodyLength = 18; }
};

class TRVFLE32_LOCAL CTagMaskColorV100 : public CTagBaseHeader {
public:
    explicit CTagMaskColorV100(CFile8000* file) : CTagBaseHeader(file, 200, 60, 100, 16) {}
    int32_t MaskBits() const { return GetS32(4); }
    int32_t ScreenCount() const { return GetS32(8); }
    bool ListsScreen(int screen) const;

protected:
    bool Decode() override;
};
