/*
 * Builds archive bytes by writing fields at fixed offsets into a zero-filled buffer, so bytes that
 * nothing writes stay zero. ArvFixture::Bytes fills the fixed part, copies in the records that
 * serialise themselves, then appends the line table and the coded lines. Those lines are taken as
 * given; the two encoders can produce them from plain bytes. AppendColourRecord adds the same kind
 * of colour record to a design file that is already built.
 */
#include "testing/designfiles/ArvFixture.h"

#include <algorithm>
#include <cstring>

#include "testing/designfiles/SepFixture.h"

namespace testing_support {

std::vector<uint8_t> ColourRecordFixture::Bytes() const
{
    std::vector<uint8_t> b(3092, 0);
    PutU32(b, 0, static_cast<uint32_t>(first));
    PutU32(b, 4, static_cast<uint32_t>(count));
    PutU32(b, 8, static_cast<uint32_t>(shades));
    // 32 entries of 24 bytes from 2324 end exactly at 3092, so further entries are dropped. The
    // count field is written as set and need not match.
    for (size_t i = 0; i < entries.size() && i < 32; ++i) {
        for (size_t v = 0; v < 6; ++v)
            PutU32(b, 2324 + 24 * i + 4 * v, static_cast<uint32_t>(entries[i][v]));
    }
    return b;
}

void AppendColourRecord(std::vector<uint8_t>& file, const ColourRecordFixture& record,
                        const std::vector<std::array<float, 3>>& lab)
{
    uint16_t flags = GetU16(file, 30);
    flags |= 3;
    // Computed before the insert, while file.size() is still the record's start. The stored value
    // is 2076 lower: a 10000-byte file stores 7924.
    PutU32(file, 116, static_cast<uint32_t>(file.size() - 2076));
    const std::vector<uint8_t> block = record.Bytes();
    file.insert(file.end(), block.begin(), block.end());
    if (!lab.empty()) {
        flags |= 8;
        PutU32(file, 128, static_cast<uint32_t>(file.size()));
        std::vector<uint8_t> table(4 + 24 * lab.size(), 0);
        // The count has a single byte, so it can state at most 255 entries. Each entry's three
        // floats fill the first 12 of its 24 bytes.
        table[1] = static_cast<uint8_t>(lab.size());
        for (size_t i = 0; i < lab.size(); ++i) {
            for (size_t k = 0; k < 3; ++k)
                PutF32(table, 4 + 24 * i + 4 * k, lab[i][k]);
        }
        file.insert(file.end(), table.begin(), table.end());
    }
    PutU16(file, 30, flags);
}

std::vector<uint8_t> ArvFixture::Bytes() const
{
    std::vector<uint8_t> b(kTableAt, 0);
    PutU32(b, 4, rows);
    PutU32(b, 8, pixels);
    PutU32(b, 12, drop);
    PutU32(b, 16, resX);
    PutU32(b, 20, resY);
    PutU16(b, 28, static_cast<uint16_t>(paletteCount));
    PutU16(b, 30, flags);
    PutU16(b, 34, static_cast<uint16_t>(rasterWord));
    // The cap makes the overview end at 22756, where the palette starts.
    if (!overview.empty())
        std::copy_n(overview.begin(), std::min<size_t>(overview.size(), 22500), b.begin() + 256);
    for (size_t i = 0; i < palette.size() && i < 768; ++i)
        PutU32(b, 22756 + 4 * i, palette[i]);
    const std::vector<uint8_t> record = colours.Bytes();
    std::copy(record.begin(), record.end(), b.begin() + 26624);
    if (raster) {
        const std::vector<uint8_t> block = raster->Bytes();
        std::copy(block.begin(), block.end(), b.begin() + 37888);
    }
    for (size_t i = 0; i < comment.size() && i < 1024; ++i)
        b[40964 + i] = static_cast<uint8_t>(comment[i]);
    size_t dataSize = 0;
    for (const auto& line : coded)
        dataSize += line.size();
    PutU32(b, kImageRecordAt + 4, static_cast<uint32_t>(dataSize));
    PutU32(b, kImageRecordAt + 8, static_cast<uint32_t>(imageKind));
    PutU32(b, kImageRecordAt + 12, kTableAt);
    std::vector<uint8_t> table(4 * size_t{rows}, 0);
    uint32_t at = kTableAt + 4 * rows;
    // Offsets are absolute. Two lines of 5 and 3 bytes start at 45904 + 8 = 45912 and at 45917. A
    // row without a coded line adds no length, so the next row gets the same offset.
    for (uint32_t x = 0; x < rows; ++x) {
        PutU32(table, 4 * x, at);
        at += static_cast<uint32_t>(x < coded.size() ? coded[x].size() : 0);
    }
    b.insert(b.end(), table.begin(), table.end());
    for (const auto& line : coded)
        b.insert(b.end(), line.begin(), line.end());
    return b;
}

std::vector<uint8_t> EncodeArchiveLine(const std::vector<uint8_t>& pixels)
{
    std::vector<uint8_t> out;
    for (size_t i = 0; i < pixels.size();) {
        size_t run = 1;
        while (i + run < pixels.size() && pixels[i + run] == pixels[i] && run < 65535)
            ++run;
        const uint8_t v = pixels[i];
        // The three code values are escaped even when they stand alone: a single 254 becomes 254,
        // 254, 1. A run of 300 sevens becomes 253, 7, 44, 1, low length byte first.
        if (run >= 4 || v == 250 || v == 253 || v == 254) {
            if (run <= 255) {
                out.insert(out.end(), {254, v, static_cast<uint8_t>(run)});
            } else {
                out.insert(out.end(), {253, v, static_cast<uint8_t>(run & 0xFF), static_cast<uint8_t>(run >> 8)});
            }
            i += run;
        } else {
            out.push_back(v);
            ++i;
        }
    }
    return out;
}

std::vector<uint8_t> EncodeArchiveBits(const std::vector<uint8_t>& bits)
{
    std::vector<uint8_t> out;
    for (size_t i = 0; i < bits.size();) {
        const uint8_t v = bits[i];
        // These two values carry a count even for a single byte, and longer runs are split: 300
        // zeros become 0, 255, 0, 45.
        if (v == 0 || v == 255) {
            size_t run = 1;
            while (i + run < bits.size() && bits[i + run] == v && run < 255)
                ++run;
            out.insert(out.end(), {v, static_cast<uint8_t>(run)});
            i += run;
        } else {
            out.push_back(v);
            ++i;
        }
    }
    return out;
}

}  // namespace testing_support
