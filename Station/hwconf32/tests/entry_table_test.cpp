// The setup entry table: positions, sections, shared names and defaults as texts.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "Station/hwconf32/tests/SetupFixture.h"

namespace {

using hwconf32::kSetupEntryCount;
using hwconf32::SetupEntry;

// Callers reach a record by its position, so the index kept in the record must equal that
// position. A record inserted or moved without renumbering fails here.
TEST(EntryTableTest, RecordsSitAtTheirIndexAndEightAreGlobal)
{
    std::set<int> globals;
    for (int index = 0; index < kSetupEntryCount; ++index) {
        EXPECT_EQ(index, SetupEntry(index).index);
        // Below 80 means at most 79 characters, which with the terminating zero fit a buffer of 80
        // bytes.
        EXPECT_LT(std::strlen(SetupEntry(index).name), 80u) << index;
        EXPECT_LT(std::strlen(SetupEntry(index).defaultText), 80u) << index;
        if (SetupEntry(index).perDevice == 0)
            globals.insert(index);
    }
    // Comparing whole sets catches a global entry that was lost as well as a device entry that
    // became global by mistake.
    EXPECT_EQ((std::set<int>{73, 74, 75, 96, 98, 127, 128, 129}), globals);
    EXPECT_FALSE(hwconf32::IsSetupIndex(-1));
    EXPECT_FALSE(hwconf32::IsSetupIndex(kSetupEntryCount));
}

TEST(EntryTableTest, NamesAndDefaultsAreKeptAsTexts)
{
    // Defaults are compared as texts because their spelling counts: "0.47330" and "0.4733" are the
    // same number but different defaults. Entries 54 and 86 share one value name with the defaults
    // "0" and "1000", so a name alone does not identify an entry.
    struct Case {
        int index;
        const char* name;
        const char* defaultText;
    } cases[] = {
        {0, "RPMMin", "450"},
        {6, "ValveDistanceMeasuredMM", "0.47330"},
        {7, "ValveDistanceMM", "0.4733"},
        {28, "RotationAngleExternalFiles", "-90"},
        {54, "SmTestDelayBetweenStepsMS", "0"},
        {76, "Config9000Path", ""},
        {79, "MasterFrequencyMaximumHz", "30000.0"},
        {86, "SmTestDelayBetweenStepsMS", "1000"},
        {106, "GFE MaxPower", "100"},
        {129, "MachineNameForPrintReport", ""},
        {133, "MaxWidthKorvan", "900"},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(c.name, SetupEntry(c.index).name) << c.index;
        EXPECT_STREQ(c.defaultText, SetupEntry(c.index).defaultText) << c.index;
    }
}

class EntryNameTest : public hwconf32_test::SetupTest {};

TEST_F(EntryNameTest, GetSetupEntryCopiesTheValueName)
{
    char name[256] = {};
    // The result is the length without the terminating zero, 12 for "GFE MaxPower". The limit of
    // 255 leaves one byte of the buffer free for that zero.
    EXPECT_EQ(12, HDWSETUP_GetSetupEntry(106, name, 255));
    EXPECT_STREQ("GFE MaxPower", name);
    EXPECT_EQ(6, HDWSETUP_GetSetupEntry(0, name, 255));
    EXPECT_STREQ("RPMMin", name);
}

}  // namespace
