/*
 * Builds the file-type list of the import module from constant tables and registers it, with the
 * module's name, once per language. TitlesOf picks the titles for a LANGID, ModuleDescText joins
 * each title with the file patterns at the same index, and RegisterModuleTexts repeats this for
 * the languages the header lists. Titles and patterns are tied by position alone, so a group
 * added, removed or moved in kPatterns needs the same change in each title table.
 */
#include "PlugIns/Import/ImportKit/ModuleTexts.h"

#include <array>
#include <iterator>

namespace importkit {

namespace {

// The file patterns of the eleven groups, the same in every language.
constexpr std::array<const char*, 11> kPatterns = {
    "*.t32;*.x24;*.g08;*.d08;*.d16",
    "*.c24;*.c15;*.c08;*.grt;*.sep;*.pub;*.arv",
    "*.jpg",
    "*.tif",
    "*.bmp",
    "*.wmf",
    "*.gif",
    "*.png",
    "*.tga",
    "*.pcx",
    "*.pub",
};

using Titles = std::array<const char*, 11>;

constexpr Titles kEnglish = {
    "Image8000 Formats (*.t32,*.x24,*.g08,*.d08,*.d16)",
    "Image7000 Formats (*.c24,*.c15,*.c08,*.grt,*.sep,*.pub,*.arv)",
    "JPEG Format (*.jpg)",
    "Tag Image File Format (*.tif)",
    "Windows Bitmap (*.bmp)",
    "Windows Metafile (*.wmf)",
    "Graphics Interchange Format (*.gif)",
    "Portable Networks Graphic Format (*.png)",
    "Targa Format (*.tga)",
    "Zsoft PC Paintbrush Bitmap (*.pcx)",
    "Public Format (*.pub)",
};

// German: "Formate" for "Formats".
constexpr Titles kGerman = {
    "Image8000 Formate (*.t32,*.x24,*.g08,*.d08,*.d16)",
    "Image7000 Formate (*.c24,*.c15,*.c08,*.grt,*.sep,*.pub,*.arv)",
    "JPEG Format (*.jpg)",
    "Tag Image File Format (*.tif)",
    "Windows Bitmap (*.bmp)",
    "Windows Metafile (*.wmf)",
    "Graphics Interchange Format (*.gif)",
    "Portable Networks Graphic Format (*.png)",
    "Targa Format (*.tga)",
    "Zsoft PC Paintbrush Bitmap (*.pcx)",
    "Public Format (*.pub)",
};

// Spanish and Italian: "Formato" for "Format" and "Formats".
constexpr Titles kSpanishItalian = {
    "Image8000 Formato (*.t32,*.x24,*.g08,*.d08,*.d16)",
    "Image7000 Formato (*.c24,*.c15,*.c08,*.grt,*.sep,*.pub,*.arv)",
    "JPEG Formato (*.jpg)",
    "Tag Image File Formato (*.tif)",
    "Windows Bitmap (*.bmp)",
    "Windows Metafile (*.wmf)",
    "Graphics Interchange Formato (*.gif)",
    "Portable Networks Graphic Formato (*.png)",
    "Targa Formato (*.tga)",
    "Zsoft PC Paintbrush Bitmap (*.pcx)",
    "Public Formato (*.pub)",
};

// Portuguese word order.
constexpr Titles kPortuguese = {
    "Formatos Image8000 (*.t32,*.x24,*.g08,*.d08,*.d16)",
    "Formatos Image7000 (*.c24,*.c15,*.c08,*.grt,*.sep,*.pub,*.arv)",
    "Formato JPEG (*.jpg)",
    "Formato Tag Image File (*.tif)",
    "Bitmap do Windows (*.bmp)",
    "Metarquivo do Windows (*.wmf)",
    "Formato Graphics Interchange (*.gif)",
    "Formato Portable Networks Graphic (*.png)",
    "Formato Targa (*.tga)",
    "Bitmap Zsoft PC Paintbrush (*.pcx)",
    "Formato Public (*.pub)",
};

constexpr Titles kChinese = {
    "Image8000 格式 (*.t32,*.x24,*.g08,*.d08,*.d16)",
    "Image7000 格式 (*.c24,*.c15,*.c08,*.grt,*.sep,*.pub,*.arv)",
    "JPEG 格式 (*.jpg)",
    "标记图像文件格式 (*.tif)",
    "Windows 位图 (*.bmp)",
    "Windows 图元文件 (*.wmf)",
    "图形交换格式 (*.gif)",
    "可移植网络图形格式 (*.png)",
    "Targa 格式 (*.tga)",
    "Zsoft PC Paintbrush 位图 (*.pcx)",
    "公共格式 (*.pub)",
};

// Several languages share a table: 1036, 1041 and 1055 get the English titles, 1034 and 1040 a
// common one. A language added to kModuleDescLanguages needs a case here too, or its string 101 is
// registered empty.
const Titles* TitlesOf(LANGID language)
{
    switch (language) {
    case 1033:
    case 1036:
    case 1041:
    case 1055:
        return &kEnglish;
    case 1031:
        return &kGerman;
    case 1034:
    case 1040:
        return &kSpanishItalian;
    case 1046:
        return &kPortuguese;
    case 2052:
        return &kChinese;
    default:
        return nullptr;
    }
}

}  // namespace

std::string ModuleDescText(LANGID language)
{
    const Titles* titles = TitlesOf(language);
    std::string text;
    if (!titles)
        return text;
    // Each group becomes title, line feed, patterns, "#", so the English text starts with
    // "Image8000 Formats (*.t32,*.x24,*.g08,*.d08,*.d16)", a line feed, and
    // "*.t32;*.x24;*.g08;*.d08;*.d16#". The last group ends in "#" as well.
    for (size_t i = 0; i < kPatterns.size(); ++i) {
        text += (*titles)[i];
        text += '\n';
        text += kPatterns[i];
        text += '#';
    }
    return text;
}

void RegisterModuleTexts(HINSTANCE module)
{
    for (LANGID language : kModuleDescLanguages) {
        // A named local, because the entry below holds only its c_str() pointer; the text has to
        // outlive the registration call.
        const std::string desc = ModuleDescText(language);
        const AFX_STRING_RESOURCE entries[] = {{kStringModuleName, "ImportKit"}, {kStringModuleDesc, desc.c_str()}};
        AfxRegisterStringTable(module, language, entries, std::size(entries));
    }
}

}  // namespace importkit
