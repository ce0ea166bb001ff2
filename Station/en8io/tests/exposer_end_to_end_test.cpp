// The exposer jobs end to end on the emulated exposers through the real facade: the memory
// board's emulation file read back and compared, block by block, with the reference model's
// fired blocks on the head's channels in bonding order.
#include <cmath>
#include <filesystem>

#include "Station/en8io/tests/engthefiles_fixture.h"
#include "Station/en8io/tests/reference/multibeam/MultibeamReference.h"
#include "testing/ScriptedMessageBoxes.h"

namespace engthefiles_test {
namespace {

namespace ref = multibeam_reference;
using testing_support::CountLines;

constexpr double kZebValveDistance = 0.473301055;
constexpr DWORD kZebFactor = 15;
constexpr DWORD kZebValves = 4;
constexpr DWORD kZebPixels = 202;
constexpr WORD kZebRepeats = 5;
constexpr double kZebCircumference = 101.0;
// The row length at 10 p/mm: the circumference.
constexpr DWORD kTenPerMmRow = kZebPixels * 5;  // five repeats
constexpr DWORD kZebOutputRows = 120;

class ExposerEndToEnd : public EngTheFilesTest {
protected:
    void Prepare(const char* device, double head256)
    {
        ChangeDevice(device);
        HDWSETUP_SetSetupValue(34, 1);
        HDWSETUP_SetSetupValue(41, 0);
        HDWSETUP_SetSetupValue(42, head256);
        HDWSETUP_SetSetupValue(8, kZebValves);
        HDWSETUP_SetSetupValue(7, kZebValveDistance);
        HDWSETUP_SetSetupValue(6, kZebValveDistance);
        HDWSETUP_SetSetupValue(25, 0);
        HDWSETUP_SetSetupValue(38, 10.0);
        // At most 60 rpm on the drum.
        HDWSETUP_SetSetupValue(0, 5);
        HDWSETUP_SetSetupValue(20, 100);
        HDWSETUP_SetSetupValue(22, 60);
        setup.dbUmfang = kZebCircumference;
        setup.dwCalibValue = 1800;
        setup.dbCalibParameter = kZebCircumference;
    }

    static double Resolution() { return kZebFactor / kZebValveDistance; }

    // The exposers at 10 pixels a millimetre: five valve rows of 0.1 mm each 0.5 mm, a drum of
    // 101 mm. Prepare before the engine starts, then start it.
    void PrepareTenPerMm(const char* device)
    {
        Prepare(device, 0);
        HDWSETUP_SetSetupValue(7, 0.5);
        HDWSETUP_SetSetupValue(6, 0.5);
    }
    void StartTenPerMm(DWORD invers)
    {
        StartEmulated();
        setup.dwInvers = invers;
        setup.dbUmfang = kZebCircumference;
        setup.dbCalibParameter = kZebCircumference;
    }
    static DesignSpec SepTenPerMm(const char* path)
    {
        DesignSpec sep = Sep();
        sep.path = path;
        sep.resolution = 10.0;
        sep.repeatWidth = 8 / 0.37 / 10.0;
        sep.width = kZebOutputRows / 10.0;
        return sep;
    }
    // The 160-valve head: valve 32g + k at position 32g + P[k].
    static ref::Head Head160()
    {
        static constexpr uint32_t kP[32] = {10, 20, 11, 19, 12, 18, 13, 17, 14, 16, 15, 21, 9, 22, 8, 23,
                                            7,  24, 6,  25, 5,  26, 4,  27, 3,  28, 2,  29, 1, 30, 0, 31};
        ref::Head head;
        head.channels = 160;
        for (uint32_t v = 0; v < 160; ++v)
            head.bonding.push_back(32 * (v / 32) + kP[v % 32]);
        return head;
    }

    static DesignSpec Sep()
    {
        DesignSpec spec;
        spec.path = "C:\\ZEB.SEP";
        spec.pixels = kZebPixels;
        spec.repeats = kZebRepeats;
        for (DWORD r = 0; r < 8; ++r) {
            if (r == 5) {
                spec.rows.emplace_back();
                continue;
            }
            spec.rows.push_back(PackRow(kZebPixels, [r](DWORD p) { return (p + 3 * r) % 7 < 3 || p == r; }));
        }
        spec.resolution = 31.64;
        spec.repeatWidth = 8 / 0.37 / Resolution();
        spec.width = kZebOutputRows / Resolution();
        spec.mode = 0;
        return spec;
    }

    static ref::Design SepDesign(const DesignSpec& spec, HTRV h)
    {
        ref::Design d;
        for (const auto& stored : spec.rows) {
            ref::Bytes row(size_t{kZebPixels} * kZebRepeats, 0);
            if (!stored.empty())
                for (DWORD p = 0; p < row.size(); ++p)
                    row[p] = stored[(p % kZebPixels) / 8] & (0x80 >> (p % kZebPixels % 8)) ? 255 : 0;
            d.rows.push_back(row);
        }
        double resX = 0.0;
        TRVFILE_GetParameter(h, 20, resX);
        d.step = static_cast<double>(spec.rows.size()) / spec.repeatWidth / resX;
        d.totalRows = static_cast<DWORD>(std::floor(spec.width * resX + 0.5));
        d.rowLength = kZebPixels * kZebRepeats;
        d.bytesPerRow = d.rowLength;
        return d;
    }

    static void ExpectFile(const char* name, const std::vector<ref::Block>& blocks, uint32_t channels)
    {
        const auto tiff = testing_support::ReadTiff(name);
        ASSERT_TRUE(tiff.opened) << name;
        ASSERT_TRUE(tiff.linesReadWhole);
        const auto expected = ref::Lines(blocks);
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(expected[0].size(), tiff.width);
        ASSERT_EQ(expected.size(), tiff.lines.size()) << name << ": " << blocks.size() << " fired blocks expected";
        size_t wrong = 0;
        for (size_t i = 0; i < expected.size() && wrong < 4; ++i)
            if (expected[i] != tiff.lines[i]) {
                ++wrong;
                ADD_FAILURE() << name << " line " << i << " (block " << i / channels << ", head position "
                              << i % channels << ")";
            }
    }
};

// The ZEB8000 with 160 and with 256 channels, positive (inverted setup) and negative: the fired
// blocks carry each valve's row at its bonding position.
TEST_F(ExposerEndToEnd, TheZebFiresTheReferenceBlocksInBondingOrder)
{
    struct Case {
        double head256;
        DWORD invers;
    };
    for (const Case& c : {Case{0, 1}, Case{1, 1}, Case{0, 0}}) {
        SCOPED_TRACE(testing::Message() << "256 " << c.head256 << " invers " << c.invers);
        Prepare("ZEB8000", c.head256);
        StartEmulated();
        for (HTRV h : handles)
            TRVFILE_DeleteHandle(h);
        handles.clear();
        setup.wFileCount = 0;
        setup.dwInvers = c.invers;
        TRVERROR_ClearError();
        const DesignSpec sep = Sep();
        HTRV h = AddFile(sep);
        ASSERT_EQ(1, Engrave()) << TRVERROR_GetLastError();
        ref::Head head;
        head.channels = c.head256 == 1 ? 256 : 160;
        if (head.channels == 256) {
            head.bonding = ref::Bonding256FromHeadOrder();
        } else {
            head = Head160();
        }
        head.negative = c.invers == 0;
        uint32_t rows = 0;
        const auto blocks = ref::FiredBlocks(SepDesign(sep, h), 0, kZebValves, kZebFactor, &rows, head);
        ExpectFile("C:\\_Emulate_01.tif", blocks, head.channels);
        EXPECT_EQ(kZebOutputRows, rows);
    }
}

// The CERZEB8001 computes its row from the circumference (here the plot height of the five
// repeats) and copies the design rows as they are: the same reference blocks.
TEST_F(ExposerEndToEnd, TheCerzebFiresTheReferenceBlocks)
{
    PrepareTenPerMm("CERZEB8001");
    StartTenPerMm(1);
    const DesignSpec sep = SepTenPerMm("C:\\CER.SEP");
    HTRV h = AddFile(sep);
    ASSERT_EQ(1, Engrave()) << TRVERROR_GetLastError();
    const ref::Head head = Head160();
    uint32_t rows = 0;
    const auto blocks = ref::FiredBlocks(SepDesign(sep, h), 0, kZebValves, 5, &rows, head);
    ExpectFile("C:\\_Emulate_01.tif", blocks, head.channels);
    EXPECT_EQ(kZebOutputRows, rows);
}

// The PANVEX with the tick file beside the design: the fired blocks are those of the design XOR
// the tick file, row by row; the tick file keeps its parameters.
TEST_F(ExposerEndToEnd, ThePanvexFiresTheDesignCombinedWithItsTickFile)
{
    PrepareTenPerMm("PANVEX");
    HDWSETUP_SetSetupValue(39, 1);
    StartTenPerMm(1);
    const DesignSpec sep = SepTenPerMm("C:\\PAN.SEP");
    DesignSpec tick = sep;
    tick.path = "C:\\PAN_TICK.SEP";
    for (DWORD r = 0; r < tick.rows.size(); ++r)
        tick.rows[r] = PackRow(kZebPixels, [r](DWORD p) { return (p / 5 + r) % 3 == 0; });
    HTRV h = AddFile(sep);
    HTRV written = WriteDesign(tick);
    ASSERT_NE(nullptr, written);
    TRVFILE_DeleteHandle(written);
    ASSERT_EQ(1, Engrave()) << TRVERROR_GetLastError();
    EXPECT_EQ(1u, CountLines("the tick C:\\PAN_TICK.SEP file is available "));

    ref::Design design = SepDesign(sep, h);
    const ref::Design tickDesign = SepDesign(tick, h);
    for (size_t r = 0; r < design.rows.size(); ++r)
        for (size_t p = 0; p < design.rows[r].size(); ++p)
            design.rows[r][p] = static_cast<uint8_t>(design.rows[r][p] ^ tickDesign.rows[r][p]);
    const ref::Head head = Head160();
    ExpectFile("C:\\_Emulate_01.tif", ref::FiredBlocks(design, 0, kZebValves, 5, nullptr, head), head.channels);

    // The tick file engraved itself, its data file beside it: every edge of a row becomes a mark
    // of 10 bytes (the resolution), the rest of the row is cleared.
    for (HTRV old : handles)
        TRVFILE_DeleteHandle(old);
    handles.clear();
    setup.wFileCount = 0;
    TRVERROR_ClearError();
    HTRV ht = AddFile(tick);
    ASSERT_EQ(1, Engrave()) << TRVERROR_GetLastError();
    EXPECT_EQ(1u, CountLines("the data file C:\\PAN.SEP is available "));
    ref::Design marked = SepDesign(tick, ht);
    for (ref::Bytes& row : marked.rows)
        for (size_t i = 10; i + 3 < kTenPerMmRow; ++i) {
            if (row[i] == row[i + 1])
                row[i] = 0;
            else
                std::fill(row.begin() + static_cast<long>(i) - 10, row.begin() + static_cast<long>(i), 255);
        }
    ExpectFile("C:\\_Emulate_01.tif", ref::FiredBlocks(marked, 0, kZebValves, 5, nullptr, head), head.channels);
}

// The manual exposure on the emulated ZEB8000 sweeps the drum with the computed frequency; on
// other machines it does nothing and succeeds.
TEST_F(ExposerEndToEnd, TheManualExposureSweepsOnlyOnExposers)
{
    Prepare("ZEB8000", 0);
    HDWSETUP_SetSetupValue(117, 0);
    StartEmulated();
    setup.dbUmfang = 640.0;
    setup.Exposure.dwExpose = 1;
    setup.Exposure.dbExposureTime = 60.0;
    EXPECT_EQ(1, TRVEN8IO_ExposeManuell(&setup, 77)) << TRVERROR_GetLastError();
    EXPECT_EQ(0, TRVERROR_IsError());
    EXPECT_EQ(67.0, HDWSETUP_GetCustomArray("ExposeMoves", 0));
    EXPECT_EQ(1005.0, HDWSETUP_GetCustomArray("ExposeSMFrequence", 0));
    EXPECT_TRUE(testing_support::LogLines().size() > 0);
    EXPECT_EQ(1u, CountLines("CHwZeb8000::SetExpoLight on "));
    EXPECT_EQ(1u, CountLines("Expose() Head in correct position "));

    TRVEN8IO_ClearEn8io();
    ChangeDevice("KO7000");
    StartEmulated();
    EXPECT_EQ(1, TRVEN8IO_ExposeManuell(&setup, 77));
    EXPECT_EQ(1u, CountLines("exposing only at ZEB possible "));
    EXPECT_EQ(1u, CountLines("CHwZeb8000::SetExpoLight on "));
}

// The GFE8131 (four channels, three valves used, spiral single in every mode) with valve
// corrections from "ValveXYCorrectionMM": valve 1 writes two rows later (X 0.2 mm at 10 p/mm),
// channel 0's row turns by 12 pixels and channel 2's by -3 (Y 1.25 and -0.35 mm). The bilevel
// file: each valve reads its own third of the file at a third of the step, the four channels
// interleaved by 4-byte words; the grey file after it, in FlexoKOR mode: the whole file at the
// full step, screened two-level, two bytes a drum pixel.
TEST_F(ExposerEndToEnd, TheFlexoKorFiresTheSpiralSingleBlocksWithItsCorrections)
{
    constexpr DWORD kValves = 3;
    PrepareTenPerMm("GFE8131");
    HDWSETUP_SetSetupValue(8, kValves);
    const double corrections[8] = {0.0, 1.25, 0.2, 0.0, 0.0, -0.35, 0.0, 0.0};
    for (int i = 0; i < 8; ++i)
        HDWSETUP_SetCustomArray("ValveXYCorrectionMM", i, corrections[i]);
    // The FlexoKOR turns the inversion flag once more: 0 fires the design as it is.
    StartTenPerMm(0);
    DesignSpec sep = SepTenPerMm("C:\\KOR.SEP");
    // Nine rows: a third of three rows for each valve.
    sep.rows.push_back(PackRow(kZebPixels, [](DWORD p) { return p % 11 < 4; }));
    sep.repeatWidth = 9 / 0.37 / 10.0;
    HTRV h = AddFile(sep);
    // The grey file: one repeat of the circumference at 10 p/mm, screened two-level.
    DesignSpec grt;
    grt.path = "C:\\KOR.GRT";
    grt.pixels = kTenPerMmRow;
    grt.repeats = 1;
    for (DWORD r = 0; r < 10; ++r) {
        std::vector<uint8_t> row(grt.pixels, 0);
        if (r != 3)
            for (DWORD p = 0; p < grt.pixels; ++p)
                row[p] = static_cast<uint8_t>((r * 29 + p * 7) % 256);
        grt.rows.push_back(row);
    }
    grt.resolution = 10.0;
    grt.repeatWidth = 10 / 0.61 / 10.0;
    grt.width = kZebOutputRows / 10.0;
    HTRV hg = AddFile(grt);
    const WORD valid = 1;
    for (WORD i = 0; i < 256; ++i)
        TRVFILE_SetRastergraph(hg, i, i, valid);
    TRVFILE_SetParameter(hg, 71, WORD{5}, valid);
    TRVFILE_SetParameter(hg, 72, WORD{127}, valid);
    TRVFILE_SetParameter(hg, 73, 20.0, valid);
    TRVFILE_SetParameter(hg, 74, 15.0, valid);
    ASSERT_EQ(1, Engrave()) << TRVERROR_GetLastError();

    ref::Design d = SepDesign(sep, h);
    d.step /= 3.0;
    d.bytesPerRow = d.rowLength + ((4 - d.rowLength % 4) % 4) + 4;
    ref::SpiralSingleHead spiral;
    spiral.xRows = {0.0, 2.0, 0.0};
    spiral.yShift = {12, 0, -3, 0};
    const auto blocks = ref::SpiralSingleBlocks(d, kValves, 5, spiral);
    ExpectFile("C:\\_Emulate_01.tif", blocks, 4);

    // FlexoKOR mode: the raster engine's two-level screen at level 50 (the file's raster kind
    // and level give way), the whole file at the full step.
    tagSONFLYDATA block{};
    block.dwInputLength = grt.pixels;
    block.dwOutputLength = grt.pixels;
    block.dbCircumference = kZebCircumference;
    block.dbWidth = grt.repeatWidth;
    block.dwOne = 1;
    block.dwByteOutput = 1;
    block.dbOne = 1.0;
    block.dbSpindleAscent = 0.0025;
    TRVFILE_GetParameter(hg, 20, block.dbResX);
    block.dbResY = 10.0;
    block.dbAngle = 15.0;
    block.dbRuling = 20.0;
    block.wRasterKind = 0;
    block.wLevel = 50;
    block.wCombinedRow = 1;
    block.pszDotPath = "";
    ASSERT_EQ(1, TRVRST_OpenRasterEngine(&block));
    ref::Design g;
    g.grey = true;
    g.rows = grt.rows;
    g.step = static_cast<double>(grt.rows.size()) / grt.repeatWidth / block.dbResX;
    g.totalRows = static_cast<DWORD>(std::floor(grt.width * block.dbResX + 0.5));
    g.rowLength = grt.pixels;
    g.bytesPerRow = g.rowLength + ((4 - g.rowLength % 4) % 4) + 4;
    const DWORD length = g.rowLength;
    g.screen = [length](const ref::Bytes& grey, uint32_t outRow, uint32_t* set) {
        ref::Bytes out(length + 16, 0);
        DWORD n = 0;
        TRVRST_RasterOneRow(grey.data(), out.data(), 0, outRow, &n);
        *set = n;
        out.resize(length);
        return out;
    };
    spiral.thirds = false;
    const auto greyBlocks = ref::SpiralSingleBlocks(g, kValves, 5, spiral);
    TRVRST_CloseRasterEngine();
    const auto tiff = testing_support::ReadTiff("C:\\_Emulate_02.tif");
    ASSERT_TRUE(tiff.opened);
    const auto expected = ref::NibbleLines(greyBlocks);
    ASSERT_FALSE(expected.empty());
    ASSERT_EQ(expected.size(), tiff.lines.size()) << greyBlocks.size() << " fired blocks expected";
    size_t wrong = 0;
    for (size_t i = 0; i < expected.size() && wrong < 4; ++i)
        if (expected[i] != tiff.lines[i]) {
            ++wrong;
            ADD_FAILURE() << "grey line " << i << " (block " << i / 4 << ", channel " << i % 4 << ")";
        }
}

// An interlaced file on the CERZEB8001 with the screen closer than 60 mm: message 42 before the
// head moves to the start, and the run stops there (the head goes home, nothing is fired).
TEST_F(ExposerEndToEnd, AnInterlacedFileOnTheCerzebNeedsTheScreenPosition)
{
    PrepareTenPerMm("CERZEB8001");
    StartTenPerMm(1);
    setup.dbScreenPosition = 59.9;
    DesignSpec sep = SepTenPerMm("C:\\CER.SEP");
    sep.mode = 2;
    AddFile(sep);
    testing_support::ScriptedMessageBoxes boxes;
    boxes.Answer(IDOK);
    EXPECT_EQ(0, Engrave());
    char text[512] = {};
    TRVERROR_GetMessage(42, text, sizeof(text));
    ASSERT_EQ(1u, boxes.Boxes().size());
    EXPECT_EQ(text, boxes.Boxes()[0].text);
    EXPECT_EQ(1u, CountLines("CAdvanceSpirInterlaced::MoveToEngStartXPosition() Distance ScreenPos 59.90 mm "));
    // Nothing was fired: the run stopped before the file's blocks.
    const win32::HostPath emulation = win32::ToHostPath("C:\\_Emulate_01.tif");
    ASSERT_TRUE(emulation);
    EXPECT_FALSE(std::filesystem::exists(emulation.path));
}

}  // namespace
}  // namespace engthefiles_test
