// The machine type and the predicates of the facade before any machine object exists (from the
// device name of the setup store), and while one does (from its record).
#include "Station/TrvDevice/tests/FacadeTest.h"

#include <array>
#include <string>

namespace trvdev32_test {
namespace {

using Predicate = BOOL (*)();

// The predicates in the order of the table below.
const std::array<std::pair<const char*, Predicate>, 19> kPredicates = {{
    {"MaschineIstScanner", &TRVDEVIC_MaschineIstScanner},
    {"MaschineIstPlotter", &TRVDEVIC_MaschineIstPlotter},
    {"MaschineIstStandardKOX", &TRVDEVIC_MaschineIstStandardKOX},
    {"MaschineIstBelichter", &TRVDEVIC_MaschineIstBelichter},
    {"MaschineIstMultiBeam", &TRVDEVIC_MaschineIstMultiBeam},
    {"MaschineIstZEB", &TRVDEVIC_MaschineIstZEB},
    {"MaschineIstMultiBeamKOX", &TRVDEVIC_MaschineIstMultiBeamKOX},
    {"MaschineIstFlexoZEB", &TRVDEVIC_MaschineIstFlexoZEB},
    {"MaschineIstCerZEB", &TRVDEVIC_MaschineIstCerZEB},
    {"MaschineIstFlexoKOR", &TRVDEVIC_MaschineIstFlexoKOR},
    {"MaschineIstKOR91xx_EL8000", &TRVDEVIC_MaschineIstKOR91xx_EL8000},
    {"MaschineIstKOR93xx_EL8000", &TRVDEVIC_MaschineIstKOR93xx_EL8000},
    {"MaschineIstKOR91xxR_EL8000", &TRVDEVIC_MaschineIstKOR91xxR_EL8000},
    {"MaschineIstKOR7000R8000Upgr", &TRVDEVIC_MaschineIstKOR7000R8000Upgr},
    {"Is8000", &TRVDEVIC_Is8000},
    {"IsGalvanoScreenPossible", &TRVDEVIC_IsGalvanoScreenPossible},
    {"IstSpindelVorne", &TRVDEVIC_IstSpindelVorne},
    {"DevReadyValidWhenDrumStand", &TRVDEVIC_DevReadyValidWhenDrumStand},
    {"MaschineIstDEV9000", &TRVDEVIC_MaschineIstDEV9000},
}};

// One row of the expected results: the name put into the setup store and everything the facade
// must derive from it. For WRP8001 the answers hold a 1 at places 1, 2, 15, 17 and 18, which are
// Scanner, Plotter, Is8000, SpindelVorne and DevReadyValidWhenDrumStand. A predicate added to the
// table above needs a further digit in each row at the same place.
struct Expected {
    const char* device;
    WORD type;
    LONG group;
    // The predicates in kPredicates' order, as a string of 0 and 1.
    const char* answers;
};

//                                        Scanner, Plotter, StandardKOX, Belichter, MultiBeam,
//                                        ZEB, MultiBeamKOX, FlexoZEB, CerZEB, FlexoKOR, 91xx,
//                                        93xx, 91xxR, Upgr, Is8000, Galvano, SpindelVorne,
//                                        DevReadyValidWhenDrumStand, DEV9000
const Expected kDevices[] = {
    {"KO7000", 2, 2, "0000000000000000110"},
    {"WRP8001", 11, 1, "1100000000000010110"},
    {"KOR9232", 35, 4, "0001101000000010110"},
    {"KOR9312_EL8000", 40, 2, "0000000000110010110"},
    {"KOR9112R_EL8000", 41, 2, "0000000000101010110"},
    {"KOR7000R8000Upgr", 42, 2, "0000000000000110110"},
    {"WRP70x2", 6, 1, "1100000000000000010"},
    {"FZ7002", 8, 1, "1100000000000000010"},
    {"WDS7000", 4, 0, "1000000000000000100"},
    {"KOX8002", 20, 3, "0011000000000011110"},
    {"KOX8003M", 25, 4, "0001101000000011110"},
    {"ZEB8000", 28, 5, "0000110000000010110"},
    {"PANVEX", 33, 6, "0000110100000010110"},
    {"CERZEB8001", 34, 6, "0000110010000010110"},
    {"GFE8131", 37, 6, "0000110001000010110"},
    // Found in neither table: type 0, group 7, and only the two predicates that answer 1 then.
    {"Record Station", 0, 7, "0000000000000000110"},
    {"KOR8002 ", 0, 7, "0000000000000000110"},
};

class PredicatesTest : public FacadeTest {};

// No machine is created here, so each answer must follow the name just stored. WRP8001 stands in
// both model tables, with group 1 as an engraver and 0 as a scanner; the expected 1 shows that the
// engraving side is asked first. WDS7000 is known only to the scanning side and so gives group 0.
TEST_F(PredicatesTest, BeforeAMachineExistsTheDeviceNameAnswers)
{
    for (const Expected& expected : kDevices) {
        ChangeDevice(expected.device);
        EXPECT_EQ(expected.type, TRVDEVIC_GetMaschinenType()) << expected.device;
        EXPECT_EQ(expected.group, TRVDEVIC_GetMaschinenGruppe()) << expected.device;
        std::string answers;
        // Only an answer of exactly 1 counts as yes, any other value becomes a 0. Collecting the
        // digits first lets a single comparison show all the wrong predicates of a device at once.
        for (const auto& predicate : kPredicates)
            answers += predicate.second() == 1 ? '1' : '0';
        EXPECT_EQ(expected.answers, answers) << expected.device;
    }
}

TEST_F(PredicatesTest, AMachineObjectAnswersWhateverTheSetupNames)
{
    // The stored name and the machine's record disagree on purpose: the name stands for type 11 in
    // group 1, the record for type 20 in group 3. Each answer therefore tells which source it came
    // from.
    ChangeDevice("WRP8001");
    InstallRecordingMachine({2, 3, 20});
    EXPECT_EQ(20, TRVDEVIC_GetMaschinenType());
    EXPECT_EQ(3, TRVDEVIC_GetMaschinenGruppe());
    EXPECT_EQ(0, TRVDEVIC_MaschineIstScanner());
    EXPECT_EQ(0, TRVDEVIC_MaschineIstPlotter());
    EXPECT_EQ(1, TRVDEVIC_MaschineIstStandardKOX());
    EXPECT_EQ(1, TRVDEVIC_IsGalvanoScreenPossible());
    // Removes the machine directly in the driver, without a facade call, so the facade has to look
    // at the driver's state anew each time and may not keep the old record.
    trvdriver::State().Clear();
    // Deleted again: the setup store answers.
    EXPECT_EQ(11, TRVDEVIC_GetMaschinenType());
    EXPECT_EQ(1, TRVDEVIC_MaschineIstScanner());
}

// The name has a row in the engraving table, type 35, so the facade passes it on and it is the
// driver that refuses the type. The error is the same 2008 as for an unknown name; the log line
// tells the two apart, and no half-made device may stay behind.
TEST_F(PredicatesTest, AMultiBeamEngraverIsFoundButHasNoMachineClass)
{
    ChangeDevice("KOR9232");
    EXPECT_EQ(0, TRVDEVIC_InitEngraver(1));
    EXPECT_EQ(2008u, TRVERROR_GetLastError());
    EXPECT_EQ(1u, CountLines("InitMaschinenType() this maschine type is not valid"));
    EXPECT_EQ(nullptr, trvdriver::State().device);
}

TEST_F(PredicatesTest, AnUnknownDeviceFailsBothInitialisations)
{
    // Names match by case, so this lower-case spelling is unknown to both tables and the facade
    // gives up before it reaches the driver.
    ChangeDevice("kor8002");
    EXPECT_EQ(0, TRVDEVIC_InitEngraver(1));
    EXPECT_EQ(2008u, TRVERROR_GetLastError());
    // Clears the first 2008, so that the second one must come from the scanner call and is not
    // left over.
    TRVERROR_ClearError();
    EXPECT_EQ(0, TRVDEVIC_InitScanner(1));
    EXPECT_EQ(2008u, TRVERROR_GetLastError());
    EXPECT_TRUE(LogHoldsInOrder({"TRVDRIVER_InitEngraver this maschine type is not valid ",
                                 "TRVDRIVER_InitScanner this maschine type is not valid"}));
    // The driver was never asked to create a machine.
    EXPECT_EQ(0u, CountLines("InitMaschinenType "));
}

TEST_F(PredicatesTest, TheScannerSideInitialisesAPlotterScannerAsAScanner)
{
    // This name has a row on each side, {1, 1, 5} for engraving and {1, 0, 5} for scanning. Group
    // 0 in the driver's record proves that the scanning row was used.
    ChangeDevice("WRP70x1");
    ASSERT_EQ(1, TRVDEVIC_InitScanner(1));
    TRVMachineType type{};
    // The record is read from the driver itself, since the facade's own answers could also come
    // from the setup store.
    ASSERT_EQ(1, TRVDRIVER_GetMaschinenType(&type));
    EXPECT_EQ(1, type.series);
    EXPECT_EQ(0, type.group);
    EXPECT_EQ(5, type.type);
    EXPECT_EQ(1u, CountLines("Konstruktor CHwWRP7001 "));
    EXPECT_EQ(1, TRVDEVIC_ClearMaschinenType());
}

}  // namespace
}  // namespace trvdev32_test
