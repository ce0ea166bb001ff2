// The five name checks against doubles of the design's lists: trimming, cutting, forbidden
// characters, numbering on a clash, the kinds' own rules, and what stays when a call fails.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Basic/APP/PatternKit/PatternKit.h"
#include "Includes/OmbraGlobals.h"
#include "testing/fwhost/DesignDoubles.h"
#include "testing/fwhost/FakePattern.h"
#include "testing/fwhost/FwServiceHost.h"

namespace {

// Picks both the function RunCheck calls and the list of the design that receives a row's names.
enum class Check { Screen, Package, Mask, Colorway, Picture };

struct Design {
    Design()
    {
        // The pattern finds its lists through these fields, so names placed in the fakes are what
        // the checks compare against.
        pattern->screenInfoHeader = screens;
        pattern->packageHeader = packages;
        pattern->maskInfoHeader = masks;
        pattern->colorInfo = colorInfo;
    }
    ~Design() { pattern->screenInfoHeader = nullptr; }

    // Declared first, so the services are running before the pattern and the lists are made, and
    // are torn down after them.
    FwServiceHost host;
    CComPtr<FakePattern> pattern = FakePattern::Make(1);
    CComPtr<FakeScreenNames> screens = FakeScreenNames::Make();
    CComPtr<FakeImageModelContainerHeader> packages = FakeImageModelContainerHeader::Make();
    CComPtr<FakeMaskInfoHeader> masks = FakeMaskInfoHeader::Make();
    CComPtr<FakeColorInfo> colorInfo = FakeColorInfo::Make(0);
};

struct Result {
    std::u16string name;
    _ENameChanged changed;
};

// Runs one check on `name` (UTF-16; `null` passes a null BSTR).
Result RunCheck(Design& design, Check check, const std::u16string& name, short own = -1, bool null = false)
{
    // The length is passed explicitly, so the text is taken unit for unit, unpaired surrogates
    // included.
    BSTR text = null ? nullptr : SysAllocStringLen(name.data(), static_cast<UINT>(name.size()));
    _ENameChanged changed = NameChanged_None;
    switch (check) {
    case Check::Screen: changed = CheckScreenName(design.pattern, &text, own); break;
    case Check::Package: changed = CheckPackageName(design.pattern, &text, own); break;
    case Check::Mask: changed = CheckMaskName(design.pattern, &text, own); break;
    case Check::Colorway: changed = CheckColorwayName(design.pattern, &text, own); break;
    case Check::Picture: changed = CheckPictureName(design.pattern, &text, own); break;
    }
    // A check may replace the string behind the pointer. The result is copied first, and then
    // whichever string text holds now is freed, once.
    Result result{std::u16string(com::BstrView(text)), changed};
    SysFreeString(text);
    return result;
}

std::u16string U(const std::string& utf8)
{
    // The intermediate BSTR is owned here and freed after its units have been copied.
    BSTR text = com::BstrFromUtf8(utf8);
    std::u16string out(com::BstrView(text));
    SysFreeString(text);
    return out;
}

struct Case {
    const char* what;
    Check check;
    // The index in this list is the entry's number: own = 2 with {"Ground", "Red", "Cyan", "Cyan
    // 7"} means the entry "Cyan".
    std::vector<std::string> others;  // the names of the kind in the design
    std::string name;
    short own;
    std::string expected;
    _ENameChanged changed;
};

TEST(NameChecks, Table)
{
    Design design;
    // Texts 56 and 58 supply the default names of colourways and pictures.
    design.host.textManager->texts[56] = "Colourway";
    design.host.textManager->texts[58] = "Motif";
    const std::string fortyNines(40, '9');
    // Limits are counted with the number included. The 25-letter package name is cut to 20,
    // clashes, and then keeps 17 letters so that " 10" fits. "Colourway" keeps 8 of its 9 letters,
    // because " 1" must fit into 10. The number is one above the largest trailing number in the
    // whole list, whatever name carries it: "Red 4" turns an empty name into "5". Forty nines are
    // held at 99999999, so the next number is 100000000.
    const Case cases[] = {
        {"trim, forbidden characters, number", Check::Screen, {"Ground", "Yellow"}, " Red/Blue  ", 2, "RedBlue 1",
         NameChanged_InvalidChars},
        {"a clash takes the largest number + 1", Check::Screen, {"Ground", "Red", "Cyan", "Cyan 7", "Blue", "Green"},
         "Cyan", 5, "Cyan 8", NameChanged_Duplicate},
        {"its own name is no clash", Check::Screen, {"Ground", "Red", "Cyan", "Cyan 7"}, "Cyan", 2, "Cyan",
         NameChanged_None},
        {"a clash wins over forbidden characters", Check::Screen, {"Ground", "Cyan"}, "Cy:an", -1, "Cyan 1",
         NameChanged_Duplicate},
        {"an empty name is numbered", Check::Screen, {"Ground", "Red 4"}, "", -1, "5", NameChanged_None},
        {"only forbidden characters", Check::Screen, {"Ground"}, "/*?", -1, "1", NameChanged_InvalidChars},
        {"cut before a digit inside", Check::Screen, {"Ground", "Blue2Green"}, "Blue2Green", -1, "Blue 1",
         NameChanged_Duplicate},
        {"a cut 25-character package name", Check::Package, {"ABCDEFGHIJKLMNOPQRST", "Pack 9"},
         "ABCDEFGHIJKLMNOPQRSTUVWXY", -1, "ABCDEFGHIJKLMNOPQ 10", NameChanged_Duplicate},
        {"a huge trailing number saturates", Check::Screen, {"Ground", "Z" + fortyNines}, "Ground", -1,
         "Ground 100000000", NameChanged_Duplicate},
        {"a long name is cut", Check::Mask, {}, std::string(10000, 'm'), -1, std::string(20, 'm'), NameChanged_None},
        {"a mask cuts at a first digit", Check::Mask, {"2nd"}, "2nd", -1, "1", NameChanged_Duplicate},
        {"a colourway does not", Check::Colorway, {"2nd"}, "2nd", -1, "2nd 1", NameChanged_Duplicate},
        {"an empty colourway takes the default", Check::Colorway, {"Red"}, "", -1, "Colourwa 1", NameChanged_None},
        {"the default clashes too", Check::Colorway, {"Colourwa 1"}, "", -1, "Colourwa 2", NameChanged_Duplicate},
        {"colourways hold 10", Check::Colorway, {}, "Colourway name", -1, "Colourway", NameChanged_None},
        {"a picture with a forbidden character", Check::Picture, {}, "Motif*1", -1, "Motif", NameChanged_InvalidChars},
        {"an empty picture", Check::Picture, {}, "  ", -1, "Motif", NameChanged_Empty},
        {"a picture is only trimmed", Check::Picture, {}, "  Flowers 2 ", -1, "Flowers 2", NameChanged_None},
    };
    for (const Case& c : cases) {
        // Only the list of the kind under test is filled and the others are emptied, so names left
        // from an earlier row cannot cause a clash.
        design.screens->names = c.check == Check::Screen ? c.others : std::vector<std::string>{};
        design.packages->names = c.check == Check::Package ? c.others : std::vector<std::string>{};
        design.masks->names = c.check == Check::Mask ? c.others : std::vector<std::string>{};
        design.colorInfo->colorways.clear();
        if (c.check == Check::Colorway) {
            for (const std::string& name : c.others)
                design.colorInfo->colorways.push_back(FakeColorwayHeader::Make(name));
        }
        // A throw is recorded against its own row and the table goes on. The exception arrives as
        // a pointer, and Delete disposes of it.
        try {
            const Result result = RunCheck(design, c.check, U(c.name), c.own);
            EXPECT_EQ(result.name, U(c.expected)) << c.what;
            EXPECT_EQ(result.changed, c.changed) << c.what;
        } catch (COmbraException* e) {
            ADD_FAILURE() << c.what << ": throws " << e->GetError();
            e->Delete();
        }
    }
    design.colorInfo->colorways.clear();
}

TEST(NameChecks, UnitsAndCharacters)
{
    Design design;
    design.screens->names = {"Ground"};
    // A surrogate pair at units 19 and 20 stays whole: the cut leaves it out.
    std::u16string name(19, u'a');
    // The pair brings the name to 21 units before "bc", so a plain cut at 20 would keep half of
    // it. Dropping the pair leaves 19 units.
    name += u"\U0001F600bc";
    EXPECT_EQ(RunCheck(design, Check::Screen, name).name, std::u16string(19, u'a'));
    // Here 18 + 2 units make exactly 20, so the pair fits and the name stays as it is.
    name = std::u16string(18, u'a') + u"\U0001F600";
    EXPECT_EQ(RunCheck(design, Check::Screen, name).name, name);
    // A lone surrogate becomes U+FFFD; a null name reads as empty.
    EXPECT_EQ(RunCheck(design, Check::Screen, u"x\xD800y").name, u"x\xFFFDy");
    EXPECT_EQ(RunCheck(design, Check::Screen, u"", -1, true).name, u"1");
    // A clashing name ending in 40 digits stays within 20 units.
    const std::u16string digits = u"Q" + std::u16string(40, u'7');
    // The stored name has 1 + 19 = 20 units, just what remains of the 41-unit name after the cut,
    // so the two clash. The digits are then taken off as the number, which is held at its limit,
    // and the new name is "Q" with 100000000, 11 units long.
    design.screens->names = {"Ground", "Q" + std::string(19, '7')};
    const Result clashing = RunCheck(design, Check::Screen, digits);
    EXPECT_EQ(clashing.changed, NameChanged_Duplicate);
    EXPECT_EQ(clashing.name, u"Q 100000000");
    EXPECT_LE(clashing.name.size(), 20u);
    // Package names come zero-filled to 20 units; the zeros are no part of the name.
    design.packages->names = {"Main"};
    EXPECT_EQ(RunCheck(design, Check::Package, u"Main").changed, NameChanged_Duplicate);
}

TEST(NameChecks, WithoutATextManagerTheNameStays)
{
    Design design;
    // Takes away the text service that the host had installed, so the checks have nowhere to read
    // a default name from.
    DllReleaseTextHub();
    for (Check check : {Check::Colorway, Check::Picture}) {
        // The name is neither empty nor forbidden, yet both checks fail: they need the text
        // manager even when the default name would not be used.
        BSTR text = com::BstrFromUtf8("Kept");
        BSTR before = text;
        int error = 0;
        try {
            if (check == Check::Colorway)
                CheckColorwayName(design.pattern, &text, -1);
            else
                CheckPictureName(design.pattern, &text, -1);
        } catch (COmbraException* e) {
            error = e->GetError();
            e->Delete();
        }
        EXPECT_EQ(error, 7);
        // Comparing addresses shows more than equal text would: the caller's string was neither
        // freed nor replaced, so the one SysFreeString below is right.
        EXPECT_EQ(text, before);
        EXPECT_EQ(com::BstrToUtf8(text), "Kept");
        SysFreeString(text);
    }
    // Puts the service back before the design and its host are destroyed.
    DllSetTextHub(design.host.textManager);
}

TEST(NameChecks, AFailingListKeepsTheCallersName)
{
    Design design;
    // Without its package list the pattern cannot supply names to compare, and the check ends with
    // error 7 before it touches the caller's string.
    design.pattern->packageHeader.Release();
    BSTR text = com::BstrFromUtf8("Kept");
    BSTR before = text;
    int error = 0;
    try {
        CheckPackageName(design.pattern, &text, -1);
    } catch (COmbraException* e) {
        error = e->GetError();
        e->Delete();
    }
    EXPECT_EQ(error, 7);
    EXPECT_EQ(text, before);
    SysFreeString(text);
}

}  // namespace
