// Fills, key copy, conversions, look-up tables, marking and contours: equal to the reference
// model on every path and geometry, and the fixed cases of their formulas.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <numeric>
#include <vector>

#include "Basic/APP/MathKit/tests/SceneSupport.h"

using namespace mktest;

namespace {

// Two kinds of check cover the fill, copy, conversion, look-up, marking and contour kernels. The
// comparison tests seed the generator, build a Scene of up to four buffers and hand
// ExpectSameAsReference a lambda that passes its flag to MK_CALL and works on the buffers it is
// given. Seeding has to come before the scene is built, because the buffers and colours are drawn
// from the shared generator. The other tests run under ForEachPath and compare results with values
// worked out by hand. Rectangles are passed as stride, height, x and y of a buffer, followed by
// the width and height to process.
template <class T>
Buf<T> Filled(const Geom& g, T value)
{
    Buf<T> b;
    b.g = g;
    // At least one element is allocated, so a geometry with stride or height 0 still has storage
    // behind it.
    b.data.assign(std::max<size_t>(size_t{g.stride} * g.height, 1), value);
    return b;
}

}  // namespace

TEST(MathKitBuffers, FillsMatchReference)
{
    for (const Case& c : GeometryCases(1)) {
        for (uint32_t seed : kSeeds) {
            Seed(seed);
            const Scene<uint32_t> s{Colours(c.g[0]), {}, {}, {}};
            const uint32_t c1 = RandomColour();
            const uint32_t c2 = RandomColour();
            // The remainder is 0 to 40, so the phase runs from -20 to 20 and the board is also
            // shifted to the negative side, where a plain remainder would change sign.
            const int px = static_cast<int>(Rng()() % 41) - 20;
            const int py = static_cast<int>(Rng()() % 41) - 20;
            ExpectSameAsReference(s, [&](bool r, auto& x) { MK_CALL(r, FillTRCBuffer, MK_BUF(x.a), c.w, c.h, c1); },
                                  "FillTRCBuffer, " + c.name);
            // Cell 0 is the special case that fills with the first colour. Cells 1 and 3 change
            // colour every few pixels, while 0x80000000 is negative as a signed 32-bit number and
            // gives 0 when doubled in 32 bits.
            for (uint32_t cell : {0u, 1u, 3u, 8u, 64u, 0x80000000u}) {
                ExpectSameAsReference(
                    s,
                    [&](bool r, auto& x) {
                        MK_CALL(r, ChessboardFillTRCBuffer, MK_BUF(x.a), c.w, c.h, px, py, c1, c2, cell);
                    },
                    "ChessboardFillTRCBuffer cell " + std::to_string(cell) + ", " + c.name);
            }
        }
    }
}

TEST(MathKitBuffers, KeyCopyAndConversionsMatchReference)
{
    for (const Case& c : GeometryCases(2)) {
        for (uint32_t seed : kSeeds) {
            Seed(seed);
            Scene<uint32_t> colours{Colours(c.g[0]), Colours(c.g[1]), {}, {}};
            const uint32_t key = RandomColour();
            // Random colours would hardly ever equal the key, so every third element is set to it.
            // The loop runs over the whole storage and not just over the rectangle.
            for (size_t i = 0; i < colours.a.data.size(); i += 3) colours.a.data[i] = key;
            // These elements differ from the key in one bit of the top byte, so a comparison of
            // the lower 24 bits alone would wrongly skip them. This loop must run second: index 15
            // is hit by both loops and has to end as the near miss.
            for (size_t i = 1; i < colours.a.data.size(); i += 7) colours.a.data[i] = key ^ 0x01000000u;
            ExpectSameAsReference(
                colours,
                [&](bool r, auto& x) { MK_CALL(r, CopyTRCToTRCIfNotKeyColor, MK_BUF(x.a), MK_BUF(x.b), c.w, c.h, key); },
                "CopyTRCToTRCIfNotKeyColor, " + c.name);

            const Scene<uint16_t, uint8_t> wordsToBytes{Words(c.g[0]), Bytes(c.g[1]), {}, {}};
            ExpectSameAsReference(
                wordsToBytes, [&](bool r, auto& x) { MK_CALL(r, ConvertL012ToL08, MK_BUF(x.a), MK_BUF(x.b), c.w, c.h); },
                "ConvertL012ToL08, " + c.name);
            ExpectSameAsReference(
                wordsToBytes,
                [&](bool r, auto& x) { MK_CALL(r, ConvertL12To2LevelL08, MK_BUF(x.a), MK_BUF(x.b), c.w, c.h); },
                "ConvertL12To2LevelL08, " + c.name);

            const Scene<uint8_t> bytes{Bytes(c.g[0]), Bytes(c.g[1]), {}, {}};
            ExpectSameAsReference(
                bytes, [&](bool r, auto& x) { MK_CALL(r, ConvertL08To2LevelL08, MK_BUF(x.a), MK_BUF(x.b), c.w, c.h); },
                "ConvertL08To2LevelL08, " + c.name);
            // The overload with a single buffer reads and writes the same pixels. It runs on the
            // same scene as the call with two buffers.
            ExpectSameAsReference(
                bytes, [&](bool r, auto& x) { MK_CALL(r, ConvertL08To2LevelL08, MK_BUF(x.a), c.w, c.h); },
                "ConvertL08To2LevelL08 in place, " + c.name);

            const Scene<uint16_t> words{Words(c.g[0]), Words(c.g[1]), {}, {}};
            ExpectSameAsReference(
                words, [&](bool r, auto& x) { MK_CALL(r, ConvertL12To2LevelL12, MK_BUF(x.a), MK_BUF(x.b), c.w, c.h); },
                "ConvertL12To2LevelL12, " + c.name);
            ExpectSameAsReference(
                words, [&](bool r, auto& x) { MK_CALL(r, ConvertL12To2LevelL12, MK_BUF(x.a), c.w, c.h); },
                "ConvertL12To2LevelL12 in place, " + c.name);
        }
    }
}

TEST(MathKitBuffers, LookUpTablesMatchReference)
{
    std::vector<uint8_t> table8(256);
    // One entry for each value a uint16_t can hold, so no pixel can index outside the table, even
    // one above 4095.
    std::vector<uint16_t> table16(65536);
    for (const Case& c : GeometryCases(1)) {
        Seed(11);
        for (auto& v : table8) v = RandomByte();
        for (auto& v : table16) v = RandomL12();
        // Both buffers have the same geometry, so the 8-bit and the 16-bit look-up are tried on
        // the same rectangle.
        const Scene<uint8_t, uint16_t> s{Bytes(c.g[0]), Words(c.g[0]), {}, {}};
        ExpectSameAsReference(
            s, [&](bool r, auto& x) { MK_CALL(r, ApplyLUTToL08, MK_BUF(x.a), c.w, c.h, table8.data()); },
            "ApplyLUTToL08, " + c.name);
        ExpectSameAsReference(
            s, [&](bool r, auto& x) { MK_CALL(r, ApplyLUTToL12, MK_BUF(x.b), c.w, c.h, table16.data()); },
            "ApplyLUTToL12, " + c.name);
    }
}

TEST(MathKitBuffers, MarkingAndContourMatchReference)
{
    bool marked[256];
    for (const Case& c : GeometryCases(2)) {
        for (uint32_t seed : kSeeds) {
            Seed(seed);
            // One flag for each byte value, with about one value in three marked.
            for (bool& m : marked) m = Rng()() % 3 == 0;
            const uint32_t colour = RandomColour();
            // The separations a, c and d must share one geometry, because MarkBG receives the
            // geometry of a for all of them. Only the destination b has its own.
            Scene<uint8_t, uint32_t, uint8_t, uint8_t> s{Bytes(c.g[0]), Colours(c.g[1]), Bytes(c.g[0]), Bytes(c.g[0])};
            // Separations with large empty areas, so that background pixels occur.
            for (auto* sep : {&s.a, &s.c, &s.d}) {
                // A byte survives with a chance of one in four. All three separations are
                // therefore 0 at a pixel in at least 27 of 64 cases (3/4 cubed), which independent
                // random bytes would almost never give.
                for (auto& v : sep->data) v = Rng()() % 4 == 0 ? v : 0;
            }
            for (uint8_t o : Opacities()) {
                ExpectSameAsReference(
                    s,
                    [&](bool r, auto& x) {
                        MK_CALL(r, MarkL08ToTRC, MK_BUF(x.a), marked, colour, o, MK_BUF(x.b), c.w, c.h);
                    },
                    "MarkL08ToTRC, " + c.name);
                // With n = 0 the arrays are still valid but no separation is selected.
                for (int n : {0, 1, 3}) {
                    // The list is deliberately not 0, 1, 2: position 0 holds 2, so confusing a
                    // position with the number stored there picks another separation and changes
                    // the result.
                    const int indices[] = {2, 0, 1};
                    ExpectSameAsReference(
                        s,
                        [&](bool r, auto& x) {
                            // The pointers are collected inside the lambda because they must point
                            // into the buffers of this call, not into those of the scene s
                            // outside.
                            const uint8_t* seps[] = {x.a.p(), x.c.p(), x.d.p()};
                            MK_CALL(r, MarkBG, seps, indices, n, MK_GEO(x.a), colour, o, MK_BUF(x.b), c.w, c.h);
                        },
                        "MarkBG n = " + std::to_string(n) + ", " + c.name);
                }
            }
            // Contours of blobs: runs of non-zero pixels.
            for (auto& v : s.a.data) v = Rng()() % 5 < 3 ? 200 : 0;
            ExpectSameAsReference(
                s,
                [&](bool r, auto& x) { MK_CALL(r, DrawContourOfL08toTRC, MK_BUF(x.a), MK_BUF(x.b), c.w, c.h, colour); },
                "DrawContourOfL08toTRC, " + c.name);
        }
    }
}

TEST(MathKitBuffers, ThirtyTwoToTwentyFourBitsMatchesReference)
{
    // The counts include 0 and values just below, at and above multiples of 4 and 8, so that the
    // last pixels are left over in different numbers.
    for (uint32_t n : {0u, 1u, 3u, 4u, 5u, 8u, 9u, 31u, 100u, 1001u}) {
        Seed(n);
        // Both buffers have room for one pixel more than is converted, 4 bytes in the source and 3
        // in the destination. This keeps them non-empty for n = 0 and leaves destination bytes
        // behind the end that the call has no reason to touch.
        const Scene<uint32_t, uint8_t> s{Colours({n + 1, 1, 0, 0}), Bytes({3 * n + 3, 1, 0, 0}), {}, {}};
        ExpectSameAsReference(
            s, [&](bool r, auto& x) { MK_CALL(r, ConvertBufferFrom32To24Bits, x.a.p(), x.b.p(), n); },
            "ConvertBufferFrom32To24Bits n = " + std::to_string(n));
    }
}

// Sources and destinations that share memory give the pixel-by-pixel result in the kernel's
// order, whether the vector rows may run or not.
TEST(MathKitBuffers, OverlappingBuffersGiveTheSequentialResult)
{
    // A negative shift moves the source forward and a positive one the destination. The largest
    // shift still fits: 200 + 390 = 590 of 600 pixels.
    for (int shift : {-33, -7, -2, -1, 0, 1, 2, 7, 33, 200, -200}) {
        // The offset keeps the seed positive: the smallest shift, -200, gives 800.
        Seed(static_cast<uint32_t>(shift + 1000));
        // Only one of the two offsets is non-zero. Shift -7 gives off = 7 and doff = 0, so each
        // pixel is written 7 places behind where it is read. Shift 7 does the opposite, and writes
        // land on pixels still to be read.
        const uint32_t off = static_cast<uint32_t>(shift < 0 ? -shift : 0);
        const uint32_t doff = static_cast<uint32_t>(shift > 0 ? shift : 0);
        const Scene<uint32_t, uint8_t, uint16_t> s{Colours({600, 1, 0, 0}), Bytes({600, 1, 0, 0}),
                                                   Words({600, 1, 0, 0}), {}};
        const std::string what = "shift " + std::to_string(shift);
        ExpectSameAsReference(
            s,
            [&](bool r, auto& x) {
                // The key is a colour from the row itself, so at least one source pixel matches
                // whenever the source starts at or before pixel 5.
                MK_CALL(r, CopyTRCToTRCIfNotKeyColor, x.a.p(), 600, 1, off, 0, x.a.p(), 600, 1, doff, 0, 390, 1,
                        x.a.data[5]);
            },
            "key copy, " + what);
        ExpectSameAsReference(
            s,
            [&](bool r, auto& x) { MK_CALL(r, ConvertL08To2LevelL08, x.b.p(), 600, 1, off, 0, x.b.p(), 600, 1, doff, 0, 390, 1); },
            "two-level, " + what);
        ExpectSameAsReference(
            s,
            [&](bool r, auto& x) {
                // 16-bit source and 8-bit destination in one buffer, the bytes overlapping.
                auto* bytes = reinterpret_cast<uint8_t*>(x.c.p());
                // The destination stride is 1200 because the 600 words are addressed as bytes. At
                // shift 0, pixel i is read from bytes 2i and 2i + 1 and written to byte 100 + i.
                // Pixel 0 therefore changes source pixel 50 before it is read, and from pixel 100
                // on the reading is ahead of the writing.
                MK_CALL(r, ConvertL012ToL08, x.c.p(), 600, 1, off, 0, bytes, 1200, 1, 2 * doff + 100, 0, 390, 1);
            },
            "12 to 8 bits, " + what);
        ExpectSameAsReference(
            s,
            [&](bool r, auto& x) {
                auto* bytes = reinterpret_cast<uint8_t*>(x.a.p());
                // The offsets count 4-byte pixels, hence 4 * doff in bytes. At shift 1 the first
                // output goes to bytes 4 to 6, inside source pixel 1, which has not been read yet.
                // The furthest output ends at byte 800 + 3 * 390 = 1970 of 2400.
                MK_CALL(r, ConvertBufferFrom32To24Bits, x.a.p() + off, bytes + 4 * doff, 390);
            },
            "32 to 24 bits, " + what);
    }
}

// Every 16-bit index, the last one at each position of a row, with the table ending right at an
// unreadable page: no look-up reads past the table's last entry.
TEST(MathKitBuffers, SixteenBitTableIsReadWithinItsEntries)
{
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const size_t tableBytes = 65536 * sizeof(uint16_t);
    // The table is rounded up to whole pages and one guard page is added. With 4096-byte pages
    // that is 32 + 1 pages.
    const size_t mapped = (tableBytes + page - 1) / page * page + page;
    void* area = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(area, MAP_FAILED);
    ASSERT_EQ(mprotect(static_cast<uint8_t*>(area) + mapped - page, page, PROT_NONE), 0);
    // Counting back from the guard page puts entry 65535 directly in front of it, so a load that
    // reaches even one byte past that entry faults.
    auto* table = reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(area) + mapped - page - tableBytes);
    // The factor is odd, so the products modulo 65536 are all different. No two entries are equal,
    // and a look-up with the wrong index cannot give the right value by chance.
    for (uint32_t v = 0; v < 65536; ++v) table[v] = static_cast<uint16_t>(v * 40503u + 7);
    std::vector<uint16_t> all(65536);
    std::iota(all.begin(), all.end(), 0);
    // The descending row brings the highest indices at the start of a row, the ascending one at
    // its end.
    std::vector<std::vector<uint16_t>> rows = {all, std::vector<uint16_t>(all.rbegin(), all.rend())};
    for (size_t at = 0; at < 40; ++at) {
        std::vector<uint16_t> row(40, static_cast<uint16_t>(at * 1000));
        // The index of the last entry visits each of the 40 positions in turn. The filler stays
        // below it, at most 39000.
        row[at] = 65535;
        rows.push_back(row);
    }
    // Short rows and rows that end inside a step: the highest indices on the first and last pixel.
    for (size_t length = 1; length <= 19; ++length) {
        std::vector<uint16_t> row(length, static_cast<uint16_t>(length * 3000));
        row.front() = 65535;
        // With length 1 the first and last pixel are the same, and this later write wins, leaving
        // 65534. Longer rows keep 65535 in front.
        row.back() = static_cast<uint16_t>(65535 - length);
        rows.push_back(row);
    }
    ForEachPath([&](KernelPath path) {
        for (const auto& row : rows) {
            // The look-up works in place, so the row is copied and the original remains available
            // to compute the expected entries.
            std::vector<uint16_t> got = row;
            ApplyLUTToL12(got.data(), static_cast<uint32_t>(got.size()), 1, 0, 0, static_cast<uint32_t>(got.size()), 1,
                          table);
            for (size_t i = 0; i < row.size(); ++i) {
                // A failed ASSERT returns from the lambda only, so the test body still reaches
                // munmap.
                ASSERT_EQ(got[i], table[row[i]]) << PathName(path) << " index " << row[i] << " at " << i;
            }
        }
    });
    // The length covers the guard page as well. The table must not be used after this.
    munmap(area, mapped);
}

// Every byte value through the 8-bit table on every path, in rows long and short, with the
// values that pick the first and last table rows on the row's first and last pixel.
TEST(MathKitBuffers, EightBitTableMapsEveryValue)
{
    std::vector<uint8_t> table(256);
    // An odd factor makes all 256 entries different, so each wrong index shows up as a wrong
    // value.
    for (size_t v = 0; v < 256; ++v) table[v] = static_cast<uint8_t>(v * 167 + 91);
    std::vector<uint8_t> all(256 * 3);
    // Over 768 pixels the steps of 2, 2 and 3 hit each byte value exactly three times. Value 1,
    // for example, comes from i = 220: 1540 / 3 = 513, which is 1 modulo 256.
    for (size_t i = 0; i < all.size(); ++i) all[i] = static_cast<uint8_t>(i * 7 / 3);
    std::vector<std::vector<uint8_t>> rows = {all, std::vector<uint8_t>(all.rbegin(), all.rend())};
    for (size_t length = 1; length <= 70; ++length) {
        std::vector<uint8_t> row(length);
        for (size_t i = 0; i < length; ++i) row[i] = static_cast<uint8_t>(i * 37 + length);
        row.front() = 255;
        // Even lengths end in 0 and odd ones in 16. For length 1 this overwrites the 255 in front,
        // so that row holds just 16.
        row.back() = static_cast<uint8_t>(length % 2 == 0 ? 0 : 16);
        rows.push_back(row);
    }
    ForEachPath([&](KernelPath path) {
        for (const auto& row : rows) {
            std::vector<uint8_t> got = row;
            ApplyLUTToL08(got.data(), static_cast<uint32_t>(got.size()), 1, 0, 0, static_cast<uint32_t>(got.size()), 1,
                          table.data());
            for (size_t i = 0; i < row.size(); ++i) {
                ASSERT_EQ(got[i], table[row[i]]) << PathName(path) << " value " << int{row[i]} << " at " << i;
            }
        }
    });
}

// A look-up table inside the row it maps: entries the row has already rewritten are looked up.
TEST(MathKitBuffers, TableInsideTheMappedRowIsReadInOrder)
{
    Seed(4);
    const Scene<uint8_t, uint16_t> s{Bytes({900, 1, 0, 0}), Words({900, 1, 0, 0}), {}, {}};
    ExpectSameAsReference(
        s,
        [&](bool r, auto& x) {
            // The table covers pixels 300 to 555 of the row. Pixels before 300 see the original
            // entries. Once pixel 300 is rewritten, any later pixel of value 0 must get the new
            // entry.
            MK_CALL(r, ApplyLUTToL08, x.a.p(), 900, 1, 0, 0, 900, 1, x.a.p() + 300);
            // Limits the indices to 0 to 63, so the table in use is words 40 to 103. An index
            // above 859 would read past the 900 words. The masking is in the lambda because it
            // must be applied to the buffer of each call.
            for (auto& v : x.b.data) v &= 0x3F;  // values that index into the row
            MK_CALL(r, ApplyLUTToL12, x.b.p(), 900, 1, 0, 0, 900, 1, x.b.p() + 40);
        },
        "tables inside the row");
}

TEST(MathKitBuffers, RectanglesAreCutAtTheRowEndAndTheHeight)
{
    ForEachPath([](KernelPath) {
        // The part beyond the row is cut: nothing of the next row changes.
        Buf<uint32_t> b = Filled<uint32_t>({10, 3, 0, 0}, 0);
        // From x = 6 only 10 - 6 = 4 pixels remain in the row, whatever width is asked for. Each
        // call in this test uses its own colour, so its pixels can be counted although the buffer
        // is shared.
        FillTRCBuffer(b.p(), 10, 3, 6, 0, 100, 1, 7);
        EXPECT_EQ(std::count(b.data.begin(), b.data.end(), 7u), 4);
        EXPECT_EQ(b.data[10], 0u);
        // An origin equal to the height processes no rows.
        FillTRCBuffer(b.p(), 10, 3, 0, 3, 10, 5, 9);
        EXPECT_EQ(std::count(b.data.begin(), b.data.end(), 9u), 0);
        // y + h beyond the height fills the existing rows only.
        FillTRCBuffer(b.p(), 10, 3, 0, 1, 10, 50, 5);
        // Starting at row 1 of 3 leaves two rows, which makes 2 * 10 = 20 pixels.
        EXPECT_EQ(std::count(b.data.begin(), b.data.end(), 5u), 20);
    });
}

TEST(MathKitBuffers, ConversionValues)
{
    ForEachPath([](KernelPath) {
        std::vector<uint16_t> src(40);
        std::iota(src.begin(), src.end(), 0);
        // The expected values are the source divided by 16 and rounded down: 4095 gives 255, 16
        // gives 1 and 15 gives 0.
        src[0] = 4095;
        src[1] = 16;
        src[2] = 15;
        src[3] = 65535;
        // 99 is none of the expected results, so a pixel that was not written fails the check.
        std::vector<uint8_t> dst(40, 99);
        ConvertL012ToL08(src.data(), 40, 1, 0, 0, dst.data(), 40, 1, 0, 0, 40, 1);
        EXPECT_EQ(dst[0], 255);
        EXPECT_EQ(dst[1], 1);
        EXPECT_EQ(dst[2], 0);
        EXPECT_EQ(dst[3], 0xFF);  // 4095 stored in 8 bits

        // Every non-zero word becomes 4095. The word 4096 has its low 12 bits clear, so a test of
        // those bits alone would take it for 0.
        std::vector<uint16_t> words = {0, 1, 2048, 4095, 4096, 65535, 0, 7};
        words.resize(40, 3);
        std::vector<uint16_t> out(40, 1);
        ConvertL12To2LevelL12(words.data(), 40, 1, 0, 0, out.data(), 40, 1, 0, 0, 40, 1);
        // The in-place call must come second. It replaces words with the two levels, and the call
        // above would otherwise see input that is already converted.
        ConvertL12To2LevelL12(words.data(), 40, 1, 0, 0, 40, 1);
        for (size_t i = 0; i < 40; ++i) {
            const uint16_t expected = i == 0 || i == 6 ? 0 : 4095;
            EXPECT_EQ(out[i], expected) << i;
            EXPECT_EQ(words[i], expected) << i;
        }
    });
}

TEST(MathKitBuffers, KeyCopyComparesAllThirtyTwoBits)
{
    ForEachPath([](KernelPath) {
        const uint32_t key = 0x80FF00FFu;
        std::vector<uint32_t> src(20, key);
        src[3] = key ^ 0x01000000u;  // differs in alpha only
        std::vector<uint32_t> dst(20, 0);
        CopyTRCToTRCIfNotKeyColor(src.data(), 20, 1, 0, 0, dst.data(), 20, 1, 0, 0, 20, 1, key);
        // Pixel 3 alone is copied, as 0x81FF00FF. The other 19 equal the key and leave the
        // destination at 0.
        for (size_t i = 0; i < 20; ++i) EXPECT_EQ(dst[i], i == 3 ? src[3] : 0u) << i;
    });
}

TEST(MathKitBuffers, ChessboardCells)
{
    ForEachPath([](KernelPath) {
        const uint32_t c1 = 0x11111111u;
        const uint32_t c2 = 0x22222222u;
        std::vector<uint32_t> b(40, 0);
        // The cells are counted from the buffer's column 0, not from the rectangle's x = 4. The
        // first cell therefore shows only its last four pixels, 4 to 7, before the colour changes
        // at 8 and again at 16.
        ChessboardFillTRCBuffer(b.data(), 40, 1, 4, 0, 20, 1, 0, 0, c1, c2, 8);
        for (size_t i = 4; i < 8; ++i) EXPECT_EQ(b[i], c1) << i;
        for (size_t i = 8; i < 16; ++i) EXPECT_EQ(b[i], c2) << i;
        for (size_t i = 16; i < 24; ++i) EXPECT_EQ(b[i], c1) << i;
        EXPECT_EQ(b[3], 0u);
        // The row phase ignores y: a rectangle starting on row 1 begins like row 0.
        std::vector<uint32_t> rows(80, 0);
        ChessboardFillTRCBuffer(rows.data(), 40, 2, 0, 1, 40, 1, 0, 0, c1, c2, 8);
        EXPECT_EQ(rows[40], c1);
        // Cell 0 fills with colour1.
        std::vector<uint32_t> flat(30, 0);
        // The phase of 5 and -3 must have no effect here: all 30 pixels get the first colour.
        ChessboardFillTRCBuffer(flat.data(), 10, 3, 0, 0, 10, 3, 5, -3, c1, c2, 0);
        EXPECT_EQ(std::count(flat.begin(), flat.end(), c1), 30);
    });
}

TEST(MathKitBuffers, ContourOfASquareMarksItsBorder)
{
    ForEachPath([](KernelPath) {
        // A 5 x 5 square in the middle of a 9 x 9 source whose frame and border are empty; the
        // interior (7 x 7) maps onto a 7 x 7 destination.
        std::vector<uint8_t> src(81, 0);
        for (int r = 2; r < 7; ++r) {
            for (int c = 2; c < 7; ++c) src[r * 9 + c] = 255;
        }
        const uint32_t colour = 0xFF00FF00u;
        std::vector<uint32_t> dst(49, 0x12345678u);
        // Width and height are those of the source including its frame, 9 x 9, while the 7 x 7
        // destination receives the interior. Source pixel (r + 1, c + 1) belongs to destination
        // pixel (r, c).
        DrawContourOfL08toTRC(src.data(), 9, 9, 0, 0, dst.data(), 7, 7, 0, 0, 9, 9, colour);
        int marked = 0;
        for (int r = 0; r < 7; ++r) {
            for (int c = 0; c < 7; ++c) {
                // The square on source rows and columns 2 to 6 appears at 1 to 5 in the
                // destination. Pixels inside and outside the outline must keep their old colour.
                const bool border = r >= 1 && r <= 5 && c >= 1 && c <= 5 && (r == 1 || r == 5 || c == 1 || c == 5);
                EXPECT_EQ(dst[r * 7 + c], border ? colour : 0x12345678u) << r << "," << c;
                marked += dst[r * 7 + c] == colour;
            }
        }
        // 25 pixels of the square less the 3 x 3 inside leave 16.
        EXPECT_EQ(marked, 16);
    });
}
