// Which inner filter imports a file: the pure choice by the file name's extension, and the one
// name test of the filters that may combine files. Stateless; safe from any thread.
#pragma once

#include <string>
#include <string_view>

namespace importkit {

enum class FilterKind {
    None,         // no filter: the host learns that the file type is not supported
    Image7000,    // older design files
    Archive7000,  // older archives
    Image8000,    // framework design files
    Standard,     // standard images
    Publication,  // publication files
};

// The name with A-Z lower-cased; other bytes (UTF-8 sequences among them) stay.
std::string LowerAscii(std::string_view name);

// The filter of a lower-cased name: the text from its last "." to its end, the dot included, looked
// up in the extension table. A dot only in a folder's name matches nothing, as does no dot.
FilterKind KindOfFileName(std::string_view lowerName);

// True for names ending in ".grt", ".sep", ".g08", ".tif" or ".pcx".
bool SupportsCombine(std::string_view lowerName);

}  // namespace importkit
