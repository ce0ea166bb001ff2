/*
 * Builds a design file in a zero-filled buffer whose size and offsets follow from the extension,
 * the layout flag, the gap and the row dimensions. Col7000Fixture::Bytes writes header, overview,
 * palette and rows in place, then appends the optional blocks. Overview, palette and row data that
 * are too long are cut, and short data leaves zeros.
 */
#include "testing/designfiles/Col7000Fixture.h"

#include <algorithm>

namespace testing_support {

std::vector<uint8_t> RasterBlockFixture::Bytes() const
{
    std::vector<uint8_t> b(256, 0);
    const char mark[] = "RSTDATEN";
    // Nine bytes: the eight letters and the terminating zero.
    std::copy(mark, mark + 9, b.begin());
    PutU16(b, 12, static_cast<uint16_t>(kindField));
    PutU16(b, 14, static_cast<uint16_t>(number));
    PutF32(b, 16, first);
    PutF32(b, 20, second);
    PutF32(b, 24, resX);
    PutF32(b, 28, resY);
    for (size_t i = 0; i < 101 && i < graph.size(); ++i)
        PutU16(b, 32 + 2 * i, static_cast<uint16_t>(graph[i]));
    for (size_t i = 0; i < 22 && i < name.size(); ++i)
        b[234 + i] = static_cast<uint8_t>(name[i]);
    return b;
}

uint32_t Col7000Fixture::BytesPerPixel() const
{
    if (extension == ".C15")
        return 2;
    if (extension == ".C24" || extension == ".X24")
        return 4;
    return 1;
}

uint32_t Col7000Fixture::OverviewBytes() const { return BytesPerPixel() == 4 ? 90000 : 22500; }

uint32_t Col7000Fixture::DataStart() const
{
    // The defaults give 2048 + 22500 + 17 = 24565.
    return (layout ? 2048 : 1892) + OverviewBytes() + gap;
}

std::vector<uint8_t> Col7000Fixture::Bytes() const
{
    const uint32_t s = OverviewBytes();
    const uint32_t header = layout ? 256 : 100;
    std::vector<uint8_t> b(RowsEnd(), 0);
    int32_t sum = 0;
    for (int16_t v : random)
        sum += v;
    // With the layout flag the start is stored less the sum of the random words, modulo 2^32. The
    // defaults sum to 30234, so 24565 is stored as 4294961627, and adding the sum restores it.
    PutU32(b, 0, layout ? DataStart() - static_cast<uint32_t>(sum) : DataStart());
    PutU32(b, 4, rows);
    PutU32(b, 8, pixels);
    PutU32(b, 12, drop);
    PutU32(b, 16, resX);
    PutU32(b, 20, resY);
    PutU16(b, 28, colours);
    uint16_t flags = extraFlags, flags2 = extraFlags2;
    if (layout) {
        flags |= 1;
        if (separation)
            flags |= 4;
        if (raster)
            flags2 |= 2;
        for (int i = 0; i < 3; ++i)
            PutU16(b, 100 + 2 * i, static_cast<uint16_t>(random[i]));
        PutU32(b, 116, word116);
    }
    PutU16(b, 30, flags);
    PutU16(b, 34, flags2);
    if (!overview.empty())
        std::copy_n(overview.begin(), std::min<size_t>(overview.size(), s), b.begin() + header);
    if (!palette.empty())
        std::copy_n(palette.begin(), std::min<size_t>(palette.size(), 768), b.begin() + header + s);
    for (size_t r = 0; r < rowData.size() && r < rows; ++r)
        std::copy_n(rowData[r].begin(), std::min<size_t>(rowData[r].size(), RowBytes()),
                    b.begin() + DataStart() + r * RowBytes());
    if (layout && raster) {
        // The current size is the block's offset, so it must be stored before the insert.
        PutU32(b, 108, static_cast<uint32_t>(b.size()));
        const std::vector<uint8_t> block = raster->Bytes();
        b.insert(b.end(), block.begin(), block.end());
    }
    if (layout && separation) {
        PutU32(b, 112, static_cast<uint32_t>(b.size()));
        const std::vector<uint8_t> sep = separation->Bytes();
        // Copies just the leading 256 bytes, so the separation must serialise to at least that
        // many.
        b.insert(b.end(), sep.begin(), sep.begin() + 256);
    }
    return b;
}

}  // namespace testing_support
