// The multi-beam job's parts on the recording machine: the valve positions of the advance
// strategies against the reference model, their resolutions and start checks, the valve and
// resolution set-up, and the block layout for the memory board (interleave, bit coding, swab).
#include "Station/en8io/tests/engthefiles_fixture.h"

#include <algorithm>
#include <cstdlib>
#include <set>
#include <typeinfo>

#include "Station/en8io/Advance.h"
#include "Station/en8io/MultibeamTheFiles.h"
#include "Station/en8io/tests/reference/multibeam/MultibeamReference.h"
#include "platform/helpkit/HelpKit32.h"
#include "testing/designfiles/SepFixture.h"

namespace engthefiles_test {
namespace {

namespace ref = multibeam_reference;

// The job with the members the tests set.
class ProbeJob : public CMultibeamTheFiles {
public:
    // The channels default to 4, the only count ReorganizeMemoryC interleaves; the tests of larger
    // heads hand in 160 or 256. Only members are assigned here, so a call after RequestMemory does
    // not change the buffers already taken.
    void Set(DWORD valves, DWORD factor, DWORD channels = 4)
    {
        m_dwValves = valves;
        m_dwFactor = factor;
        m_dwHeadChannels = channels;
    }
    // The small job of the block tests: 4 valves, factor 2, rows of 40 pixels, its memory taken.
    int PrepareSmall(DWORD mode)
    {
        // The geometry has to stand in the members before RequestMemory takes the buffers. The
        // tests below see 44 bytes per valve row for these 40 pixels, so a block of 4 valves is
        // 176 bytes before the bit coding and 176 / 8 = 22 after it.
        Set(4, 2);
        SetOutputRowLength(40);
        m_dwAdvanceMode = mode;
        return RequestMemory();
    }
    // The strategies read this count as the number of the current block when they are asked for a
    // position, so a test can step through blocks without filling any buffer.
    void SetBlocks(DWORD blocks) { m_dwBlocksLoaded = blocks; }
    void SetTotalRows(DWORD rows) { m_dwTotalOutputRows = rows; }
    void SetDistances(double nominal, double measured)
    {
        m_dbValveDistance = nominal;
        m_dbMeasuredDistance = measured;
        m_bResolutionsToBeSet = 0;
    }
    void SetOffset(DWORD offset) { m_dwStartOffset = offset; }
    void SetOutputRowLength(DWORD length) { m_dwOutputRowLength = length; }
    // The buffer pointers handed out by Block, BitRow and Reorganized belong to the job and are of
    // use only after RequestMemory has returned 1.
    BYTE* Block() { return m_pBlock; }
    BYTE* BitRow(DWORD i) { return m_ppBitRows[i]; }
    DWORD BlockSize() const { return m_dwBlockSize; }
    BYTE* Reorganized() { return m_pReorganized; }
    // Puts a block in a buffer as if the job had filled it. Raising the loaded count is part of
    // it, because SprayBlock works through the loaded blocks in turn. The tests use buffers 0 to 2
    // cyclically and the index is not checked here. With hasData 0 the block carries nothing but
    // its steps.
    void Load(DWORD buffer, int hasData, DWORD steps)
    {
        m_pbBufferFilled[buffer] = 1;
        m_pbBufferHasData[buffer] = hasData;
        m_pdwBufferSteps[buffer] = steps;
        ++m_dwBlocksLoaded;
    }
    int Filled(DWORD buffer) const { return m_pbBufferFilled[buffer]; }
    DWORD Done() const { return m_dwBlocksDone; }
    DWORD Accumulated() const { return m_dwAccumulatedSteps; }
    void SetMode(DWORD mode) { m_dwAdvanceMode = mode; }
    void SetSteps(DWORD steps) { m_dwSteps = steps; }
    void SetAscent(double ascent) { m_dbSpindleAscent = ascent; }
    void SetCardAdvanceType(DWORD type) { m_dwCardAdvanceType = type; }
    const DWORD* Bonding() const { return m_adwBonding; }
};

// A one-row design whose stored header holds the engraving mode: the file library keeps the
// modes it is handed within 0 to 5, a file from elsewhere may hold any.
HTRV StoredModeFile(const std::string& path, WORD mode)
{
    // The mode goes straight into the bytes of the file, past the library's own limit, so that
    // even a 6 reaches InitAdvance. The sizes agree with each other: 32 pixels at 10 per mm are
    // 3.2 mm. A failed open is reported, but the handle is still returned.
    testing_support::SepFixture sep;
    sep.pixelX = 1;
    sep.engraverValid = 1;
    sep.engravingMode = mode;
    sep.repeats = 1;
    sep.engravedWidth = 3.2f;
    sep.engravedHeight = 3.2f;
    sep.engravingResolution = 10.0f;
    sep.printWidth = 3.2f;
    sep.rows = {PackRow(32, [](DWORD p) { return p % 3 == 0; })};
    testing_support::WriteDesignFile(path, sep.Bytes());
    HTRV h = TRVFILE_GetHandle(path.c_str());
    EXPECT_EQ(1, TRVFILE_OpenTRVEx(h, 0, 0)) << path;
    return h;
}

WORD StoredMode(HTRV h)
{
    WORD mode = 0;
    TRVFILE_GetParameter(h, 24, mode);
    return mode;
}

// A one-row design under its own name.
DesignSpec OneRow(const char* path)
{
    DesignSpec spec;
    spec.path = path;
    spec.rows = {PackRow(32, [](DWORD p) { return p % 3 == 0; })};
    return spec;
}

class MultibeamTest : public EngTheFilesTest {
protected:
    // The library state is reached through a function and outlives the test object, so its row
    // pointer must not carry over into the next test.
    ~MultibeamTest() override { en8io::State().outputRow = nullptr; }

    RecordingMachine& Machine(WORD type = 24)
    {
        // The setup is copied into the library only once, right after the machine is started. A
        // test that changes its setup afterwards has to copy it again, as the ones for the screen
        // position and the single beam do.
        RecordingMachine& machine = StartRecording({2, 4, type});
        machine.ScriptCardInfo({3, 16777216, 0});
        *en8io::State().setup = setup;
        return machine;
    }
};

// Block move puts valve i of block b on row (b / F) x V x F + b % F + i x F. With V = 160, F = 3
// and b = 3 a new set begins, so valve 0 is on row 480 and valve 159 on 480 + 477 = 957. Spiral
// interlaced uses b x V - (V - 1 - i) x F, which for b = 5 gives 800 - 477 = 323 for valve 0 and
// 800 for the last valve.
TEST_F(MultibeamTest, StrategiesPlaceTheValvesAsTheReference)
{
    Machine();
    ProbeJob job;
    struct Case {
        DWORD valves, factor, block;
        bool interlaced;
        std::vector<long long> first;  // rows of valves 0, 1, 2 and the last
    };
    const Case cases[] = {
        {160, 3, 0, false, {0, 3, 6, 477}},      {160, 3, 1, false, {1, 4, 7, 478}},
        {160, 3, 2, false, {2, 5, 8, 479}},      {160, 3, 3, false, {480, 483, 486, 957}},
        {4, 15, 0, false, {0, 15, 30, 45}},      {4, 15, 15, false, {60, 75, 90, 105}},
        {160, 3, 0, true, {-477, -474, -471, 0}}, {160, 3, 5, true, {323, 326, 329, 800}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.valves << " " << c.factor << " " << c.block << " " << c.interlaced);
        // 256 head channels leave room for the 160 valves of the larger cases.
        job.Set(c.valves, c.factor, 256);
        job.SetBlocks(c.block);
        CAdvanceSpirBlockmove blockMove(job);
        CAdvanceSpirInterlaced interlaced(job);
        // Both strategies are built for each case and the base reference picks one; the call still
        // reaches the override of the chosen class.
        CAdvanceSpirBlockmove& strategy = c.interlaced ? interlaced : blockMove;
        const DWORD valves[4] = {0, 1, 2, c.valves - 1};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(c.first[static_cast<size_t>(i)], strategy.PositionOfThisValve(valves[i]));
            // The position is checked twice, against the literal rows of the table and against the
            // reference model, so that a mistake shared by model and code still shows up in the
            // literals.
            const long long model = c.interlaced ? ref::InterlacedRow(c.block, valves[i], c.valves, c.factor)
                                                 : ref::BlockMoveRow(c.block, valves[i], c.valves, c.factor);
            EXPECT_EQ(model, strategy.PositionOfThisValve(valves[i]));
        }
    }

    // With V = 4 and F = 15 both write every output row 0 .. 599 exactly once.
    for (bool interlaced : {false, true}) {
        SCOPED_TRACE(interlaced);
        job.Set(4, 15);
        CAdvanceSpirBlockmove blockMove(job);
        CAdvanceSpirInterlaced spiral(job);
        CAdvanceSpirBlockmove& strategy = interlaced ? spiral : blockMove;
        // A multiset keeps duplicates, so a row written twice raises its count instead of
        // vanishing. The strategies are built before SetBlocks is called, which means that they
        // have to follow the job's current block count and not a copy of it.
        std::multiset<long long> rows;
        for (DWORD b = 0; b < 200; ++b) {
            job.SetBlocks(b);
            for (DWORD j = 0; j < 4; ++j) {
                const long long row = strategy.PositionOfThisValve(j);
                // 200 blocks reach beyond row 599 with both strategies, and rows outside 0 to 599
                // are dropped. Interlaced begins below 0: in block 0 the valves are at -45, -30,
                // -15 and 0. Each valve then advances by 4 rows per block, and because 15 and 4
                // have no common factor the four valves fall on four different remainders modulo
                // 4, which together fill every row once.
                if (row >= 0 && row < 600)
                    rows.insert(row);
            }
        }
        ASSERT_EQ(600u, rows.size());
        for (long long r = 0; r < 600; ++r)
            EXPECT_EQ(1u, rows.count(r)) << r;
    }
}

// Modes 0 to 2 are kept as they are and 3 to 5 are kept as 0 to 2, while the file still holds its
// original value. Mode 6 is logged as invalid and kept as 1. On type 37 the strategy is
// CAdvanceSpiralSingle for every mode tried, yet the kept mode follows the same rule.
TEST_F(MultibeamTest, InitAdvanceChoosesTheStrategyByTypeAndMode)
{
    struct Case {
        LONG group;
        WORD type;
        DWORD cardType;
        WORD mode;
        // A type_info cannot be copied, so the table holds references; the objects behind typeid
        // live until the program ends.
        const std::type_info& strategy;
        DWORD kept;
        WORD stored;  // parameter 24 afterwards
    };
    const Case cases[] = {
        {4, 24, 0, 0, typeid(CAdvanceSpirBlockmove), 0, 0},  {4, 24, 0, 1, typeid(CAdvanceZylInterlaced), 1, 1},
        {4, 24, 0, 2, typeid(CAdvanceSpirInterlaced), 2, 2}, {4, 24, 0, 3, typeid(CAdvanceSpirBlockmove), 0, 3},
        {4, 24, 0, 4, typeid(CAdvanceZylInterlaced), 1, 4},  {4, 24, 0, 5, typeid(CAdvanceSpirInterlaced), 2, 5},
        {4, 24, 0, 6, typeid(CAdvanceZylInterlaced), 1, 6},  {4, 37, 0, 0, typeid(CAdvanceSpiralSingle), 0, 0},
        {4, 37, 0, 1, typeid(CAdvanceSpiralSingle), 1, 1},   {4, 37, 0, 2, typeid(CAdvanceSpiralSingle), 2, 2},
        {4, 37, 0, 3, typeid(CAdvanceSpiralSingle), 0, 3},   {4, 37, 0, 4, typeid(CAdvanceSpiralSingle), 1, 4},
        {4, 37, 0, 5, typeid(CAdvanceSpiralSingle), 2, 5},   {4, 37, 0, 6, typeid(CAdvanceSpiralSingle), 1, 6},
        // Exposers on standard and TRIM cards engrave the spiral interlaced modes cylindrically,
        // and the file says so from then on.
        {5, 34, 0, 2, typeid(CAdvanceZylInterlaced), 1, 1},  {5, 34, 2, 5, typeid(CAdvanceZylInterlaced), 1, 4},
        {5, 34, 0, 0, typeid(CAdvanceSpirBlockmove), 0, 0},  {5, 34, 1, 2, typeid(CAdvanceSpirInterlaced), 2, 2},
        {6, 37, 0, 2, typeid(CAdvanceSpiralSingle), 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "group " << c.group << " type " << c.type << " card " << c.cardType
                                        << " mode " << c.mode);
        RecordingMachine& machine = StartRecording({2, c.group, c.type});
        machine.ScriptCardInfo({3, 16777216, 0});
        TRVERROR_ClearError();
        // The index of the case in the table gives each design its own path, so no case opens the
        // file of another.
        const std::string path = "C:\\M" + std::to_string(&c - cases) + ".SEP";
        HTRV h = StoredModeFile(path, c.mode);
        handles.push_back(h);
        ASSERT_EQ(c.mode, StoredMode(h));
        {
            // Made before the file is in the setup, so that the card type is known first.
            setup.wFileCount = 0;
            setup.hFiles[0] = nullptr;
            *en8io::State().setup = setup;
            // The job lives in its own block so that it is destroyed before TRVEN8IO_ClearEn8io
            // runs at the end of the pass.
            ProbeJob job;
            ASSERT_EQ(nullptr, job.Advance());
            setup.wFileCount = 1;
            setup.hFiles[0] = h;
            *en8io::State().setup = setup;
            job.SetCardAdvanceType(c.cardType);
            // The log goes on growing over the cases, so the lines are counted before and after
            // the call and only the difference is checked.
            const size_t invalid = testing_support::CountLines("no valid advance mode in source file ");
            EXPECT_EQ(1, job.InitAdvance());
            ASSERT_NE(nullptr, job.Advance());
            // Through a reference to a polymorphic class typeid gives the class of the object
            // itself, not the base class that Advance returns.
            const CAdvanceSpirBlockmove& strategy = *job.Advance();
            EXPECT_TRUE(typeid(strategy) == c.strategy) << typeid(strategy).name();
            EXPECT_EQ(c.kept, job.AdvanceMode());
            EXPECT_EQ(c.stored, StoredMode(h));
            EXPECT_EQ(invalid + (c.mode > 5 ? 1 : 0),
                      testing_support::CountLines("no valid advance mode in source file "));
            // A second call replaces the strategy by the same one.
            const size_t replaced = testing_support::CountLines("advanced mode already definied !! ");
            EXPECT_EQ(1, job.InitAdvance());
            EXPECT_EQ(replaced + 1, testing_support::CountLines("advanced mode already definied !! "));
            ASSERT_NE(nullptr, job.Advance());
            const CAdvanceSpirBlockmove& again = *job.Advance();
            EXPECT_TRUE(typeid(again) == c.strategy) << typeid(again).name();
            EXPECT_EQ(c.kept, job.AdvanceMode());
        }
        TRVEN8IO_ClearEn8io();
    }
    using testing_support::CountLines;
    // Only two cases change the file: mode 2 becomes 1 and mode 5 becomes 4. InitAdvance runs
    // twice in each of them, but the second run already finds the cylindrical mode in the file and
    // logs no change, which keeps both counts at 1.
    EXPECT_EQ(1u, CountLines("CMultibeamTheFiles::InitAdvance change advance mode to cyl-interlaced "));
    EXPECT_EQ(1u, CountLines("CMultibeamTheFiles::InitAdvance change advance mode to cyl-interlaced invers "));
}

// With setup value 30 at 0 the resolutions come from the valves: R_m is F / measured and R_a is F
// / nominal. For F = 15, a nominal 0.5 and a measured 0.25 that is 60 and 30. With value 30 at 1
// both are the 12.5 stored in the file as parameter 5.
TEST_F(MultibeamTest, ResolutionsComeFromTheValvesOrTheFile)
{
    Machine();
    HTRV h = AddFile(OneRow("C:\\R.SEP"));
    *en8io::State().setup = setup;
    TRVFILE_SetParameter(h, 5, 12.5, 1);
    ProbeJob job;
    job.Set(4, 15);
    struct Case {
        double setup30, nominal, measured, resM, resA;
    };
    const Case cases[] = {
        {0, 0.0, 0.5, 30.0, 5.0},  // a distance of 0 gives 5.0
        {0, 0.5, 0.25, 60.0, 30.0},
        {0, 6.0, 6.0, 2.5, 5.0},  // R_a below 5 is raised to 5
        {1, 0.5, 0.5, 12.5, 12.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.setup30 << " " << c.nominal << " " << c.measured);
        HDWSETUP_SetSetupValue(30, c.setup30);
        job.SetDistances(c.nominal, c.measured);
        CAdvanceSpirBlockmove strategy(job);
        // The distances are set once more after the strategy is built, so that the two getters
        // work on the values of the case whatever the constructor did with them.
        job.SetDistances(c.nominal, c.measured);
        EXPECT_DOUBLE_EQ(c.resM, strategy.GetResXForMultibeam());
        EXPECT_DOUBLE_EQ(c.resA, strategy.GetResXForAdvance());
    }
    // The value lies in the setup store and not in the job, so it is put back by hand for whatever
    // runs next.
    HDWSETUP_SetSetupValue(30, 0);
}

// A screen position of 59.9 mm is refused: the call returns 0 and writes the distance to the log
// with two decimals. The position is set after Machine has copied the setup, hence the second
// copy.
TEST_F(MultibeamTest, SpiralInterlacedOnType34NeedsTheScreenPosition)
{
    Machine(34);
    setup.dbScreenPosition = 59.9;
    *en8io::State().setup = setup;
    ProbeJob job;
    job.Set(4, 15);
    CAdvanceSpirInterlaced strategy(job);
    double distance = 0.0;
    EXPECT_EQ(0, strategy.MoveToEngStartXPosition(&distance));
    EXPECT_EQ(1u, testing_support::CountLines("CAdvanceSpirInterlaced::MoveToEngStartXPosition() Distance ScreenPos 59.90 mm "));
}

// The factor follows from the wanted resolution times the valve distance. 31.64 x 0.473301055 is
// about 14.975, which leads to the table entry for 15 with four valves but to 14 with the single
// beam. 29.0 x 0.473301055 is about 13.73 and is refused with 4004.
TEST_F(MultibeamTest, TheResolutionTableSetsTheFactor)
{
    Machine();
    HDWSETUP_SetSetupValue(8, 4);
    HDWSETUP_SetSetupValue(7, 0.473301055);
    HDWSETUP_SetSetupValue(6, 0.473301055);
    struct Case {
        double wanted;
        DWORD single;
        DWORD factor;  // 0: refused with 4004
        DWORD valves;
    };
    const Case cases[] = {{31.64, 0, 15, 4}, {29.0, 0, 0, 4}, {31.64, 1, 14, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.wanted << " single " << c.single);
        TRVERROR_ClearError();
        const std::string path = "C:\\T" + std::to_string(&c - cases) + ".SEP";
        HTRV h = AddFile(OneRow(path.c_str()));
        TRVFILE_SetParameter(h, 20, c.wanted, 1);
        setup.Exposure.dwSingleBeam = c.single;
        *en8io::State().setup = setup;
        ProbeJob job;
        // The factor starts at 0, so the one checked below can only come from SetXResolutions.
        job.Set(4, 0);
        const int result = job.SetXResolutions(h);
        if (c.factor == 0) {
            EXPECT_EQ(0, result);
            EXPECT_EQ(4004u, TRVERROR_GetLastError());
            continue;
        }
        EXPECT_EQ(1, result);
        EXPECT_EQ(c.factor, job.Factor());
        EXPECT_EQ(c.valves, job.UsedValves());
        // With the table, the file no longer holds the wanted 31.64 afterwards but the exact
        // resolution of factor 15, 15 / 0.473301055 or about 31.692. With the single beam the
        // valve distance is derived instead: 14 / 31.64, about 0.4425.
        double written = 0.0;
        TRVFILE_GetParameter(h, 20, written);
        if (c.single == 0) {
            // The table's own entry is written back.
            TRVMultibeamResolution table[254] = {};
            const DWORD count = TRVEN8IO_GenerateMultibeamResolutions(table, 4, 0.473301055);
            double entry = 0.0;
            for (DWORD i = 0; i < count; ++i)
                if (table[i].dwFactor == 15)
                    entry = table[i].dbResolution;
            EXPECT_NEAR(entry, written, 1e-4);  // as precise as the file keeps it
            EXPECT_NEAR(15 / 0.473301055, written, 1e-3);
        }
        else
            EXPECT_DOUBLE_EQ(c.factor / c.wanted, job.ValveDistance());
    }
    setup.Exposure.dwSingleBeam = 0;
}

// The used valves have to fit between the offset and the end of the head. 160 valves from offset
// 10 would need 170 channels where there are 160, so the check fails with 2109; from offset 0 they
// fit exactly.
TEST_F(MultibeamTest, ValveRangesAreCheckedBeforeMotion)
{
    Machine();
    ProbeJob job;
    job.Set(160, 3, 160);
    job.SetOffset(10);
    TRVERROR_ClearError();
    EXPECT_EQ(0, job.CheckValveCount());
    EXPECT_EQ(2109u, TRVERROR_GetLastError());
    job.SetOffset(0);
    TRVERROR_ClearError();
    EXPECT_EQ(1, job.CheckValveCount());

    // Used valve i takes head valve i + offset.
    job.Set(4, 3, 256);
    job.SetOffset(4);
    // The bonding table is built from the valve count and the offset as they stand at this call,
    // so both are set first. For 4 valves and offset 4 it holds 4, 5, 6 and 7.
    job.CreateBondingTables();
    ASSERT_EQ(1, job.TurnOffValves());
    EXPECT_EQ((std::vector<DWORD>{4, 5, 6, 7}), std::vector<DWORD>(job.Bonding(), job.Bonding() + 4));
    EXPECT_EQ(ref::Bonding(4, 4), std::vector<uint32_t>(job.Bonding(), job.Bonding() + 4));
}

// One SprayBlock call takes a block one stage further: the first writes it to the board, a later
// one triggers it. While the head moves the written block just waits and the call still returns 1,
// so the caller can go on polling.
TEST_F(MultibeamTest, BlocksAreWrittenAnytimeButFiredOnlyWhileTheHeadStands)
{
    RecordingMachine& machine = Machine();
    ProbeJob job;
    job.Set(4, 2);
    job.SetOutputRowLength(40);
    job.SetAscent(0.01);
    ASSERT_EQ(1, job.RequestMemory());
    job.SetMode(2);
    job.Load(0, 1, 7);
    machine.Script("IsHeadMoving", 1);
    EXPECT_EQ(1, job.SprayBlock());
    EXPECT_EQ(1u, CountOf(machine, "WriteBlock"));
    EXPECT_EQ(1, job.SprayBlock());
    EXPECT_EQ(0u, CountOf(machine, "TriggerBlock"));
    machine.Script("IsHeadMoving", 0);
    EXPECT_EQ(1, job.SprayBlock());
    EXPECT_EQ(1u, CountOf(machine, "TriggerBlock"));
    EXPECT_EQ(0, job.Filled(0));
    EXPECT_EQ(1u, job.Done());
    ASSERT_EQ(1u, machine.WrittenBlocks().size());
    // The block carries its own 7 steps. Its 4 pixels across are the valves and its 44 lines the
    // bytes per valve row, which makes 4 x 44 = 176 bits or 22 bytes.
    EXPECT_EQ(7u, machine.WrittenBlocks()[0].params.steps);
    EXPECT_EQ(4u, machine.WrittenBlocks()[0].params.pixelsX);
    EXPECT_EQ(44u, machine.WrittenBlocks()[0].params.lines);
    EXPECT_EQ(22u, machine.WrittenBlocks()[0].params.byteCount);
    EXPECT_EQ(1u, machine.WrittenBlocks()[0].params.countFromPixels);

    // A block without data is not written: its steps join the next move.
    job.Load(1, 0, 9);
    EXPECT_EQ(1, job.SprayBlock());
    EXPECT_EQ(1u, CountOf(machine, "WriteBlock"));
    EXPECT_EQ(9u, job.Accumulated());
    EXPECT_EQ(2u, job.Done());

    // Block move waits at a set's start for the second block before the first goes out.
    ProbeJob blockMove;
    blockMove.Set(4, 2);
    blockMove.SetOutputRowLength(40);
    ASSERT_EQ(1, blockMove.RequestMemory());
    blockMove.SetMode(0);
    blockMove.Load(0, 1, 5);
    EXPECT_EQ(1, blockMove.SprayBlock());
    EXPECT_EQ(1u, CountOf(machine, "WriteBlock"));
    blockMove.Load(1, 1, 5);
    EXPECT_EQ(1, blockMove.SprayBlock());
    EXPECT_EQ(2u, CountOf(machine, "WriteBlock"));

    // A pending error stops it.
    EN8IO_RECORD_ERROR(2001);
    // The error recorded just before makes the job refuse at once with 0 and one line in the log.
    // It is cleared at the end so that it does not outlast the test.
    EXPECT_EQ(0, job.SprayBlock());
    EXPECT_EQ(1u, testing_support::CountLines("FatalError "));
    TRVERROR_ClearError();
}

// The first SprayBlock writes the block and the second one waits in a loop that pumps messages.
// Only the hook can end that loop, by making the head ready or by sending the operator's stop,
// which leaves error 2002 and no trigger.
TEST_F(MultibeamTest, AHeadThatIsNotReadyHoldsTheTriggerUntilItIsOrTheOperatorStops)
{
    struct Case {
        const char* name;
        bool stop;  // 'S' at the third pump, else the head becomes ready there
        int result;
        size_t triggers;
    };
    const Case cases[] = {{"ready", false, 1, 1}, {"stopped", true, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TRVERROR_ClearError();
        RecordingMachine& machine = Machine();
        ProbeJob job;
        ASSERT_EQ(1, job.PrepareSmall(2));
        job.Load(0, 1, 7);
        machine.Script("HeadReady", 0);
        ASSERT_EQ(1, job.SprayBlock());
        ASSERT_EQ(1u, CountOf(machine, "WriteBlock"));
        int pumps = 0;
        // The hook is set after the block is written, so only the pumps of the waiting call are
        // counted. It captures locals by reference and has to be removed before they go out of
        // scope.
        helpkit::SetCheckForMessageHookForTests([&] {
            if (++pumps != 3)
                return;
            if (c.stop)
                TRVEN8IO_UserAction('S');
            else
                machine.Script("HeadReady", 1);
        });
        // The window calls go on collecting over the whole test, so the message check starts from
        // this mark.
        const size_t shown = window.Calls().size();
        const size_t notReady = testing_support::CountLines("SprayBlock(),want to trigger but head not ready");
        EXPECT_EQ(c.result, job.SprayBlock());
        helpkit::SetCheckForMessageHookForTests(nullptr);
        EXPECT_EQ(3, pumps);
        EXPECT_EQ(c.triggers, CountOf(machine, "TriggerBlock"));
        EXPECT_EQ(c.stop ? 2002u : 0u, TRVERROR_IsError() ? TRVERROR_GetLastError() : 0u);
        // Message 2151 while waiting, hidden again either way.
        const std::vector<testing_support::HwViewCall> calls = window.Calls();
        std::vector<testing_support::HwViewCall::Kind> kinds;
        for (size_t i = shown; i < calls.size(); ++i)
            if (calls[i].kind == testing_support::HwViewCall::Kind::kShow) {
                EXPECT_EQ(2151u, calls[i].messageId);
                kinds.push_back(calls[i].kind);
            } else if (calls[i].kind == testing_support::HwViewCall::Kind::kHide) {
                kinds.push_back(calls[i].kind);
            }
        // The message may be shown more than once while the job waits. What counts is that the
        // first of these calls shows it and the last hides it.
        ASSERT_FALSE(kinds.empty());
        EXPECT_EQ(testing_support::HwViewCall::Kind::kShow, kinds.front());
        EXPECT_EQ(testing_support::HwViewCall::Kind::kHide, kinds.back());
        // Three pumps, but one line in the log: the wait reports itself once and not on every
        // pass.
        EXPECT_EQ(notReady + 1, testing_support::CountLines("SprayBlock(),want to trigger but head not ready"));
        TRVERROR_ClearError();
        TRVEN8IO_ClearEn8io();
    }
}

// The 9 steps of the empty block are still to be moved when the next block comes. They go out only
// when turn-off is possible and the head stands still; until then SprayBlock returns 1, writes
// nothing and keeps the 9 steps.
TEST_F(MultibeamTest, APendingMoveWaitsForTurnOffAndAStandingHead)
{
    RecordingMachine& machine = Machine();
    ProbeJob job;
    ASSERT_EQ(1, job.PrepareSmall(2));
    job.SetAscent(0.01);
    // A block without data leaves its steps; the next one with data waits for them to be moved.
    job.Load(0, 0, 9);
    ASSERT_EQ(1, job.SprayBlock());
    ASSERT_EQ(9u, job.Accumulated());
    job.Load(1, 1, 5);
    machine.Script("IsTurnOffPossible", 0);
    ASSERT_EQ(1, job.SprayBlock());
    ASSERT_EQ(0u, CountOf(machine, "WriteBlock"));
    struct Case {
        long long turnOff, moving;
        bool moves;
    };
    const Case cases[] = {{0, 0, false}, {1, 1, false}, {1, 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "turn-off " << c.turnOff << " moving " << c.moving);
        machine.Script("IsTurnOffPossible", c.turnOff);
        machine.Script("IsHeadMoving", c.moving);
        machine.ClearCalls();
        EXPECT_EQ(1, job.SprayBlock());
        const std::vector<std::string> ops = machine.Operations();
        const auto move = std::find(ops.begin(), ops.end(), "SmMove");
        EXPECT_EQ(c.moves, move != ops.end());
        if (!c.moves) {
            EXPECT_EQ(0u, CountOf(machine, "WriteBlock"));
            EXPECT_EQ(9u, job.Accumulated());
            continue;
        }
        EXPECT_EQ((std::vector<std::string>{FormatArguments(9, 1, 1)}), ArgumentsOf(machine, "SmMove"));
        EXPECT_EQ(0u, job.Accumulated());
        // Then the block goes out with its own steps.
        ASSERT_NE(ops.end(), std::find(move, ops.end(), "WriteBlock"));
        ASSERT_EQ(1u, machine.WrittenBlocks().size());
        EXPECT_EQ(5u, machine.WrittenBlocks()[0].params.steps);
    }
}

// The time runs from the first empty block and not from the last one with data. 0.6 s keeps the
// shutter open, 1.1 s closes it, and at 1.5 s it is not closed a second time.
TEST_F(MultibeamTest, WhileSprayingTheShutterClosesAfterASecondWithoutData)
{
    RecordingMachine& machine = Machine();
    ProbeJob job;
    ASSERT_EQ(1, job.PrepareSmall(2));
    job.Load(0, 1, 3);
    ASSERT_EQ(1, job.SprayBlock());
    ASSERT_EQ(1, job.SprayBlock());
    ASSERT_EQ(1u, CountOf(machine, "TriggerBlock"));
    EXPECT_EQ((std::vector<std::string>{"1"}), ArgumentsOf(machine, "SetShutterOpen"));
    // Empty blocks at 0, 0.6 s, 1.1 s and 1.5 s after the first of them.
    const uint64_t steps[] = {0, 600'000'000, 500'000'000, 400'000'000};
    std::vector<size_t> closes;
    DWORD buffer = 1;
    for (uint64_t step : steps) {
        sim.Clock().Advance(step);
        job.Load(buffer, 0, 2);
        buffer = (buffer + 1) % 3;
        ASSERT_EQ(1, job.SprayBlock());
        // The first SetShutterOpen call is the opening at the trigger, so it is taken off and the
        // number of closings remains.
        closes.push_back(ArgumentsOf(machine, "SetShutterOpen").size() - 1);
    }
    EXPECT_EQ((std::vector<size_t>{0, 0, 1, 1}), closes);
    EXPECT_EQ((std::vector<std::string>{"1", "0"}), ArgumentsOf(machine, "SetShutterOpen"));
    // The block with data and the four empty ones all count as done.
    EXPECT_EQ(5u, job.Done());
}

// Two files in one run on the recording machine: a change of the advance mode between them
// moves the head by the valves' span, (V - 1) x F / R_m mm, left into an interlaced mode and
// right back into block move; between the two interlaced modes it does not move.
TEST_F(MultibeamTest, AModeChangeBetweenFilesMovesTheHeadByTheValveSpan)
{
    constexpr double kDistance = 0.473301055;
    struct Case {
        WORD first, second;
        int direction;  // -1: no move
    };
    // The directions are those of GoDefinedDirection: 0 is left and 1 is right. The distance is 3
    // x 15 / (15 / 0.473301055), about 1.42 mm, or three valve distances.
    const Case cases[] = {{0, 1, 0}, {0, 2, 0}, {1, 0, 1}, {1, 2, -1}, {0, 0, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << " -> " << c.second);
        TRVERROR_ClearError();
        HDWSETUP_SetSetupValue(8, 4);
        HDWSETUP_SetSetupValue(7, kDistance);
        HDWSETUP_SetSetupValue(6, kDistance);
        HDWSETUP_SetSetupValue(25, 0);
        // The file count goes back to 0 so that the two designs of this case become files 0 and 1
        // of the run; the hook below relies on index 1 for the second one.
        setup.wFileCount = 0;
        RecordingMachine& machine = StartRecording({2, 4, 24});
        machine.ScriptCardInfo({3, 16777216, 0});
        for (WORD mode : {c.first, c.second}) {
            DesignSpec spec;
            spec.path = "C:\\MC" + std::to_string(&c - cases) + "_" + std::to_string(setup.wFileCount) + ".SEP";
            spec.pixels = 40;
            for (DWORD r = 0; r < 6; ++r)
                spec.rows.push_back(PackRow(40, [r](DWORD p) { return (p + r) % 5 < 2; }));
            spec.resolution = 31.64;
            // Six rows at R_m = 15 / 0.473301055 are about 0.189 mm, and the width holds two
            // repeats of them.
            spec.repeatWidth = 6 / (15 / kDistance);
            spec.width = 2 * spec.repeatWidth;
            spec.mode = mode;
            AddFile(spec);
        }
        // The head moves of the second file made while the mode change's status shows.
        std::vector<std::pair<int, double>> moves;
        DWORD status = 0;
        // A recorded call does not say why the head moved. The hook therefore takes the message
        // shown last in the window and keeps a move only while that is 3002.
        machine.OnCall([&](const RecordingMachine::Call& call) {
            if (call.operation != "GoDefinedDirection" || en8io::State().run.fileIndex != 1)
                return;
            for (const testing_support::HwViewCall& shown : window.Calls())
                if (shown.kind == testing_support::HwViewCall::Kind::kShow)
                    status = shown.messageId;
            if (status != 3002)
                return;
            const size_t comma = call.arguments.find(", ");
            // The recorded arguments hold a double as the hexadecimal digits of its bits. Copying
            // the bits back gives the exact value, without the rounding of a decimal text.
            unsigned long long bits = std::strtoull(call.arguments.c_str() + comma + 2, nullptr, 16);
            double mm = 0.0;
            std::memcpy(&mm, &bits, sizeof mm);
            moves.emplace_back(std::atoi(call.arguments.c_str()), mm);
        });
        ASSERT_EQ(1, Engrave()) << TRVERROR_GetLastError();
        // The hook refers to the locals moves and status, so it is taken off before this pass
        // ends.
        machine.OnCall(nullptr);
        if (c.direction < 0) {
            EXPECT_TRUE(moves.empty());
        } else {
            ASSERT_EQ(1u, moves.size());
            EXPECT_EQ(c.direction, moves[0].first);
            // R_m = F / the measured distance, as the setup store keeps it.
            EXPECT_NEAR(3 * 15 / (15 / HDWSETUP_GetSetupValue(6)), moves[0].second, 1e-9);
        }
        // The library is cleared first and the handles are deleted after it. The list is then
        // emptied so that no deleted handle stays in it for the next pass.
        TRVEN8IO_ClearEn8io();
        for (HTRV h : handles)
            TRVFILE_DeleteHandle(h);
        handles.clear();
    }
}

// RotateBlock finds buffer 0 still filled, logs it and sends the old block all the way out before
// it puts the new one there. The steps 3 and then 4 of the written blocks show that neither block
// was lost nor overwritten.
TEST_F(MultibeamTest, AStillFilledBufferIsFiredBeforeItIsFilledAgain)
{
    RecordingMachine& machine = Machine();
    ProbeJob job;
    ASSERT_EQ(1, job.PrepareSmall(2));
    job.Load(0, 1, 3);
    job.SetSteps(4);
    job.RotateBlock(0, 1);
    EXPECT_EQ(1u, testing_support::CountLines("RotateBlock() this BitRowBlock is already filled "));
    // The old block went out (written and fired) before the buffer took the new one.
    EXPECT_EQ(1u, CountOf(machine, "TriggerBlock"));
    EXPECT_EQ(1, job.Filled(0));
    ASSERT_EQ(1, job.SprayBlock());
    ASSERT_EQ(1, job.SprayBlock());
    EXPECT_EQ(2u, CountOf(machine, "TriggerBlock"));
    ASSERT_EQ(2u, machine.WrittenBlocks().size());
    EXPECT_EQ(3u, machine.WrittenBlocks()[0].params.steps);
    EXPECT_EQ(4u, machine.WrittenBlocks()[1].params.steps);
    EXPECT_EQ(0, TRVERROR_IsError());
}

// The block passes through three stages, each with its own buffer or in place: interleaving from
// Block into Reorganized, bit coding into BitRow(0), and the swab within BitRow(0). The
// interleaved bytes are compared on their own, so a failure shows which half is at fault.
TEST_F(MultibeamTest, BlocksAreInterleavedBitCodedAndSwappedAsTheReference)
{
    Machine();
    ProbeJob job;
    ASSERT_EQ(1, job.PrepareSmall(0));
    const DWORD bytes = job.GetBytesPerValveRow();
    ASSERT_EQ(44u, bytes);
    // Each row is 44 bytes long for 40 pixels, so the last 4 bytes stay 0 as padding and are
    // interleaved with the rest.
    std::vector<ref::Bytes> rows(4, ref::Bytes(bytes, 0));
    for (DWORD c = 0; c < 4; ++c)
        for (DWORD p = 0; p < 40; ++p)
            if ((p * (c + 3) + c) % 5 < 2)
                rows[c][p] = 255;
    for (DWORD c = 0; c < 4; ++c)
        std::memcpy(job.Block() + c * bytes, rows[c].data(), bytes);
    ASSERT_EQ(1, job.ReorganizeMemoryC(job.Block(), job.Reorganized(), 4, bytes));
    const ref::Bytes interleaved = ref::Interleave4(rows);
    EXPECT_EQ(0, std::memcmp(interleaved.data(), job.Reorganized(), interleaved.size()));
    ASM_ByteBitCodierungPX(job.Reorganized(), job.BitRow(0), static_cast<int>(job.BlockSize()));
    job.SwabData(0);
    // 4 x 44 = 176 bytes become 22 after the bit coding, which are 11 words of 16 bits. Both
    // divisions round up, so a partial byte or an odd byte would still be covered.
    const size_t words = ((4 * bytes + 7) / 8 + 1) / 2;
    const ref::Bytes expected = ref::Swab(ref::BitCode(interleaved), words);
    EXPECT_EQ(0, std::memcmp(expected.data(), job.BitRow(0), expected.size()));

    // Only four channels and rows of whole 32-bit words can be interleaved.
    TRVERROR_ClearError();
    EXPECT_EQ(0, job.ReorganizeMemoryC(job.Block(), job.Reorganized(), 5, bytes));
    EXPECT_EQ(2001u, TRVERROR_GetLastError());
    TRVERROR_ClearError();
    // 6 bytes per row are no multiple of 4, so this call fails on the row length although the
    // channel count is right.
    EXPECT_EQ(0, job.ReorganizeMemoryC(job.Block(), job.Reorganized(), 4, 6));
    EXPECT_EQ(2001u, TRVERROR_GetLastError());
    TRVERROR_ClearError();
}

}  // namespace
}  // namespace engthefiles_test
