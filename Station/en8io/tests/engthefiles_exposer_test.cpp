// The exposer jobs' parts on the recording machine: the bonding tables, the block layouts and
// their inversion, the fire-frequency speed limit, the drum speed limit, the scale, the CerZEB
// plot height, the valve distance between repetitions and the final exposure.
#include "Station/en8io/tests/engthefiles_fixture.h"

#include <algorithm>
#include <numeric>

#include "Station/en8io/ZebTheFiles.h"
#include "Station/en8io/tests/reference/multibeam/MultibeamReference.h"

namespace engthefiles_test {
namespace {

namespace ref = multibeam_reference;
using testing_support::CountLines;

// A job of the class with the members the tests set.
template <class Job>
class ExposerProbe : public Job {
public:
    const DWORD* Bonding() const { return this->m_adwBonding; }
    DWORD Channels() const { return this->m_dwHeadChannels; }
    // Both values must be set before CreateBondingTables, whose table depends on the start offset.
    void SetValves(DWORD valves, DWORD offset)
    {
        this->m_dwValves = valves;
        this->m_dwStartOffset = offset;
    }
    void SetOutputRowLength(DWORD length) { this->m_dwOutputRowLength = length; }
    void SetCardAdvanceType(DWORD type) { this->m_dwCardAdvanceType = type; }
    // The buffer remains the caller's. Tests pass a local array, which must not be deleted, so
    // ReleaseBlock takes the pointer out again.
    void SetBlock(BYTE* block, DWORD size)
    {
        this->m_pBlock = block;
        this->m_dwBlockSize = size;
    }
    void ReleaseBlock() { this->m_pBlock = nullptr; }
    void SetFile(HTRV file) { this->m_hFile = file; }
    void SetLengths(WORD repeats, double repeatHeight, double resY, double startY)
    {
        this->m_wRappAnzahl = repeats;
        this->m_dbRappHeight = repeatHeight;
        this->m_dbResY = resY;
        this->m_dbStartY = startY;
        // Fixed at 1.0 for every test that sets lengths, so it is no variable of the cases.
        this->m_dbOffsetPerRepeat = 1.0;
    }
    double RepeatHeight() const { return this->m_dbRappHeight; }
    double ResY() const { return this->m_dbResY; }
    double StartY() const { return this->m_dbStartY; }
    DWORD OutputRowLength() const { return this->m_dwOutputRowLength; }
    DWORD ThirdRowLength() const { return this->m_dwThirdRowLength; }
    double ValveDistance() const { return this->m_dbValveDistance; }
    void SetValveDistance(double distance) { this->m_dbValveDistance = distance; }
    void SetFocus(double focus) { this->m_dbFocus = focus; }
    void SetMinimumResolution(double resolution) { this->m_dbMinimumVerticalResolution = resolution; }
    // Sets the file's pixel count and the job's row pixels to the same value, so a later
    // difference between them comes from the call under test.
    void SetFileRows(double fileResY, double fileRepeatHeight, DWORD filePixels)
    {
        this->m_dbFileResY = fileResY;
        this->m_dbFileRappHeight = fileRepeatHeight;
        this->m_dwFilePixy = filePixels;
        this->m_dwPixy = filePixels;
    }
    DWORD RowPixels() const { return this->m_dwPixy; }
    // The three values SetBlockOffsets depends on from block to block; a test sets them again
    // before each block instead of running a job.
    void SetTrim(WORD mode, DWORD thirdRowLength, DWORD blocksDone)
    {
        this->m_wMode = mode;
        this->m_dwThirdRowLength = thirdRowLength;
        this->m_dwBlocksDone = blocksDone;
    }
    void SetBitRows(BYTE** rows, DWORD count, DWORD factor)
    {
        this->m_ppBitRows = rows;
        this->m_dwBuffers = count;
        this->m_dwFactor = factor;
    }
    // Clears the count along with the pointer, so the job does not hold a count for rows it no
    // longer has.
    void ReleaseBitRows() { this->m_ppBitRows = nullptr; this->m_dwBuffers = 0; }
    void SetHeadChannels(DWORD channels) { this->m_dwHeadChannels = channels; }
};

// The recording machine with the stepper's high speed as a machine object keeps it, so that
// the stepper factor follows the ascents.
class HighSpeedMachine : public RecordingMachine {
public:
    void SetSMSpeedHigh(BOOL high) override
    {
        // The base call keeps the entry in the recording, which the exposure test reads back; the
        // member alone would leave no trace there.
        RecordingMachine::SetSMSpeedHigh(high);
        m_bSMSpeedHigh = high;
    }
};

// Starts the library, then puts a recording machine and stepper in place of its devices, so that
// single methods of a job can be called without a run.
class ExposerTest : public EngTheFilesTest {
protected:
    // Runs before the base fixture's destructor, so the output row pointer is already cleared when
    // the base cleans up.
    ~ExposerTest() override { en8io::State().outputRow = nullptr; }

    // Call this first in a test: it starts the library and fills its setup copy. Changes to the
    // setup after that have to go through en8io::State().setup, since the fixture's own setup has
    // been copied by then.
    HighSpeedMachine& Machine(WORD type)
    {
        EXPECT_EQ(1, TRVEN8IO_InitEn8ioSoftware(&record));
        auto owned = std::make_unique<HighSpeedMachine>();
        // Taken before the pointer is moved into the driver state. The move hands over ownership
        // but not the object's address, so the reference stays valid for as long as the driver
        // keeps this device.
        HighSpeedMachine& machine = *owned;
        machine.SetMaschinenType({1, type == 28 ? 5 : 6, type});
        trvdriver::State().device = std::move(owned);
        machine.Script("IsHeadMoving", 0);
        machine.SetSpindleAscent(0.005, 0.025, 0.03175);
        // Built on the same machine object, so the stepper works on the device that the driver
        // state now owns.
        trvdriver::State().stepper = std::make_unique<RecordingStepper>(machine);
        machine.ScriptCardInfo({3, 16777216, 2});
        *en8io::State().setup = setup;
        // Drops what the start-up and the scripting recorded, so a test sees just the calls it
        // causes.
        machine.ClearCalls();
        Messages().clear();
        // The window's calls are not cleared, so their number is kept and Shown starts reading
        // there.
        windowCallsBefore_ = window.Calls().size();
        return machine;
    }

    // The messages the status window showed since the machine was made, with their texts.
    std::vector<std::pair<DWORD, std::string>> Shown() const
    {
        std::vector<std::pair<DWORD, std::string>> shown;
        const auto calls = window.Calls();
        for (size_t i = windowCallsBefore_; i < calls.size(); ++i)
            if (calls[i].kind == testing_support::HwViewCall::Kind::kShow)
                shown.emplace_back(calls[i].messageId, calls[i].text);
        return shown;
    }
    std::vector<DWORD> ShownIds() const
    {
        std::vector<DWORD> ids;
        for (const auto& [id, text] : Shown())
            ids.push_back(id);
        return ids;
    }

    size_t windowCallsBefore_ = 0;

    // Gives the matching calls as "name(arguments)" in the order they were made. Calls with other
    // names are left out, so a comparison fixes the order among the named operations and nothing
    // about what lies between them.
    static std::vector<std::string> Operations(const RecordingMachine& machine, std::initializer_list<const char*> names)
    {
        std::vector<std::string> found;
        for (const RecordingMachine::Call& call : machine.Calls())
            for (const char* name : names)
                if (call.operation == name)
                    found.push_back(call.operation + "(" + call.arguments + ")");
        return found;
    }
};

// After sorting, entry i must be i. A duplicate or a value outside 0 to n - 1 breaks that
// somewhere; for example 0, 2, 2 fails at index 1. An empty table passes.
bool IsPermutation(const DWORD* table, DWORD n)
{
    std::vector<DWORD> sorted(table, table + n);
    std::sort(sorted.begin(), sorted.end());
    for (DWORD i = 0; i < n; ++i)
        if (sorted[i] != i)
            return false;
    return true;
}

TEST_F(ExposerTest, TheBondingTablesPlaceEachValveOfItsHead)
{
    Machine(28);
    struct Case {
        double head256;
        DWORD offset;
        std::vector<std::pair<DWORD, DWORD>> valves;  // valve, position
    };
    // Spot values per head. Start offset 4 moves valve 0 of the 256 head from position 255 to 253,
    // and on the other head valve 0 sits at 10 and valve 159 at 159.
    const Case cases[] = {
        {1, 0, {{0, 255}, {1, 254}, {2, 127}, {3, 126}, {4, 253}, {255, 0}}},
        {1, 4, {{0, 253}}},
        {0, 0, {{0, 10}, {11, 21}, {43, 53}, {159, 159}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.head256 << " offset " << c.offset);
        // Stored before the job is made, so the head choice is in place whether it is read at
        // construction or when the tables are built.
        HDWSETUP_SetSetupValue(42, c.head256);
        ExposerProbe<CZebTheFiles> job;
        job.SetValves(4, c.offset);
        job.CreateBondingTables();
        // A position used twice would leave another valve without data, so the table is checked as
        // a permutation before the single values.
        EXPECT_TRUE(IsPermutation(job.Bonding(), job.Channels()));
        if (c.head256 == 1 && c.offset == 0) {
            // The reference covers the unshifted 256 head, so the whole table is compared in that
            // case and the others rely on the permutation and the spot values.
            const std::vector<uint32_t> inverse = ref::Bonding256FromHeadOrder();
            EXPECT_TRUE(std::equal(inverse.begin(), inverse.end(), job.Bonding()));
        }
        ASSERT_EQ(1, job.TurnOffValves());
        for (const auto& [valve, position] : c.valves)
            EXPECT_EQ(position, job.Bonding()[valve]) << "valve " << valve;
    }
    // The FlexoKOR table leaves its four channels in place: channel 0 at 0 up to channel 3 at 3.
    ExposerProbe<CFlexoKORTheFiles> kor;
    kor.CreateBondingTables();
    for (DWORD v = 0; v < 4; ++v)
        EXPECT_EQ(v, kor.Bonding()[v]);
}

TEST_F(ExposerTest, BlocksAreLaidOutForTheHead)
{
    Machine(28);
    // The ZEB byte transpose of a 160 x 37 block.
    ExposerProbe<CZebTheFiles> zeb;
    ref::Bytes block(160 * 37);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<uint8_t>(i * 7 + i / 37);
    ref::Bytes target(block.size(), 0);
    ASSERT_EQ(1, zeb.ReorganizeMemoryC(block.data(), target.data(), 160, 37));
    EXPECT_EQ(ref::ByteTranspose(block, 160, 37), target);
    // Checks the index rule directly, apart from the reference function: byte j of channel i goes
    // to j * 160 + i. For i = 5 and j = 17, source byte 202 must land at 2725.
    for (DWORD i : {0u, 5u, 159u})
        for (DWORD j : {0u, 17u, 36u})
            EXPECT_EQ(block[i * 37 + j], target[j * 160 + i]);
    // Row lengths at and near a multiple of 4 KiB (read in stripes), with channels and bytes
    // beyond the tiles, and one that is not.
    struct Shape {
        DWORD channels;
        DWORD bytes;
    };
    // The second shape has 35 channels and 8392 bytes, the third a row of 4040 bytes, 56 short of
    // 4 KiB.
    for (const Shape& shape : {Shape{32, 4096}, Shape{35, 8192 + 200}, Shape{16, 4096 - 56}, Shape{48, 5000}}) {
        SCOPED_TRACE(testing::Message() << shape.channels << " x " << shape.bytes);
        ref::Bytes wide(size_t{shape.channels} * shape.bytes);
        // i * 13 alone repeats every 256 bytes, so the 4096-byte rows would be identical and a
        // mixed-up row would go unseen. Adding i / 251 makes neighbouring rows differ by 16 or 17.
        for (size_t i = 0; i < wide.size(); ++i)
            wide[i] = static_cast<uint8_t>(i * 13 + i / 251);
        ref::Bytes out(wide.size(), 0);
        ASSERT_EQ(1, zeb.ReorganizeMemoryC(wide.data(), out.data(), shape.channels, shape.bytes));
        EXPECT_TRUE(ref::ByteTranspose(wide, shape.channels, shape.bytes) == out);
    }

    // FlexoKOR mode: two bytes a drum pixel.
    ExposerProbe<CFlexoKORTheFiles> kor;
    DesignSpec grey;
    grey.path = "C:\\K.GRT";
    grey.pixels = 8;
    grey.repeats = 1;
    grey.rows = {std::vector<uint8_t>(8, 0x40)};
    // The mode is asked of the attached file, so SetFile comes before IsFlexoKorMode and before
    // the reorganizing.
    kor.SetFile(AddFile(grey));
    ASSERT_EQ(1, kor.IsFlexoKorMode());
    // Four channels of four bytes, with data in the first pixel alone. The high nibbles of 0xAB
    // and 0xCD join to 0xAC, and the third channel's 0xEF fills the second byte. The fourth
    // channel's 0x11 appears in neither.
    ref::Bytes channels = {0xAB, 0, 0, 0, 0xCD, 0, 0, 0, 0xEF, 0, 0, 0, 0x11, 0, 0, 0};
    // Four pixels at two bytes make 8. The 0x55 filling lets a byte that was not written show up
    // against the reference.
    ref::Bytes packed(8, 0x55);
    ASSERT_EQ(1, kor.ReorganizeMemoryC(channels.data(), packed.data(), 4, 4));
    EXPECT_EQ(0xAC, packed[0]);
    EXPECT_EQ(0xEF, packed[1]);
    EXPECT_EQ(ref::NibblePack(channels, 4), packed);
    // Five channels and a row of 6 bytes are both refused with 2001. They would need 20 and 24
    // source bytes where the buffer has 16, so the refusal has to come before the data is read.
    for (const auto& [count, bytes] : {std::pair<DWORD, DWORD>{5, 4}, std::pair<DWORD, DWORD>{4, 6}}) {
        TRVERROR_ClearError();
        EXPECT_EQ(0, kor.ReorganizeMemoryC(channels.data(), packed.data(), count, bytes));
        EXPECT_EQ(2001u, TRVERROR_GetLastError());
    }
    TRVERROR_ClearError();

    // The row lengths: the output row on the ZEB, with the padding on the FlexoKOR.
    for (DWORD length : {15360u, 15361u, 15363u}) {
        zeb.SetOutputRowLength(length);
        kor.SetOutputRowLength(length);
        EXPECT_EQ(length, zeb.GetBytesPerValveRow());
        // The row is filled up to a multiple of 4 and gets 4 more bytes: 15360 gives 15364, while
        // 15361 and 15363 both give 15368.
        EXPECT_EQ(length + (4 - length % 4) % 4 + 4, kor.GetBytesPerValveRow());
    }

    // Standard-advance cards fire the block inverted, TRIM cards as it is.
    for (DWORD type : {0u, 2u}) {
        // Made anew in each pass, because PrepareBlockData changes the block in place.
        BYTE data[4] = {0x00, 0xFF, 0x0F, 0x81};
        zeb.SetBlock(data, 4);
        zeb.SetCardAdvanceType(type);
        zeb.PrepareBlockData();
        zeb.ReleaseBlock();
        const BYTE inverted[4] = {0xFF, 0x00, 0xF0, 0x7E};
        const BYTE same[4] = {0x00, 0xFF, 0x0F, 0x81};
        EXPECT_EQ(0, std::memcmp(data, type == 0 ? inverted : same, 4)) << "advance type " << type;
    }
}

TEST_F(ExposerTest, TheFireFrequencyLimitsTheSpeed)
{
    Machine(28);
    // 12500 is cut to whole kilohertz before the formula. With 12.5 the limit would come out as
    // 0.52, so the expected 0.50 shows that the cut happens.
    HDWSETUP_SetSetupValue(37, 12500);
    ExposerProbe<CZebTheFiles> job;
    en8io::State().currentDrumSpeed = 2.0;
    const uint64_t start = sim.Clock().Elapsed() / 1000000;
    EXPECT_EQ(1, job.CheckPLLPulseFrequence(640.0, 15360));
    // 12 kHz: trunc(640 x 12 / 15360 x 100) x 0.01.
    EXPECT_NEAR(0.50, en8io::State().currentDrumSpeed, 1e-12);
    // Showing the message takes time, so the simulated clock must have moved on during the call.
    EXPECT_GE(sim.Clock().Elapsed() / 1000000 - start, 2500u);
    EXPECT_EQ(1u, CountLines("CheckPLLPulseFrequence  Speed reduced from 2.00 to 0.50 m/s "));
    EXPECT_EQ(std::vector<DWORD>{3016}, ShownIds());

    // Within the limit nothing changes.
    EXPECT_EQ(1, job.CheckPLLPulseFrequence(640.0, 15360));
    // The speed is at the limit now, and a speed equal to the limit must not be reduced or logged
    // again.
    EXPECT_NEAR(0.50, en8io::State().currentDrumSpeed, 1e-12);
    EXPECT_EQ(1u, CountLines("CheckPLLPulseFrequence  Speed reduced from 2.00 to 0.50 m/s "));
}

TEST_F(ExposerTest, TheDrumSpeedLimitAndTheScale)
{
    Machine(34);
    HDWSETUP_SetSetupValue(22, 60);
    ExposerProbe<CZebTheFiles> zeb;
    ExposerProbe<CCerFlexoTheFiles> cer;
    // The same stored value of 60 gives 60 for one class and half of it for the other.
    EXPECT_EQ(60.0, zeb.GetMaxRPM());
    EXPECT_EQ(30.0, cer.GetMaxRPM());

    struct Case {
        double percent;
        int result;
        double scale;
    };
    // A percentage of 0 means unscaled, not a height of 0. Negative values and NAN are refused and
    // leave the lengths as they were. NAN makes every ordered comparison false, so a plain test
    // for "less than 0" would let it through.
    for (const Case& c : {Case{0.0, 1, 1.0}, Case{50.0, 1, 0.5}, Case{-1.0, 0, 1.0}, Case{NAN, 0, 1.0}}) {
        SCOPED_TRACE(c.percent);
        TRVERROR_ClearError();
        en8io::State().setup->dbScalePercent = c.percent;
        ExposerProbe<CFlexoZEBTheFiles> flexo;
        ExposerProbe<CFlexoKORTheFiles> kor;
        flexo.SetLengths(2, 100.0, 20.0, 10.0);
        kor.SetLengths(2, 100.0, 20.0, 10.0);
        EXPECT_EQ(c.result, flexo.ScaleParameters());
        EXPECT_EQ(c.result, kor.ScaleParameters());
        // The last error number can still be set while TRVERROR_IsError gives 0, so it is read
        // only behind that flag.
        EXPECT_EQ(c.result == 1 ? 0u : 2109u, TRVERROR_IsError() ? TRVERROR_GetLastError() : 0u);
        EXPECT_DOUBLE_EQ(100.0 * c.scale, flexo.RepeatHeight());
        EXPECT_DOUBLE_EQ(10.0 * c.scale, flexo.StartY());
        EXPECT_DOUBLE_EQ(20.0, flexo.ResY());
        // At 50 percent FlexoKOR raises the resolution from 20 to 40, where FlexoZEB keeps 20 and
        // shrinks the lengths alone.
        EXPECT_DOUBLE_EQ(20.0 / c.scale, kor.ResY());
    }
    TRVERROR_ClearError();
}

TEST_F(ExposerTest, ACerZebPlotHeightJustAboveTheCircumferenceIsCut)
{
    Machine(34);
    en8io::State().setup->dbUmfang = 640.0;
    struct Case {
        double repeatHeight;
        double startY;
        double plotHeight;  // after the check
        DWORD error;
    };
    // Two repeats on a circumference of 640 at resolution 20. 2 x 320.4 = 640.8 is slightly too
    // long and is cut to 639.95, one row short of the circumference. 2 x 321 = 642 is too far
    // above and is refused uncut. 600 fits from 0, but not from a start of 50, where it would end
    // at 650.
    const Case cases[] = {
        {320.4, 0.0, 640.0 - 1.0 / 20.0, 0},
        {300.0, 0.0, 600.0, 0},
        {300.0, 50.0, 600.0, 4002},
        {321.0, 0.0, 642.0, 4002},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.repeatHeight << " " << c.startY);
        TRVERROR_ClearError();
        ExposerProbe<CCerFlexoTheFiles> job;
        job.SetLengths(2, c.repeatHeight, 20.0, c.startY);
        job.CalcPLLPulses();
        EXPECT_NEAR(c.plotHeight / 2.0, job.RepeatHeight(), 1e-9);
        // The output row follows the circumference, 640 x 20 = 12800, whatever the plot height is;
        // the third row length follows the plot height, for example 20 x 600 = 12000.
        EXPECT_EQ(12800u, job.OutputRowLength());
        EXPECT_EQ(static_cast<DWORD>(std::trunc(20.0 * c.plotHeight)), job.ThirdRowLength());
        EXPECT_EQ(c.error, TRVERROR_IsError() ? TRVERROR_GetLastError() : 0u);
    }
    TRVERROR_ClearError();
}

TEST_F(ExposerTest, EachRepetitionStepsTheValveDistance)
{
    Machine(28);
    HDWSETUP_SetSetupValue(34, 3);
    HDWSETUP_SetSetupValue(35, 0.001);
    ExposerProbe<CZebTheFiles> job;
    // Three repetitions and a step of 0.001 are stored above, so one call must take this distance
    // from 0.4733 to 0.4743.
    job.SetValveDistance(0.4733);
    const uint64_t start = sim.Clock().Elapsed() / 1000000;
    job.NextRepetition();
    EXPECT_NEAR(0.4743, job.ValveDistance(), 1e-12);
    EXPECT_GE(sim.Clock().Elapsed() / 1000000 - start, 4000u);
    EXPECT_EQ(std::vector<DWORD>{3019}, ShownIds());

    // One repetition only: nothing changes.
    HDWSETUP_SetSetupValue(34, 1);
    // Called on the same job, so the number of repetitions has to be read at the call and not kept
    // from the construction.
    job.NextRepetition();
    EXPECT_NEAR(0.4743, job.ValveDistance(), 1e-12);
}

TEST_F(ExposerTest, TheVerticalResolutionHasItsMinimum)
{
    Machine(28);
    ExposerProbe<CZebTheFiles> job;
    // A minimum of 0 counts as a missing setting and is refused with 2109 before any resolution is
    // changed.
    job.SetMinimumResolution(0.0);
    EXPECT_EQ(0, job.SetExposerResolutions());
    EXPECT_EQ(2109u, TRVERROR_GetLastError());
    EXPECT_EQ(1u, CountLines("m_dbMinimumVresForZeb = 0 "));
    TRVERROR_ClearError();

    // A bilevel file below the minimum: its row pixels follow the minimum.
    job.SetMinimumResolution(24.0);
    // The design has 12 rows per unit over a height of 100, which makes the 1200 pixels set next.
    // Raised to the minimum of 24 the same height needs 100 x 24 = 2400.
    job.SetLengths(1, 100.0, 12.0, 0.0);
    job.SetFileRows(12.0, 100.0, 1200);
    EXPECT_EQ(1, job.SetExposerResolutions());
    EXPECT_DOUBLE_EQ(24.0, job.ResY());
    EXPECT_EQ(2400u, job.RowPixels());
    EXPECT_EQ(1u, CountLines(" Vertical Resolution < 24.00 "));
    EXPECT_EQ(0, TRVERROR_IsError());
}

TEST_F(ExposerTest, FlexoKorReportsFinerStepsWhenTheHeadKeepsItsPosition)
{
    Machine(37);
    struct Case {
        DWORD keep;
        size_t reports;  // head positions sent over 1.1 mm in 0.11 mm steps after the reset
    };
    for (const Case& c : {Case{0, 1}, Case{1, 5}}) {
        SCOPED_TRACE(c.keep);
        en8io::State().setup->dwKeepPosition = c.keep;
        en8io::State().run.headPosition = 0.0;
        en8io::State().run.totalRows = 0;
        ExposerProbe<CFlexoKORTheFiles> job;
        // The first call, with 1, resets the progress at head position 0. Messages it may send are
        // cleared afterwards so that they do not count as reports.
        job.ShowProgress(1, 1.0, 1.0);
        Messages().clear();
        for (int i = 1; i <= 10; ++i) {
            // The head is moved by writing the run state; ShowProgress then decides from the
            // distance whether to report. Ten steps reach 1.1, which gives one report with the
            // flag at 0 and five with it at 1.
            en8io::State().run.headPosition = i * 0.11;
            job.ShowProgress(0, 1.0, 1.0);
        }
        EXPECT_EQ(c.reports, ValuesOf(en8io::kMsgHeadPosition).size());
    }
}

TEST_F(ExposerTest, TheTickFileBesideTheDesignSetsTheCarrierMode)
{
    Machine(33);
    HDWSETUP_SetSetupValue(39, 1);
    // _TICK goes in front of the extension. A dot in a directory name is no extension, so D.X
    // stays as it is, and a name without an extension gives an empty string.
    EXPECT_EQ("C:\\A_TICK.SEP", CFlexoZEBTheFiles::TickFileName("C:\\A.SEP"));
    EXPECT_EQ("C:\\D.X\\B_TICK.GRT", CFlexoZEBTheFiles::TickFileName("C:\\D.X\\B.GRT"));
    EXPECT_EQ("", CFlexoZEBTheFiles::TickFileName("C:\\D.X\\A"));

    const auto spec = [](const char* path, DWORD pixels) {
        DesignSpec d;
        d.path = path;
        d.pixels = pixels;
        d.rows = {PackRow(pixels, [](DWORD p) { return p % 2 == 0; })};
        return d;
    };
    struct Case {
        std::vector<std::pair<const char*, DWORD>> files;  // the first is the design
        int result;
        DWORD mode;
        DWORD error;
        const char* line;
    };
    // Mode 1 is a design with its tick file beside it, mode 2 the tick file itself as the design,
    // found in lower case as well. Without the partner file the mode is 0 and the job goes on. The
    // last case has a tick file of 40 pixels beside a design of 32 and is refused with 2116.
    const Case cases[] = {
        {{{"C:\\A.SEP", 32}, {"C:\\A_TICK.SEP", 32}}, 1, 1, 0, "the tick C:\\A_TICK.SEP file is available "},
        {{{"C:\\B_TICK.SEP", 32}}, 1, 0, 0, "the tick file is sprayed without changes"},
        {{{"C:\\C_tick.sep", 32}, {"C:\\C.sep", 32}}, 1, 2, 0, "active File is the tick file "},
        {{{"C:\\D.SEP", 32}}, 1, 0, 0, "no tick file C:\\D_TICK.SEP available "},
        {{{"C:\\E.SEP", 32}, {"C:\\E_TICK.SEP", 40}}, 0, 0, 2116, "the tick C:\\E_TICK.SEP file is available but not open "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.files[0].first);
        TRVERROR_ClearError();
        HTRV design = nullptr;
        for (const auto& [path, pixels] : c.files) {
            HTRV h = AddFile(spec(path, pixels));
            // The first path becomes the job's design; the others are just added, for the job to
            // find by name.
            if (design == nullptr)
                design = h;
        }
        // The log keeps growing over the cases, so one more line is expected than before the call.
        const size_t before = CountLines(c.line);
        ExposerProbe<CFlexoZEBTheFiles> job;
        job.SetFile(design);
        EXPECT_EQ(c.result, job.OpenTickFile());
        EXPECT_EQ(c.mode, job.CarrierMode());
        EXPECT_EQ(c.error, TRVERROR_IsError() ? TRVERROR_GetLastError() : 0u);
        EXPECT_EQ(before + 1, CountLines(c.line));
        // Opening the tick file must leave the design as the active file, also when the opening is
        // refused.
        EXPECT_EQ(design, job.GetActiveFileHandle());
        job.CloseTickFile();
    }
    TRVERROR_ClearError();
}

TEST_F(ExposerTest, TheTrimOffsetFollowsTheDrumDuringTheAdvance)
{
    Machine(28);
    HDWSETUP_SetSetupValue(41, 0.05);
    en8io::State().setup->dbUmfang = 640.0;
    // 2048 bytes a valve row: the drum turns trunc(2048 / (640 / 3.75 x 0.001) x 0.05) = 600
    // pixels during the advance.
    en8io::State().currentDrumSpeed = 3.75;
    constexpr DWORD kBytes = 2048;
    constexpr DWORD kChannels = 16;
    // 2048 pixels of 16 channels at one bit each take 4096 bytes.
    constexpr DWORD kData = kBytes * kChannels / 8;
    std::vector<BYTE> rows[3];
    BYTE* pointers[3];
    for (int i = 0; i < 3; ++i) {
        rows[i].assign(kData + 1, 0);
        pointers[i] = rows[i].data();
    }
    // Only row 0 gets data. Rows 1 and 2 stay zero, so what is found in row 2 later was put there
    // by the rotation.
    for (DWORD i = 0; i < kData; ++i)
        rows[0][i] = static_cast<BYTE>(i * 5 + i / 251);

    ExposerProbe<CZebTheFiles> job;
    ASSERT_DOUBLE_EQ(0.05, job.TrimAdvanceTime());
    job.SetHeadChannels(kChannels);
    job.SetOutputRowLength(kBytes);
    job.SetLengths(1, 100.0, 20.0, 0.0);
    job.SetCardAdvanceType(2);
    // With a factor of 2 the third row is the spare one: the rotated block goes there, and the
    // source row stays unchanged for the next pass.
    job.SetBitRows(pointers, 3, 2);
    // The running offset as written: from the start offset, then a row further a block, plus
    // the advance's pixels, within the row, up to a multiple of 512, 0 before the first block.
    unsigned long long r = 0;
    // Traced: block 0 is forced to 0. Block 1 starts from 2048 + 600, which is 600 within the row
    // and rounds up to 1024. Block 2 gives 1024 + 2048 + 600, so 1624, which rounds up to 2048 and
    // wraps to 0. Blocks 3 and 4 repeat 1024 and 0, so both the rotated and the unrotated path are
    // taken.
    for (DWORD block = 0; block < 5; ++block) {
        SCOPED_TRACE(block);
        job.SetTrim(1, kBytes, block);
        TQDBlockParams record{};
        record.data = reinterpret_cast<WORD*>(pointers[0]);
        record.byteCount = kData;
        job.SetBlockOffsets(record, 0, true);
        r = (r == 0 ? kBytes : r + kBytes) + 600;
        r %= kBytes;
        while (r % 512 != 0)
            r = (r + 1) % kBytes;
        if (block == 0)
            r = 0;
        EXPECT_EQ(r, record.zeroShift);
        EXPECT_EQ(kBytes, record.plotHeight);
        // A shift of 0 needs no rotation, so the record must go on pointing at the source row.
        if (r == 0) {
            EXPECT_EQ(pointers[0], reinterpret_cast<BYTE*>(record.data));
            continue;
        }
        ASSERT_EQ(pointers[2], reinterpret_cast<BYTE*>(record.data));
        // The rest of the row in bytes: for r = 1024 it is 1024 x 16 / 8 = 2048, half of the
        // block.
        const size_t shift = (kBytes - r) * kChannels / 8;
        std::vector<BYTE> rotated(kData);
        ASM_ByteVerdrehen(rows[0].data(), rotated.data(), static_cast<int>(kData), static_cast<int>(shift));
        EXPECT_TRUE(std::equal(rotated.begin(), rotated.end(), rows[2].begin()));
    }

    // Without an advance time, or in other modes, the normal start offset and no zero shift.
    for (const auto& [time, mode] : {std::pair<double, WORD>{0.0, 1}, std::pair<double, WORD>{0.05, 0}}) {
        HDWSETUP_SetSetupValue(41, time);
        ExposerProbe<CZebTheFiles> other;
        other.SetOutputRowLength(kBytes);
        other.SetLengths(1, 100.0, 20.0, 2.0);
        other.SetCardAdvanceType(2);
        other.SetTrim(mode, 1000, 3);
        TQDBlockParams record{};
        other.SetBlockOffsets(record, 0, true);
        EXPECT_EQ(0u, record.zeroShift);
        // The third row length plus the start offset: 1000 + 2.0 x 20 = 1040.
        EXPECT_EQ(1040u, record.plotHeight);
    }
    // The vectors own the rows and free them, so the job gives up its pointers before it ends.
    job.ReleaseBitRows();
}

class ExposeTest : public ExposerTest {
protected:
    // Sets up an exposure that goes through: the flag on, a time of 60 and a drum limit of 60.
    // Tests then change single values of it.
    HighSpeedMachine& Prepared()
    {
        HighSpeedMachine& machine = Machine(28);
        HDWSETUP_SetSetupValue(22, 60);
        HDWSETUP_SetSetupValue(117, 0);
        CEngraveSetup& s = *en8io::State().setup;
        s.dbUmfang = 640.0;
        s.Exposure.dwExpose = 1;
        s.Exposure.dbExposureTime = 60.0;
        return machine;
    }
};

TEST_F(ExposeTest, TheExposureSweepsTheDrumAtTheComputedFrequency)
{
    HighSpeedMachine& machine = Prepared();
    ExposerProbe<CZebTheFiles> job;
    job.SetFocus(100.0);
    EXPECT_EQ(1, job.Expose());
    EXPECT_EQ(0, TRVERROR_IsError());
    // g = trunc(180 x 80 / (5 x 0.005 x 640) / 60) = 15; 67 moves of 1005 Hz; RPM 59.
    EXPECT_EQ(67.0, HDWSETUP_GetCustomArray("ExposeMoves", 0));
    // 67 moves times the base of 15 give 1005, so the frequency is a whole multiple of g.
    EXPECT_EQ(1005.0, HDWSETUP_GetCustomArray("ExposeSMFrequence", 0));
    // The store keeps five decimals.
    EXPECT_NEAR(59.0 * 640.0 / 60000.0, HDWSETUP_GetCustomArray("ExposeSpeedMS", 0), 1e-5);
    const auto shown = Shown();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(3019u, shown.front().first);
    EXPECT_EQ(" freq 1005  moves 67  RPM 59 ", shown.front().second);

    // The safety move of 2 mm back (the record shows the double's bits).
    std::vector<std::string> expected{"BLQ_ZEB_MoveHeadMM(0x4000000000000000, 0)", "SmMoveFrequence(0, 1, 2700, 1)", "SetExpoLight(1)",
                                      "OnlyDrumOn(59)"};
    // The last argument alternates, starting with 0. With 67 moves, an odd number, the last move
    // has 0 again.
    for (int j = 0; j < 67; ++j)
        expected.push_back(std::string("SmMoveFrequence(0, 1, 1005, ") + (j % 2 == 0 ? "0" : "1") + ")");
    // The light goes out before the drum stops, so the drum is still turning for as long as the
    // light is on.
    expected.insert(expected.end(), {"SetExpoLight(0)", "OnlyDrumOff()"});
    EXPECT_EQ(expected, Operations(machine, {"BLQ_ZEB_MoveHeadMM", "SmMoveFrequence", "SetExpoLight", "OnlyDrumOn",
                                             "OnlyDrumOff"}));
    const auto pressure = Operations(machine, {"SetFixrolScreenPressureOn"});
    // Earlier calls are left open; what counts is that the pressure is off when the exposure ends.
    ASSERT_FALSE(pressure.empty());
    EXPECT_EQ("SetFixrolScreenPressureOn(0)", pressure.back());
    // High speed for the sweeps, off at the end.
    const auto speed = Operations(machine, {"SetSMSpeedHigh"});
    ASSERT_FALSE(speed.empty());
    EXPECT_EQ("SetSMSpeedHigh(1)", speed.front());
    EXPECT_EQ("SetSMSpeedHigh(0)", speed.back());
}

TEST_F(ExposeTest, BadTimesAndStoredValues)
{
    HighSpeedMachine& machine = Prepared();
    CEngraveSetup& s = *en8io::State().setup;
    struct Case {
        double time;
        double storedMoves;
        double storedSpeed;
        int result;
        DWORD error;
        const char* line;
    };
    // A time of 0 falls back on the stored moves and speed. If either of them is 0 the exposure is
    // skipped without an error. With both present the frequency is needed too, and as it is zero
    // here the call is refused. The other rows are times that are too short, negative or NAN.
    const Case cases[] = {
        {0.3, 0, 0, 0, 2109, " wanted expose time too short, minimum time 0.33 sec "},
        {-1.0, 0, 0, 0, 2109, nullptr},
        {NAN, 0, 0, 0, 2109, nullptr},
        {0.0, 0, 0.5, 1, 0, nullptr},
        {0.0, 67, 0.0, 1, 0, nullptr},
        {0.0, 67, 0.6293, 0, 2109, " Exposing SM Frequence is zero"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        TRVERROR_ClearError();
        machine.ClearCalls();
        s.Exposure.dbExposureTime = c.time;
        // Stored again for each case, so that no case works with the values of the one before.
        HDWSETUP_SetCustomArray("ExposeMoves", 0, c.storedMoves);
        HDWSETUP_SetCustomArray("ExposeSpeedMS", 0, c.storedSpeed);
        const size_t before = c.line != nullptr ? CountLines(c.line) : 0;
        ExposerProbe<CZebTheFiles> job;
        EXPECT_EQ(c.result, job.Expose());
        EXPECT_EQ(c.error, TRVERROR_IsError() ? TRVERROR_GetLastError() : 0u);
        if (c.line != nullptr) {
            EXPECT_EQ(before + 1, CountLines(c.line));
        }
        // Refused or skipped, the call must not have moved the head, lit the lamp or turned the
        // drum.
        EXPECT_TRUE(Operations(machine, {"SmMoveFrequence", "SetExpoLight", "OnlyDrumOn"}).empty());
    }
    TRVERROR_ClearError();

    // Without the exposure flag nothing happens.
    s.Exposure.dwExpose = 0;
    machine.ClearCalls();
    ExposerProbe<CZebTheFiles> job;
    EXPECT_EQ(1, job.Expose());
    // Stricter than in the cases above: no machine call of any kind is allowed once the flag is
    // off.
    EXPECT_TRUE(machine.Calls().empty());
}

}  // namespace
}  // namespace engthefiles_test

namespace engthefiles_test {
namespace {

TEST_F(ExposeTest, TheFlexoZebExposesWithItsLightFlagAndItsDrum)
{
    HighSpeedMachine& machine = Machine(33);
    CEngraveSetup& s = *en8io::State().setup;
    struct Case {
        double circumference;
        double second;
    };
    // The second value depends on the circumference, 760 at 1600 and 890 at 1700, while the first
    // is 347 for both.
    for (const Case& c : {Case{1600.0, 760.0}, Case{1700.0, 890.0}}) {
        s.dbUmfang = c.circumference;
        ExposerProbe<CFlexoZEBTheFiles> job;
        double first = 0.0;
        double second = 0.0;
        job.GetExposeGeometry(&first, &second);
        EXPECT_EQ(347.0, first);
        EXPECT_EQ(c.second, second);
    }
    // Without the light flag, or with an exposure time of 0, nothing happens.
    for (const auto& [light, time] : {std::pair<DWORD, DWORD>{0, 60}, std::pair<DWORD, DWORD>{1, 0}}) {
        s.dwExpoLight = light;
        s.dwFlexoExposureTime = time;
        // The general exposure flag and time are set on purpose: they must not start an exposure
        // here while the FlexoZEB's own flag or time is 0.
        s.Exposure.dwExpose = 1;
        s.Exposure.dbExposureTime = 60.0;
        machine.ClearCalls();
        ExposerProbe<CFlexoZEBTheFiles> job;
        EXPECT_EQ(1, job.Expose());
        EXPECT_TRUE(machine.Calls().empty());
    }
}

}  // namespace
}  // namespace engthefiles_test
