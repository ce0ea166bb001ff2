// PatternKit: helpers that framework modules and front ends share about a design. Here: the five
// name checks, which make a screen, package, mask, colourway or picture name valid and unique in
// its design before it is stored, and the probe that tells whether a folder can be written to.
//
// Every name check reads the BSTR that `name` points to (null reads as empty), frees it and
// stores a new BSTR with the corrected name, and returns what it changed. Names are handled in
// their UTF-8 form (the ANSI code page): lengths count UTF-16 units, a cut never splits a
// character, trimming removes ASCII white space, digits are ASCII. `ownIndex` is the number of
// the item that carries the name (its own name is no clash), -1 for an item not in the design
// yet. A failing call into the design throws COmbraException* and leaves the caller's BSTR as it
// was.
//
// Threads: called on the thread of the pattern's apartment; no state of its own.
#pragma once

#include <cstdint>

#include "Includes/PatternItf.h"
#include "platform/com/BStr.h"
#include "platform/mfc/String.h"

#define PATTERNKIT_API __attribute__((visibility("default")))

// What a name check changed.
enum _ENameChanged : int32_t {
    NameChanged_None = 0,          // kept but for trimming and cutting, or an empty name numbered
    NameChanged_InvalidChars = 1,  // forbidden characters removed and renumbered (a picture name replaced)
    NameChanged_Empty = 2,         // an empty picture name replaced by the default picture name
    NameChanged_Duplicate = 3,     // another item of the kind has the name; renumbered
};

// The longest names, in UTF-16 units.
inline constexpr int kMaxScreenNameLength = 20;
inline constexpr int kMaxPackageNameLength = 20;
inline constexpr int kMaxMaskNameLength = 20;
inline constexpr int kMaxColorwayNameLength = 10;

// Against the screens of the pattern's screen info.
PATTERNKIT_API _ENameChanged CheckScreenName(IPattern* pattern, BSTR* name, short ownIndex);
// Against the packages of the pattern's image model container header.
PATTERNKIT_API _ENameChanged CheckPackageName(IPattern* pattern, BSTR* name, short ownIndex);
// Against the ordinary and alpha masks of the pattern's mask info.
PATTERNKIT_API _ENameChanged CheckMaskName(IPattern* pattern, BSTR* name, short ownIndex);
// Against the colourways of the pattern's colour info; an empty name becomes the default
// colourway name (text 56) with " 1". Without a text manager it throws 7.
PATTERNKIT_API _ENameChanged CheckColorwayName(IPattern* pattern, BSTR* name, short ownIndex);
// Trims a picture name; an empty one, or one holding a forbidden character, is replaced by the
// default picture name (text 58). Compares with nothing. Without a text manager it throws 7.
PATTERNKIT_API _ENameChanged CheckPictureName(IPattern* pattern, BSTR* name, short ownIndex);

// True when a file can be created and removed in the folder of `path` (the part before its last
// '\' or '/'; the current drive's root without one). The probe is a file name that does not
// exist yet, created exclusively, so no file of the user's is touched. False for every failure
// to create it; a probe that was created but cannot be removed throws CFileException*.
PATTERNKIT_API bool DriveReadWrite(CString path);
