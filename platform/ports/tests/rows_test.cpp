// Row coding and the other row routines of trvasm32.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "platform/ports/RunLength.h"
#include "platform/ports/Trvasm32.h"
#include "platform/ports/detail/RowCodingPath.h"

namespace {

using Bytes = std::vector<BYTE>;

// Pixel rows (one byte a pixel, non-zero = set) of the round-trip table.
struct RowCase {
    const char* name;
    Bytes pixels;
};

// The predicate is a plain function pointer, so lambdas passed here cannot capture anything.
Bytes Pixels(size_t n, bool (*set)(size_t))
{
    Bytes row(n);
    for (size_t i = 0; i < n; ++i)
        row[i] = set(i) ? 1 : 0;
    return row;
}

std::vector<RowCase> RoundTripCases()
{
    // The lengths matter as much as the patterns: 64 fills whole packed bytes, 13 leaves three
    // padding bits, and 1001 puts a single pixel in the last byte. The 300-pixel runs are longer
    // than one run byte can hold.
    return {
        {"all unset", Pixels(64, [](size_t) { return false; })},
        {"all set", Pixels(64, [](size_t) { return true; })},
        {"alternating", Pixels(64, [](size_t i) { return i % 2 == 0; })},
        {"only the last set", Pixels(40, [](size_t i) { return i == 39; })},
        {"13 pixels", Pixels(13, [](size_t i) { return i % 3 == 1; })},
        {"300-pixel runs", Pixels(900, [](size_t i) { return (i / 300) % 2 == 1; })},
        {"mixed bytes over many words", Pixels(1001, [](size_t i) { return (i * 7919 + i / 5) % 13 < 5; })},
    };
}

// Decoding gives 255 for set pixels: compare as booleans.
Bytes AsBooleans(const Bytes& row)
{
    Bytes result(row.size());
    for (size_t i = 0; i < row.size(); ++i)
        result[i] = row[i] != 0;
    return result;
}

// Any value other than 0 is a set pixel, whichever of its bits are set, in every place of a byte.
TEST(RowCoding, EveryNonZeroValuePacksAsASetPixel)
{
    // Two blocks of 64 pixels and a tail of eight, on every coder path.
    const auto chosen = ports::detail::CurrentRowCodingPath();
    for (auto path : {ports::detail::RowCodingPath::Baseline, ports::detail::RowCodingPath::Avx2}) {
        // On a processor without this path the selection is refused and the path is skipped, not
        // counted as a failure.
        if (!ports::detail::SetRowCodingPath(path))
            continue;
        SCOPED_TRACE(path == ports::detail::RowCodingPath::Avx2 ? "AVX2" : "baseline");
        for (int value = 1; value < 256; ++value) {
            for (size_t at = 0; at < 136; ++at) {
                Bytes pixels(136, 0);
                pixels[at] = static_cast<BYTE>(value);
                // The 0xEE fill makes a byte that the coder leaves unwritten show up as a
                // mismatch.
                Bytes packed(17, 0xEE);
                ASSERT_EQ(17, ASM_ByteBitCodierungPX(pixels.data(), packed.data(), 136));
                Bytes expected(17, 0);
                // Pixel 0 is the top bit of its byte: for at = 10 this sets byte 1 to 0x80 >> 2 =
                // 0x20.
                expected[at / 8] = static_cast<BYTE>(0x80 >> (at % 8));
                ASSERT_EQ(expected, packed) << "value " << value << " at " << at;
            }
        }
    }
    // The path holds for the whole process, so the one found at the start is put back for later
    // tests.
    ports::detail::SetRowCodingPath(chosen);
}

TEST(RowCoding, PackedAndRunLengthRowsDecodeToTheirInput)
{
    for (const RowCase& c : RoundTripCases()) {
        SCOPED_TRACE(c.name);
        const int n = static_cast<int>(c.pixels.size());
        const Bytes input = AsBooleans(c.pixels);

        // Rounded up to whole bytes: 13 pixels take (13 + 7) / 8 = 2.
        Bytes packed(static_cast<size_t>(n + 7) / 8, 0xEE);
        ASSERT_EQ((n + 7) / 8, ASM_ByteBitCodierungPX(c.pixels.data(), packed.data(), n));
        Bytes expanded(packed.size() * 8, 0xEE);
        ASSERT_EQ(static_cast<int>(packed.size()) * 8,
                  ASM_BitByteCodierungPX(packed.data(), expanded.data(), static_cast<int>(packed.size()), 255));
        // Decoding yields whole bytes, so 13 pixels come back as 16. The first n are compared with
        // the input and the rest are checked as padding.
        EXPECT_EQ(input, AsBooleans(Bytes(expanded.begin(), expanded.begin() + n)));
        // The padding of the last byte is unset.
        EXPECT_EQ(Bytes(expanded.size() - static_cast<size_t>(n), 0), Bytes(expanded.begin() + n, expanded.end()));
        // This count is in pixels, while the run-length count further down is in coded bytes.
        EXPECT_EQ(std::accumulate(input.begin(), input.end(), 0), ASM_GetSettedPixelPX(packed.data(), n, nullptr));

        // One coded byte per pixel is the worst case, reached by alternating pixels, so n bytes
        // are enough for the code.
        Bytes coded(static_cast<size_t>(n), 0xEE);
        const int length = ASM_ByteBitCodierungLL(c.pixels.data(), coded.data(), n);
        ASSERT_GT(length, 0);
        coded.resize(static_cast<size_t>(length));
        for (BYTE b : coded)
            EXPECT_TRUE(b != 0x00 && b != 0x80) << "coded byte " << int(b);
        Bytes decoded(static_cast<size_t>(n), 0xEE);
        // The runs add up to exactly n pixels, with no padding as in the packed form, so the
        // buffer needs no rounding up.
        ASSERT_EQ(n, ASM_BitByteCodierungLL(coded.data(), decoded.data(), length, 255));
        EXPECT_EQ(input, AsBooleans(decoded));
        // No row can have -1 set pixels, so a routine that fails to store its result is noticed.
        int counted = -1;
        EXPECT_EQ(std::accumulate(input.begin(), input.end(), 0), ASM_GetSettedPixelLL(coded.data(), length, &counted));
        EXPECT_EQ(counted, std::accumulate(input.begin(), input.end(), 0));
    }
}

// The codes written out the plain way, one pixel at a time.
Bytes ReferenceRunLengths(const Bytes& pixels)
{
    Bytes code;
    // The inner loop moves i on. It takes at least one pixel, because the state was read from that
    // same pixel, so the outer loop ends and no empty run is written.
    for (size_t i = 0; i < pixels.size();) {
        const bool set = pixels[i] != 0;
        size_t run = 0;
        while (i < pixels.size() && (pixels[i] != 0) == set && run < 127) {
            ++run;
            ++i;
        }
        // Bit 7 carries the state and the low seven bits the length, which is why a run is cut at
        // 127. Five set pixels give 0x85.
        code.push_back(static_cast<BYTE>((set ? 0x80 : 0) | run));
    }
    return code;
}

TEST(RowCoding, LongRandomRowsCodeAsThePlainCoderDoes)
{
    // A fixed seed gives the same rows on every run, so a failure can be repeated.
    std::mt19937 random(11);
    // The first three lengths lie just below, at and just above 64 pixels; 5003 leaves three
    // pixels in the last packed byte.
    for (size_t length : {63u, 64u, 65u, 1000u, 5003u}) {
        SCOPED_TRACE(length);
        Bytes pixels(length);
        for (size_t i = 0; i < length;) {
            // Runs of 1 to 200 pixels, so some have to be split over two run bytes.
            const size_t run = 1 + random() % 200;
            const BYTE value = static_cast<BYTE>(random() % 3 == 0 ? 0 : 1 + random() % 255);
            // Odd places of a set run get the value with bit 0 added, so a run of 4 is stored as
            // 4, 5, 4, 5. A coder that compared byte values instead of zero against non-zero would
            // split it.
            for (size_t j = 0; j < run && i < length; ++j)
                pixels[i++] = (j % 2 == 0 || value == 0) ? value : static_cast<BYTE>(value | 1);
        }
        const Bytes reference = ReferenceRunLengths(pixels);
        Bytes coded(length);
        ASSERT_EQ(static_cast<int>(reference.size()),
                  ASM_ByteBitCodierungLL(pixels.data(), coded.data(), static_cast<int>(length)));
        coded.resize(reference.size());
        EXPECT_EQ(reference, coded);
        // The second value shows that the decoder stores the one it is given and not a fixed 255.
        for (int set : {255, 239}) {
            // One byte more than the pixels, as a guard against writing too far.
            Bytes decoded(length + 1, 0xEE);
            ASSERT_EQ(static_cast<int>(length),
                      ASM_BitByteCodierungLL(coded.data(), decoded.data(), static_cast<int>(coded.size()), set));
            EXPECT_EQ(0xEE, decoded[length]);  // nothing written past the pixels
            for (size_t i = 0; i < length; ++i)
                ASSERT_EQ(pixels[i] != 0 ? set : 0, decoded[i]) << "pixel " << i;
        }

        Bytes packed((length + 7) / 8);
        ASM_ByteBitCodierungPX(pixels.data(), packed.data(), static_cast<int>(length));
        for (int set : {255, 239}) {
            // Sized for the whole packed bytes plus one guard byte: 65 pixels take 9 bytes, so 72
            // pixels and the guard. The loop below compares the first 65.
            Bytes expanded(packed.size() * 8 + 1, 0xEE);
            ASM_BitByteCodierungPX(packed.data(), expanded.data(), static_cast<int>(packed.size()), set);
            EXPECT_EQ(0xEE, expanded.back());
            for (size_t i = 0; i < length; ++i)
                ASSERT_EQ(pixels[i] != 0 ? set : 0, expanded[i]) << "pixel " << i;
        }
    }
}

// Pixels in runs whose lengths come from `runLength`, alternating unset and set from `firstSet`.
Bytes RunRow(size_t length, bool firstSet, const std::function<size_t(size_t)>& runLength)
{
    Bytes row(length);
    bool set = firstSet;
    // Here i counts pixels and k counts runs; k is what the length function receives.
    for (size_t i = 0, k = 0; i < length; ++k) {
        // At least one pixel per run, so that a length function giving 0 cannot keep the loop from
        // moving on.
        const size_t run = std::max<size_t>(1, runLength(k));
        for (size_t j = 0; j < run && i < length; ++j, ++i)
            row[i] = set ? static_cast<BYTE>(1 + (i % 200)) : 0;  // any non-zero byte is set
        set = !set;
    }
    return row;
}

// The plain decoder: each code byte fills its run.
Bytes ReferenceDecode(const Bytes& code, BYTE set)
{
    Bytes pixels;
    // The low seven bits are the number of pixels, so 0x85 adds five set ones, while 0x00 and 0x80
    // add none.
    for (BYTE b : code)
        pixels.insert(pixels.end(), b & 0x7F, (b & 0x80) ? set : 0);
    return pixels;
}

// Every coder path the processor has gives the plain coder's bytes, writes nothing past the code
// or the pixels, and decodes back: rows with the runs of the job engine, runs around the block
// size of the coders, runs at and around the longest a byte holds, and lengths around the end
// where the coders leave their wide loops.
TEST(RowCoding, EveryCoderPathMatchesThePlainCoder)
{
    std::mt19937 random(23);
    // Makes a length function that draws from low to high, both included, and ignores the run
    // number. The generator is held by reference, so all random cases share one sequence and their
    // rows depend on the order in which they are built.
    auto uniform = [&random](size_t low, size_t high) {
        return [&random, low, high](size_t) { return low + random() % (high - low + 1); };
    };
    struct Case {
        const char* name;
        size_t length;
        bool firstSet;
        std::function<size_t(size_t)> run;
    };
    // The fixed lengths sit on the edges of the code: 127 fills one run byte, 128 needs 127 + 1,
    // 254 is 127 twice and 255 needs a third byte. The two runs of 1000000 are cut by the row's
    // end, so the whole row has one state.
    const std::vector<Case> cases = {
        {"job-like runs of 1 to 31", 128000, false, uniform(1, 31)},
        {"job-like runs, set first", 20011, true, uniform(1, 31)},
        {"runs of 1 to 3", 9000, false, uniform(1, 3)},
        {"single pixels", 4096, true, [](size_t) { return size_t{1}; }},
        {"runs of 1 to 300", 50000, false, uniform(1, 300)},
        {"runs of 127", 5000, false, [](size_t) { return size_t{127}; }},
        {"runs of 128", 5000, true, [](size_t) { return size_t{128}; }},
        {"runs of 254 and 255", 9000, false, [](size_t k) { return k % 2 ? size_t{254} : size_t{255}; }},
        {"runs of 63, 64, 65", 7000, true, [](size_t k) { return 63 + k % 3; }},
        {"one long unset run", 70000, false, [](size_t) { return size_t{1000000}; }},
        {"one long set run", 70001, true, [](size_t) { return size_t{1000000}; }},
        {"long runs with a burst of short ones", 30000, false,
         [](size_t k) { return k % 40 < 20 ? size_t{1} : size_t{900}; }},
    };
    std::vector<ports::detail::RowCodingPath> paths;
    for (auto path : {ports::detail::RowCodingPath::Baseline, ports::detail::RowCodingPath::Avx2})
        if (ports::detail::RowCodingPathSupported(path))
            paths.push_back(path);
    const auto chosen = ports::detail::CurrentRowCodingPath();
    for (const Case& c : cases) {
        // The whole row, and shorter ones that end inside the coders' last blocks.
        for (size_t length : {c.length, c.length - 1, c.length - 63, c.length - 1023, c.length - 1089}) {
            SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(length) + " pixels");
            // Built at full length and then cut, so the row may end inside a run. The random cases
            // draw new runs for each length. The largest cut is 1089 pixels and the shortest case
            // 4096, so the subtraction cannot wrap.
            const Bytes pixels = RunRow(c.length, c.firstSet, c.run);
            const Bytes row(pixels.begin(), pixels.begin() + static_cast<std::ptrdiff_t>(length));
            const Bytes reference = ReferenceRunLengths(row);
            for (auto path : paths) {
                SCOPED_TRACE(path == ports::detail::RowCodingPath::Avx2 ? "AVX2" : "baseline");
                // The list holds supported paths, so a refusal here is a real failure and not a
                // reason to skip.
                ASSERT_TRUE(ports::detail::SetRowCodingPath(path));
                // Sized by the plain coder's result plus one guard byte, so a wide store reaching
                // past the code is seen even where the code is much shorter than the row.
                Bytes coded(reference.size() + 1, 0xEE);
                ASSERT_EQ(static_cast<int>(reference.size()),
                          ASM_ByteBitCodierungLL(row.data(), coded.data(), static_cast<int>(length)));
                EXPECT_EQ(0xEE, coded.back());  // nothing past the code
                coded.pop_back();
                EXPECT_EQ(reference, coded);
                // 7 differs from 255 in most bits, so a decoder that wrote a fixed pattern for set
                // pixels would fail.
                for (BYTE set : {BYTE{255}, BYTE{7}}) {
                    Bytes decoded(length + 1, 0xEE);
                    ASSERT_EQ(static_cast<int>(length), ASM_BitByteCodierungLL(coded.data(), decoded.data(),
                                                                               static_cast<int>(coded.size()), set));
                    EXPECT_EQ(0xEE, decoded.back());  // nothing past the pixels
                    decoded.pop_back();
                    EXPECT_EQ(ReferenceDecode(coded, set), decoded);
                    // A bound inside the row stops the fill there.
                    const size_t bound = length / 3;
                    // For 128000 pixels the bound is 42666. With the long runs it mostly falls
                    // within a run, which then has to be cut short; the extra byte shows whether
                    // the fill went on.
                    Bytes bounded(bound + 1, 0xEE);
                    ASSERT_EQ(bound, ports::DecodeRunLengths(coded.data(), coded.size(), bounded.data(), bound, set));
                    EXPECT_EQ(0xEE, bounded.back());
                    // The bounded result must equal the start of the full one, which was compared
                    // with the plain decoder just above.
                    EXPECT_TRUE(std::equal(bounded.begin(), bounded.begin() + static_cast<std::ptrdiff_t>(bound),
                                           decoded.begin()));
                }
            }
        }
    }
    ports::detail::SetRowCodingPath(chosen);
}

// Codes from other writers may hold empty runs (0x00, 0x80) and runs of one state in a row;
// every decoder path fills them as the plain decoder does.
TEST(RowCoding, EveryDecoderPathTakesForeignCodes)
{
    std::mt19937 random(5);
    Bytes mixed(20000);
    // About one code in five is an empty run of either state. The others take the low eight bits
    // of a draw, so neighbouring runs often share a state, which the coder here writes only for
    // runs longer than 127.
    for (BYTE& b : mixed)
        b = static_cast<BYTE>(random() % 5 == 0 ? (random() % 2) * 0x80 : random());
    // Short runs with one of 33 pixels every 17 codes (so at every place of a group of codes),
    // and codes of 32 and 33 pixels alternating, in lengths that leave a partial group.
    Bytes sparseLong(3001);
    // The states alternate by code. As 17 is odd, the long run shifts its place from group to
    // group: in groups of eight, codes 0, 17 and 34 stand at places 0, 1 and 2.
    for (size_t k = 0; k < sparseLong.size(); ++k)
        sparseLong[k] = static_cast<BYTE>((k % 2) * 0x80 | (k % 17 == 0 ? 33 : 1 + k % 5));
    Bytes aroundStore(2003);
    // Gives 0x20 and 0xA1 in turn: 32 unset pixels, then 33 set ones.
    for (size_t k = 0; k < aroundStore.size(); ++k)
        aroundStore[k] = static_cast<BYTE>((k % 2) * 0x80 | (32 + k % 2));
    for (const Bytes& code : {mixed, sparseLong, aroundStore}) {
        for (auto path : {ports::detail::RowCodingPath::Baseline, ports::detail::RowCodingPath::Avx2}) {
            if (!ports::detail::RowCodingPathSupported(path))
                continue;
            SCOPED_TRACE(std::to_string(code.size()) + " codes");
            const auto chosen = ports::detail::CurrentRowCodingPath();
            ASSERT_TRUE(ports::detail::SetRowCodingPath(path));
            // The pixel total is the sum of the run lengths and is not known beforehand, so the
            // plain decoder's result also sizes the buffer.
            const Bytes expected = ReferenceDecode(code, 255);
            Bytes decoded(expected.size() + 1, 0xEE);
            EXPECT_EQ(static_cast<int>(expected.size()),
                      ASM_BitByteCodierungLL(code.data(), decoded.data(), static_cast<int>(code.size()), 255));
            EXPECT_EQ(0xEE, decoded.back());
            decoded.pop_back();
            EXPECT_EQ(expected, decoded);
            // Put back on each turn, since the next turn reads the current path again as the one
            // to restore.
            ports::detail::SetRowCodingPath(chosen);
        }
    }
}

TEST(RowCoding, CodesHaveTheirFixedForm)
{
    Bytes sixteen(16, 0);
    // Pixel 0 is bit 7 of byte 0 and pixel 9 is bit 6 of byte 1, hence 0x80 and 0x40.
    sixteen[0] = sixteen[9] = 1;
    Bytes packed(2);
    EXPECT_EQ(2, ASM_ByteBitCodierungPX(sixteen.data(), packed.data(), 16));
    EXPECT_EQ((Bytes{0x80, 0x40}), packed);
    Bytes seventeen(17, 0);
    seventeen[16] = 1;
    // Refilled with 0xEE so that the two zero bytes expected below must really have been written.
    // The seventeenth pixel opens a third byte at its top bit.
    packed.assign(3, 0xEE);
    EXPECT_EQ(3, ASM_ByteBitCodierungPX(seventeen.data(), packed.data(), 17));
    EXPECT_EQ((Bytes{0, 0, 0x80}), packed);

    const Bytes fiveThree = {1, 1, 1, 1, 1, 0, 0, 0};
    Bytes coded(8);
    // Five set pixels give 0x80 + 5 and three unset ones plain 3.
    ASSERT_EQ(2, ASM_ByteBitCodierungLL(fiveThree.data(), coded.data(), 8));
    EXPECT_EQ(0x85, coded[0]);
    EXPECT_EQ(0x03, coded[1]);

    const Bytes unset300(300, 0);
    coded.assign(300, 0);
    // 300 is 127 + 127 + 46, and 46 is 0x2E; the pieces of a long run keep the same state bit.
    ASSERT_EQ(3, ASM_ByteBitCodierungLL(unset300.data(), coded.data(), 300));
    EXPECT_EQ((Bytes{0x7F, 0x7F, 0x2E}), Bytes(coded.begin(), coded.begin() + 3));

    const Bytes mixed = {0x85, 0x03, 0x82};
    // The runs are five set, three unset and two set, so 5 + 2 count.
    EXPECT_EQ(7, ASM_GetSettedPixelLL(mixed.data(), 3, nullptr));
}

TEST(RowCoding, BlankFillAndEmptyRunsAddNoSetPixel)
{
    // The job's blank rows are filled with 127: runs of unset pixels only.
    const Bytes blank(10, 127);
    Bytes decoded(10 * 127, 0xEE);
    EXPECT_EQ(1270, ASM_BitByteCodierungLL(blank.data(), decoded.data(), 10, 255));
    EXPECT_EQ(Bytes(1270, 0), decoded);
    EXPECT_EQ(0, ASM_GetSettedPixelLL(blank.data(), 10, nullptr));

    // Read in order: no pixel, two set, no pixel, one unset. That makes three pixels, and the
    // fourth place keeps its 0xEE.
    const Bytes withEmpty = {0x00, 0x82, 0x80, 0x01};
    decoded.assign(8, 0xEE);
    EXPECT_EQ(3, ASM_BitByteCodierungLL(withEmpty.data(), decoded.data(), 4, 9));
    EXPECT_EQ((Bytes{9, 9, 0, 0xEE}), Bytes(decoded.begin(), decoded.begin() + 4));
}

TEST(RowCoding, BoundedDecodeStopsAtTheBufferEnd)
{
    const Bytes runs(4, 0xFF);  // 4 x 127 set pixels
    Bytes target(100 + 1, 0xEE);
    // The code holds 508 pixels, so the bound of 100 falls inside the first run of 127 and that
    // run is filled only in part.
    EXPECT_EQ(100u, ports::DecodeRunLengths(runs.data(), runs.size(), target.data(), 100, 255));
    EXPECT_EQ(Bytes(100, 255), Bytes(target.begin(), target.begin() + 100));
    EXPECT_EQ(0xEE, target[100]);
}

TEST(RowCoding, CountsAndPointersOutOfRangeDoNothing)
{
    Bytes row(8, 0xEE);
    const Bytes src(8, 1);
    // Negative counts are tried as well as 0, because a conversion to an unsigned length would
    // turn them into huge ones.
    for (int count : {0, -1, -1000}) {
        EXPECT_EQ(0, ASM_ByteBitCodierungLL(src.data(), row.data(), count));
        EXPECT_EQ(0, ASM_ByteBitCodierungPX(src.data(), row.data(), count));
        EXPECT_EQ(0, ASM_BitByteCodierungLL(src.data(), row.data(), count, 255));
        EXPECT_EQ(0, ASM_BitByteCodierungPX(src.data(), row.data(), count, 255));
        EXPECT_EQ(0, ASM_GetSettedPixelPX(src.data(), count, nullptr));
        ASM_InvertGRTBuffer(row.data(), count);
        ASM_ByteVerdrehen(src.data(), row.data(), count, 3);
        ASM_ByteAufrapportieren(src.data(), row.data(), count, 2);
    }
    EXPECT_EQ(Bytes(8, 0xEE), row);
    // The count is valid here, so the null pointer alone must make the routine return 0.
    EXPECT_EQ(0, ASM_BitByteCodierungLL(nullptr, row.data(), 4, 255));
    EXPECT_EQ(0, ASM_GetSettedPixelLL(nullptr, 4, nullptr));
}

TEST(RowRoutines, GreyRowsAndCounts)
{
    // The same row passes through all the steps below, so each expected value builds on the result
    // before it.
    Bytes row = {0, 1, 2, 254, 255};
    ASM_InvertGRTBuffer(row.data(), 5);
    EXPECT_EQ((Bytes{255, 254, 253, 1, 0}), row);

    // The table halves its index with truncation: 255 becomes 127, 253 becomes 126 and 1 becomes
    // 0.
    Bytes table(256);
    for (int i = 0; i < 256; ++i)
        table[static_cast<size_t>(i)] = static_cast<BYTE>(i / 2);
    ASM_GrtReiheTransformieren(row.data(), table.data(), 5);
    EXPECT_EQ((Bytes{127, 127, 126, 0, 0}), row);

    // The mask keeps the upper four bits, so 127 (0x7F) and 126 (0x7E) both become 0x70.
    ASM_CreateGRTLevels(row.data(), 5, 0xF0);
    EXPECT_EQ((Bytes{0x70, 0x70, 0x70, 0, 0}), row);

    int n = -1;
    EXPECT_EQ(3, ASM_GetSettedPixelGRT(row.data(), 5, &n));
    EXPECT_EQ(3, n);
    int empty = -1;
    EXPECT_EQ(0, ASM_SearchEmptyGRT(row.data(), 5, &empty));
    EXPECT_EQ(0, empty);
    // The last two bytes are 0 after the steps above, so this part of the row counts as empty
    // although the whole row does not.
    EXPECT_EQ(1, ASM_SearchEmptyGRT(row.data() + 3, 2, &empty));
    EXPECT_EQ(1, empty);

    // Only the first count pixels of a packed row count.
    const Bytes packed = {0xFF, 0xFF};
    // All 16 bits are set, but the count ends three bits into the second byte: 8 + 3 = 11.
    EXPECT_EQ(11, ASM_GetSettedPixelPX(packed.data(), 11, nullptr));
}

TEST(RowRoutines, RotateAndRepeat)
{
    const Bytes src = {1, 2, 3, 4, 5};
    struct Case {
        int shift;
        Bytes expected;
    };
    // Shifts are taken modulo 5: 7 acts as 2, -1 as 4, and -10 as 0, which leaves the row as it
    // was.
    for (const Case& c : {Case{2, {3, 4, 5, 1, 2}}, Case{-1, {5, 1, 2, 3, 4}}, Case{7, {3, 4, 5, 1, 2}},
                          Case{0, {1, 2, 3, 4, 5}}, Case{-10, {1, 2, 3, 4, 5}}}) {
        SCOPED_TRACE(c.shift);
        Bytes dst(5);
        ASM_ByteVerdrehen(src.data(), dst.data(), 5, c.shift);
        EXPECT_EQ(c.expected, dst);
        Bytes inPlace = src;
        // Source and target are the same here, so a plain forward copy would read bytes it had
        // already replaced.
        ASM_ByteVerdrehen(inPlace.data(), inPlace.data(), 5, c.shift);
        EXPECT_EQ(c.expected, inPlace);
    }

    Bytes repeated(15);
    ASM_ByteAufrapportieren(src.data(), repeated.data(), 5, 3);
    EXPECT_EQ((Bytes{1, 2, 3, 4, 5, 1, 2, 3, 4, 5, 1, 2, 3, 4, 5}), repeated);
    Bytes inPlace(10, 0);
    std::memcpy(inPlace.data(), src.data(), 5);
    // The first copy is already in place, as the source is the start of the target; the call has
    // to add the second behind it.
    ASM_ByteAufrapportieren(inPlace.data(), inPlace.data(), 5, 2);
    EXPECT_EQ((Bytes{1, 2, 3, 4, 5, 1, 2, 3, 4, 5}), inPlace);
}

TEST(RowRoutines, FifteenBitPixels)
{
    // Bytes 0 to 3 are 0xF8, 0x08, 0x10 and 0xAA. Shifted right by 3 the first three are 31, 1 and
    // 2, and 31 + (1 << 5) + (2 << 10) is 0x083F; the top byte is dropped.
    const DWORD pixel = 0xF8 | 0x08 << 8 | 0x10 << 16 | 0xAAu << 24;
    WORD compressed = 0;
    ASM_Compress32To15(&pixel, &compressed, 1);
    EXPECT_EQ(0x083F, compressed);
    DWORD expanded = 0;
    ASM_Expand15To32(&compressed, &expanded, 1);
    // Expanding copies a field's upper bits into the freed low ones: 31 becomes 248 | 7 = 255,
    // while 1 and 2 have no such bits and become 8 and 16.
    EXPECT_EQ(0x001008FFu, expanded);  // bytes 0xFF, 0x08, 0x10, 0

    // Compressing an expanded pixel gives it back, for every 15-bit value.
    std::vector<WORD> all(32768);
    std::iota(all.begin(), all.end(), WORD{0});
    std::vector<DWORD> wide(all.size());
    std::vector<WORD> back(all.size());
    ASM_Expand15To32(all.data(), wide.data(), 32768);
    ASM_Compress32To15(wide.data(), back.data(), 32768);
    EXPECT_EQ(all, back);

    Bytes map(32768);
    for (size_t i = 0; i < map.size(); ++i)
        map[i] = static_cast<BYTE>(i * 7);
    // 0x8001 has the unused top bit set; it must be masked off, so entry 1 is read and not one
    // beyond the map.
    const std::vector<WORD> row = {0x8001, 0x7FFF, 0};
    Bytes out(3);
    ASM_ConvertC15ToC08(row.data(), out.data(), map.data(), 3);
    EXPECT_EQ((Bytes{map[1], map[0x7FFF], map[0]}), out);
}

TEST(RowRoutines, LinearInterpolation)
{
    double xs[] = {0, 10, 20};
    double ys[] = {0, 100, 50};
    struct Case {
        double x, y;
    };
    // 5 lies halfway between 0 and 100, 15 halfway between 100 and 50. 25 and -3 are outside and
    // take the nearer end's y, and 10 is a point shared by two segments, which agree on 100.
    for (const Case& c : {Case{5, 50}, Case{15, 75}, Case{25, 50}, Case{-3, 0}, Case{10, 100}, Case{0, 0}}) {
        SCOPED_TRACE(c.x);
        EXPECT_DOUBLE_EQ(c.y, ASM_GetLinearInterpoliertenWert(xs, ys, 3, c.x));
    }
    // Falling x values work the same.
    double down[] = {20, 10, 0};
    double downY[] = {50, 100, 0};
    EXPECT_DOUBLE_EQ(75, ASM_GetLinearInterpoliertenWert(down, downY, 3, 15));
    // 30 lies beyond the first point of the falling list, so the nearer end is that first point,
    // with y 50.
    EXPECT_DOUBLE_EQ(50, ASM_GetLinearInterpoliertenWert(down, downY, 3, 30));
    // A single point has no segment, so its y of 100 is given however far away x is.
    EXPECT_DOUBLE_EQ(100, ASM_GetLinearInterpoliertenWert(xs + 1, ys + 1, 1, 99));
    EXPECT_DOUBLE_EQ(0, ASM_GetLinearInterpoliertenWert(xs, ys, 0, 5));
}

}  // namespace
