// The row loop on separation files: which file row and offset every output row takes, what
// goes out (the emulation TIFF of the KO7000 through the real facade, or the recording
// machine's RXA_DoOneRow calls), empty rows jumped, the hardware counter and the row modes of
// the combined modes.
#include <utility>

#include "Station/en8io/tests/engthefiles_fixture.h"

#include "testing/designfiles/SepFixture.h"
#include "testing/ports/EngravePattern.h"

namespace engthefiles_test {
namespace {

using testing_support::kPatternEmptyRow;
using testing_support::kPatternPixels;
using testing_support::kPatternRows;
using testing_support::PatternSet;

std::vector<std::vector<uint8_t>> PatternRows()
{
    std::vector<std::vector<uint8_t>> rows;
    for (int r = 0; r < kPatternRows; ++r) {
        if (r == kPatternEmptyRow)
            rows.emplace_back();
        else
            rows.push_back(PackRow(kPatternPixels, [r](DWORD p) { return PatternSet(r, static_cast<int>(p)); }));
    }
    return rows;
}

class RowsTest : public EngTheFilesTest {};

TEST_F(RowsTest, TwoSeparationsGoToTheirOwnTiffsRowByRow)
{
    StartEmulated();
    DesignSpec a;
    a.path = "C:\\A.SEP";
    a.rows = PatternRows();
    a.repeatWidth = 1.6;  // step 1.0
    a.mode = 0;
    AddFile(a);
    DesignSpec b = a;
    b.path = "C:\\B.SEP";
    b.repeatWidth = 3.2;  // step 0.5
    b.mode = 3;           // negative cylindrical
    AddFile(b);

    ASSERT_EQ(1, Engrave()) << TRVERROR_GetLastError();

    const double ascent = TRVDEVIC_GetSpindleAscent();
    ASSERT_GT(ascent, 0.0);
    TiffModel first{a.rows};
    first.ascent = ascent;
    TiffModel second{b.rows};
    second.step = 0.5;
    second.negative = true;
    second.ascent = ascent;
    const auto one = testing_support::ReadTiff("C:\\_Emulate_01.tif");
    const auto two = testing_support::ReadTiff("C:\\_Emulate_02.tif");
    ASSERT_TRUE(one.opened);
    ASSERT_TRUE(two.opened);
    EXPECT_EQ(64u, one.width);
    ExpectLines(first.Lines(), one.lines);
    ExpectLines(second.Lines(), two.lines);

    // Callbacks: the total once, every file's index, every head position with its row count,
    // the start controls on each change of the job state; all with the job's context.
    EXPECT_EQ(std::vector<double>{64.0}, ValuesOf(en8io::kMsgTotalRows));
    const std::vector<double> files = ValuesOf(en8io::kMsgFileIndex);
    ASSERT_GE(files.size(), 2u);
    EXPECT_EQ((std::vector<double>{0.0, 1.0}), std::vector<double>(files.end() - 2, files.end()));
    const std::vector<Message>& messages = Messages();
    for (size_t i = 0; i < messages.size(); ++i) {
        EXPECT_EQ(77, messages[i].context);
        if (messages[i].type == en8io::kMsgHeadPosition) {
            ASSERT_LT(i + 1, messages.size());
            EXPECT_EQ(en8io::kMsgRowsDone, messages[i + 1].type);
        }
    }
    const std::vector<double> rowsDone = ValuesOf(en8io::kMsgRowsDone);
    ASSERT_FALSE(rowsDone.empty());
    EXPECT_EQ(64.0, rowsDone.back());
    // Start controls: off while each file is prepared, on while it runs and at the end.
    std::vector<double> controls;
    for (double value : ValuesOf(en8io::kMsgStartControls))
        if (controls.empty() || controls.back() != value)
            controls.push_back(value);
    EXPECT_EQ((std::vector<double>{0.0, 1.0, 0.0, 1.0}), controls);
}

// The recording machine's rows: (count, mode, steps, offset) of every RXA_DoOneRow.
struct Row {
    int count;
    int mode;
    int steps;
    int offset;
};

std::vector<Row> RowsOut(const RecordingMachine& machine)
{
    std::vector<Row> rows;
    for (const std::string& text : ArgumentsOf(machine, "RXA_DoOneRow")) {
        Row row{};
        char address[64] = {};
        std::sscanf(text.c_str(), "%63[^,], %d, %d, %d, %d", address, &row.count, &row.mode, &row.steps, &row.offset);
        rows.push_back(row);
    }
    return rows;
}

TEST_F(RowsTest, OffsetsGrowPerRepeatAndSnapToZeroNearTheRowEnd)
{
    RecordingMachine& machine = StartRecording();
    DesignSpec spec;
    spec.rows.assign(16, PackRow(32, [](DWORD p) { return p % 3 == 0; }));
    spec.repeatWidth = 1.6;
    spec.width = 8.0;             // 80 rows: five passes through the 16 rows
    spec.offsetPerRepeat = 0.9;   // 9 pixels a repeat
    AddFile(spec);
    ASSERT_EQ(1, Engrave()) << TRVERROR_GetLastError();

    std::vector<int> offsets;
    for (const Row& row : RowsOut(machine))
        if (row.mode != 3 && row.steps != 0)
            offsets.push_back(row.offset);
    ASSERT_EQ(80u, offsets.size());
    // Repeat 0: 0, 1: 9, 2: 18, 3: 27 (within 5 of 32: 0), 4: 9.
    const int expected[5] = {0, 9, 18, 0, 9};
    for (int k = 0; k < 80; ++k)
        EXPECT_EQ(expected[k / 16], offsets[static_cast<size_t>(k)]) << "output row " << k;
}

TEST_F(RowsTest, AnEmptyPositiveDesignOnlyJumps)
{
    struct Case {
        WORD mode;
        size_t jumps;
    };
    for (const Case& c : {Case{0, 1}, Case{1, 0}}) {
        SCOPED_TRACE(c.mode);
        RecordingMachine& machine = StartRecording();
        setup.wFileCount = 0;
        DesignSpec spec;
        spec.path = c.mode == 0 ? "C:\\E0.SEP" : "C:\\E1.SEP";
        spec.rows.assign(16, std::vector<uint8_t>());
        spec.mode = c.mode;
        AddFile(spec);
        ASSERT_EQ(1, Engrave()) << TRVERROR_GetLastError();
        size_t jumps = 0;
        int steps = 0;
        bool counterDone = false;
        for (const Row& row : RowsOut(machine)) {
            if (row.steps == 0 && row.mode == 0 && !counterDone)
                continue;  // the hardware counter's dummy rows
            counterDone = true;
            EXPECT_EQ(3, row.mode);
            EXPECT_EQ(1, row.count);
            ++jumps;
            steps += row.steps;
        }
        EXPECT_EQ(c.jumps, jumps);
        if (c.jumps == 1) {
            EXPECT_EQ(static_cast<int>(std::floor(32 * 0.1 / TRVDEVIC_GetSpindleAscent() + 0.5)), steps);
        }
        TRVEN8IO_ClearEn8io();
    }
}

TEST_F(RowsTest, AZeroLengthRowOfANegativeModeGoesOutAsAFullRow)
{
    RecordingMachine& machine = StartRecording();
    DesignSpec spec;
    spec.rows = PatternRows();
    spec.mode = 3;
    spec.width = 1.6;
    AddFile(spec);
    std::vector<std::vector<uint8_t>> sent;
    machine.OnCall([&](const RecordingMachine::Call& call) {
        if (call.operation == "RXA_DoOneRow") {
            const BYTE* data = en8io::State().outputRow->GetData();
            sent.emplace_back(data, data + 4);
        }
    });
    ASSERT_EQ(1, Engrave()) << TRVERROR_GetLastError();
    machine.OnCall(nullptr);
    const std::vector<Row> rows = RowsOut(machine);
    ASSERT_EQ(rows.size(), sent.size());
    // Three counter rows, then the 16 rows: row 7 (stored empty) as 4 bytes of 0 in 2 words.
    ASSERT_EQ(3u + 16u, rows.size());
    EXPECT_EQ(2, rows[3 + kPatternEmptyRow].count);
    EXPECT_EQ(0, rows[3 + kPatternEmptyRow].mode);
    EXPECT_EQ(std::vector<uint8_t>(4, 0), sent[3 + kPatternEmptyRow]);
}

TEST_F(RowsTest, AnUndefinedModeIsRefusedBeforeAnyMotion)
{
    RecordingMachine& machine = StartRecording();
    // The file library keeps the modes it sets within 0 to 5; a stored header can hold any.
    testing_support::SepFixture sep;
    sep.engraverValid = 1;
    sep.engravingMode = 7;
    sep.repeats = 2;
    sep.engravedWidth = 1.6f;
    sep.engravedHeight = 3.2f;
    sep.engravingResolution = 10.0f;
    sep.printWidth = 3.2f;
    sep.cutSpeed = 2.0f;
    sep.engravingFocus = 100.0f;
    sep.laserPower = 50.0f;
    sep.rows = PatternRows();
    testing_support::WriteDesignFile("C:\\MODE7.SEP", sep.Bytes());
    HTRV h = TRVFILE_GetHandle("C:\\MODE7.SEP");
    ASSERT_EQ(1, TRVFILE_OpenTRVEx(h, 0, 0));
    handles.push_back(h);
    WORD mode = 0;
    TRVFILE_GetParameter(h, 24, mode);
    ASSERT_EQ(7, mode);
    setup.hFiles[setup.wFileCount++] = h;
    EXPECT_EQ(0, Engrave());
    EXPECT_EQ(2135u, TRVERROR_GetLastError());
    EXPECT_EQ(0u, CountOf(machine, "RXA_DoOneRow"));
    EXPECT_EQ(0u, CountOf(machine, "StartingUp"));
    EXPECT_EQ(0u, CountOf(machine, "GravurVorbereiten"));
    EXPECT_TRUE(trvdriver_test::LogHoldsInOrder({"SetLokalVariable() not defined plot mode: 7 "}));
}

TEST_F(RowsTest, TheHardwareCounterIsWrittenAgainOnlyWhenTheRowCodingChanges)
{
    for (WORD secondCoding : {WORD{0}, WORD{1}}) {
        SCOPED_TRACE(secondCoding);
        StartRecording();
        setup.wFileCount = 0;
        DesignSpec a;
        a.path = secondCoding ? "C:\\HC_A1.SEP" : "C:\\HC_A0.SEP";
        a.rows.assign(16, PackRow(32, [](DWORD p) { return p < 4; }));
        AddFile(a);
        DesignSpec b = a;
        b.path = secondCoding ? "C:\\HC_LL.SEP" : "C:\\HC_PX.SEP";
        b.coding = secondCoding;
        if (secondCoding == 1) {
            BYTE pixels[32] = {1, 1, 1, 1};
            BYTE coded[64] = {};
            const int length = ASM_ByteBitCodierungLL(pixels, coded, 32);
            b.rows.assign(16, std::vector<uint8_t>(coded, coded + length));
        }
        AddFile(b);
        const size_t before = window.Calls().size();
        ASSERT_EQ(1, Engrave()) << TRVERROR_GetLastError();
        size_t shown = 0;
        const auto calls = window.Calls();
        for (size_t i = before; i < calls.size(); ++i)
            if (calls[i].kind == testing_support::HwViewCall::Kind::kShow && calls[i].messageId == 3009)
                ++shown;
        EXPECT_EQ(secondCoding == 1 ? 2u : 1u, shown);
        TRVEN8IO_ClearEn8io();
    }
}

// The row modes of the combined modes come from the row lengths around the current row.
class RowModeProbe : public CEngTheFiles {
public:
    WORD ModeOf(const char* lengths, bool emptyToFullCylindrical)
    {
        m_bCombinedMode = 1;
        m_bEmptyToFullCylindrical = emptyToFullCylindrical;
        for (int i = 0; i < kWindow; ++i)
            m_adwRowLen[i] = lengths[i] == '1' ? 4 : 0;
        return GetRowMode();
    }
};

TEST_F(RowsTest, CombinedModesDecideTheRowModeByBothTablesOfSetupValue36)
{
    // The library's own setup copy is put back afterwards, so that the next test of the same
    // process neither loses it nor meets this test's local one.
    CEngraveSetup* const librarySetup = std::exchange(en8io::State().setup, &setup);
    RowModeProbe probe;
    // Window: positions -2, -1, 0 (current), +1, +2, +3, +4.
    struct Case {
        const char* lengths;
        bool table1;
        WORD mode;
    };
    const Case cases[] = {
        // Setup value 36 = 1.
        {"0111000", true, 0},   // L(-1) and L(+1) set: inside a run
        {"0110000", true, 2},   // L(+1) empty: the end of a run
        {"0011100", true, 1},   // L(-1) empty, L(+1) and L(+2) set: the first row of a run
        {"0011000", true, 2},   // a run too short
        {"1101100", true, 2},   // L(0) empty
        // Setup value 36 = 0.
        {"1111100", false, 0},
        {"1111000", false, 2},
        {"0111110", false, 1},
        {"0111100", false, 2},
        {"1011111", false, 2},  // L(-1) empty
        {"1101111", false, 2},  // L(0) empty
        {"1110111", false, 2},  // L(+1) empty
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.mode, probe.ModeOf(c.lengths, c.table1)) << c.lengths << " table " << c.table1;
    en8io::State().setup = librarySetup;
}

}  // namespace
}  // namespace engthefiles_test

namespace engthefiles_test {
namespace {

// A grey file: each output row is its file row through the device graph, repeated, screened by
// the raster engine and sent as the screened row; the TIFF holds those rows as sent.
TEST_F(RowsTest, GreyRowsAreScreenedOnTheFlyIntoTheTiff)
{
    StartEmulated();
    setup.dbUmfang = 12.8;  // 128 pixels around the drum at 10 p/mm
    DesignSpec spec;
    spec.path = "C:\\GREY.GRT";
    spec.pixels = 64;
    for (int r = 0; r < 40; ++r) {
        std::vector<uint8_t> row(64);
        for (int p = 0; p < 64; ++p)
            row[static_cast<size_t>(p)] = r >= 10 && r < 20 ? 0 : static_cast<uint8_t>((r * 6 + p * 4) % 256);
        spec.rows.push_back(row);
    }
    spec.repeatWidth = 4.0;  // step 1.0
    spec.width = 6.0;        // 60 output rows: the file and half again
    spec.repeats = 2;
    HTRV h = AddFile(spec);
    ASSERT_NE(0, TRVFILE_GetFiletype(h));
    const WORD valid = 1;
    for (WORD i = 0; i < 256; ++i)
        TRVFILE_SetRastergraph(h, i, i, valid);
    TRVFILE_SetParameter(h, 71, WORD{5}, valid);
    TRVFILE_SetParameter(h, 72, WORD{127}, valid);
    TRVFILE_SetParameter(h, 73, 20.0, valid);
    TRVFILE_SetParameter(h, 74, 15.0, valid);

    ASSERT_EQ(1, Engrave()) << TRVERROR_GetLastError();
    const auto tiff = testing_support::ReadTiff("C:\\_Emulate_01.tif");
    ASSERT_TRUE(tiff.opened);

    // The same screen, row by row, from the rows the file library gives.
    tagSONFLYDATA block{};
    block.dwInputLength = 128;
    block.dwOutputLength = 128;
    block.dbWidth = 4.0;
    block.dbResX = 10.0;
    block.dbResY = 10.0;
    block.dbAngle = 15.0;
    block.dbRuling = 20.0;
    block.wRasterKind = 5;
    block.wLevel = 127;
    block.pszDotPath = "";
    ASSERT_EQ(1, TRVRST_OpenRasterEngine(&block));
    const DWORD length = block.dwOutputLength;
    EXPECT_EQ(length, tiff.width);
    const double ascent = TRVDEVIC_GetSpindleAscent();
    const DWORD perLine = static_cast<DWORD>(std::trunc(0.1 / ascent + 0.5));
    std::vector<std::vector<uint8_t>> expected;
    CBuffer read(128000);
    std::vector<BYTE> grey(128), out(length / 8 + 8);
    double carry = 0.0;
    DWORD pending = 0;
    const auto jump = [&] {
        if (perLine != 0 && perLine <= pending)
            for (DWORD i = 0; i < pending / perLine; ++i)
                expected.emplace_back(length, 255);
        pending = 0;
    };
    for (DWORD k = 0; k < 60; ++k) {
        carry += 0.1;
        const DWORD steps = static_cast<DWORD>(std::floor(carry / ascent + 0.5));
        carry -= ascent * steps;
        DWORD got = 0;
        ASSERT_EQ(1, TRVFILE_ReadRow(h, k % 40, read, got));
        ASSERT_EQ(64u, got);
        bool empty = true;
        for (DWORD p = 0; p < 128; ++p) {
            grey[p] = read.GetByte(p % 64);
            empty = empty && grey[p] == 0;
        }
        DWORD set = 0;
        if (!empty) {
            ASSERT_EQ(1, TRVRST_RasterOneRow(grey.data(), out.data(), k % 40, k, &set));
        }
        if (empty || set == 0) {
            pending += steps;
            continue;
        }
        jump();
        std::vector<uint8_t> line(length);
        for (DWORD p = 0; p < length; ++p)
            line[p] = out[p / 8] & (0x80 >> (p % 8)) ? 0 : 255;
        expected.push_back(line);
    }
    jump();
    TRVRST_CloseRasterEngine();
    ExpectLines(expected, tiff.lines);
}

}  // namespace
}  // namespace engthefiles_test
