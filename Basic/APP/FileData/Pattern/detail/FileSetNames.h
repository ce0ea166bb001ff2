// The names of a pattern's file set: the file part of a path, the title a host shows, the
// letter-case-blind comparison of two pattern names, and the companions of a read-only pattern
// in the scratch directory (made exclusively, so that two processes never pick one name). Both
// '\' and '/' separate folders. Stateless; safe from any thread.
#pragma once

#include <string>
#include <string_view>

#include "Defines/AtlExt.h"

namespace designdoc {

// The part behind the last '\' or '/'; the whole name when there is none.
std::u16string_view FilePart(std::u16string_view path);

// The file part with a ".lyr" ending (compared as ASCII, ignoring case) dropped.
std::u16string TitleOf(std::u16string_view path);

// Equal when both are null, or both are set and equal after lower-casing.
bool SameNameIgnoringCase(BSTR a, BSTR b);

// The companions of a read-only pattern: base = scratch directory + file part of the main name,
// less its last four characters (never more than the file part), then the first base, advanced
// with IncrementTailNumber, whose "<base>.lyr.tmp" can be created anew; that file is made empty
// (so another process cannot take the name) and the two names are returned. A path that does
// not convert raises CFileException (bad path); a creation failing otherwise raises it with the
// cause of the failure.
void ReserveReadOnlyCompanions(std::u16string_view scratchDir, std::u16string_view mainName, COmbraBSTR& tmpName,
                               COmbraBSTR& tagName);

// A BSTR of the text.
inline COmbraBSTR MakeBstr(std::u16string_view text)
{
    return COmbraBSTR(static_cast<int>(text.size()), text.data());
}

}  // namespace designdoc
