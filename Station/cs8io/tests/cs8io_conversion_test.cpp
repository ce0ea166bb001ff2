// The output conversions one row at a time, outside the emulation's test data: grey levels and
// masks, separation coding and open area, the colour conversions and the balance, the stretch;
// and the conversions' parts of a scan (mask file, pause and continue, colour sampling).
#include <algorithm>

#include "Station/cs8io/ScanFileType.h"
#include "Station/cs8io/tests/cs8io_fixture.h"
#include "Station/cs8io/tests/reference/ScanReference.h"
#include "platform/ports/Trvasm32.h"

namespace cs8io_test {
namespace {

namespace ref = cs8io_reference;

// Drives a conversion object directly, without running a scan: a test fills data, calls Create,
// and can then write samples through A and call the row steps itself. The engine is started with
// the emulating record, and only afterwards is the scanning object pointed at this fixture's own
// members, so they have to be detached again before they are destroyed.
class ConversionTest : public Cs8ioTest {
protected:
    ConversionTest()
    {
        EXPECT_EQ(1, TRVCS8IO_InitCs8ioSoftware(&record));
        scan_ = cs8io::State().scan;
        // The conversions' own work, without the emulation's test data.
        real_.dwEmulation = 0;
        real_.callback = &Callback;
        scan_->m_pInit = &real_;
        data.wMode = 1;
        data.dbResX = 5.0;
        data.dbResY = data.dbScannedResY = 20.0;
        data.dwRows = 4;
        data.dwRowLength = 16;
        data.wLevelIndex = 7;
        scan_->m_pScanData = &data;
        scan_->m_pAdvance = &advance;
    }
    // The conversion object goes first, while data and advance are still attached. The pointers
    // are then reset because this class's members are destroyed before the base destructor deletes
    // the scanning object, which would otherwise be left with dangling pointers. The base's record
    // is still alive at that point.
    ~ConversionTest() override
    {
        cs8io::DeleteScanFileType(*scan_);
        scan_->m_pScanData = nullptr;
        scan_->m_pAdvance = nullptr;
        scan_->m_pInit = &record;
    }

    // The tests set the mode, the coding, the resolutions and the setup values before this call,
    // and the loops delete the object before they create the next one.
    CScanFileType& Create()
    {
        EXPECT_EQ(1, cs8io::CreateScanFileType(*scan_));
        return *scan_->m_pFileType;
    }
    BYTE* A() { return scan_->m_pA->GetData(); }
    // Two-byte samples (first, second) into A.
    void Samples(const std::vector<std::pair<BYTE, BYTE>>& samples)
    {
        for (size_t i = 0; i < samples.size(); ++i) {
            A()[2 * i] = samples[i].first;
            A()[2 * i + 1] = samples[i].second;
        }
    }

    CScan* scan_ = nullptr;
    TRVScanJobInitRecord real_;
    ScanData data;
    AdvanceData advance;
};

// Each pixel enters as two bytes and leaves as one, so a row of three samples is compared with
// three bytes.
TEST_F(ConversionTest, GreyRowsByLightSourceLevelsAndMasks)
{
    struct Case {
        const char* name;
        WORD mode;
        DWORD light;
        WORD levelIndex;
        double threshold;
        std::vector<std::pair<BYTE, BYTE>> samples;
        std::vector<BYTE> expected;
    };
    // Light source 1 averages the pair and drops the half: (255 + 254) / 2 gives 254. Light source
    // 0 takes the first byte alone. Level index 1 keeps the top two bits (0x7F becomes 0x40),
    // index 6 the top seven, and index 7 all eight. Index 0 and the masks compare with the
    // threshold byte, 127 at 50 percent: 127 itself already counts as light, 126 does not. The
    // negative mask swaps the two results.
    const Case cases[] = {
        {"xenon: mean", 1, 1, 7, 50, {{10, 20}, {255, 254}, {0, 1}}, {15, 254, 0}},
        {"laser: first byte", 1, 0, 7, 50, {{10, 20}, {255, 254}, {0, 1}}, {10, 255, 0}},
        {"4 levels", 1, 0, 1, 50, {{0xFF, 0}, {0x7F, 0}, {0x3F, 0}}, {0xC0, 0x40, 0x00}},
        {"128 levels", 1, 0, 6, 50, {{0xFF, 0}, {0x7F, 0}, {0x3F, 0}}, {0xFE, 0x7E, 0x3E}},
        {"2 levels at 50", 1, 0, 0, 50, {{127, 0}, {126, 0}, {255, 0}}, {255, 0, 255}},
        {"2 levels at 100", 1, 0, 0, 100, {{254, 0}, {255, 0}, {0, 0}}, {0, 255, 0}},
        {"positive mask", 2, 0, 7, 50, {{127, 0}, {126, 0}, {200, 0}}, {255, 0, 255}},
        {"negative mask", 3, 0, 7, 50, {{127, 0}, {126, 0}, {200, 0}}, {0, 255, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        data.wMode = c.mode;
        data.wLevelIndex = c.levelIndex;
        data.dbThreshold = c.threshold;
        data.dwRowLength = static_cast<DWORD>(c.samples.size());
        scan_->m_dwLightSource = c.light;
        CScanFileType& type = Create();
        Samples(c.samples);
        ASSERT_EQ(1, type.PrepareRow());
        ASSERT_EQ(1, type.ConvertOneRow());
        EXPECT_EQ(c.expected, std::vector<BYTE>(A(), A() + c.expected.size()));
        cs8io::DeleteScanFileType(*scan_);
    }
}

// PrepareRow alone does the stretching. Both resolutions cover the same 2 mm, 50 samples at 25 and
// 80 pixels at 40, and pixel j repeats sample j * 25 / 40 in integer division: pixels 0 and 1 take
// sample 0, pixel 2 takes sample 1, and pixel 79 takes sample 49. The samples are numbered words,
// so a pair torn apart or shifted by one byte would show.
TEST_F(ConversionTest, AReducedResolutionIsStretchedBackToTheRowLength)
{
    data.dbResY = 40.0;
    data.dbScannedResY = 25.0;
    data.dwRowLength = 80;
    CScanFileType& type = Create();
    // 50 samples at 25 p/mm for 80 pixels at 40.
    for (int i = 0; i < 50; ++i)
        reinterpret_cast<WORD*>(A())[i] = static_cast<WORD>(1000 + i);
    ASSERT_EQ(1, type.PrepareRow());
    for (int j = 0; j < 80; ++j)
        ASSERT_EQ(1000 + j * 25 / 40, reinterpret_cast<WORD*>(A())[j]) << j;
    EXPECT_NE(nullptr, scan_->m_pE);
}

// Dark pixels are the set ones. Sixteen of them pack into 2 bytes, or form a single run of coded
// length 1, while an all-white row has coded length 0 in either coding.
TEST_F(ConversionTest, SeparationRowsCodeTheirDarkPixels)
{
    struct Case {
        const char* name;
        BYTE grey;
        WORD coding;
        DWORD codedLength;
        double area;
    };
    const Case cases[] = {
        {"white, packed", 255, 0, 0, 0.0},
        {"white, run lengths", 255, 1, 0, 0.0},
        {"black, packed", 0, 0, 2, 100.0},
        {"black, run lengths", 0, 1, 1, 100.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        data.wMode = 0;
        data.wCoding = c.coding;
        data.dwRowLength = 16;
        data.dbThreshold = 50;
        data.dwRows = 1;
        // At the default 5 rows and 20 pixels per mm, 0.2 mm by 0.8 mm gives 1 row of 16 pixels,
        // the same size as in data, so one black row is 100 percent of the area.
        HTRV out = CreateOutput("C:\\AREA.SEP", [] {
            ScanSize s;
            s.mode = 0;
            s.length = 0.2;
            s.width = 0.8;
            return s;
        }());
        data.hOutput = out;
        CScanFileType& type = Create();
        for (int i = 0; i < 16; ++i)
            Samples({});
        // Sixteen pixels of two bytes each, both bytes alike.
        std::memset(A(), c.grey, 32);
        ASSERT_EQ(1, type.PrepareRow());
        ASSERT_EQ(1, type.ConvertOneRow());
        // A cast to a reference throws if mode 0 produced another type, so the case cannot go on
        // with the wrong object.
        auto& sep = dynamic_cast<CFileTypeSEP&>(type);
        EXPECT_EQ(c.codedLength, sep.m_dwCodedLength);
        // Shown light: A is back as the threshold left it.
        EXPECT_EQ(c.grey == 255 ? 255 : 0, A()[0]);
        cs8io::DeleteScanFileType(*scan_);
        // The area is read from the output only once the conversion object is deleted. Starting at
        // -1 shows that the 0.0 of a white row really was stored in the file.
        double area = -1.0;
        TRVFILE_GetParameter(out, 11, area);
        EXPECT_EQ(c.area, area);
        TRVFILE_DeleteHandle(out);
    }
    // Only the two black cases can log this text, one line each.
    EXPECT_EQ(2u, CountLines("open Area 100.00   x=1 y=16 set=16  "));
}

// With setup value 110 at 1 the row arrives already packed, eight pixels to a byte, so 32 pixels
// fill 4 bytes and PrepareRow is not called.
TEST_F(ConversionTest, FastSeparationWithRunLengthsCodesEachRowWithItsOwnLength)
{
    HDWSETUP_SetSetupValue(110, 1.0);
    data.wMode = 0;
    data.wCoding = 1;
    data.dwRowLength = 32;
    CScanFileType& type = Create();
    auto& sep = dynamic_cast<CFileTypeSEP&>(type);
    // Packed rows: all set, then the first 8 pixels set.
    const std::vector<std::vector<BYTE>> rows = {{0xFF, 0xFF, 0xFF, 0xFF}, {0xFF, 0, 0, 0}};
    // The first row is one run of 32 set pixels; the second is 8 set followed by 24 clear, hence
    // two runs. A length carried over from the first row would be too short for the second.
    const std::vector<DWORD> lengths = {1, 2};
    const std::vector<DWORD> set = {32, 8};
    DWORD total = 0;
    for (size_t r = 0; r < rows.size(); ++r) {
        std::memcpy(A(), rows[r].data(), 4);
        ASSERT_EQ(1, type.ConvertOneRow());
        EXPECT_EQ(lengths[r], sep.m_dwCodedLength) << r;
        total += set[r];
        // The set pixels add up over the rows, 32 and then 40, while the coded length belongs to
        // the current row alone.
        EXPECT_EQ(total, sep.m_dwSetPixels) << r;
        std::vector<BYTE> decoded(64, 0);
        // Decoding with the row's own length has to bring back the set pixels. The target is
        // larger than the 32 pixels and starts at zero, so anything written past them as set would
        // be counted too.
        ASM_BitByteCodierungLL(scan_->m_pC->GetData(), decoded.data(), static_cast<int>(sep.m_dwCodedLength), 1);
        EXPECT_EQ(static_cast<int>(set[r]), std::count(decoded.begin(), decoded.end(), 1)) << r;
    }
}

// The machine has to be in place before Create, because Create is what sends the threshold.
TEST_F(ConversionTest, TheSeparationSendsItsThresholdToTheMachine)
{
    RecordingMachine& machine = InstallRecordingMachine({1, 0, 4});
    data.wMode = 0;
    data.dbThreshold = 50.0;
    Create();
    ASSERT_FALSE(machine.Calls().empty());
    const auto at = std::find_if(machine.Calls().begin(), machine.Calls().end(),
                                 [](const RecordingMachine::Call& c) { return c.operation == "Set2LevelSensitivity"; });
    ASSERT_NE(machine.Calls().end(), at);
    // The percentage goes through the threshold byte first: 50 percent becomes 127, and 127 * 100
    // / 255 is about 49.80, so the machine receives that and not 50.
    EXPECT_EQ(testing_support::FormatArguments(127 * 100.0 / 255.0, 1), at->arguments);
}

// The expected values repeat the order of the two steps: the input is converted to RGB first, and
// the balance is added to the result. Balancing before the conversion would give other colours.
TEST_F(ConversionTest, TwentyFourBitXYZIsConvertedThenBalanced)
{
    HDWSETUP_SetSetupValueEx(12, "XYZ");
    data.wMode = 8;
    data.wXYZOptic = 1;
    data.dwRowLength = 3;
    // The balance is in percent of 255: 10 gives 25.5 and so 25, -3 gives -7.65 and so -7, and 200
    // would give 510 but stops at 255.
    ASSERT_EQ(1, scan_->SetBalanceValues(10, -3, 200));
    CScanFileType& type = Create();
    // The white pixel pushes sums towards the upper limit and the black one towards the lower. The
    // differing top bytes show that the balance leaves the fourth byte as the conversion made it.
    const DWORD input[3] = {0x7F102030u, 0x01FFFFFFu, 0x00000000u};
    std::memcpy(A(), input, sizeof input);
    ASSERT_EQ(1, type.ConvertOneRow());
    DWORD expected[3];
    std::memcpy(expected, input, sizeof input);
    ASM_ConvertXYZToRGB(expected, 3);
    // Offsets 25, -7 (truncated toward zero) and 255 (limited), results in 0 ... 255.
    const int offsets[3] = {25, -7, 255};
    for (int p = 0; p < 3; ++p) {
        const BYTE* e = reinterpret_cast<const BYTE*>(&expected[p]);
        const BYTE* a = A() + 4 * p;
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(std::clamp(e[k] + offsets[k], 0, 255), a[k]) << p << "," << k;
        EXPECT_EQ(e[3], a[3]) << p;
    }
    // Messages from before are dropped, so that exactly one row message can be asserted. Its value
    // is the address of the row buffer carried as a double, which holds every 32-bit integer
    // exactly.
    messages.clear();
    ASSERT_EQ(1, type.ShowOneRow());
    ASSERT_EQ(1u, messages.size());
    EXPECT_EQ(9, messages[0].type);
    EXPECT_EQ(static_cast<double>(reinterpret_cast<std::uintptr_t>(A())), messages[0].value);
}

TEST_F(ConversionTest, FifteenBitRowsComeBackUnchanged)
{
    data.wMode = 7;
    data.dwRowLength = 4;
    CScanFileType& type = Create();
    const WORD input[4] = {0x7FFF, 0x0001, 0x1234, 0x4210};
    std::memcpy(A(), input, sizeof input);
    ASSERT_EQ(1, type.ConvertOneRow());
    EXPECT_EQ(0, std::memcmp(input, A(), sizeof input));
}

// Whole scans through the exports with the fixture's emulating record, so that the rows written
// can be compared with computed reference rows.
class ScanPartsTest : public Cs8ioTest {};

// The default size gives 5 * 4 = 20 rows of 20 * 50 = 1000 pixels. Scan and mask are combined by
// taking the lighter value of each pixel, so the stripe of 250 lifts darker pixels, and mask
// values of 0 to 6 change only pixels darker than themselves.
TEST_F(ScanPartsTest, AMaskFileCombinesAndAWrongSizeStopsBeforeTheDrum)
{
    ScanSize size;
    size.mode = 4;
    // The mask: 20 rows of 1000 pixels, a light stripe.
    HTRV mask = CreateOutput("C:\\MASK.GRT", size);
    CBuffer row(1100);
    for (DWORD r = 0; r < 20; ++r) {
        for (DWORD p = 0; p < 1000; ++p)
            row.GetData()[p] = static_cast<BYTE>(p % 100 < 10 ? 250 : (r * 3 + p) % 7);
        ASSERT_EQ(1, TRVFILE_WriteRow(mask, r, row, 1000));
    }
    // The mask is closed before the scan, which finds it by directory and name.
    CScan::CloseFile(mask);
    params.directory = "C:\\";
    params.maskName = "MASK.GRT";
    HTRV out = CreateOutput("C:\\MASKED.GRT", size);
    ASSERT_EQ(1, TRVCS8IO_InitCs8io(&record));
    ASSERT_EQ(1, TRVCS8IO_ScanTheFile(&params, out, kContext, &focus)) << TRVERROR_GetLastError();
    HTRV h = CloseAndReopen(out, "C:\\MASKED.GRT");
    for (DWORD r = 0; r < 20; ++r) {
        ref::Bytes expected = ref::GreyRow(r, 1000, false, 7, 127);
        for (DWORD p = 0; p < 1000; ++p)
            expected[p] = std::max<BYTE>(expected[p], static_cast<BYTE>(p % 100 < 10 ? 250 : (r * 3 + p) % 7));
        ASSERT_EQ(expected, ReadRow(h, r, 1000)) << "row " << r;
    }
    TRVFILE_DeleteHandle(h);

    // A mask one row longer.
    ScanSize longer = size;
    // 5 * 4.2 gives 21 rows against the output's 20.
    longer.length = 4.2;
    mask = CreateOutput("C:\\LONG.GRT", longer);
    CScan::CloseFile(mask);
    params.maskName = "LONG.GRT";
    out = CreateOutput("C:\\MASKED2.GRT", size);
    // The successful scan above may already have logged this line, so the count is compared before
    // and after instead of with zero.
    const size_t starts = CountLines("StartScanSequence() ");
    EXPECT_EQ(0, TRVCS8IO_ScanTheFile(&params, out, kContext, &focus));
    EXPECT_EQ(2116u, TRVERROR_GetLastError());
    EXPECT_EQ(starts, CountLines("StartScanSequence() "));
    EXPECT_EQ(1u, CountLines("scanning widht/height not the same as in maskfile "));
    TRVFILE_DeleteHandle(out);
    TRVCS8IO_ClearCs8io();
}

// The callback pauses at the fifth row message, and the message hook continues after ten pumps in
// the paused state. All 20 rows must then match the reference, so none is lost, repeated or
// shifted by the break.
TEST_F(ScanPartsTest, APauseAndAContinueLeaveTheRowsAsAnUndisturbedScan)
{
    ScanSize size;
    HTRV out = CreateOutput("C:\\PAUSE.GRT", size);
    ASSERT_EQ(1, TRVCS8IO_InitCs8io(&record));
    int rows = 0, pausedPumps = 0;
    onMessage = [&rows](const Message& m) {
        if (m.type == 8 && ++rows == 5)
            TRVCS8IO_UserAction('P');
    };
    helpkit::SetCheckForMessageHookForTests([&pausedPumps] {
        // The state is tested first, so pumps outside the pause are not counted. The total stays
        // at 10 because the continue command ends the paused state.
        if (cs8io::State().scanState == cs8io::kPaused && ++pausedPumps == 10)
            TRVCS8IO_UserAction('C');
    });
    ASSERT_EQ(1, TRVCS8IO_ScanTheFile(&params, out, kContext, &focus)) << TRVERROR_GetLastError();
    EXPECT_EQ(10, pausedPumps);
    EXPECT_TRUE(LogHoldsInOrder({"PAUSE ", "CONTINUE "}));
    TRVCS8IO_ClearCs8io();
    HTRV h = CloseAndReopen(out, "C:\\PAUSE.GRT");
    for (DWORD k = 0; k < 20; ++k)
        ASSERT_EQ(ref::GreyRow(k, 1000, false, 7, 127), ReadRow(h, k, 1000)) << "row " << k;
    TRVFILE_DeleteHandle(h);
}

TEST_F(ScanPartsTest, AColourSampleWithTheKeyPressedWaitsForItsRelease)
{
    ASSERT_EQ(1, TRVCS8IO_InitCs8ioSoftware(&record));
    RecordingMachine& machine = InstallRecordingMachine({1, 0, 4});
    ASSERT_EQ(1, TRVCS8IO_SetLinework(1));
    machine.Script("GetColorselect", 1);
    int selects = 0;
    // The key reads as pressed until the third query releases it. Exactly three queries show that
    // sampling waited for the release and then stopped asking.
    machine.OnCall([&machine, &selects](const RecordingMachine::Call& call) {
        if (call.operation == "GetColorselect" && ++selects == 3)
            machine.Script("GetColorselect", 0);
    });
    messages.clear();
    ASSERT_EQ(1, TRVCS8IO_SendColorToCallback(77));
    // The colour comes first, with the caller's context 77, and the message that it was selected
    // follows.
    ASSERT_EQ(2u, messages.size());
    EXPECT_EQ(3, messages[0].type);
    // The laser diode is the light source: the first byte alone.
    EXPECT_LT(messages[0].value, 256.0);
    EXPECT_EQ(77, messages[0].context);
    EXPECT_EQ(2, messages[1].type);
    EXPECT_EQ(1.0, messages[1].value);
    EXPECT_EQ(3, selects);
    // The handler refers to the local counter, so it is removed before that goes out of scope; the
    // fixture's clean-up may still call the machine.
    machine.OnCall(nullptr);
}

}  // namespace
}  // namespace cs8io_test
