/*
 * Turns a file name into a kind number and that number into a pixel depth, through one table whose
 * row index is the kind.
 */
#include "Station/TrvFle32/detail/FileKinds.h"

#include <cctype>
#include <cstring>

namespace trvfle {

namespace {

struct Kind {
    const char* extension;
    int bitsPerPixel;
};

// Row order is the numbering: inserting a row in the middle renumbers every kind behind it.
constexpr Kind kKinds[kFileTypeCount] = {
    {".SEP", 1},  {".GRT", 8},  {".C08", 8},  {".C15", 16}, {".C24", 32}, {".MST", 1},
    {".X24", 32}, {".D08", 8},  {".D16", 16}, {".G08", 8},  {".G16", 16}, {".LYR", 8},
    {".PUB", 16}, {".PUB", 8},  {".PUB", 8},  {".PUB", 1},
};

}  // namespace

std::string ExtensionOf(const char* name)
{
    if (name == nullptr)
        return {};
    const size_t length = std::strlen(name);
    // Takes four characters, dot or not: "A.TIFF" gives "TIFF", which matches no row.
    std::string extension(name + (length > 4 ? length - 4 : 0));
    for (char& c : extension)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return extension;
}

FILETYPE FileTypeOfExtension(const std::string& extension)
{
    FILETYPE found = -1;
    // Runs on after a match, so ".PUB", in rows 12 to 15, yields 15.
    for (int i = 0; i < kFileTypeCount; ++i) {
        if (extension == kKinds[i].extension)
            found = i;
    }
    return found;
}

int BitsPerPixelOf(FILETYPE type)
{
    return type >= 0 && type < kFileTypeCount ? kKinds[type].bitsPerPixel : 0;
}

}  // namespace trvfle
