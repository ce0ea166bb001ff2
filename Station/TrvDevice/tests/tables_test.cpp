// The model tables and the resolution of the machine type: from the device name of the setup
// store while no machine object exists, from the machine object while one does.
#include "Station/trvdriver_pc/tests/DriverTest.h"

#include <string>

#include "Station/TrvDevice/CheckString.h"
#include "Station/trvdriver_pc/TrvDriver.h"

namespace trvdev32_test {
namespace {

using trvdriver_test::DriverTest;
using trvdriver_test::SetDeviceName;

// Checks the lookup from model name to machine record at two levels. The lower tests compare the
// engraving and scanning tables row by row with the lists here and try names that must not match.
// The upper ones go through the resolver, which asks the driver's machine object first and falls
// back to the device name in the setup store. A name that is not found gives the record {0, 7, 0},
// and the tests preset their output with other values where they must prove that it was written.
struct Model {
    const char* name;
    WORD series;
    LONG group;
    LONG type;
};

// The rows each table must give, in the tables' order.
const Model kEngraving[] = {
        {"KO7000", 1, 2, 2},
        {"QQV7000", 1, 2, 3},
        {"KOR8002", 2, 2, 14},
        {"KOR8003", 2, 2, 15},
        {"KOR8012", 2, 2, 16},
        {"KOR8013", 2, 2, 17},
        {"KOR8022", 2, 2, 18},
        {"KOR8023", 2, 2, 19},
        {"KOR9232", 2, 4, 35},
        {"KOR9212", 2, 2, 39},
        {"KOR9112_EL8000", 2, 2, 38},
        {"KOR9112R_EL8000", 2, 2, 41},
        {"KOR9113_EL8000", 2, 2, 38},
        {"KOR9113R_EL8000", 2, 2, 41},
        {"KOR7000R8000Upgr", 2, 2, 42},
        {"KOR9312_EL8000", 2, 2, 40},
        {"KOR9313_EL8000", 2, 2, 40},
        {"KOX8002", 2, 3, 20},
        {"KOX8003", 2, 3, 21},
        {"KOX8012", 2, 3, 22},
        {"KOX8013", 2, 3, 23},
        {"KOX80MB", 2, 4, 24},
        {"KOX8002M", 2, 4, 24},
        {"KOX8003M", 2, 4, 25},
        {"KOX8102M", 2, 4, 26},
        {"KOX8103M", 2, 4, 27},
        {"ZEB8000", 2, 5, 28},
        {"ZEB8002", 2, 5, 29},
        {"ZEB8003", 2, 5, 30},
        {"ZEB8102", 2, 5, 31},
        {"ZEB8103", 2, 5, 32},
        {"CERZEB8001", 2, 6, 34},
        {"PANVEX", 2, 6, 33},
        {"GFE8131", 2, 6, 37},
        {"WRP70x1", 1, 1, 5},
        {"WRP70x2", 1, 1, 6},
        {"WRP8001", 2, 1, 11},
        {"WRP8002", 2, 1, 12},
        {"WRP8011", 2, 1, 13},
        {"FZ7001", 1, 1, 7},
        {"FZ7002", 1, 1, 8},
};
// Every scanning record has group 0, also for the WRP and FZ names that carry group 1 in the
// engraving list. WDS7000 and WDS7010 share type 4, so a type does not lead back to a single name.
const Model kScanning[] = {
        {"WDS7000", 1, 0, 4},
        {"WDS7010", 1, 0, 4},
        {"WDS8001", 2, 0, 9},
        {"WDS8011", 2, 0, 10},
        {"WRP70x1", 1, 0, 5},
        {"WRP70x2", 1, 0, 6},
        {"WRP8001", 2, 0, 11},
        {"WRP8002", 2, 0, 12},
        {"WRP8011", 2, 0, 13},
        {"FZ7001", 1, 0, 7},
        {"FZ7002", 1, 0, 8},
};

::testing::AssertionResult Gives(WORD series, LONG group, LONG type, const TRVMachineType& got)
{
    if (got.series == series && got.group == group && got.type == type)
        return ::testing::AssertionSuccess();
    // Puts the received record into the failure text, which EXPECT_TRUE alone could not show.
    return ::testing::AssertionFailure() << "(" << got.series << ", " << got.group << ", " << got.type << ")";
}

TEST(ModelTablesTest, EveryNameGivesItsRowsRecordInTableOrder)
{
    int count = 0;
    const trvdev32::EngraverModel* engravers = trvdev32::EngraverModels(&count);
    // Has to stop the test on a mismatch, because the loop indexes the expected list with the
    // table's own count.
    ASSERT_EQ(static_cast<int>(std::size(kEngraving)), count);
    CCheckString check;
    for (int i = 0; i < count; ++i) {
        const Model& want = kEngraving[i];
        SCOPED_TRACE(want.name);
        // Comparing by index pins the order of the rows, while the lookup below checks that the
        // name leads to the record of the same row.
        EXPECT_STREQ(want.name, engravers[i].name);
        TRVMachineType got{};
        EXPECT_EQ(1, check.MapEngraverName(want.name, &got));
        EXPECT_TRUE(Gives(want.series, want.group, want.type, got));
    }
    // Writes the scanning table's length into the same count, which must then be compared again
    // before the second loop.
    const trvdev32::ScannerModel* scanners = trvdev32::ScannerModels(&count);
    ASSERT_EQ(static_cast<int>(std::size(kScanning)), count);
    for (int i = 0; i < count; ++i) {
        const Model& want = kScanning[i];
        SCOPED_TRACE(want.name);
        EXPECT_STREQ(want.name, scanners[i].name);
        TRVMachineType got{};
        EXPECT_EQ(1, check.MapScannerName(want.name, &got));
        EXPECT_TRUE(Gives(want.series, 0, want.type, got));
    }
}

TEST(ModelTablesTest, OnlyTheExactWholeNameMatches)
{
    // Near misses of real entries: other case, a space before or after, one character too many or
    // too few, and a capital X in WRP70X1 where the table has a small one. Cutting, trimming or
    // folding case in the lookup would let one of them through.
    const char* const notFound[] = {
        "kor8002", "KOR8002 ", "KOR80021", " KOR8002", "KOR800", "", "Record Station",
        "WRP70X1", "ABCDEFGHIJKLMNOPQRSTUVWXY", "KOR7000R8000UpgrXXXXXXXXXX",
    };
    CCheckString check;
    for (const char* name : notFound) {
        SCOPED_TRACE(name);
        // Starts from a record no failed lookup may leave, so {0, 7, 0} shows that the output is
        // written on failure too.
        TRVMachineType got{1, 1, 1};
        EXPECT_EQ(0, check.MapEngraverName(name, &got));
        EXPECT_TRUE(Gives(0, 7, 0, got));
        got = {1, 1, 1};
        EXPECT_EQ(0, check.MapScannerName(name, &got));
        EXPECT_TRUE(Gives(0, 7, 0, got));
    }
    TRVMachineType got{1, 1, 1};
    // A null name is treated like an unknown one and still fills the output.
    EXPECT_EQ(0, check.MapEngraverName(nullptr, &got));
    EXPECT_TRUE(Gives(0, 7, 0, got));
    // The output pointer may be null on either result; the return value alone then tells whether
    // the name was found.
    EXPECT_EQ(0, check.MapScannerName(nullptr, nullptr));
    EXPECT_EQ(1, check.MapEngraverName("KO7000", nullptr));
}

TEST(ModelTablesTest, NamesSharingATypeAndNamesOfOneSideOnly)
{
    struct Case {
        const char* name;
        bool scanningSide;
        BOOL found;
        TRVMachineType record;
    };
    // KOR9113_EL8000 shares type 38 with KOR9112_EL8000, and KOX8002M shares 24 with KOX80MB.
    // WRP8001 is found on both sides and differs only in its group, 1 against 0, while WDS8001 and
    // KO7000 each exist on one side only.
    const Case cases[] = {
        {"KOR9113_EL8000", false, 1, {2, 2, 38}}, {"KOX8002M", false, 1, {2, 4, 24}},
        {"KOR9232", false, 1, {2, 4, 35}},        {"KOR9212", false, 1, {2, 2, 39}},
        {"WRP8001", false, 1, {2, 1, 11}},        {"WRP8001", true, 1, {2, 0, 11}},
        {"WDS8001", false, 0, {0, 7, 0}},         {"WDS8001", true, 1, {2, 0, 9}},
        {"KO7000", true, 0, {0, 7, 0}},
    };
    CCheckString check;
    for (const Case& c : cases) {
        // The side belongs in the trace because the same name occurs once for each of them.
        SCOPED_TRACE(std::string(c.name) + (c.scanningSide ? " scanning" : " engraving"));
        TRVMachineType got{};
        EXPECT_EQ(c.found, c.scanningSide ? check.MapScannerName(c.name, &got) : check.MapEngraverName(c.name, &got));
        EXPECT_TRUE(Gives(c.record.series, c.record.group, c.record.type, got));
    }
}

class ResolveTest : public DriverTest {};

TEST_F(ResolveTest, WithoutAMachineTheSetupStoresDeviceNameDecides)
{
    struct Case {
        const char* device;
        BOOL engraving;
        TRVMachineType engraver;
        BOOL scanning;
        TRVMachineType scanner;
    };
    // The four kinds of outcome: found for engraving only, on both sides, for scanning only, and
    // on neither. The last name has exactly 25 letters and so fills the store's limit without
    // passing it.
    const Case cases[] = {
        {"KOR9312_EL8000", 1, {2, 2, 40}, 0, {0, 7, 0}},
        {"WRP8001", 1, {2, 1, 11}, 1, {2, 0, 11}},
        {"WDS7000", 0, {0, 7, 0}, 1, {1, 0, 4}},
        {"KOR8002 ", 0, {0, 7, 0}, 0, {0, 7, 0}},
        // The store hands out at most 25 characters: a longer name never matches a shorter entry.
        {"KOR9112_EL8000___________X", 0, {0, 7, 0}, 0, {0, 7, 0}},
        {"ABCDEFGHIJKLMNOPQRSTUVWXY", 0, {0, 7, 0}, 0, {0, 7, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        SetDeviceName(c.device);
        TRVMachineType got{9, 9, 9};
        // The first argument chooses the side, 0 for engraving and 1 for scanning. Both are asked
        // under the same stored name, with the output preset anew in between.
        EXPECT_EQ(c.engraving, trvdev32::ResolveMachineType(0, &got));
        EXPECT_TRUE(Gives(c.engraver.series, c.engraver.group, c.engraver.type, got));
        got = {9, 9, 9};
        EXPECT_EQ(c.scanning, trvdev32::ResolveMachineType(1, &got));
        EXPECT_TRUE(Gives(c.scanner.series, c.scanner.group, c.scanner.type, got));
        // Ends this case's use of the setup store before the next name is set.
        HDWSETUP_CleanUpDLL();
    }
}

TEST_F(ResolveTest, TheDefaultDeviceIsNoMachine)
{
    // No device name is set, so this covers the store's own default, which must fail like an
    // unknown name.
    TRVMachineType got{9, 9, 9};
    EXPECT_EQ(0, trvdev32::ResolveMachineType(0, &got));
    EXPECT_TRUE(Gives(0, 7, 0, got));
}

TEST_F(ResolveTest, AMachineObjectAnswersOnBothSidesUntilCleared)
{
    // The stored name and the machine disagree: WDS7000 is a scanner with {1, 0, 4}, the machine
    // created next is an engraver with {1, 2, 2}.
    SetDeviceName("WDS7000");
    ASSERT_EQ(1, TRVDRIVER_InitMaschinenType(1, 2, 2, 1));
    TRVMachineType got{};
    // The machine's record comes back unchanged for the scanning side too, although no scanning
    // row has group 2; with a machine present the tables are not consulted.
    EXPECT_EQ(1, trvdev32::ResolveMachineType(1, &got));
    EXPECT_TRUE(Gives(1, 2, 2, got));
    EXPECT_EQ(1, trvdev32::ResolveMachineType(0, &got));
    EXPECT_TRUE(Gives(1, 2, 2, got));

    ASSERT_EQ(1, TRVDRIVER_ClearMaschinenType());
    // With the machine gone the name decides again: scanning finds {1, 0, 4}, and engraving fails
    // because WDS7000 has no row there.
    EXPECT_EQ(1, trvdev32::ResolveMachineType(1, &got));
    EXPECT_TRUE(Gives(1, 0, 4, got));
    EXPECT_EQ(0, trvdev32::ResolveMachineType(0, &got));
}

}  // namespace
}  // namespace trvdev32_test
