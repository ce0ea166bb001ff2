// The pure choices of the import filter: the inner filter by extension, the names that may be
// combined, and the file-type list of each language.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "PlugIns/Import/ImportKit/ImportKinds.h"
#include "PlugIns/Import/ImportKit/ModuleTexts.h"

namespace {

using importkit::FilterKind;

// The names are given in lower case, since folding is a separate step. The table fixes what counts
// as the extension: "a.tif.bak" gives None although ".tif" occurs in it, and the dot in the folder
// "dir.v1" doesn't lend "file" an extension. A bare dot and the empty name give None as well.
TEST(ImportKinds, EveryExtensionOfTheTablePicksItsFilter)
{
    struct Case {
        const char* name;
        FilterKind kind;
    };
    const Case cases[] = {
        {"a.grt", FilterKind::Image7000},   {"a.sep", FilterKind::Image7000},   {"a.c24", FilterKind::Image7000},
        {"a.c08", FilterKind::Image7000},   {"a.c15", FilterKind::Image7000},   {"a.x24", FilterKind::Image7000},
        {"a.arv", FilterKind::Archive7000}, {"a.t32", FilterKind::Image8000},   {"a.g08", FilterKind::Image8000},
        {"a.d08", FilterKind::Image8000},   {"a.d16", FilterKind::Image8000},   {"a.tif", FilterKind::Standard},
        {"a.jpg", FilterKind::Standard},    {"a.bmp", FilterKind::Standard},    {"a.gif", FilterKind::Standard},
        {"a.png", FilterKind::Standard},    {"a.pict", FilterKind::Standard},   {"a.tga", FilterKind::Standard},
        {"a.wmf", FilterKind::Standard},    {"a.pcx", FilterKind::Standard},    {"a.pub", FilterKind::Publication},
        // Names the table does not list.
        {"a.tiff", FilterKind::None},       {"a.jpeg", FilterKind::None},       {"noext", FilterKind::None},
        {"c:\\dir.v1\\file", FilterKind::None}, {"a.", FilterKind::None},      {"", FilterKind::None},
        {"a.tif.bak", FilterKind::None},    {"c:\\p\\x.tif", FilterKind::Standard},
    };
    for (const Case& c : cases)
        EXPECT_EQ(importkit::KindOfFileName(c.name), c.kind) << c.name;
}

TEST(ImportKinds, NamesAreLowerCasedBeforeTheTest)
{
    // The drive letter and folders are folded along with the extension; the separators stay.
    EXPECT_EQ(importkit::LowerAscii("C:\\P\\X.TIF"), "c:\\p\\x.tif");
    EXPECT_EQ(importkit::KindOfFileName(importkit::LowerAscii("C:\\P\\X.TIF")), FilterKind::Standard);
    // Bytes of UTF-8 sequences stay as they are.
    EXPECT_EQ(importkit::LowerAscii("\xC3\x84.PNG"), "\xC3\x84.png");
}

TEST(ImportKinds, OnlyTheCombinableNamesSupportCombining)
{
    for (const char* name : {"a.grt", "a.sep", "a.g08", "a.tif", "a.pcx"})
        EXPECT_TRUE(importkit::SupportsCombine(name)) << name;
    for (const char* name : {"a.jpg", "a.png", "a.gif", "a.bmp", "a.tga", "a.d08", "tif"})
        EXPECT_FALSE(importkit::SupportsCombine(name)) << name;
}

TEST(ImportModuleTexts, EveryLanguageHasElevenGroups)
{
    for (LANGID language : importkit::kModuleDescLanguages) {
        // Each group ends in '#', with a line break between its label and its patterns. Eleven '#'
        // therefore mean eleven groups, and a last character of '#' shows that no unfinished group
        // trails behind them.
        const std::string text = importkit::ModuleDescText(language);
        EXPECT_EQ(std::count(text.begin(), text.end(), '#'), 11) << language;
        EXPECT_EQ(text.back(), '#') << language;
        // The patterns are the same in every language.
        EXPECT_NE(text.find("\n*.t32;*.x24;*.g08;*.d08;*.d16#"), std::string::npos) << language;
        EXPECT_NE(text.find("\n*.pub#"), std::string::npos) << language;
    }
    // A language outside the list gives an empty text, not the English one.
    EXPECT_TRUE(importkit::ModuleDescText(0x0419).empty());
}

TEST(ImportModuleTexts, TheEnglishTextIsTheListAsWritten)
{
    // The groups don't mirror the choice of filter: *.x24 is listed under Image8000, but
    // KindOfFileName sends a.x24 to Image7000, and *.pub is in two groups while its kind is
    // Publication.
    const std::string english =
        "Image8000 Formats (*.t32,*.x24,*.g08,*.d08,*.d16)\n*.t32;*.x24;*.g08;*.d08;*.d16#"
        "Image7000 Formats (*.c24,*.c15,*.c08,*.grt,*.sep,*.pub,*.arv)\n*.c24;*.c15;*.c08;*.grt;*.sep;*.pub;*.arv#"
        "JPEG Format (*.jpg)\n*.jpg#"
        "Tag Image File Format (*.tif)\n*.tif#"
        "Windows Bitmap (*.bmp)\n*.bmp#"
        "Windows Metafile (*.wmf)\n*.wmf#"
        "Graphics Interchange Format (*.gif)\n*.gif#"
        "Portable Networks Graphic Format (*.png)\n*.png#"
        "Targa Format (*.tga)\n*.tga#"
        "Zsoft PC Paintbrush Bitmap (*.pcx)\n*.pcx#"
        "Public Format (*.pub)\n*.pub#";
    EXPECT_EQ(importkit::ModuleDescText(1033), english);
    // These languages have no wording of their own and get the English text.
    for (LANGID same : {1036, 1041, 1055})
        EXPECT_EQ(importkit::ModuleDescText(same), english) << same;
    // rfind with position 0 can match at the start alone, so a result of 0 means "begins with".
    EXPECT_EQ(importkit::ModuleDescText(1031).rfind("Image8000 Formate (", 0), 0u);
    EXPECT_EQ(importkit::ModuleDescText(1034), importkit::ModuleDescText(1040));
    EXPECT_NE(importkit::ModuleDescText(1034).find("JPEG Formato (*.jpg)"), std::string::npos);
    const std::string portuguese = importkit::ModuleDescText(1046);
    EXPECT_EQ(portuguese.rfind("Formatos Image8000 (", 0), 0u);
    EXPECT_NE(portuguese.find("#Formato JPEG (*.jpg)\n"), std::string::npos);
}

}  // namespace
