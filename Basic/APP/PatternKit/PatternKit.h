// PatternKit: helpers that framework modules and front ends share about a design: the five name
// checks, which make a screen, package, mask, colourway or picture name valid and unique in its
// design before it is stored, and the probe that tells whether a folder can be written to; the
// selection and toggle helpers with their multiple-select and multiple-toggle records; the shade
// colours of a screen and the model state (halftone mode, compression, opacity, quick mask); and
// the model-position lists of the alternative display. Each bundles one sequence of calls on the
// pattern's interfaces and keeps no state; a failing call throws the COmbraException* of
// ThrowIfFailed with the callee, and what was done before it stays done.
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

#include <cstddef>
#include <cstdint>

#include "Defines/TypeLibRecords.h"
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

// ---- Selection and toggle ----------------------------------------------------------------------

// The most screens a multiple-select or multiple-toggle record holds: the design's screen limit.
inline constexpr int kMaxScreensInRecord = 64;
// Thrown when a function that informs the observers would list more screens than a record holds.
inline constexpr int kTooManyScreensError = 4281;

// Sent with ObserverEvent_MultipleSelectModel (95), 268 bytes: the package, its picture's select
// status, the number of screens n and the status of screens 0 .. n-1 (later entries carry no
// meaning). The padding is zeroed by the senders.
struct _MultipleSelectInfo {
    unsigned short usPackageNr;
    unsigned char padding1[2];
    _ESelectStatus ePictureStatus;
    unsigned short usNrOfScreens;
    unsigned char padding2[2];
    _ESelectStatus aeScreenStatus[kMaxScreensInRecord];
};
static_assert(sizeof(_MultipleSelectInfo) == 268);
static_assert(offsetof(_MultipleSelectInfo, usPackageNr) == 0);
static_assert(offsetof(_MultipleSelectInfo, ePictureStatus) == 4);
static_assert(offsetof(_MultipleSelectInfo, usNrOfScreens) == 8);
static_assert(offsetof(_MultipleSelectInfo, aeScreenStatus) == 12);

// Sent with ObserverEvent_MultipleToggleModel (83), 136 bytes: the package, whether the picture
// and the screens were toggled on, the number of screens n, the current colourway and the screen
// numbers in the caller's order (entries from n on carry no meaning).
struct _MultipleToggleInfo {
    unsigned short usPackageNr;
    unsigned char boPictureOn;
    unsigned char boScreensOn;
    unsigned short usNrOfScreens;
    unsigned short usColorwayNr;
    unsigned short ausScreenNr[kMaxScreensInRecord];
};
static_assert(sizeof(_MultipleToggleInfo) == 136);
static_assert(offsetof(_MultipleToggleInfo, boPictureOn) == 2);
static_assert(offsetof(_MultipleToggleInfo, boScreensOn) == 3);
static_assert(offsetof(_MultipleToggleInfo, usNrOfScreens) == 4);
static_assert(offsetof(_MultipleToggleInfo, usColorwayNr) == 6);
static_assert(offsetof(_MultipleToggleInfo, ausScreenNr) == 8);

// Selects the picture and every screen of every package, and the masks (once); with `inform` one
// multiple-select record per package (4281 first when the design has more than 64 screens).
PATTERNKIT_API void SelectAllPictureScreensMasks(IPattern* pattern, char inform);
// Sets the toggle status of screens 1 .. n-1 (n less the blotch screen) in every package, or in
// one.
PATTERNKIT_API void ToggleAllScreensOfAllPackages(IPattern* pattern, _ESelectStatus status, char update);
PATTERNKIT_API void ToggleAllScreensOfPackage(IPattern* pattern, USHORT package, _ESelectStatus status, char update);
// Sets the toggle status of the picture of every package, or of one.
PATTERNKIT_API void TogglePictureOfAllPackages(IPattern* pattern, _ESelectStatus status, char update);
PATTERNKIT_API void TogglePictureOfPackage(IPattern* pattern, USHORT package, _ESelectStatus status, char update);
// Toggles the picture and the `count` listed screens of the current (or the given) package; with
// `inform` BeforeDocChanged first and a multiple-toggle record and an overlay update last (4281
// before anything when count is above 64).
PATTERNKIT_API void TogglePictureAndScreensOfCurrentPackage(IPattern* pattern, _ESelectStatus pictureStatus,
                                                            _ESelectStatus screenStatus, USHORT count,
                                                            const USHORT* screens, char inform);
PATTERNKIT_API void TogglePictureAndScreensOfPackage(IPattern* pattern, USHORT package, _ESelectStatus pictureStatus,
                                                     _ESelectStatus screenStatus, USHORT count, const USHORT* screens,
                                                     char inform);
// Selects the picture (unless its status is Ignore) and screens 1 .. count-1 from `statuses`
// (indexed by screen number; Ignore skips a screen). Writes Ignore into statuses[0]. With
// `inform` a multiple-select record (4281 before anything when count is above 64).
PATTERNKIT_API void SelectPictureAndScreensOfPackage(IPattern* pattern, USHORT package, _ESelectStatus pictureStatus,
                                                     USHORT count, _ESelectStatus* statuses, char inform);
// True when the current package has a picture and it is selected.
PATTERNKIT_API bool IsPictureSelected(IPattern* pattern);
// True when that model of the package is an alpha mask.
PATTERNKIT_API bool IsAlphaMask(IPattern* pattern, USHORT package, USHORT model);

// ---- Shade colours and model state -------------------------------------------------------------

// Display colours are 0x00BBGGRR.
// Thrown by IsScreenCompressed for a screen without a model in package 0, and by
// IsPictureCompressed for a package without a picture.
inline constexpr int kScreenWithoutModelError = 4280;
inline constexpr int kNoPictureError = 4338;

// The simple shade rule: shade i of n between the reference white W and the screen colour C
// (both 0x00BBGGRR): with n = 2 shade 1 is C, else each channel W + (C - W) * i / n truncated
// toward zero, kept to 8 bits. n = 0 gives W.
PATTERNKIT_API unsigned int SimpleShadeColor(unsigned int white, unsigned int color, int shade, int shades);
// The reference white: the monitor colour of the 16-bit XYZ 0x795B, 0x8000, 0x6B4C.
PATTERNKIT_API unsigned int ReferenceWhite();

// The halftone mode (the shade count) of the screen shown by that model, 0 when it is no screen.
PATTERNKIT_API _EHalftoneMode GetHalftoneMode(IPattern* pattern, USHORT package, USHORT model);
// The colours of shades 0 (or 1) .. n-1 of an XYZ colour in a new CoTaskMemAlloc array (null and
// count 0 when there is no shade to give). Any method but Simple uses the colour simulation, and
// falls back to the simple rule when there is none.
PATTERNKIT_API void GetRGBArrayFromXYZColor(float x, float y, float z, _EOverlayCalcMethod method, USHORT shades,
                                            char withShade0, int* count, unsigned int** colors);
// The same for a screen of the pattern, with its colour, shade count and the pattern's method.
PATTERNKIT_API void GetRGBArrayFromScreenNr(IPattern* pattern, USHORT screen, char withShade0, int* count,
                                            unsigned int** colors);
// One shade colour (a shade beyond the last gives the last; no shades give the white).
PATTERNKIT_API void GetRGBColorFromShadeNr(IPattern* pattern, USHORT screen, USHORT shade, unsigned int* color);
// The XYZ of that shade colour.
PATTERNKIT_API void GetXYZColorFromShadeNr(IPattern* pattern, USHORT screen, USHORT shade, float* xyz);
// Whether the screen's model in package 0 (4280 without one) or the package's picture (4338
// without one) is stored compressed.
PATTERNKIT_API bool IsScreenCompressed(IPattern* pattern, USHORT screen);
PATTERNKIT_API bool IsPictureCompressed(IPattern* pattern, USHORT package);
// The opacity of the screen's model or the picture of a package; false and 0 without a model.
PATTERNKIT_API bool GetScreenOpacity(IPattern* pattern, USHORT package, USHORT screen, USHORT* opacity);
PATTERNKIT_API bool GetPictureOpacity(IPattern* pattern, USHORT package, USHORT* opacity);
// Sets that opacity, unchecked and without an event; nothing without a model.
PATTERNKIT_API void SetScreenOpacity(IPattern* pattern, USHORT package, USHORT screen, USHORT opacity);
PATTERNKIT_API void SetPictureOpacity(IPattern* pattern, USHORT package, USHORT opacity);
// Removes package 0's quick mask, after asking the user (question 30, Yes keeps it) when it
// changed something on the display.
PATTERNKIT_API void CheckAndDeleteQuickMask(IPattern* pattern);

// ---- Model-position lists of the alternative display -------------------------------------------

// Each builder writes a new list of _ModelPosition from ::operator new to *list (the caller frees
// it with ::operator delete), sets the pattern's alternative blend opacity and display mode and
// returns the number of entries. Every list but the current view's starts with the background
// entry {0, 0xFFFF}.
PATTERNKIT_API USHORT GetArrayForBackground(IPattern* pattern, _ModelPosition** list, USHORT opacity,
                                            _EDisplayMode mode);
PATTERNKIT_API USHORT GetArrayForPictureOn(IPattern* pattern, USHORT package, _ModelPosition** list, USHORT opacity,
                                           _EDisplayMode mode);
PATTERNKIT_API USHORT GetArrayForPictureOnInAllPackages(IPattern* pattern, _ModelPosition** list, USHORT opacity,
                                                        _EDisplayMode mode);
PATTERNKIT_API USHORT GetArrayForScreenOn(IPattern* pattern, USHORT screen, USHORT package, _ModelPosition** list,
                                          USHORT opacity, _EDisplayMode mode);
PATTERNKIT_API USHORT GetArrayForScreenOnInAllPackages(IPattern* pattern, USHORT screen, _ModelPosition** list,
                                                       USHORT opacity, _EDisplayMode mode);
PATTERNKIT_API USHORT GetArrayForScreensOn(IPattern* pattern, USHORT count, const USHORT* screens, USHORT package,
                                           _ModelPosition** list, USHORT opacity, _EDisplayMode mode);
PATTERNKIT_API USHORT GetArrayForScreensOnInAllPackages(IPattern* pattern, _ModelPosition** list, USHORT opacity,
                                                        _EDisplayMode mode);
// The screens and pictures of the current colourway's overlay records, without a background
// entry; the alternative opacity becomes the blend opacity x 255 / 10 and the mode the display's.
PATTERNKIT_API USHORT GetArrayForCurrentViewWithoutMask(IPattern* pattern, _ModelPosition** list);
