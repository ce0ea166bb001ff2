// The pattern's file-name and record helpers: the search for a free pattern name, the hidden
// work-file name beside a path, and the look-up of the embedded profile's record in a file.
// Paths are the framework's BSTRs; a path that does not convert to the file system's form (a
// lone surrogate) is refused with the class library's file exception (CFileException, bad path)
// and no file is touched. Stateless; safe from any thread (the archiver belongs to its caller).
#pragma once

#include "Includes/DesignInfoItf.h"
#include "platform/com/BStr.h"

class CBinFileArchiver;

namespace designdoc {

// The first name, starting with `name` itself and going on with IncrementTailNumber, for which no
// file name + ".lyr.tmp" exists. Takes over `name` (freed) and returns a new BSTR.
BSTR FindFreePatternName(BSTR name);

// The path with "~$" put in front of its file-name part (after the last '\' or '/'; a path that
// ends in a separator gives a name of "~$" alone); a file of that name is deleted. Takes over
// `path` (freed) and returns a new BSTR. A file that cannot be deleted raises CFileException.
BSTR MakeHiddenWorkName(BSTR path);

// Searches the archiver for the embedded profile's record (through its tag object) and leaves
// it at the record's body; raises COmbraException when the record is not found (0x1023) or the
// search fails.
void LookForEmbeddedProfile(ILyrEmbeddedProfile* profile, CBinFileArchiver* archiver);

}  // namespace designdoc
