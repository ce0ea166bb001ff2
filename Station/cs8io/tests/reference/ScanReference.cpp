/*
 * Computes what the scan tests expect, separately from the engine: converted chart rows, the
 * median cut with its colour map, and joined rows. The row functions take the emulated chart's
 * colour for a row and pixel, lay the emulation's ramps over it where they apply, and reduce the
 * result to the file's format. MedianCut works on a histogram of 32768 cells, one for each 15-bit
 * colour, and hands its 5-bit palette to ColourMap. Join needs nothing but the scanned rows and
 * the sizes. The functions share no state, so they can be called in any order.
 */
#include "Station/cs8io/tests/reference/ScanReference.h"

#include <algorithm>

#include "Station/card7000/EmulationScanChart.h"

namespace cs8io_reference {

namespace {

// Blackens the first 1500 bytes, which are 375 pixels, then lays four ramps of 64 pixels over the
// first 256: one each in byte 0, 1 and 2, and one in all three. Pixels 256 to 374 stay black, and
// the chart shows from pixel 375 on. Shorter rows are filled as far as they reach.
void Pattern(std::vector<std::uint32_t>& row)
{
    const size_t bytes = row.size() * 4;
    for (size_t i = 0; i < bytes && i < 1500; ++i)
        reinterpret_cast<std::uint8_t*>(row.data())[i] = 0;
    for (std::uint32_t p = 0; p < 256 && p < row.size(); ++p) {
        std::uint8_t* px = reinterpret_cast<std::uint8_t*>(&row[p]);
        // Each ramp climbs from 0 to 252 in steps of 4: pixel 70 is the seventh of its ramp and
        // gets 4 * 6 = 24.
        const auto v = static_cast<std::uint8_t>(4 * (p % 64));
        if (p < 64)
            px[0] = v;
        else if (p < 128)
            px[1] = v;
        else if (p < 192)
            px[2] = v;
        else
            px[0] = px[1] = px[2] = v;
    }
}

}  // namespace

// Three ramps from 0 to 254 cover the first 765 pixels, so the chart and the choice of lamp show
// only behind them. Level index 0 gives two levels split at the threshold; a higher index keeps
// the top bits, so index 1 has the mask 0xC0 and four levels, index 3 the mask 0xF0 and sixteen.
Bytes GreyRow(std::uint32_t k, std::uint32_t rowLength, bool xenon, int levelIndex, int thresholdByte)
{
    Bytes row(rowLength);
    for (std::uint32_t j = 0; j < rowLength; ++j) {
        const card7000::ChartColour c = card7000::ScanChartColour(k, j);
        row[j] = xenon ? static_cast<std::uint8_t>((c.red + c.green) / 2) : c.red;
        if (j < 765)
            row[j] = static_cast<std::uint8_t>(j % 255);
        if (levelIndex == 0)
            row[j] = row[j] >= thresholdByte ? 255 : 0;
        else
            row[j] &= static_cast<std::uint8_t>((0xFF80 >> levelIndex) & 0xFF);
    }
    return row;
}

Bytes SeparationRow(std::uint32_t k, std::uint32_t rowLength, bool runLength, int thresholdByte, std::uint32_t& set)
{
    std::vector<bool> dark(rowLength);
    set = 0;
    for (std::uint32_t j = 0; j < rowLength; ++j) {
        // The emulation fills the whole row white before its ramps, so the chart never shows.
        (void)k;
        const std::uint8_t v = j < 1275 ? static_cast<std::uint8_t>(j % 255) : 255;
        dark[j] = !(v >= thresholdByte);
        set += dark[j] ? 1 : 0;
    }
    Bytes coded;
    // A row without dark pixels is stored as an empty row in both codings.
    if (set == 0)
        return coded;
    if (!runLength) {
        coded.assign((rowLength + 7) / 8, 0);
        // The leftmost pixel sits in the highest bit: pixel 10 sets 0x20 in byte 1. Spare bits of
        // the last byte stay 0.
        for (std::uint32_t j = 0; j < rowLength; ++j)
            if (dark[j])
                coded[j / 8] |= static_cast<std::uint8_t>(0x80 >> (j % 8));
        return coded;
    }
    std::uint32_t j = 0;
    while (j < rowLength) {
        const bool state = dark[j];
        std::uint32_t run = 0;
        // A run has seven bits for its length, so a longer one is split: 200 dark pixels become
        // 0xFF for 127 and 0xC9 for the other 73.
        while (j < rowLength && dark[j] == state && run < 127) {
            ++run;
            ++j;
        }
        coded.push_back(static_cast<std::uint8_t>((state ? 0x80 : 0) | run));
    }
    return coded;
}

std::vector<std::uint32_t> Colour24Row(std::uint32_t k, std::uint32_t rowLength)
{
    std::vector<std::uint32_t> row(rowLength);
    for (std::uint32_t j = 0; j < rowLength; ++j) {
        const card7000::ChartColour c = card7000::ScanChartColour(k, j);
        row[j] = c.red | (c.green << 8) | (static_cast<std::uint32_t>(c.blue) << 16);
    }
    Pattern(row);
    return row;
}

std::vector<std::uint16_t> Colour15Row(std::uint32_t k, std::uint32_t rowLength)
{
    // The scanned 15-bit words, widened to 32-bit pixels; in emulation the pattern is written
    // over the scanned words in place (the 32-bit pattern over 16-bit words), and that buffer
    // is what is taken as 32-bit pixels.
    std::vector<std::uint16_t> words(2 * static_cast<size_t>(rowLength) + 8, 0);
    for (std::uint32_t j = 0; j < rowLength; ++j) {
        const card7000::ChartColour c = card7000::ScanChartColour(k, j);
        words[j] = static_cast<std::uint16_t>((c.red >> 3) | ((c.green >> 3) << 5) | ((c.blue >> 3) << 10));
    }
    // Two neighbouring words make one pixel, so the scanned words fill only the first half of the
    // row; the second half is read from the zeros behind them and comes out black unless the
    // pattern covers it.
    std::vector<std::uint32_t> asPixels(rowLength);
    for (std::uint32_t j = 0; j < rowLength; ++j)
        asPixels[j] = words[2 * j] | (static_cast<std::uint32_t>(words[2 * j + 1]) << 16);
    Pattern(asPixels);
    std::vector<std::uint16_t> out(rowLength);
    for (std::uint32_t j = 0; j < rowLength; ++j) {
        const std::uint32_t p = asPixels[j];
        out[j] = static_cast<std::uint16_t>(((p & 0xFF) >> 3) | (((p >> 8) & 0xFF) >> 3) << 5 | (((p >> 16) & 0xFF) >> 3) << 10);
    }
    return out;
}

// Gives each 15-bit colour the index of the palette entry nearest to it by squared distance in
// 5-bit values. On a tie the lower index stays, because only a smaller distance replaces it.
// Without colours the map is all 0.
Bytes ColourMap(const Bytes& palette5, unsigned colours)
{
    Bytes map(32768, 0);
    if (colours == 0)
        return map;
    for (int v = 0; v < 32768; ++v) {
        // The largest possible distance is 3 * 31 * 31 = 2883, so the first entry always replaces
        // this start value.
        int best = 0x7FFF, index = 0;
        for (unsigned i = 0; i < colours; ++i) {
            const int d0 = (v & 31) - palette5[3 * i], d1 = ((v >> 5) & 31) - palette5[3 * i + 1],
                      d2 = ((v >> 10) & 31) - palette5[3 * i + 2];
            const int dist = d0 * d0 + d1 * d1 + d2 * d2;
            if (dist < best) {
                best = dist;
                index = static_cast<int>(i);
            }
        }
        map[v] = static_cast<std::uint8_t>(index);
    }
    return map;
}

// Splits the box with the longest diagonal at its pixel median until n boxes exist or no box can
// be split. More than 256 colours are refused with the outputs untouched; otherwise colours may
// end up below n.
bool MedianCut(const std::vector<std::uint32_t>& h, unsigned n, Bytes& palette, unsigned& colours, Bytes& map)
{
    if (n > 256)
        return false;
    // A block of the colour cube with inclusive bounds. The first box starts as the whole cube; a
    // box with pixels at 0 counts as unused.
    struct Box {
        int lo[3] = {0, 0, 0}, hi[3] = {31, 31, 31};
        double pixels = 0, cells = 0, sum[3] = {0, 0, 0}, diag = 0;
    };
    std::vector<Box> boxes(256);
    auto at = [&](int a, int b, int c) { return h[a | (b << 5) | (c << 10)]; };
    // Tightens the bounds to the occupied cells, then measures. Pixels carry the counts and decide
    // where to cut, while cells and sum take each occupied cell once and decide the colour.
    auto shrinkMeasure = [&](Box& x) {
        int lo[3] = {99, 99, 99}, hi[3] = {-1, -1, -1};
        for (int c = x.lo[2]; c <= x.hi[2]; ++c)
            for (int b = x.lo[1]; b <= x.hi[1]; ++b)
                for (int a = x.lo[0]; a <= x.hi[0]; ++a)
                    if (at(a, b, c) != 0) {
                        const int v[3] = {a, b, c};
                        for (int q = 0; q < 3; ++q) {
                            lo[q] = std::min(lo[q], v[q]);
                            hi[q] = std::max(hi[q], v[q]);
                        }
                    }
        if (hi[0] >= 0)
            for (int q = 0; q < 3; ++q) {
                x.lo[q] = lo[q];
                x.hi[q] = hi[q];
            }
        x.pixels = x.cells = x.sum[0] = x.sum[1] = x.sum[2] = 0;
        for (int c = x.lo[2]; c <= x.hi[2]; ++c)
            for (int b = x.lo[1]; b <= x.hi[1]; ++b)
                for (int a = x.lo[0]; a <= x.hi[0]; ++a)
                    if (at(a, b, c) != 0) {
                        x.pixels += at(a, b, c);
                        x.cells += 1;
                        x.sum[0] += a;
                        x.sum[1] += b;
                        x.sum[2] += c;
                    }
        x.diag = 0;
        for (int q = 0; q < 3; ++q)
            x.diag += double(x.hi[q] - x.lo[q]) * (x.hi[q] - x.lo[q]);
    };
    unsigned count = 0;
    unsigned b = 0;
    for (;;) {
        shrinkMeasure(boxes[b]);
        count = 0;
        unsigned chosen = 0;
        double largest = -1;
        for (unsigned i = 0; i < 256; ++i)
            if (boxes[i].pixels != 0) {
                ++count;
                // On equal diagonals the later box is split, which affects the order of the
                // palette.
                if (boxes[i].diag >= largest) {
                    largest = boxes[i].diag;
                    chosen = i;
                }
            }
        if (count == 0)
            break;
        Box& x = boxes[chosen];
        const int e[3] = {x.hi[0] - x.lo[0], x.hi[1] - x.lo[1], x.hi[2] - x.lo[2]};
        // If even the longest diagonal has no extent, every box is a single cell and there are no
        // more colours to find.
        if ((e[0] < 1 && e[1] < 1 && e[2] < 1) || count >= n)
            break;
        // Equal extents go to the lower axis: 5, 5, 3 cuts along axis 0.
        int axis = (e[0] >= e[1] && e[0] >= e[2]) ? 0 : (e[1] > e[0] && e[1] >= e[2]) ? 1 : 2;
        double running = 0;
        int cut = 0;
        for (int v = x.lo[axis]; v <= x.hi[axis]; ++v) {
            for (int c = x.lo[2]; c <= x.hi[2]; ++c)
                for (int bb = x.lo[1]; bb <= x.hi[1]; ++bb)
                    for (int a = x.lo[0]; a <= x.hi[0]; ++a) {
                        const int cell[3] = {a, bb, c};
                        if (cell[axis] == v)
                            running += at(a, bb, c);
                    }
            if (running >= x.pixels * 0.5) {
                cut = v;
                break;
            }
        }
        Box fresh = x;
        const int hi = x.hi[axis];
        // When half is reached only at the upper bound, that last slice is split off alone, since
        // cutting behind it would leave an empty box. With 10 pixels at 0 and 90 at 5, the boxes
        // become 0 to 4 and 5 to 5.
        if (cut == hi) {
            x.hi[axis] = cut - 1;
            fresh.lo[axis] = cut;
        } else {
            x.hi[axis] = cut;
            fresh.lo[axis] = cut + 1;
        }
        fresh.hi[axis] = hi;
        // The boxes in use lie without gaps from 0, so count is the next free place, and count < n
        // <= 256 keeps it in range.
        boxes[count] = fresh;
        shrinkMeasure(x);
        b = count;
    }
    colours = count;
    palette.assign(768, 0);
    Bytes five(768, 0);
    for (unsigned i = 0; i < count; ++i)
        for (int q = 0; q < 3; ++q) {
            // The mean goes over occupied cells, not pixels, and is cut to a whole number: cells
            // at 20 to 23 give 21.5, then 21, and 168 in the palette.
            five[3 * i + q] = static_cast<std::uint8_t>(static_cast<int>(boxes[i].sum[q] / boxes[i].cells) & 31);
            palette[3 * i + q] = static_cast<std::uint8_t>(five[3 * i + q] << 3);
        }
    map = ColourMap(five, count);
    return true;
}

// Builds n rows of w pixels from scanned rows that are longer and more numerous, with b overlap
// rows and a side shift of s pixels. Where two scanned places fall on one joined pixel, the
// smaller (darker) value wins.
std::vector<Bytes> Join(const std::vector<Bytes>& scanned, std::uint32_t n, std::uint32_t b, std::uint32_t w,
                        std::uint32_t s)
{
    const auto m = static_cast<std::uint32_t>(scanned.size());
    const auto length = static_cast<std::uint32_t>(scanned.empty() ? 0 : scanned[0].size());
    // A shift of 0 is taken as a full row width.
    if (s < 1)
        s = w;
    // Joins one row with itself. An overlap row keeps its first w pixels and takes in those from w
    // on at its start; another row moves left by s and combines its first s pixels with its last s
    // joined ones. White, 255, fills the rest and never wins against a darker value.
    auto side = [&](std::uint32_t r) {
        const Bytes& a = scanned[r];
        Bytes t(length, 255);
        if (r < b) {
            for (std::uint32_t k = 0; k < length; ++k)
                t[k] = k < w ? a[k] : 255;
            for (std::uint32_t k = 0; k + w < length; ++k)
                t[k] = std::min(a[k], a[k + w]);
        } else {
            for (std::uint32_t k = 0; k + s < length; ++k)
                t[k] = a[k + s];
            for (std::uint32_t k = 0; k < s && w >= s; ++k)
                t[w - s + k] = std::min(t[w - s + k], a[k]);
        }
        return t;
    };
    std::vector<Bytes> out(n);
    // For 10 scanned rows, n = 8 and b = 2, rows 2 to 7 become output rows 0 to 5.
    for (std::uint32_t i = 0; i + b < n; ++i)
        out[i] = side(i + b);
    // The rows scanned beyond n meet the overlap rows: 8 with 0 and 9 with 1, giving output rows 6
    // and 7.
    for (std::uint32_t i = 0; i + n < m; ++i) {
        Bytes c = side(i + n);
        const Bytes other = side(i);
        for (std::uint32_t k = 0; k < length; ++k)
            c[k] = std::min(c[k], other[k]);
        out[i + n - b] = c;
    }
    // Runs only if fewer than n + b rows were scanned: with 9 instead of 10, output row 7 has no
    // partner and is overlap row 1 alone.
    for (std::uint32_t i = 0; i + m < n + b; ++i)
        out[i + m - b] = side(i + m - n);
    for (Bytes& row : out)
        row.resize(w);
    return out;
}

}  // namespace cs8io_reference
