// The multi-beam job end to end on the emulated KOX80MB through the real facade: bilevel and
// grey designs in the three advance modes, the memory board's emulation file read back and
// compared, block by block, with the reference model's fired blocks.
#include <cmath>

#include "Station/en8io/tests/engthefiles_fixture.h"
#include "Station/en8io/tests/reference/multibeam/MultibeamReference.h"

namespace engthefiles_test {
namespace {

namespace ref = multibeam_reference;

// Together with kFactor this fixes the output resolution: 15 rows per 0.473301055 mm give about
// 31.6923 rows a millimetre. The machine setup and the reference model both take these constants,
// so a change here reaches both sides of the comparison.
constexpr double kValveDistance = 0.473301055;
constexpr DWORD kFactor = 15;
constexpr DWORD kValves = 4;
// 20200 pixels a row: the emulated board is a TRIM card, whose divider of the plot height must
// give the block's steps exactly (25, 26, 100 and 101 steps a block here).
constexpr DWORD kSepPixels = 1010;
// 1010 pixels times 20 repeats is 20200, which equals the 2020 mm circumference at 10 pixels a
// millimetre. GreyDesign() derives its row length from the circumference, so pixels, repeats and
// circumference have to change together.
constexpr WORD kSepRepeats = 20;
constexpr DWORD kGreyPixels = 202;
constexpr double kCircumference = 2020.0;
// In mode 0 four valves of 15 rows cover 60 rows per head position, so 120 rows fill exactly two
// positions and no valve falls outside the file.
constexpr DWORD kOutputRows = 120;

// One DesignSpec feeds both sides of a test: AddFile() or AddGrey() hands it to the job, and
// SepDesign() or GreyDesign() turns it into the reference's input. ExpectFile() then compares the
// two results.
class MultibeamEndToEnd : public EngTheFilesTest {
protected:
    // GoogleTest builds a new fixture for each test, so the device and its setup values are in
    // place before the test body calls StartEmulated().
    MultibeamEndToEnd()
    {
        ChangeDevice("KOX80MB");
        HDWSETUP_SetSetupValue(34, 1);
        HDWSETUP_SetSetupValue(43, 10);
        HDWSETUP_SetSetupValue(8, kValves);
        HDWSETUP_SetSetupValue(7, kValveDistance);
        HDWSETUP_SetSetupValue(6, kValveDistance);
        HDWSETUP_SetSetupValue(25, 0);
        setup.dbUmfang = kCircumference;
        setup.dwCalibValue = 1800;
        setup.dbCalibParameter = kCircumference;
    }

    static double Resolution() { return kFactor / kValveDistance; }

    DesignSpec Sep(WORD mode)
    {
        DesignSpec spec;
        spec.path = "C:\\MB.SEP";
        spec.pixels = kSepPixels;
        spec.repeats = kSepRepeats;
        for (DWORD r = 0; r < 8; ++r) {
            // Row 5 has no stored bytes at all, which covers the empty-row case; SepDesign()
            // expands it to a full row of zeros. At step 0.37 it falls on output rows 14 to 16
            // (5.18, 5.55 and 5.92).
            if (r == 5) {
                spec.rows.emplace_back();
                continue;
            }
            // The shift of 3 * r makes neighbouring rows differ, and p == r adds a pixel that
            // breaks the period of 7: in row 1, pixel 1 gives (1 + 3) % 7 = 4 and is set only by
            // that second term.
            spec.rows.push_back(PackRow(kSepPixels, [r](DWORD p) { return (p + 3 * r) % 7 < 3 || p == r; }));
        }
        spec.resolution = 31.64;
        spec.repeatWidth = 8 / 0.37 / Resolution();  // step 0.37
        // 120 rows at step 0.37 advance 44.4 file rows, so the 8-row design wraps five times
        // within the width.
        spec.width = kOutputRows / Resolution();
        spec.mode = mode;
        return spec;
    }

    DesignSpec Grey(WORD mode)
    {
        DesignSpec spec;
        spec.path = "C:\\MB.GRT";
        spec.pixels = kGreyPixels;
        spec.repeats = 1;
        for (DWORD r = 0; r < 10; ++r) {
            std::vector<uint8_t> row(kGreyPixels, 0);
            // Row 3 keeps its zeros, so the reference skips screening wherever a whole source row
            // is blank, at step 0.61 first for output rows 5 and 6 (3.05 and 3.66).
            if (r != 3)
                for (DWORD p = 0; p < kGreyPixels; ++p)
                    row[p] = static_cast<uint8_t>((r * 29 + p * 7) % 256);
            spec.rows.push_back(row);
        }
        spec.resolution = 31.64;
        spec.repeatWidth = 10 / 0.61 / Resolution();  // step 0.61
        spec.width = kOutputRows / Resolution();
        spec.mode = mode;
        return spec;
    }

    HTRV AddGrey(const DesignSpec& spec)
    {
        HTRV h = AddFile(spec);
        const WORD valid = 1;
        for (WORD i = 0; i < 256; ++i)
            TRVFILE_SetRastergraph(h, i, i, valid);
        // The values from here on must match what GreyDesign() puts in its raster block: 10.0 in
        // dbResY, 5 in wRasterKind, 127 in wLevel, 20.0 in dbRuling and 15.0 in dbAngle. A change
        // on one side only makes the screens differ.
        TRVFILE_SetParameter(h, 21, 10.0, valid);
        TRVFILE_SetParameter(h, 71, WORD{5}, valid);
        TRVFILE_SetParameter(h, 72, WORD{127}, valid);
        TRVFILE_SetParameter(h, 73, 20.0, valid);
        TRVFILE_SetParameter(h, 74, 15.0, valid);
        return h;
    }

    // The reference design of a bilevel file: each row repeated, 255 set.
    static ref::Design SepDesign(const DesignSpec& spec, HTRV h)
    {
        ref::Design d;
        for (const auto& stored : spec.rows) {
            ref::Bytes row(size_t{kSepPixels} * kSepRepeats, 0);
            // 1010 is not a multiple of 8, so each repeat starts again at the top bit of byte 0:
            // pixel 1010 reads bit 0x80 of the first byte, not the bit after pixel 1009.
            if (!stored.empty())
                for (DWORD p = 0; p < row.size(); ++p)
                    row[p] = stored[(p % kSepPixels) / 8] & (0x80 >> (p % kSepPixels % 8)) ? 255 : 0;
            d.rows.push_back(row);
        }
        double resX = 0.0;
        TRVFILE_GetParameter(h, 20, resX);
        const DWORD pixx = static_cast<DWORD>(spec.rows.size());
        d.step = pixx / spec.repeatWidth / resX;
        d.totalRows = static_cast<DWORD>(std::floor(spec.width * resX + 0.5));
        d.rowLength = kSepPixels * kSepRepeats;
        // Padding to a multiple of 4 plus one more 4-byte word: 20200 needs no padding and becomes
        // 20204.
        d.bytesPerRow = d.rowLength + ((4 - d.rowLength % 4) % 4) + 4;
        return d;
    }

    // The reference design of a grey file, screened as the job's raster engine screens it.
    static ref::Design GreyDesign(const DesignSpec& spec, HTRV h, WORD mode, tagSONFLYDATA& block)
    {
        ref::Design d;
        d.grey = true;
        // Grey rows stay at their 202 input pixels; the screen function stretches them to the
        // 20200 output pixels.
        for (const auto& stored : spec.rows)
            d.rows.push_back(stored);
        double resX = 0.0;
        TRVFILE_GetParameter(h, 20, resX);
        block = {};
        block.dwInputLength = kGreyPixels;
        block.dwOutputLength = static_cast<DWORD>(std::floor(kCircumference * 10.0 + 0.5));
        block.dbCircumference = kCircumference;
        block.dbWidth = spec.repeatWidth;
        block.dwOne = 1;
        block.dwByteOutput = 1;
        static constexpr DWORD kSpiral[6] = {0, 1, 1, 0, 1, 1};
        block.dwSpiral = kSpiral[mode];
        block.dbOne = 1.0;
        block.dbSpindleAscent = 0.00125;
        block.dbResX = resX;
        block.dbResY = 10.0;
        block.dbAngle = 15.0;
        block.dbRuling = 20.0;
        block.wRasterKind = 5;
        block.wLevel = 127;
        // Mode 2 composes each valve row from four file rows, one per valve, hence 4 here; the
        // other modes used by these tests take 1.
        block.wCombinedRow = mode == 2 || mode == 5 ? static_cast<WORD>(kValves) : WORD{1};
        block.pszDotPath = "";
        // The engine stays open on return because d.screen calls it later. The caller owns the
        // block and must close the engine after FiredBlocks(). EXPECT is used since ASSERT cannot
        // return from a non-void function.
        EXPECT_EQ(1, TRVRST_OpenRasterEngine(&block));
        const DWORD pixx = static_cast<DWORD>(spec.rows.size());
        d.step = pixx / spec.repeatWidth / block.dbResX;
        d.totalRows = static_cast<DWORD>(std::floor(spec.width * block.dbResX + 0.5));
        d.rowLength = block.dwOutputLength;
        d.bytesPerRow = d.rowLength + ((4 - d.rowLength % 4) % 4) + 4;
        const DWORD length = d.rowLength;
        d.screen = [length](const ref::Bytes& grey, uint32_t outRow, uint32_t* set) {
            ref::Bytes out(length + 16, 0);
            DWORD n = 0;
            TRVRST_RasterOneRow(grey.data(), out.data(), 0, outRow, &n);
            *set = n;
            // Drops the 16 spare bytes. FiredBlocks() copies the whole result into a row of 20204
            // bytes, which 20216 would overrun.
            out.resize(length);
            return out;
        };
        return d;
    }

    static void ExpectFile(const char* name, const std::vector<ref::Block>& blocks)
    {
        const auto tiff = testing_support::ReadTiff(name);
        ASSERT_TRUE(tiff.opened) << name;
        ASSERT_TRUE(tiff.linesReadWhole);
        const auto expected = ref::Lines(blocks);
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(expected[0].size(), tiff.width);
        // Equal counts are required before the loop, which indexes both lists with the same i.
        ASSERT_EQ(expected.size(), tiff.lines.size()) << name << ": " << blocks.size() << " fired blocks expected";
        size_t wrong = 0;
        for (size_t i = 0; i < expected.size() && wrong < 4; ++i)
            if (expected[i] != tiff.lines[i]) {
                ++wrong;
                ADD_FAILURE() << name << " line " << i << " (block " << i / 4 << ", head position " << i % 4 << ")";
            }
    }
};

// A bilevel .SEP in mode 0 and a grey .GRT in mode 2 in one run: two numbered files, each the
// reference's fired blocks four lines a block.
TEST_F(MultibeamEndToEnd, ABilevelAndAGreyFileInOneRunFireTheReferenceBlocks)
{
    StartEmulated();
    const DesignSpec sep = Sep(0);
    const DesignSpec grey = Grey(2);
    HTRV hs = AddFile(sep);
    HTRV hg = AddGrey(grey);
    ASSERT_EQ(1, Engrave()) << TRVERROR_GetLastError();

    uint32_t sepRows = 0;
    const ref::Design sepDesign = SepDesign(sep, hs);
    EXPECT_NEAR(Resolution(), 31.6923, 1e-3);
    const auto sepBlocks = ref::FiredBlocks(sepDesign, 0, kValves, kFactor, &sepRows);
    ExpectFile("C:\\_Emulate_01.tif", sepBlocks);
    EXPECT_EQ(kOutputRows, sepRows);

    tagSONFLYDATA block{};
    ref::Design greyDesign = GreyDesign(grey, hg, 2, block);
    // The screen continues over the run: the grey file's output row 0 is screened as 4 + 0 + 120 =
    // 124 in mode 2.
    greyDesign.firstRow = sepRows;
    const auto greyBlocks = ref::FiredBlocks(greyDesign, 2, kValves, kFactor);
    TRVRST_CloseRasterEngine();
    ExpectFile("C:\\_Emulate_02.tif", greyBlocks);
}

// Each design alone in the other modes.
TEST_F(MultibeamEndToEnd, EachDesignMatchesTheReferenceInTheOtherModes)
{
    struct Case {
        bool grey;
        WORD mode;
    };
    // With bilevel mode 0 and grey mode 2 from the test above, these complete both kinds in all
    // three modes.
    const Case cases[] = {{false, 1}, {false, 2}, {true, 0}, {true, 1}};
    StartEmulated();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.grey ? "grey" : "bilevel") << " mode " << c.mode);
        // Each case must run as the only file, so its output is again number 01. Without the
        // clear() below, the next pass would delete the same handles twice.
        for (HTRV h : handles)
            TRVFILE_DeleteHandle(h);
        handles.clear();
        setup.wFileCount = 0;
        TRVERROR_ClearError();
        const DesignSpec spec = c.grey ? Grey(c.mode) : Sep(c.mode);
        HTRV h = c.grey ? AddGrey(spec) : AddFile(spec);
        ASSERT_EQ(1, Engrave()) << TRVERROR_GetLastError();
        if (c.grey) {
            tagSONFLYDATA block{};
            const ref::Design d = GreyDesign(spec, h, c.mode, block);
            const auto blocks = ref::FiredBlocks(d, c.mode, kValves, kFactor);
            TRVRST_CloseRasterEngine();
            ExpectFile("C:\\_Emulate_01.tif", blocks);
        } else {
            ExpectFile("C:\\_Emulate_01.tif", ref::FiredBlocks(SepDesign(spec, h), c.mode, kValves, kFactor));
        }
    }
}

}  // namespace
}  // namespace engthefiles_test
