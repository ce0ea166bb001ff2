// The setup store's values: defaults of a fresh registry, value forms, sections, lists,
// write-back and bounds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "Station/StationUIBase/tests/ProfileFiles.h"
#include "Station/hwconf32/tests/SetupFixture.h"
#include "Station/trverr32/Trverr32.h"
#include "platform/win32/File.h"

namespace {

using hwconf32_test::Store;
using hwconf32_test::Stored;
using hwconf32_test::StoredType;

// Drives the exported HDWSETUP_ functions and checks both what they return and what lands in the
// registry. A test seeds registry texts with the helper Store(section, name, text), calls exports
// by index or by name, and compares the text that Stored reads back. The exports work through one
// store object, which hwconf32::Store() creates on demand and HDWSETUP_CleanUpDLL destroys. Some
// values are fixed when that object is built and others are read anew on a call, so seeding before
// or after the first use is part of what a test checks.
constexpr const char* kRecord = "Record Station";
constexpr const char* kGlobal = "1GlobalSettings";

// "v;v;...;v": `count` elements of the same text.
std::string Repeated(const char* element, int count)
{
    // The separator goes before each element but the first, so Repeated("0.00000", 3) ends without
    // a ";" and a count of 0 gives an empty text. Callers that put elements in front supply the
    // joining ";" themselves.
    std::string text;
    for (int i = 0; i < count; ++i)
        text += (i > 0 ? ";" : "") + std::string(element);
    return text;
}

// Log lines of the levels 4 and 8 go to the default log file while the test runs.
void LogDiagnostics() { station_test::SetUserValue("Software\\TarvoTrv\\TraceScope\\LOGData", "Level", "44"); }

// Takes the log as it stands at the call, so tests read it after the last export whose message
// they count.
std::string LogText() { return station_test::ReadWhole(station_test::DriveFile('c', "TEMP/TRVSERV.TSC")); }

int CountOf(const std::string& text, const std::string& part)
{
    int count = 0;
    // The search resumes one character after each hit, so overlapping hits count too: "aa" is
    // found twice in "aaa".
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

class SetupValuesTest : public hwconf32_test::SetupTest {};

TEST_F(SetupValuesTest, AFreshRegistryGivesTheDefaults)
{
    struct Case {
        int index;
        double value;
    } values[] = {{0, 450}, {13, 1207.5}, {28, -90}, {6, 0.4733}, {79, 30000}, {76, 0}, {86, 1000}, {54, 0}};
    for (const auto& c : values)
        EXPECT_DOUBLE_EQ(c.value, HDWSETUP_GetSetupValue(c.index)) << c.index;

    char text[256] = {};
    EXPECT_EQ(3, HDWSETUP_GetSetupValueEx(12, text, sizeof text));
    EXPECT_STREQ("XYZ", text);
    EXPECT_EQ(7, HDWSETUP_GetSetupValueEx(96, text, sizeof text));
    EXPECT_STREQ("0.0.0.0", text);

    char device[32] = {};
    HDWSETUP_GetDevice(device, sizeof device);
    EXPECT_STREQ(kRecord, device);
    HDWSETUP_GetOpticalDrive(text, sizeof text);
    EXPECT_STREQ("HP", text);
    HDWSETUP_GetMOController(text, sizeof text);
    EXPECT_STREQ("ADAPTEC", text);
    // Mode 1 is expected while the device has its default name; SectionsFollowTheDeviceOfTheTable
    // expects 0 once the device has another name.
    EXPECT_EQ(1, HDWSETUP_GetEmulationMode());
    EXPECT_TRUE(HDWSETUP_IsEmulation());
    EXPECT_EQ(0, HDWSETUP_GetExternalRotationAngle());
    EXPECT_EQ(500, HDWSETUP_GetCurrVersion());
    EXPECT_EQ(0, HDWSETUP_IsNetwork());
    EXPECT_EQ(0, HDWSETUP_GetRealtimeDelay());
    EXPECT_EQ(0, HDWSETUP_GetWarningLevel());
    EXPECT_EQ(0, HDWSETUP_GetLanguage());
    EXPECT_TRUE(HDWSETUP_IsMeasureMM());
    EXPECT_TRUE(HDWSETUP_IsResolutionMM());
    EXPECT_EQ(0, HDWSETUP_IsCalibrationModeOn());
    EXPECT_EQ(1, HDWSETUP_GetOperatorMode());
    EXPECT_DOUBLE_EQ(0, HDWSETUP_GetExposingSpeed(0));
    EXPECT_EQ(TRUE, HDWSETUP_InitDLL());
    MSG message{};
    EXPECT_FALSE(HDWSETUP_PreTranslateMessage(&message));
    HDWSETUP_OnIdle();
}

TEST_F(SetupValuesTest, TheDefaultPathFallsBackWhileItIsMissing)
{
    char path[MAX_PATH];
    HDWSETUP_GetDefaultPath(path, sizeof path);
    EXPECT_STREQ("C:\\", path);
    // Once the folder exists, the same call gives "C:\PATT\" instead of the root. The assertion
    // stops the test if the folder can't be made, because the next check depends on it.
    ASSERT_TRUE(CreateDirectory("C:\\PATT", nullptr));
    HDWSETUP_GetDefaultPath(path, sizeof path);
    EXPECT_STREQ("C:\\PATT\\", path);
    // The value is read anew on every call.
    Store(kGlobal, "Path", "C:\\DESIGNS\\");
    // "C:\DESIGNS\" was never created, so the result drops back to the root although the earlier
    // folder still exists.
    HDWSETUP_GetDefaultPath(path, sizeof path);
    EXPECT_STREQ("C:\\", path);
}

TEST_F(SetupValuesTest, SettersWriteAtOnceWhateverTheSwitch)
{
    // With write-back off, and the registry read before any cleanup, a text found below can only
    // come from the setter itself.
    hwconf32::SetWriteBackSwitch(FALSE);
    HDWSETUP_SetSetupValue(34, 7);
    // Numbers are stored as text with five decimals, whatever their size.
    EXPECT_EQ("7.00000", Stored(kRecord, "CalibrateRepCount"));
    EXPECT_EQ(REG_SZ, StoredType(hwconf32_test::SettingsKey(kRecord), "CalibrateRepCount"));
    char text[64] = {};
    // This 7 is the length of "7.00000"; it equals the value only by coincidence.
    EXPECT_EQ(7, HDWSETUP_GetSetupValueEx(34, text, sizeof text));
    EXPECT_STREQ("7.00000", text);
    EXPECT_DOUBLE_EQ(7, HDWSETUP_GetSetupValue(34));

    // Index 73 lands in the global section, while 34, 6 and 72 go to the section named after the
    // device.
    HDWSETUP_SetSetupValue(73, 0);
    EXPECT_EQ("0.00000", Stored(kGlobal, "AutoConnect9000"));
    // Digits beyond the fifth decimal are lost in the stored text: 0.473301055 becomes "0.47330".
    HDWSETUP_SetSetupValue(6, 0.473301055);
    EXPECT_EQ("0.47330", Stored(kRecord, "ValveDistanceMeasuredMM"));
    // The Ex setter stores the caller's text as it is, without the five-decimal form.
    HDWSETUP_SetSetupValueEx(72, "1;2;3");
    EXPECT_EQ("1;2;3", Stored(kRecord, "DrumSpeedWaitTable"));
}

TEST_F(SetupValuesTest, ReadsSeeOtherWritersAndTextsThatAreNoNumbersReadZero)
{
    EXPECT_DOUBLE_EQ(450, HDWSETUP_GetSetupValue(0));
    Store(kRecord, "RPMMin", "275.5");
    EXPECT_DOUBLE_EQ(275.5, HDWSETUP_GetSetupValue(0));
    Store(kRecord, "RPMMin", "fast");
    // A stored text that is no number gives 0, not the default of 450. This read also takes in
    // "fast", which the last check of the test expects to find again.
    EXPECT_DOUBLE_EQ(0, HDWSETUP_GetSetupValue(0));
    // An empty stored text leaves the last text seen.
    Store(kRecord, "RPMMin", "");
    char text[16] = {};
    HDWSETUP_GetSetupValueEx(0, text, sizeof text);
    EXPECT_STREQ("fast", text);
}

TEST_F(SetupValuesTest, ListsReadTheTextOfBuildTimeAndWriteFiftyValues)
{
    // Seeded before the first export, because the list is parsed when the store is built. The
    // comma in "1,1" counts as a decimal point, giving 1.1, and an element past the end of the
    // text reads 0.
    Store(kRecord, "SmTestBeginDistanceSTEPS", "1,1;6;7");
    const double expected[] = {1.1, 6, 7, 0};
    for (int element = 0; element < 4; ++element)
        EXPECT_DOUBLE_EQ(expected[element], HDWSETUP_GetSetupArray(81, element)) << element;
    // Setting one element rewrites the whole list: the three parsed values, the new 2.5 and 46
    // zeros make 50. The first element comes back as "1.10000", with a point in place of the
    // comma.
    HDWSETUP_SetSetupArray(81, 3, 2.5);
    EXPECT_EQ("1.10000;6.00000;7.00000;2.50000;" + Repeated("0.00000", 46),
              Stored(kRecord, "SmTestBeginDistanceSTEPS"));
    // A list view keeps the values parsed when the store was built.
    Store(kRecord, "SmTestBeginDistanceSTEPS", "9");
    EXPECT_DOUBLE_EQ(1.1, HDWSETUP_GetSetupArray(81, 0));
}

TEST_F(SetupValuesTest, SectionsFollowTheDeviceOfTheTable)
{
    // The device name must be in the registry before the next line builds the store, since it
    // names the section that per-device values use.
    Store(kGlobal, "Device", "A");
    CSetup& store = hwconf32::Store();
    HDWSETUP_SetSetupValue(73, 0);
    HDWSETUP_SetSetupValue(0, 250);
    EXPECT_EQ("250.00000", Stored("A", "RPMMin"));

    store.m_Device.SetString("B");
    // The table is built again after the name changes. Index 73 is global and still reads the 0
    // written above, while index 0 now looks in section "B", finds nothing and gives its default
    // of 450, not the 250 stored under "A".
    store.BuildEntryTable();
    char device[32] = {};
    HDWSETUP_GetDevice(device, sizeof device);
    EXPECT_STREQ("B", device);
    EXPECT_DOUBLE_EQ(0, HDWSETUP_GetSetupValue(73));
    EXPECT_DOUBLE_EQ(450, HDWSETUP_GetSetupValue(0));
    EXPECT_EQ(0, HDWSETUP_GetEmulationMode());
    EXPECT_FALSE(HDWSETUP_IsEmulation());
}

TEST_F(SetupValuesTest, TwoIndexesShareOneValue)
{
    // Indexes 54 and 86 have different defaults, 0 and 1000, and these show only while nothing is
    // stored. After one write through 86, both read 5.
    EXPECT_DOUBLE_EQ(0, HDWSETUP_GetSetupValue(54));
    EXPECT_DOUBLE_EQ(1000, HDWSETUP_GetSetupValue(86));
    HDWSETUP_SetSetupValue(86, 5);
    EXPECT_DOUBLE_EQ(5, HDWSETUP_GetSetupValue(54));
    EXPECT_DOUBLE_EQ(5, HDWSETUP_GetSetupValue(86));
}

TEST_F(SetupValuesTest, FixedEntriesReadTheirForms)
{
    // These texts are stored before the first export, so the store is built from them. Each one
    // probes how its entry turns text into a number.
    Store(kGlobal, "Emulation", "5");
    Store(kGlobal, "Network", "70000");  // 16 bits of it
    Store(kGlobal, "Language", "7");
    Store(kGlobal, "Measure", "2");
    Store(kGlobal, "Resolution", "1.9");
    Store(kRecord, "RotationAngleExternalFiles", "180.7");
    Store(kRecord, "ExposeMoves", "3.9;1e12;4");
    Store(kRecord, "ExposeSMFrequence", "65537");
    EXPECT_EQ(5, HDWSETUP_GetEmulationMode());
    // 70000 - 65536 = 4464.
    EXPECT_EQ(4464, HDWSETUP_IsNetwork());
    // A language of 7 reads as 0, and the member's own text is "0" as well. The negative text set
    // further down also reads as 0.
    EXPECT_EQ(0, HDWSETUP_GetLanguage());
    EXPECT_STREQ("0", hwconf32::Store().m_Language.GetString());
    EXPECT_FALSE(HDWSETUP_IsMeasureMM());
    // "1.9" passes as 1 because the fraction is cut off; rounded to 2 it would fail like the "2"
    // of Measure.
    EXPECT_TRUE(HDWSETUP_IsResolutionMM());
    // 180.7 gives 270, the next quarter turn above it, not the nearer 180.
    EXPECT_EQ(270, HDWSETUP_GetExternalRotationAngle());
    // The fraction is cut off, not rounded: 3.9 gives 3.
    EXPECT_EQ(3, HDWSETUP_GetExposingMoves(0));
    EXPECT_EQ(0, HDWSETUP_GetExposingMoves(1));  // beyond 32 bits
    // 65537 - 65536 = 1, the low 16 bits again.
    EXPECT_EQ(1, HDWSETUP_GetExposingSMFrequence(0));
    hwconf32::Store().m_Language.SetString("-1");
    EXPECT_EQ(0, HDWSETUP_GetLanguage());

    // The values with a re-read see another writer.
    Store(kGlobal, "Delay", "4321");
    Store(kGlobal, "Level", "3");
    Store(kGlobal, "CalibrationModeOn", "1");
    EXPECT_EQ(4321, HDWSETUP_GetRealtimeDelay());
    EXPECT_EQ(3, HDWSETUP_GetWarningLevel());
    EXPECT_EQ(1, HDWSETUP_IsCalibrationModeOn());
}

TEST_F(SetupValuesTest, DeviceNamesAreCutOnceAndCopiedAsByStrncpy)
{
    // The name has 36 characters, of which the first 31 are kept.
    Store(kGlobal, "Device", "KOR9112_EL8000_WITH_A_VERY_LONG_NAME");
    char device[40];
    // The '#' fill makes any byte that the copy leaves alone visible. Bytes 31 to 39 must all turn
    // to zero, not just the first one after the name.
    std::memset(device, '#', sizeof device);
    HDWSETUP_GetDevice(device, sizeof device);
    EXPECT_EQ("KOR9112_EL8000_WITH_A_VERY_LONG", std::string(device, 31));
    for (size_t i = 31; i < sizeof device; ++i)
        EXPECT_EQ('\0', device[i]) << i;  // zero fill
    // The per-device section is the cut name too.
    HDWSETUP_SetSetupValue(0, 300);
    EXPECT_EQ("300.00000", Stored("KOR9112_EL8000_WITH_A_VERY_LONG", "RPMMin"));

    char fixed[6];
    std::memset(fixed, '#', sizeof fixed);
    // The size passed is one less than the array, so the sixth byte is a guard that must stay '#'.
    // A caller that needs a terminated text has to provide for it.
    HDWSETUP_GetDevice(fixed, 5);
    EXPECT_EQ(0, std::memcmp("KOR91#", fixed, 6));  // no terminator when the name fills it
}

TEST_F(SetupValuesTest, ADeviceNameIsNotCutInsideACharacter)
{
    // 30 ASCII characters, then a two-byte character that would end at byte 32.
    Store(kGlobal, "Device", (std::string(30, 'D') + "\xC3\xA9").c_str());
    char device[32] = {};
    HDWSETUP_GetDevice(device, sizeof device);
    // The name is 32 bytes long. A plain cut at 31 would keep the first byte of the two-byte
    // character, so the cut moves back to 30.
    EXPECT_EQ(std::string(30, 'D'), device);
}

TEST_F(SetupValuesTest, ValuesByNameWriteAtOnce)
{
    hwconf32::SetWriteBackSwitch(FALSE);
    HDWSETUP_SetCustomValue("X", 2);
    EXPECT_EQ("2.00000", Stored(kRecord, "X"));
    EXPECT_DOUBLE_EQ(2, HDWSETUP_GetCustomValue("X"));
    HDWSETUP_SetCustomValueEx("T", "text");
    char text[16] = {};
    EXPECT_EQ(4, HDWSETUP_GetCustomValueEx("T", text, sizeof text));
    EXPECT_STREQ("text", text);
    EXPECT_DOUBLE_EQ(0, HDWSETUP_GetCustomValue("Unknown"));
    // Nothing is stored under this name yet, so the list starts as zeros: two before the new value
    // and 47 after it make 50.
    HDWSETUP_SetCustomArray("ValveXYCorrectionMM", 2, -0.25);
    EXPECT_EQ("0.00000;0.00000;-0.25000;" + Repeated("0.00000", 47), Stored(kRecord, "ValveXYCorrectionMM"));
    EXPECT_DOUBLE_EQ(-0.25, HDWSETUP_GetCustomArray("ValveXYCorrectionMM", 2));

    HDWSETUP_SetRealtimeDelay(1234);
    // The delay is stored as a whole number, without the five decimals of the other setters.
    EXPECT_EQ("1234", Stored(kGlobal, "Delay"));

    HDWSETUP_SetCustomFileValue("P", "S", "K", 70000);
    // The value is cut to 16 bits before it is written, so the registry itself holds 4464 (70000 -
    // 65536).
    EXPECT_EQ("4464", station_test::UserValue("Software\\TarvoTrv\\P\\S", "K").value_or("<missing>"));
    EXPECT_EQ(4464, HDWSETUP_GetCustomFileValue("P", "S", "K", "0"));
    // With no value stored, the default text "17" is converted and returned.
    EXPECT_EQ(17, HDWSETUP_GetCustomFileValue("P", "S", "Other", "17"));
}

TEST_F(SetupValuesTest, TheStoreWritesBackChangedMembersOnlyWhileTheSwitchIsOn)
{
    // Both texts are stored before the store object is built, so its members start out equal to
    // the registry and count as unchanged.
    Store(kGlobal, "Optical", "HP");
    Store(kGlobal, "Controller", "ADAPTEC");
    // Off: a destroyed store writes nothing, a changed member included.
    hwconf32::SetWriteBackSwitch(FALSE);
    hwconf32::Store().m_Optical.SetString("CANON");
    HDWSETUP_CleanUpDLL();
    EXPECT_EQ("HP", Stored(kGlobal, "Optical"));
    EXPECT_EQ("<missing>", Stored(kGlobal, "OPMode"));

    // On: changed members and missing ones land; an unchanged member leaves another writer's value.
    hwconf32::SetWriteBackSwitch(TRUE);
    // The cleanup above destroyed the old object, so this call builds a new one that has read "HP"
    // again. "OTHER" is stored only after that build; the Controller member still holds "ADAPTEC"
    // and, being unchanged, must not overwrite it.
    hwconf32::Store().m_Optical.SetString("CANON");
    Store(kGlobal, "Controller", "OTHER");
    HDWSETUP_CleanUpDLL();
    // CurrentStore reports the object without creating one; hwconf32::Store() here would build a
    // new one.
    EXPECT_EQ(nullptr, hwconf32::CurrentStore());
    EXPECT_EQ("CANON", Stored(kGlobal, "Optical"));
    EXPECT_EQ("OTHER", Stored(kGlobal, "Controller"));
    EXPECT_EQ("1", Stored(kGlobal, "OPMode"));
    EXPECT_EQ("0.00000;0.00000;0.00000;0.00000;0.00000;0.00000;0.00000;0.00000;0.00000;0.00000",
              Stored(kRecord, "ExposeSpeedMS"));
    // The table's objects are never written back.
    EXPECT_EQ("<missing>", Stored(kRecord, "RPMMin"));
}

TEST_F(SetupValuesTest, AReplacedStoreIsTheOneTheExportsUse)
{
    auto* sheetStore = new CSetup;
    // The name is set before the table is built, so that the per-device entries belong to
    // "SheetDevice".
    sheetStore->m_Device.SetString("SheetDevice");
    sheetStore->BuildEntryTable();
    hwconf32::Store();  // the library's own, deleted by the replacement
    hwconf32::ReplaceStore(sheetStore, false);
    char device[32] = {};
    HDWSETUP_GetDevice(device, sizeof device);
    EXPECT_STREQ("SheetDevice", device);
    hwconf32::ReplaceStore(nullptr, false);  // the sheet ends: no store object any more
    EXPECT_EQ(nullptr, hwconf32::CurrentStore());
    // The test still owns this object after handing it over, and deletes it only once the library
    // has let go of it.
    delete sheetStore;
    EXPECT_EQ("Nothing", std::string(hwconf32::GetLastShownDevice()));
}

TEST_F(SetupValuesTest, BoundsReadNothingAndWriteNothing)
{
    LogDiagnostics();
    char guarded[8];
    std::memset(guarded, '#', sizeof guarded);
    // A size of 2 leaves room for one character and the terminator, yet the result is the full
    // length 3, which lets a caller notice the cut. Unlike HDWSETUP_GetDevice, this copy leaves
    // the rest of the buffer alone.
    EXPECT_EQ(3, HDWSETUP_GetSetupValueEx(12, guarded, 2));
    EXPECT_EQ('X', guarded[0]);
    EXPECT_EQ('\0', guarded[1]);
    for (int i = 2; i < 8; ++i)
        EXPECT_EQ('#', guarded[i]) << i;

    // The exports run while this array is being initialised, and the loop afterwards only
    // compares. Each entry lies just outside a limit or passes null: indexes run from 0 to 133,
    // list elements from 0 to 49.
    struct Read {
        const char* what;
        double value;
    } reads[] = {
        {"GetSetupValue(134)", HDWSETUP_GetSetupValue(134)},
        {"GetSetupValue(-1)", HDWSETUP_GetSetupValue(-1)},
        {"GetSetupArray(0, 50)", HDWSETUP_GetSetupArray(0, 50)},
        {"GetSetupArray(0, -1)", HDWSETUP_GetSetupArray(0, -1)},
        {"GetSetupArray(134, 0)", HDWSETUP_GetSetupArray(134, 0)},
        {"GetExposingSpeed(10)", HDWSETUP_GetExposingSpeed(10)},
        {"GetExposingMoves(-1)", static_cast<double>(HDWSETUP_GetExposingMoves(-1))},
        {"GetCustomArray(X, 50)", HDWSETUP_GetCustomArray("X", 50)},
        {"GetCustomValue(null)", HDWSETUP_GetCustomValue(nullptr)},
    };
    for (const Read& read : reads)
        EXPECT_EQ(0.0, read.value) << read.what;
    char text[16] = "unchanged";
    // A refused read still empties the buffer, so a caller does not go on with an old text.
    EXPECT_EQ(0, HDWSETUP_GetSetupValueEx(200, text, sizeof text));
    EXPECT_STREQ("", text);
    EXPECT_EQ(0, HDWSETUP_GetSetupValueEx(0, nullptr, 10));
    EXPECT_EQ(0, HDWSETUP_GetSetupEntry(-5, nullptr, 10));
    EXPECT_EQ(0, HDWSETUP_GetCustomValueEx(nullptr, text, sizeof text));
    EXPECT_EQ(0, HDWSETUP_GetVersionInfo(nullptr, 10));
    HDWSETUP_GetDevice(nullptr, 30);
    HDWSETUP_GetDefaultPath(nullptr, MAX_PATH);

    HDWSETUP_SetSetupValue(134, 1);
    HDWSETUP_SetSetupArray(0, 50, 1);
    // NaN here and infinity on the next line are both refused, which makes the two log lines
    // counted for HDWSETUP_SetSetupValue at the end.
    HDWSETUP_SetSetupValue(0, std::numeric_limits<double>::quiet_NaN());
    HDWSETUP_SetSetupValue(0, HUGE_VAL);
    HDWSETUP_SetCustomValue("X", -HUGE_VAL);
    HDWSETUP_SetCustomValue(nullptr, 1);
    HDWSETUP_SetSetupValueEx(0, nullptr);
    HDWSETUP_SetCustomFileValue("", "S", "K", 1);
    EXPECT_EQ("<missing>", Stored(kRecord, "RPMMin"));
    EXPECT_EQ("<missing>", Stored(kRecord, "X"));
    // The refusals show up in the log and leave no error raised.
    EXPECT_EQ(0, TRVERROR_IsError());

    const std::string log = LogText();
    EXPECT_EQ(1, CountOf(log, "HDWSETUP_GetSetupValue: setup value index 134 is outside 0 to 133"));
    EXPECT_EQ(1, CountOf(log, "HDWSETUP_GetSetupArray: list element 50 is outside 0 to 49"));
    EXPECT_EQ(2, CountOf(log, "HDWSETUP_SetSetupValue: a value that is not a finite number is not written"));
    EXPECT_EQ(1, CountOf(log, "HDWSETUP_SetCustomValue: a value that is not a finite number is not written"));
}

TEST_F(SetupValuesTest, AWriteTheRegistryRefusesIsLogged)
{
    LogDiagnostics();
    const std::string name(17000, 'N');  // beyond the registry's longest value name
    HDWSETUP_SetCustomValue(name.c_str(), 1);
    // The expected part stops after three N, so the check does not depend on how much of the long
    // name the log keeps.
    EXPECT_EQ(1, CountOf(LogText(), "HWCONF32: the registry refused the value Settings\\Record Station\\NNN"));
    EXPECT_EQ(0, TRVERROR_IsError());
}

}  // namespace
