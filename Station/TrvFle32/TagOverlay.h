// An overlay of the tagged design files (800/0): how a screens mix for b pixel values. Body:
// int16 a, int16 b, a screen numbers, b pixel values (translation-table indexes), a x b mixing
// values (stored as 255 - value), a x b raw values, int32 next overlay (0 = last). Entry
// j + k x a of each a x b array belongs to screen j and pixel value k.
#pragma once

#include "Station/TrvFle32/TagBaseHeader.h"

class TRVFLE32_LOCAL CTagOverlayV100 : public CTagBaseHeader {
public:
    explicit CTagOverlayV100(CFile8000* file) : CTagBaseHeader(file, 800, 0, 100, 12) {}
    int Screens() const { return GetS16(0); }
    int Values() const { return GetS16(2); }
    int Screen(int j) const { return GetS16(4 + 2 * static_cast<size_t>(j)); }
    int Index(int k) const { return GetS16(4 + 2 * static_cast<size_t>(Screens() + k)); }
    int Mixing(int i) const { return 255 - GetS16(4 + 2 * static_cast<size_t>(Screens() + Values() + i)); }
    int Raw(int i) const
    {
        return GetS16(4 + 2 * static_cast<size_t>(Screens() + Values() + Screens() * Values() + i));
    }
    int32_t NextPosition() const;

protected:
    bool Decode() override;
};
