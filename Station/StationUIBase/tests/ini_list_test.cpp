// CINIList: list texts read and written, element bounds, write-back of changed lists only.
#include <gtest/gtest.h>

#include <clocale>
#include <optional>
#include <string>

#include "Station/StationUIBase/INIList.h"
#include "Station/StationUIBase/tests/ProfileFiles.h"

namespace {

using station_test::UserValue;

// Checks a list that holds its profile text and its elements side by side. Construction reads the
// text and parses it into doubles; GetAt then hands out the address of an element for reading or
// changing, and writing formats all elements into one text again. A later ReadProfile renews only
// the text, so the two can differ until the next write. The registry is filled and read directly,
// and entries that should leave nothing behind turn write-back off before they go.
constexpr const char* kSection = "Software\\TarvoTrv\\Settings\\Dev";

class INIListTest : public testing::Test {
protected:
    INIListTest() { app_.SetRegistryKey("TarvoTrv"); }
    // The static switch of the base entries also governs lists, so it is turned on again for the
    // next test.
    ~INIListTest() override { CINIData::SetWriteBackSwitch(TRUE); }

    // The marker keeps a missing value apart from one stored as an empty text.
    static std::string Stored(const char* key) { return UserValue(kSection, key).value_or("<missing>"); }
    void Store(const char* key, const char* text) { station_test::SetUserValue(kSection, key, text); }

    // "v;v;...": `count` elements of the same text.
    static std::string Repeated(const char* element, int count)
    {
        std::string text;
        // The separator goes before each element but the first, so two elements give "v;v" without
        // a trailing semicolon, as FormatList does.
        for (int i = 0; i < count; ++i)
            text += (i > 0 ? ";" : "") + std::string(element);
        return text;
    }

    CWinApp app_{"ListTest"};
};

TEST_F(INIListTest, ParsesListTexts)
{
    struct Case {
        const char* text;
        double expected[5];
    } cases[] = {
        {"1,1;6;7", {1.1, 6, 7, 0, 0}},                // commas are decimal points
        {";;2;;;3;", {2, 3, 0, 0, 0}},                 // empty pieces are skipped
        {"1;2;3;4;5;6;7", {1, 2, 3, 4, 5}},            // at most `count` pieces
        {"abc;-2.5;1e2;  4", {0, -2.5, 100, 4, 0}},    // a piece that is no number reads 0
        {"", {0, 0, 0, 0, 0}},
        {"1,5,5;2", {1.5, 2, 0, 0, 0}},                // "1.5.5": the number at the start
    };
    for (const Case& c : cases) {
        // Deliberately not initialised: ParseList has to fill all five places, with 0 where the
        // text has no piece left.
        double values[5];
        CINIList::ParseList(c.text, values, 5);
        for (int i = 0; i < 5; ++i)
            EXPECT_DOUBLE_EQ(c.expected[i], values[i]) << c.text << " element " << i;
    }
}

TEST_F(INIListTest, FormatsEveryElementWithFiveDecimals)
{
    const double values[] = {1.1, 6, -0.473301055, 0};
    // Digits past the fifth decimal are lost, so -0.473301055 becomes -0.47330 and would not read
    // back exactly.
    EXPECT_STREQ("1.10000;6.00000;-0.47330;0.00000", CINIList::FormatList(values, 4));
    EXPECT_STREQ("", CINIList::FormatList(values, 0));
}

TEST_F(INIListTest, ReadsAtConstructionAndWritesAllElements)
{
    Store("Steps", "1,1;6;7");
    // The count fixes the length, not the text: three pieces are stored and elements 3 to 49 start
    // at 0.
    CINIList list("Settings", "Dev", "Steps", 50);
    ASSERT_EQ(50, list.GetCount());
    EXPECT_DOUBLE_EQ(1.1, *list.GetAt(0));
    EXPECT_DOUBLE_EQ(7, *list.GetAt(2));
    EXPECT_DOUBLE_EQ(0, *list.GetAt(49));
    *list.GetAt(3) = 2.5;
    EXPECT_TRUE(list.Write());
    // Four elements written out plus 46 zeros make the 50 of the list.
    EXPECT_EQ("1.10000;6.00000;7.00000;2.50000;" + Repeated("0.00000", 46), Stored("Steps"));
}

TEST_F(INIListTest, ElementsOutsideTheListHaveNoAddress)
{
    CINIList list("Settings", "Dev", "Short", 10);
    EXPECT_EQ(nullptr, list.GetAt(-1));
    EXPECT_EQ(nullptr, list.GetAt(10));
    EXPECT_NE(nullptr, list.GetAt(9));
    // The value is missing, so destroying the list would otherwise store ten zeros.
    list.SetWriteBack(FALSE);
}

TEST_F(INIListTest, AReReadRefreshesTheTextButNotTheElements)
{
    Store("Speed", "1;2");
    CINIList list("Settings", "Dev", "Speed", 10);
    Store("Speed", "8;9");
    EXPECT_TRUE(list.ReadProfile());
    EXPECT_STREQ("8;9", list.GetString());
    // The element still comes from "1;2", the text read at construction.
    EXPECT_DOUBLE_EQ(1, *list.GetAt(0));
    list.SetWriteBack(FALSE);
}

TEST_F(INIListTest, WritesBackOnlyAChangedOrMissingList)
{
    Store("Kept", "1;2");
    Store("Changed", "1;2");
    {
        // Unchanged is judged by the elements: formatted, this list would read
        // "1.00000;2.00000;0.00000", which is not the stored "1;2", and still it is not written.
        CINIList kept("Settings", "Dev", "Kept", 3);
        CINIList changed("Settings", "Dev", "Changed", 3);
        CINIList missing("Settings", "Dev", "Missing", 3);
        *changed.GetAt(1) = 5;
        Store("Kept", "other writer");
    }
    EXPECT_EQ("other writer", Stored("Kept"));
    EXPECT_EQ("1.00000;5.00000;0.00000", Stored("Changed"));
    EXPECT_EQ("0.00000;0.00000;0.00000", Stored("Missing"));

    CINIData::SetWriteBackSwitch(FALSE);
    {
        CINIList off("Settings", "Dev", "Off", 3);
        *off.GetAt(0) = 1;
    }
    EXPECT_EQ("<missing>", Stored("Off"));
}

TEST_F(INIListTest, ASectionCanBeRepointed)
{
    station_test::SetUserValue("Software\\TarvoTrv\\Settings\\Other", "Moves", "4;5");
    CINIList list("Settings", "Dev", "Moves", 2);
    list.SetSection("Other");
    // The list was built from Dev, where Moves is missing, so both elements are 0; reading from
    // Other changes only the text.
    EXPECT_TRUE(list.ReadProfile());
    EXPECT_STREQ("4;5", list.GetString());
    *list.GetAt(0) = 3;
    EXPECT_TRUE(list.Write());
    // The second element is 0 and not 5, because Write formats the elements and not the text just
    // read.
    EXPECT_EQ("3.00000;0.00000", UserValue("Software\\TarvoTrv\\Settings\\Other", "Moves").value_or("-"));
    EXPECT_EQ("<missing>", Stored("Moves"));
}

TEST_F(INIListTest, NumbersIgnoreTheProcessLocale)
{
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    ASSERT_NE(nullptr, std::setlocale(LC_ALL, "de_DE.UTF-8")) << "locale de_DE.UTF-8 is missing";
    double values[2];
    CINIList::ParseList("0.5;1,25", values, 2);
    const CString text = CINIList::FormatList(values, 2);
    // Parsing and formatting are done by now, and the results are compared under the former
    // locale.
    std::setlocale(LC_ALL, previous.c_str());
    EXPECT_DOUBLE_EQ(0.5, values[0]);
    EXPECT_DOUBLE_EQ(1.25, values[1]);
    EXPECT_STREQ("0.50000;1.25000", text);
}

}  // namespace
