// The engine's interface: start-up, the job record, the job factory over the machine groups, the
// repetitions of a run, the queries without a job, and the multi-beam resolution table.
#include <cmath>
#include <limits>
#include <numeric>

#include "Station/en8io/tests/en8io_fixture.h"

namespace en8io_test {
namespace {

using trvdev32_test::LogHoldsInOrder;
using trvdev32_test::LogLines;
using trvdev32_test::CountLines;

class InterfaceTest : public En8ioTest {};

// Besides the error and the log line, the engine must be left untouched: no record kept and the
// utilities not initialised.
TEST_F(InterfaceTest, StartingWithoutARecordFails)
{
    EXPECT_EQ(0, TRVEN8IO_InitEn8ioSoftware(nullptr));
    EXPECT_EQ(2110u, TRVERROR_GetLastError());
    EXPECT_EQ(1u, CountLines("InitEn8io() zero pointer !! "));
    EXPECT_EQ(nullptr, en8io::State().initRecord);
    EXPECT_FALSE(trvutils::CurrentUtilsState().initialised);
}

TEST_F(InterfaceTest, StartingKeepsTheRecordAndHandsTheCallbackOn)
{
    // An old error is planted so that the check for no error after the start proves that start-up
    // clears it.
    TRVERROR_SetLastDebugError(1234, nullptr, __FILE__, __LINE__);
    record.dwEmulation = 1;
    ASSERT_EQ(1, TRVEN8IO_InitEn8ioSoftware(&record));
    // The machine object of the device, then the error cleared, then the callback and the
    // utilities' copy of the record.
    EXPECT_EQ(2, TRVDEVIC_GetMaschinenType());
    EXPECT_EQ(0, TRVERROR_IsError());
    EXPECT_EQ(&Callback, TRVDEVIC_GetHDWCallback());
    const trvutils::UtilsState& utils = trvutils::CurrentUtilsState();
    EXPECT_TRUE(utils.initialised);
    EXPECT_EQ(1u, utils.record.dwEmulation);
    EXPECT_EQ(&Callback, utils.record.callback);
    EXPECT_EQ(&record, en8io::State().initRecord);
    ASSERT_NE(nullptr, en8io::State().setup);
    EXPECT_TRUE(LogHoldsInOrder({"TRVEN8IO_InitEn8ioSoftware begin ", "TRVEN8IO_InitEn8ioSoftware correct finished "}));

    // Clearing the engine must also take the utilities back to their uninitialised state.
    EXPECT_EQ(1, TRVEN8IO_ClearEn8io());
    EXPECT_FALSE(trvutils::CurrentUtilsState().initialised);
    EXPECT_EQ(1u, CountLines("TRVEN8IO_ClearEn8io "));
}

// The unknown device makes the machine step fail with 2008. The null callback and the
// uninitialised utilities then show that the later steps of start-up were not reached.
TEST_F(InterfaceTest, AMachineThatDoesNotStartStopsTheStartUpBeforeTheCallback)
{
    ChangeDevice("NO SUCH DEVICE");
    EXPECT_EQ(0, TRVEN8IO_InitEn8ioSoftware(&record));
    EXPECT_EQ(2008u, TRVERROR_GetLastError());
    EXPECT_EQ(1, TRVERROR_IsError());
    EXPECT_EQ(nullptr, TRVDEVIC_GetHDWCallback());
    EXPECT_FALSE(trvutils::CurrentUtilsState().initialised);
}

TEST_F(InterfaceTest, TheJobRecordStartsFullyDefined)
{
    // Construct over garbage: nothing of it may stay.
    alignas(CEngraveSetup) unsigned char storage[sizeof(CEngraveSetup)];
    std::memset(storage, 0xA5, sizeof storage);
    auto* setup = new (storage) CEngraveSetup();
    EXPECT_EQ(560, setup->wSize);
    EXPECT_EQ(100.0, setup->dbScalePercent);
    EXPECT_EQ(1u, setup->dwCenter);
    for (HTRV h : setup->hFiles)
        EXPECT_EQ(nullptr, h);
    for (const auto& row : setup->FokusTab)
        EXPECT_TRUE(row[0] == 0 && row[1] == 0);
    for (BYTE v : setup->DeviceGraph)
        EXPECT_EQ(0, v);
    EXPECT_EQ(0.0, setup->dbUmfang);
    EXPECT_EQ(0u, setup->wFileCount);
    EXPECT_EQ(0u, setup->Exposure.dwExpose);
    EXPECT_EQ(0.0, setup->Exposure.dbExposureTime);
    EXPECT_EQ(0u, setup->wDitherLevel);
    EXPECT_EQ(0u, setup->dwFlexoExposureTime);
    // The object lives in a local byte array through placement new, so its destructor is called by
    // hand and nothing is deleted.
    setup->~CEngraveSetup();
}

TEST_F(InterfaceTest, TheJobRecordIsValidOnlyWithACircumferenceAndAFocus)
{
    struct Case {
        double circumference;
        WORD focus;
        BOOL valid;
    };
    // The first row is the valid one; every other row spoils a single value. NaN and infinity are
    // listed because a plain comparison with zero would not catch both: infinity is greater than
    // zero.
    const Case cases[] = {
        {640.0, 100, TRUE},
        {0.0, 100, FALSE},
        {-640.0, 100, FALSE},
        {std::numeric_limits<double>::quiet_NaN(), 100, FALSE},
        {std::numeric_limits<double>::infinity(), 100, FALSE},
        {640.0, 0, FALSE},
    };
    // Counts the expected refusals, five of the six rows, so that the log check below demands
    // exactly one line per refused record.
    size_t refusals = 0;
    for (const Case& c : cases) {
        CEngraveSetup setup;
        setup.dbUmfang = c.circumference;
        setup.FokusTab[0][0] = c.focus;
        EXPECT_EQ(c.valid, setup.IsValid()) << c.circumference << " " << c.focus;
        refusals += c.valid ? 0 : 1;
    }
    EXPECT_EQ(refusals, CountLines("Data in CEngraveSetup not valid "));
}

// The job class each machine group and type gets, or none (2008). A job class below the base
// logs its constructor line after the base's, and its destructor line before the base's.
TEST_F(InterfaceTest, TheFactoryChoosesTheJobClassByGroupAndType)
{
    struct Case {
        LONG group;
        LONG type;
        const char* unavailable;  // the class logged as not available, null for none
        bool made;                // a job object made
        std::vector<const char*> derived;  // the classes below CEngTheFiles, from the base down
    };
    // Types 38 and 39 in group 2 show the order of the table at work: the first gets the KOR90xx
    // class, the second falls through to the plain base class. Groups 7 and 0 match no row and
    // must end in 2008.
    const Case cases[] = {
        {1, 2, nullptr, true, {"CPlotTheFiles"}},
        {1, 13, nullptr, true, {"CPlotTheFiles"}},
        {2, 38, nullptr, true, {"CEngTheFilesKOR90xx_EL8000"}},
        {3, 40, nullptr, true, {"CEngTheFilesKOR90xx_EL8000"}},
        {2, 41, nullptr, true, {"CEngTheFilesKOR90xx_EL8000"}},
        {2, 39, nullptr, true, {}},
        {2, 2, nullptr, true, {}},
        {3, 18, nullptr, true, {}},
        {4, 24, nullptr, true, {"CMultibeamTheFiles"}},
        // The exposers, in the table's order: CerZEB, FlexoZEB, FlexoKOR, then every other.
        {6, 34, nullptr, true, {"CMultibeamTheFiles", "CZebTheFiles", "CCerFlexoTheFiles"}},
        {6, 33, nullptr, true, {"CMultibeamTheFiles", "CZebTheFiles", "CCerFlexoTheFiles", "CFlexoZEBTheFiles"}},
        {6, 37, nullptr, true,
         {"CMultibeamTheFiles", "CZebTheFiles", "CCerFlexoTheFiles", "CFlexoZEBTheFiles", "CFlexoKORTheFiles"}},
        {5, 28, nullptr, true, {"CMultibeamTheFiles", "CZebTheFiles"}},
        {5, 30, nullptr, true, {"CMultibeamTheFiles", "CZebTheFiles"}},
        {7, 2, nullptr, false, {}},
        {0, 2, nullptr, false, {}},
    };
    testing_support::SendLogToFile();
    // Four valves fit every head, the FlexoKOR's four channels too.
    HDWSETUP_SetSetupValue(8, 4);
    HDWSETUP_SetSetupValue(25, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "group " << c.group << " type " << c.type);
        InstallRecordingMachine({1, c.group, c.type});
        // The log grows over all the cases, so the checks compare counts taken before and after
        // the creation instead of absolute numbers.
        const size_t constructed = CountLines("Konstruktor CEngTheFiles  ");
        const std::string unavailableLine = std::string(c.unavailable ? c.unavailable : "") + " not available ";
        const size_t unavailable = CountLines(unavailableLine);
        // Marks where this case's log lines begin, so the life-cycle check ignores the objects of
        // earlier cases.
        const size_t linesBefore = testing_support::LogLines().size();
        CEngTheFiles* job = en8io::CreateJobObject(kContext);
        EXPECT_EQ(c.made, job != nullptr);
        if (c.made) {
            EXPECT_EQ(0, TRVERROR_IsError());
            EXPECT_EQ(kContext, en8io::State().context);
            ASSERT_NE(nullptr, en8io::State().outputRow);
            ASSERT_NE(nullptr, en8io::State().workRow);
            EXPECT_EQ(en8io::kRowBufferSize, en8io::State().outputRow->GetSize());
            EXPECT_EQ(constructed + 1, CountLines("Konstruktor CEngTheFiles  "));
        } else {
            EXPECT_EQ(2008u, TRVERROR_GetLastError());
            EXPECT_EQ(constructed, CountLines("Konstruktor CEngTheFiles  "));
        }
        EXPECT_EQ(unavailable + (c.unavailable != nullptr ? 1 : 0), CountLines(unavailableLine));
        // Needed after failures as well: for groups 7 and 0 the row buffers were already made
        // before the table search found nothing.
        en8io::ClearJobObjects();
        EXPECT_EQ(nullptr, en8io::State().job);
        EXPECT_EQ(nullptr, en8io::State().outputRow);
        EXPECT_EQ(nullptr, en8io::State().workRow);
        // The life-cycle lines of the object, in order.
        std::vector<std::string> lifeCycle;
        // Read only after the clearing, so that the destructor lines are included.
        const std::vector<std::string> lines = testing_support::LogLines();
        for (size_t i = linesBefore; i < lines.size(); ++i)
            if (lines[i].find("Konstruktor ") != std::string::npos || lines[i].find("Destruktor ") != std::string::npos)
                lifeCycle.push_back(lines[i]);
        std::vector<std::string> expected;
        if (c.made) {
            expected.push_back("Konstruktor CEngTheFiles  ");
            for (const char* derived : c.derived)
                expected.push_back(std::string("Konstruktor ") + derived + "  ");
            // Destruction runs backwards from the most derived class. For type 34 the constructors
            // log CEngTheFiles, CMultibeamTheFiles, CZebTheFiles, CCerFlexoTheFiles, and the
            // destructors log the same four in reverse.
            for (auto at = c.derived.rbegin(); at != c.derived.rend(); ++at)
                expected.push_back(std::string("Destruktor ") + *at + "  ");
            expected.push_back("Destruktor CEngTheFiles  ");
        }
        // For a refused machine the expected list is empty, so a job object that was built and
        // thrown away would fail here.
        EXPECT_EQ(expected, lifeCycle);
        TRVERROR_ClearError();
    }

    // An exposer job whose valves and start offset go beyond its head is refused after creation:
    // 160 channels without setup value 42, 256 with it.
    struct Head {
        double head256;
        double valves;
        double offset;
        bool made;
    };
    // Each pair sits on the limit and one above it: 150 + 10 = 160 is accepted and 150 + 11 = 161
    // refused; with the larger head 250 + 6 = 256 is accepted and 250 + 7 = 257 refused.
    for (const Head& h : {Head{0, 150, 10, true}, Head{0, 150, 11, false}, Head{1, 250, 6, true}, Head{1, 250, 7, false}}) {
        SCOPED_TRACE(testing::Message() << h.valves << " + " << h.offset);
        HDWSETUP_SetSetupValue(42, h.head256);
        HDWSETUP_SetSetupValue(8, h.valves);
        HDWSETUP_SetSetupValue(25, h.offset);
        InstallRecordingMachine({1, 5, 28});
        TRVERROR_ClearError();
        EXPECT_EQ(h.made, en8io::CreateJobObject(kContext) != nullptr);
        // The last code is read only while an error is pending, because a code can still be
        // readable after it has been cleared.
        EXPECT_EQ(h.made ? 0u : 2109u, TRVERROR_IsError() ? TRVERROR_GetLastError() : 0u);
        // The refused object is still held in the state. Without this call the next creation would
        // stop at the existing job with 2140.
        en8io::ClearJobObjects();
    }
    TRVERROR_ClearError();
}

TEST_F(InterfaceTest, WithoutAJobTheQueriesAnswerNoAndSendNothing)
{
    // StartEngine empties the message list at its end, so a message found below can only come from
    // the calls of this test.
    StartEngine();
    EXPECT_EQ(0, TRVEN8IO_PauseEngraving());
    EXPECT_EQ(0, TRVEN8IO_EnableContinue());
    EXPECT_EQ(0, TRVEN8IO_IsEngraving());
    // 'C' outside a pause and unknown codes do nothing.
    TRVEN8IO_UserAction('C');
    TRVEN8IO_UserAction('X');
    TRVEN8IO_UserAction('N');
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(0, TRVERROR_IsError());
}

TEST_F(InterfaceTest, TheStepperMotorTestIsTheUtilitiesOne)
{
    StartEngine();
    // The engine hands the call on: the log line comes from the utilities and names their code 17,
    // not the 99 passed here.
    EXPECT_EQ(0, TRVEN8IO_SmTest(99));
    EXPECT_EQ(2008u, TRVERROR_GetLastError());
    EXPECT_EQ(1u, CountLines("TRVUTILS_Utilities code 17 not available "));
}

// Two kinds of refusal are told apart: a null record only logs a line and leaves no error, while a
// bad file list sets an error code.
TEST_F(InterfaceTest, ANullRecordOrABadFileListEndsTheRunBeforeAnyMotion)
{
    RecordingMachine& machine = StartOnRecordingMachine({1, 2, 2});
    EXPECT_EQ(0, TRVEN8IO_EngraveAllFiles(nullptr, kContext));
    EXPECT_EQ(0, TRVERROR_IsError());
    EXPECT_EQ(1u, CountLines("EngraveAllFiles() no pointer to SetupParameter !! "));

    HTRV h = PatternSeparation("C:\\ONE.SEP");
    struct Case {
        WORD count;
        bool emptyEntry;
        DWORD error;
    };
    // File counts of 0 and 26 both give 2109, and a null handle within the counted entries gives
    // 2107.
    for (const Case& c : {Case{0, false, 2109}, Case{26, false, 2109}, Case{2, true, 2107}}) {
        CEngraveSetup setup = SetupFor({h});
        // Overrides the count of 1 that SetupFor derived from its list, so the record claims more
        // or fewer files than it was given.
        setup.wFileCount = c.count;
        if (c.emptyEntry)
            setup.hFiles[1] = nullptr;
        // Forgets the calls of the case before, so that the operations listed below belong to this
        // run alone.
        machine.ClearCalls();
        EXPECT_EQ(0, TRVEN8IO_EngraveAllFiles(&setup, kContext)) << c.count;
        EXPECT_EQ(c.error, TRVERROR_GetLastError()) << c.count;
        // Other operations may occur; only homing, row output and starting up are ruled out.
        for (const std::string& operation : machine.Operations()) {
            EXPECT_NE("GoHome", operation);
            EXPECT_NE("RXA_DoOneRow", operation);
            EXPECT_NE("StartingUp", operation);
        }
        // A refused run must leave no job behind, otherwise the next case would be turned away
        // because a job exists.
        EXPECT_EQ(nullptr, en8io::State().job);
        TRVERROR_ClearError();
    }
}

TEST_F(InterfaceTest, ZeroRepetitionsRunOnceAndAreStoredAsOne)
{
    StartEngine();
    HDWSETUP_SetSetupValue(34, 0.0);
    HTRV h = PatternSeparation("C:\\ONCE.SEP");
    CEngraveSetup setup = SetupFor({h});
    EXPECT_EQ(1, TRVEN8IO_EngraveAllFiles(&setup, kContext)) << TRVERROR_GetLastError();
    // The corrected count is written back to the setup value, not just used for this run.
    EXPECT_EQ(1.0, HDWSETUP_GetSetupValue(34));
    // 16 rows of 1.6 mm at 10 pixels per mm, once.
    EXPECT_EQ(std::vector<double>{16.0}, ValuesOf(en8io::kMsgTotalRows));
    // Index 0 arrives twice for a single file: once in the report before the repetitions and once
    // for the one repetition.
    EXPECT_EQ((std::vector<double>{0.0, 0.0}), ValuesOf(en8io::kMsgFileIndex));
    for (const Message& message : messages)
        EXPECT_EQ(kContext, message.context);
    EXPECT_EQ(nullptr, en8io::State().job);
    EXPECT_EQ(1u, CountLines("TRVEN8IO_EngraveAllFiles finished "));
}

TEST_F(InterfaceTest, RepetitionsStepTheCalibrationValueAndRestoreIt)
{
    StartEngine();
    // Value 34 is the number of repetitions and value 35 the step added to the calibration value
    // after each: 100, then 105, then 110.
    HDWSETUP_SetSetupValue(34, 3.0);
    HDWSETUP_SetSetupValue(35, 5.0);
    HTRV h = PatternSeparation("C:\\CALIB.SEP");
    CEngraveSetup setup = SetupFor({h});
    setup.dwCalibValue = 100;
    std::vector<DWORD> atFile;
    // The value is sampled from the library's own record while the run is going on, because it is
    // back at 100 once the call returns. The test on the job keeps messages sent without a job
    // object out of the list.
    onMessage = [&atFile](const Message& message) {
        if (message.type == en8io::kMsgFileIndex && en8io::State().job != nullptr)
            atFile.push_back(en8io::State().setup->dwCalibValue);
    };
    EXPECT_EQ(1, TRVEN8IO_EngraveAllFiles(&setup, kContext)) << TRVERROR_GetLastError();
    // The total covers the repetitions: 3 × 16 rows = 48.
    EXPECT_EQ(std::vector<double>{48.0}, ValuesOf(en8io::kMsgTotalRows));
    // The report before the repetitions, then one per repetition.
    EXPECT_EQ((std::vector<DWORD>{100, 100, 105, 110}), atFile);
    // The stepping happens in the library's copy, which must be restored from 110 to the starting
    // 100.
    EXPECT_EQ(100u, en8io::State().setup->dwCalibValue);
    // The caller's record is never written.
    EXPECT_EQ(100u, setup.dwCalibValue);
}

TEST_F(InterfaceTest, TheTestCallsRefuseMissingRecordsAndWrongMachines)
{
    InstallRecordingMachine({1, 2, 2});
    // Manual exposure is for exposers; elsewhere it only says so and succeeds.
    CEngraveSetup setup = SetupFor({});
    EXPECT_EQ(1, TRVEN8IO_ExposeManuell(&setup, kContext));
    EXPECT_EQ(1u, CountLines("exposing only at ZEB possible "));
    EXPECT_EQ(0, TRVEN8IO_ShotFokusringe(nullptr, kContext));
    EXPECT_EQ(0, TRVEN8IO_ShotPowerringe(nullptr, kContext));
    EXPECT_EQ(1u, CountLines("TRVEN8IO_ShotFokusringe() no pointer to ring data "));
    EXPECT_EQ(1u, CountLines("TRVEN8IO_ShotPowerringe() no pointer to ring data "));
    // Power rings only on plotters.
    TRVRingTestRecord rings{};
    // The ring record is there this time, so the call gets past the null check and is refused for
    // the machine: group 2 is not a plotter.
    EXPECT_EQ(0, TRVEN8IO_ShotPowerringe(&rings, kContext));
    EXPECT_EQ(2008u, TRVERROR_GetLastError());
    EXPECT_EQ(nullptr, en8io::State().job);

    // A missing record is refused before the circumference is looked at.
    EXPECT_EQ(0, TRVEN8IO_FokusTest(nullptr, 100, kContext));
    EXPECT_EQ(1u, CountLines("TRVEN8IO_FokusTest() no pointer to SetupParameter !! "));
    // Value 20 is the lower and value 19 the upper limit of the circumference, here 300 to 1000.
    // The loop tries 299 just below, 1000.5 just above, and NaN, which must not slip through the
    // range check.
    HDWSETUP_SetSetupValue(20, 300.0);
    HDWSETUP_SetSetupValue(19, 1000.0);
    for (double circumference : {299.0, 1000.5, std::numeric_limits<double>::quiet_NaN()}) {
        TRVERROR_ClearError();
        setup.dbUmfang = circumference;
        EXPECT_EQ(0, TRVEN8IO_FokusTest(&setup, 100, kContext)) << circumference;
        EXPECT_EQ(4547u, TRVERROR_GetLastError()) << circumference;
    }
    // Three lines for three circumferences show that each call was refused by itself, which a
    // leftover 4547 could not prove.
    EXPECT_EQ(3u, CountLines("TRVEN8IO_FokusTest() repeat out of range "));
}

TEST_F(InterfaceTest, ExposersSkipTheRingTestsAndNeedARecordToExpose)
{
    InstallRecordingMachine({1, 5, 30});
    TRVRingTestRecord rings{};
    EXPECT_EQ(1, TRVEN8IO_ShotFokusringe(&rings, kContext));
    // A null ring record still succeeds here, so the machine is checked before the pointer; on the
    // engraver of the test above the same null gave 0.
    EXPECT_EQ(1, TRVEN8IO_ShotPowerringe(nullptr, kContext));
    // Manual exposure does run on this machine, so the record matters; the refusal is only logged
    // and leaves no error.
    EXPECT_EQ(0, TRVEN8IO_ExposeManuell(nullptr, kContext));
    EXPECT_EQ(1u, CountLines("TRVEN8IO_ExposeManuell() no pointer to SetupParameter !! "));
    EXPECT_EQ(0, TRVERROR_IsError());
}

// --- Multi-beam resolutions -------------------------------------------------------------------

// The table as the rule states it, in plain loops: for i = 1, 2, ... the smallest j in 1..i with
// i × trunc(valves × j / i) + 1 = valves × j.
std::vector<TRVMultibeamResolution> ReferenceTable(DWORD valves, double distance, double minimum)
{
    std::vector<TRVMultibeamResolution> table;
    double last = 0.0;
    // The 64-bit counters make the products valves × j be computed in 64 bits too, so they cannot
    // overflow a DWORD.
    for (unsigned long long i = 1;; ++i) {
        const double resolution = static_cast<double>(i) / distance;
        // The resolution grows with i, so the first value above 100 ends the search. With a
        // distance of 0.473301055 that is i = 48, about 101.4.
        if (resolution > 100.0 || table.size() >= 254)
            break;
        bool found = false;
        // The condition says that valves × j leaves remainder 1 when divided by i, which some j
        // can meet only if i and valves share no factor. With 160 valves, i = 7 is met by j = 6,
        // since 960 = 7 × 137 + 1; i = 2 fails because every product is even; i = 1 fails because
        // a division by 1 leaves no remainder.
        for (unsigned long long j = 1; j <= i && !found; ++j)
            found = i * ((valves * j) / i) + 1 == valves * j;
        if (found && resolution >= minimum && resolution > last) {
            table.push_back({resolution, static_cast<DWORD>(i)});
            last = resolution;
        }
    }
    return table;
}

TEST_F(InterfaceTest, TheResolutionTableListsTheCoprimeFactorsFromTheMinimumUp)
{
    constexpr DWORD kValves = 160;
    constexpr double kDistance = 0.473301055;
    struct Case {
        LONG group;
        LONG type;
        double minimum;
    };
    // The minimum depends on the machine and decides where the table starts. At this distance a
    // minimum of 5 begins with factor 3 (6.3), 10 with factor 7 (14.8) and 30 with factor 17
    // (35.9); 5 and 15 are skipped because they share the factor 5 with 160.
    for (const Case& c : {Case{2, 2, 5.0}, Case{4, 24, 30.0}, Case{5, 37, 10.0}}) {
        SCOPED_TRACE(c.type);
        InstallRecordingMachine({1, c.group, c.type});
        // A null table asks only for the count, which the caller uses to size the array for the
        // second call.
        const DWORD count = TRVEN8IO_GenerateMultibeamResolutions(nullptr, kValves, kDistance);
        // One entry more than needed, filled with marks, so that a write past the reported count
        // is noticed.
        std::vector<TRVMultibeamResolution> table(count + 1, TRVMultibeamResolution{-1.0, 0xDEAD});
        ASSERT_EQ(count, TRVEN8IO_GenerateMultibeamResolutions(table.data(), kValves, kDistance));
        ASSERT_GT(count, 0u);
        EXPECT_LE(count, 254u);
        // Nothing written past the count.
        EXPECT_EQ(0xDEADu, table[count].dwFactor);
        // Drops the marked entry, leaving just the results to compare.
        table.pop_back();
        const std::vector<TRVMultibeamResolution> expected = ReferenceTable(kValves, kDistance, c.minimum);
        ASSERT_EQ(expected.size(), table.size());
        double last = 0.0;
        for (size_t k = 0; k < table.size(); ++k) {
            const TRVMultibeamResolution& entry = table[k];
            // Checked apart from the gcd below, which would accept factor 1, since gcd(1, 160) is
            // 1.
            EXPECT_NE(1u, entry.dwFactor);
            EXPECT_EQ(1u, std::gcd(entry.dwFactor, kValves)) << entry.dwFactor;
            EXPECT_GE(entry.dbResolution, c.minimum);
            EXPECT_LE(entry.dbResolution, 100.0);
            EXPECT_GT(entry.dbResolution, last);
            // Compared exactly: both sides are the same division of the same two numbers, so no
            // rounding tolerance is needed.
            EXPECT_EQ(static_cast<double>(entry.dwFactor) / kDistance, entry.dbResolution);
            EXPECT_EQ(expected[k].dwFactor, entry.dwFactor);
            last = entry.dbResolution;
        }
        EXPECT_EQ(0, TRVERROR_IsError());
    }
}

// With a single valve j = 1 fits every factor from 2 up, so only the minimum and the size limit
// shape the table. It starts at 100 / 20 = 5.0, which still counts as reaching the minimum, and is
// full at factor 353, or 17.65, long before the limit of 100.
TEST_F(InterfaceTest, TheResolutionTableStopsAt254Entries)
{
    InstallRecordingMachine({1, 2, 2});
    // 20 mm: factors 100 to 2000 qualify, far more than the table holds.
    EXPECT_EQ(254u, TRVEN8IO_GenerateMultibeamResolutions(nullptr, 1, 20.0));
    EXPECT_EQ(ReferenceTable(1, 20.0, 5.0).size(), 254u);
}

TEST_F(InterfaceTest, AWrongValveDistanceIsRefusedWithANotice)
{
    InstallRecordingMachine({1, 4, 24});
    for (double distance : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(),
                            std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(distance);
        TRVERROR_ClearError();
        // The window recorder keeps the calls of earlier distances, so only those from this index
        // on may count as this case's notice.
        const size_t before = window.Calls().size();
        TRVMultibeamResolution table[4] = {};
        EXPECT_EQ(0u, TRVEN8IO_GenerateMultibeamResolutions(table, 160, distance));
        EXPECT_EQ(2109u, TRVERROR_GetLastError());
        // The caller's table must stay as it was when the distance is refused.
        EXPECT_EQ(0u, table[0].dwFactor);
        bool notice = false;
        // Looks for a show call with message 3019, the one under which ShowTimedNotice displays
        // its text.
        const auto calls = window.Calls();
        for (size_t k = before; k < calls.size(); ++k)
            notice = notice || (calls[k].kind == testing_support::HwViewCall::Kind::kShow && calls[k].messageId == 3019);
        EXPECT_TRUE(notice);
    }
    // One line for each of the four distances, so none was let through unnoticed.
    EXPECT_EQ(4u, CountLines("TRVEN8IO_GenerateMultibeamResolutions ValveDistance is wrong "));
}

// An empty result counts as a failure and not as a table of length 0. With no valves each product
// valves × j is 0, while the other side of the condition is i × 0 + 1 = 1, so no factor can pass.
TEST_F(InterfaceTest, NoQualifyingFactorGivesANoticeAnd2109)
{
    InstallRecordingMachine({1, 2, 2});
    // No factor is coprime with a valve count of 0.
    EXPECT_EQ(0u, TRVEN8IO_GenerateMultibeamResolutions(nullptr, 0, 0.473301055));
    EXPECT_EQ(2109u, TRVERROR_GetLastError());
    EXPECT_EQ(1u, CountLines(" in GenerateMultibeamResolutions no valid entrys to calculate x-resolutions table"));
}

}  // namespace
}  // namespace en8io_test
