// The extension table of the design file kinds: the position of a file's extension in it is
// its FILETYPE, with the bits per pixel of each row. ".PUB" stands in four rows and the look-up
// keeps the last match, so every .PUB file is FILETYPE 15 until its own header is read.
#pragma once

#include <string>

#include "Station/TrvFle32/TrvFle32Types.h"

namespace trvfle {

inline constexpr int kFileTypeCount = 16;

// The last four characters of the name, upper-cased (the whole name when it is shorter).
TRVFLE32_LOCAL std::string ExtensionOf(const char* name);
// The FILETYPE of an extension, -1 when it is not in the table.
TRVFLE32_LOCAL FILETYPE FileTypeOfExtension(const std::string& extension);
// Bits per pixel of a FILETYPE; 0 for a type outside the table.
TRVFLE32_LOCAL int BitsPerPixelOf(FILETYPE type);

}  // namespace trvfle
