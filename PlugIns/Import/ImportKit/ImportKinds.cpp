/*
 * Picks the import filter for a file name from a fixed extension table and tests whether a name
 * belongs to the formats that may be combined. Both tests compare lower-case text exactly, so a
 * name has to pass through LowerAscii first. The combine test keeps its own list of endings and
 * does not consult the table.
 */
#include "PlugIns/Import/ImportKit/ImportKinds.h"

namespace importkit {

namespace {

struct KindRow {
    std::string_view extension;
    FilterKind kind;
};

// In the order the look-up tests them; the first match wins.
constexpr KindRow kKinds[] = {
    {".grt", FilterKind::Image7000},   {".sep", FilterKind::Image7000},   {".c24", FilterKind::Image7000},
    {".c08", FilterKind::Image7000},   {".c15", FilterKind::Image7000},   {".x24", FilterKind::Image7000},
    {".arv", FilterKind::Archive7000}, {".t32", FilterKind::Image8000},   {".g08", FilterKind::Image8000},
    {".d08", FilterKind::Image8000},   {".d16", FilterKind::Image8000},   {".tif", FilterKind::Standard},
    {".jpg", FilterKind::Standard},    {".bmp", FilterKind::Standard},    {".gif", FilterKind::Standard},
    {".png", FilterKind::Standard},    {".pict", FilterKind::Standard},   {".tga", FilterKind::Standard},
    {".wmf", FilterKind::Standard},    {".pcx", FilterKind::Standard},    {".pub", FilterKind::Publication},
};

// The size test must come first: for a text shorter than the ending, the unsigned subtraction
// would wrap and substr would throw.
bool EndsWith(std::string_view text, std::string_view end)
{
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

}  // namespace

std::string LowerAscii(std::string_view name)
{
    std::string lower(name);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

FilterKind KindOfFileName(std::string_view lowerName)
{
    const size_t dot = lowerName.rfind('.');
    if (dot == std::string_view::npos)
        return FilterKind::None;
    // With several dots the last one counts: "scan.v2.tif" is looked up as ".tif". A name that
    // ends in a dot gives "." and finds no row.
    const std::string_view extension = lowerName.substr(dot);
    for (const KindRow& row : kKinds) {
        if (row.extension == extension)
            return row.kind;
    }
    return FilterKind::None;
}

bool SupportsCombine(std::string_view lowerName)
{
    for (std::string_view end : {".grt", ".sep", ".g08", ".tif", ".pcx"}) {
        if (EndsWith(lowerName, end))
            return true;
    }
    return false;
}

}  // namespace importkit
