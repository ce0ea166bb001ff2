// The overview of a tagged design file (1400/0): int32 n, then n rows of n pixels of 4 bytes,
// the last row of the picture first. n is 0 to 150 (the overview buffer's 90000 bytes) and the
// body exactly 4 + 4n^2 bytes; any other record is malformed.
#pragma once

#include "Station/TrvFle32/TagBaseHeader.h"

class TRVFLE32_LOCAL CTagOverviewV100 : public CTagBaseHeader {
public:
    static constexpr int kLargestSide = 150;
    explicit CTagOverviewV100(CFile8000* file) : CTagBaseHeader(file, 1400, 0, 100, 4) {}
    int Side() const { return GetS32(0); }
    // Picture row i in top-to-bottom order (4 x n bytes).
    const BYTE* PictureRow(int i) const { return m_Body.data() + 4 + 4 * static_cast<size_t>(Side()) * (Side() - 1 - i); }

protected:
    bool Decode() override;
};
