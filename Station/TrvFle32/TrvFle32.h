// TrvFle32: the design file library. Every station program, dialog and job engine opens,
// creates, reads and writes design files through these TRVFILE_ exports, by HTRV handle. A
// handle belongs to the caller from TRVFILE_GetHandle (or TRVFILE_CreateTRVStruct) until
// TRVFILE_DeleteHandle; behind it stands one file object of the format its extension names.
//
// Results are 1 for success and 0 for failure unless a line says otherwise; failures are
// recorded as the last error of trverr32. An unknown handle gives 0, a null pointer, an empty
// text, a zero palette entry or 0.0 (TRVFILE_GetFiletype -1, TRVFILE_DeleteHandle 1). The write
// exports return 1 without writing on a file opened read-only. TRVFILE_GetFiletypeEx and
// TRVFILE_GetPubFileTypeEx throw a DWORD (1020 open failed, 1021 header unreadable).
//
// The exports keep C++ linkage: the parameter functions are overloaded by value type. The
// library serves one thread at a time (the calling application's UI thread); it starts at its
// first export call, not at load.
#pragma once

#include "Station/TrvFle32/TrvFle32Types.h"
#include "Station/TrvFle32/buffer/Buffer.h"
#include "platform/win32/Messages.h"

// Keeps a function visible outside the shared library even when the build hides symbols by
// default. The attribute is GCC and Clang syntax and reads the same for the library and its
// callers.
#define TRVFILE_API __attribute__((visibility("default")))

// Handles and file kinds.
TRVFILE_API HTRV TRVFILE_GetHandle(const char* fileName);
// An unknown handle also gives 1, so the result does not prove that something was deleted.
TRVFILE_API int TRVFILE_DeleteHandle(HTRV handle);
TRVFILE_API int TRVFILE_CompareHandle(HTRV first, HTRV second);
TRVFILE_API FILETYPE TRVFILE_GetFiletype(HTRV handle);
// Differs from TRVFILE_GetFiletype by one capital letter and is a separate symbol: an unknown
// handle gives 0 here but -1 there, so the two cannot be swapped without changing the caller's
// test.
TRVFILE_API FILETYPE TRVFILE_GetFileType(HTRV handle);
// Works from a name, without a handle. What it throws is a plain DWORD, so a handler for
// std::exception does not catch it; callers need catch (DWORD).
TRVFILE_API FILETYPE TRVFILE_GetFiletypeEx(const char* fileName, PARAMETERSET set);
TRVFILE_API WORD TRVFILE_GetPubFileType(HTRV handle);
TRVFILE_API WORD TRVFILE_GetPubFileTypeEx(const char* fileName);
TRVFILE_API int TRVFILE_IsValid(HTRV handle);

// Creating, opening and closing.
TRVFILE_API int TRVFILE_CreateTRV(HTRV handle, const DWORD& width, const DWORD& height, WORD screenCount,
                                  PUBTYPE pubType);
// The result is the handle itself and not the usual 1 or 0, so it has to be kept for the later
// calls.
TRVFILE_API HTRV TRVFILE_CreateTRVEx(const char* fileName, const DWORD& width, const DWORD& height, WORD screenCount,
                                     PUBTYPE pubType);
TRVFILE_API HTRV TRVFILE_CreateTRVStruct(CREATEPARAMS* params);
// After opening with readOnly set, a 1 from a write export no longer shows that data reached the
// file; a caller that depends on it must remember the mode it asked for.
TRVFILE_API int TRVFILE_OpenTRV(HTRV handle, int readOnly);
TRVFILE_API int TRVFILE_OpenTRVEx(HTRV handle, int readOnly, PARAMETERSET set);
// Closing does not give up the handle, which stays the caller's until TRVFILE_DeleteHandle.
TRVFILE_API int TRVFILE_CloseTRV(HTRV handle);
TRVFILE_API int TRVFILE_CloseTRVEx(HTRV handle);
TRVFILE_API int TRVFILE_CloseTRVStruct(HTRV handle, CREATEPARAMS* params);
TRVFILE_API int TRVFILE_TempClose(HTRV handle);
// Takes neither a mode nor a parameter set, so whatever reopening needs has to come from the file
// object behind the handle.
TRVFILE_API int TRVFILE_TempOpen(HTRV handle);

// Imaging-kit images.
TRVFILE_API int TRVFILE_LoadImage(HTRV handle, int page, bool first, bool second);
TRVFILE_API int TRVFILE_FreeImage(HTRV handle);
TRVFILE_API int TRVFILE_GetLeadToolsErrorInformation(int errorNumber);

// Header, row tables and sizes.
TRVFILE_API int TRVFILE_ReadHeader(HTRV handle, PARAMETERSET set);
TRVFILE_API int TRVFILE_ReadHeaderEx(HTRV handle, PARAMETERSET set);
// In the tagged formats, parameter records created in memory get their file position here, so
// writing the header can make the file longer.
TRVFILE_API int TRVFILE_WriteHeader(HTRV handle);
TRVFILE_API int TRVFILE_WriteHeaderEx(HTRV handle);
TRVFILE_API int TRVFILE_ReadRowlenInfo(HTRV handle);
TRVFILE_API int TRVFILE_WriteRowlenInfo(HTRV handle);
TRVFILE_API int TRVFILE_HeaderToKGV(HTRV handle, PARAMETERSET set);
TRVFILE_API int TRVFILE_KGVToHeader(HTRV handle, PARAMETERSET set);
// 0 is also the answer for an unknown handle, so it cannot by itself be read as an empty row.
TRVFILE_API DWORD TRVFILE_GetRowlen(HTRV handle, DWORD row);
TRVFILE_API DWORD TRVFILE_GetRowpos(HTRV handle, DWORD row);
// A double counts whole bytes exactly up to 2^53, where a DWORD ends at 4294967295; 70000 x 70000
// pixels of one byte already need 4900000000.
TRVFILE_API double TRVFILE_GetRequiredFileSize(HTRV handle, FILETYPE type, DWORD width, DWORD height);

// Rows.
TRVFILE_API int TRVFILE_ReadRow(HTRV handle, DWORD row, CBuffer& buffer, DWORD& length);
// length is a non-const reference in the read calls: it must be a DWORD variable of the caller's,
// not a constant or another integer type.
TRVFILE_API int TRVFILE_ReadRowEx(HTRV handle, DWORD row, CBuffer& buffer, DWORD& length, ROWTYPE rowType);
TRVFILE_API int TRVFILE_ReadRowMax(HTRV handle, DWORD row, CBuffer& buffer, DWORD& length, DWORD maximum);
TRVFILE_API int TRVFILE_WriteRow(HTRV handle, DWORD row, CBuffer& buffer, DWORD length);
TRVFILE_API int TRVFILE_ReadFullInformationRow(HTRV handle, DWORD row, CBuffer& buffer, DWORD& length);
// Unlike TRVFILE_WriteRow, this takes length by reference and may change it, so a loop over
// several rows should set it again before each call.
TRVFILE_API int TRVFILE_WriteFullInformationRow(HTRV handle, DWORD row, CBuffer& buffer, DWORD& length);
TRVFILE_API void TRVFILE_UseMask(HTRV handle, WORD value);
// The row number comes last here, while the other row calls take it second. Both numbers are
// DWORDs, so swapping them compiles silently. The row is a bare pointer, and length is the only
// size passed with it.
TRVFILE_API int TRVFILE_MaskRow(HTRV handle, char* row, DWORD length, DWORD rowNumber);

// Screens, overview and palette.
TRVFILE_API WORD TRVFILE_GetSchablonenanzahl(HTRV handle);
TRVFILE_API void TRVFILE_SetSchablonenindexEx(HTRV handle, DWORD mask);
// The WORD forms carry 16 mask bits, the Ex forms 32. A wider mask loses its upper bits in the
// conversion: 0x100000 arrives here as 0.
TRVFILE_API void TRVFILE_SetSchablonenindex(HTRV handle, WORD mask);
TRVFILE_API DWORD TRVFILE_GetSchablonenindexEx(HTRV handle);
TRVFILE_API WORD TRVFILE_GetSchablonenindex(HTRV handle);
TRVFILE_API const char* TRVFILE_GetScreenName(HTRV handle, int screen);
TRVFILE_API CBuffer* TRVFILE_GetOverviewBuffer(HTRV handle);
// The pointer is null for an unknown handle; test it before using the buffer, the width or the
// height.
TRVFILE_API CBuffer* TRVFILE_GetOverviewBufferEx(HTRV handle, DWORD* width, DWORD* height);
TRVFILE_API int TRVFILE_GenerateOverview(HTRV handle);
// The zero entry given for an unknown handle looks the same as a stored entry of all zeros.
TRVFILE_API Srgb TRVFILE_GetPalettenEintrag(HTRV handle, WORD index);
TRVFILE_API void TRVFILE_SetPalettenEintrag(HTRV handle, WORD index, const Srgb& entry);

// Parameters of the KGV block.
TRVFILE_API int TRVFILE_SetParameter(HTRV handle, KGVINDEX index, const WORD& value, const WORD& valid);
TRVFILE_API int TRVFILE_SetParameter(HTRV handle, KGVINDEX index, const int& value, const WORD& valid);
TRVFILE_API int TRVFILE_SetParameter(HTRV handle, KGVINDEX index, const DWORD& value, const WORD& valid);
TRVFILE_API int TRVFILE_SetParameter(HTRV handle, KGVINDEX index, const float& value, const WORD& valid);
TRVFILE_API int TRVFILE_SetParameter(HTRV handle, KGVINDEX index, const double& value, const WORD& valid);
// A std::string does not convert to this by itself; pass its c_str().
TRVFILE_API int TRVFILE_SetParameter(HTRV handle, KGVINDEX index, const char* value, const WORD& valid);
TRVFILE_API int TRVFILE_SetParameterUnit(HTRV handle, KGVINDEX index, const WORD& value, const WORD& valid);
TRVFILE_API int TRVFILE_SetParameterUnit(HTRV handle, KGVINDEX index, const int& value, const WORD& valid);
TRVFILE_API int TRVFILE_SetParameterUnit(HTRV handle, KGVINDEX index, const DWORD& value, const WORD& valid);
TRVFILE_API int TRVFILE_SetParameterUnit(HTRV handle, KGVINDEX index, const float& value, const WORD& valid);
TRVFILE_API int TRVFILE_SetParameterUnit(HTRV handle, KGVINDEX index, const double& value, const WORD& valid);
TRVFILE_API int TRVFILE_SetParameterUnit(HTRV handle, KGVINDEX index, const char* value, const WORD& valid);
// These overloads bind non-const references, so the variable must have exactly one of the listed
// types; a short or a 64-bit variable is rejected by the compiler instead of being converted.
TRVFILE_API int TRVFILE_GetParameter(HTRV handle, KGVINDEX index, WORD& value);
TRVFILE_API int TRVFILE_GetParameter(HTRV handle, KGVINDEX index, int& value);
TRVFILE_API int TRVFILE_GetParameter(HTRV handle, KGVINDEX index, DWORD& value);
TRVFILE_API int TRVFILE_GetParameter(HTRV handle, KGVINDEX index, float& value);
TRVFILE_API int TRVFILE_GetParameter(HTRV handle, KGVINDEX index, double& value);
// The text form into the caller's buffer, which must hold 1024 bytes.
TRVFILE_API int TRVFILE_GetParameter(HTRV handle, KGVINDEX index, char* text);
TRVFILE_API int TRVFILE_GetParameterUnit(HTRV handle, KGVINDEX index, WORD& value);
TRVFILE_API int TRVFILE_GetParameterUnit(HTRV handle, KGVINDEX index, int& value);
TRVFILE_API int TRVFILE_GetParameterUnit(HTRV handle, KGVINDEX index, DWORD& value);
TRVFILE_API int TRVFILE_GetParameterUnit(HTRV handle, KGVINDEX index, float& value);
TRVFILE_API int TRVFILE_GetParameterUnit(HTRV handle, KGVINDEX index, double& value);
// No buffer size is passed, so the call cannot tell when the caller's buffer is too short.
TRVFILE_API int TRVFILE_GetParameterUnit(HTRV handle, KGVINDEX index, char* text);
// entry and value are both WORDs, so a swapped pair compiles; the entry comes first.
TRVFILE_API int TRVFILE_SetRastergraph(HTRV handle, WORD entry, WORD value, const WORD& valid);
TRVFILE_API int TRVFILE_GetRastergraph(HTRV handle, WORD entry, WORD& value);
TRVFILE_API void TRVFILE_SetValid(HTRV handle, KGVINDEX index);
TRVFILE_API void TRVFILE_ClearValid(HTRV handle, KGVINDEX index);
// 0 also stands for an unknown handle, and the matching set and clear calls return nothing, so a
// wrong handle shows up in none of the three.
TRVFILE_API int TRVFILE_GetValid(HTRV handle, KGVINDEX index);
TRVFILE_API void TRVFILE_SetFehlerFlag(HTRV handle, KGVINDEX index);
TRVFILE_API void TRVFILE_ClearFehlerFlag(HTRV handle, KGVINDEX index);
TRVFILE_API int TRVFILE_GetFehlerFlag(HTRV handle, KGVINDEX index);
TRVFILE_API void TRVFILE_SetWarningFlag(HTRV handle, KGVINDEX index);
TRVFILE_API void TRVFILE_ClearWarningFlag(HTRV handle, KGVINDEX index);
TRVFILE_API int TRVFILE_GetWarningFlag(HTRV handle, KGVINDEX index);
TRVFILE_API void TRVFILE_ClearValidAll(HTRV handle);
TRVFILE_API void TRVFILE_ClearValidEngraver(HTRV handle);
TRVFILE_API void TRVFILE_ClearValidPlotter(HTRV handle);
TRVFILE_API void TRVFILE_ClearValidScanner(HTRV handle);
TRVFILE_API void TRVFILE_ClearValidRaster(HTRV handle);
TRVFILE_API void TRVFILE_ClearValidMaschine(HTRV handle);
TRVFILE_API PARTYPE TRVFILE_GetType(HTRV handle, KGVINDEX index);
// The default travels as a double whatever the parameter's type; this is exact for each 32-bit
// integer, but it cannot carry a text.
TRVFILE_API int TRVFILE_SetDefaultParameter(HTRV handle, KGVINDEX index, double value);
TRVFILE_API double TRVFILE_GetDefaultParameter(HTRV handle, KGVINDEX index);
// Both units have the same type, so the compiler does not notice a swap: resolutions first,
// lengths second.
TRVFILE_API int TRVFILE_SetUnitSystem(HTRV handle, UNITTYPE resolutions, UNITTYPE lengths);
TRVFILE_API void TRVFILE_DebugParameter(HTRV handle);
// The source comes first, the reverse of memcpy and strcpy. Both are handles, so swapped arguments
// compile and copy the wrong way.
TRVFILE_API void TRVFILE_CopyParameter(HTRV source, HTRV destination);

// Parameter reactions, defaults, error marking and the range step.
TRVFILE_API int TRVFILE_CalcEngravingParameterReaktion(HTRV handle, KGVINDEX changed);
TRVFILE_API int TRVFILE_CalcPlottingParameterReaktion(HTRV handle, KGVINDEX changed);
TRVFILE_API int TRVFILE_CalcScanningParameterReaktion(HTRV handle, KGVINDEX changed);
TRVFILE_API int TRVFILE_CalcZebingParameterReaktion(HTRV handle, KGVINDEX changed);
// The default calls take no index, as they are not tied to one changed parameter. Raster has a
// default call but no reaction call; for zebing it is the other way round.
TRVFILE_API int TRVFILE_CalcDefaultEngravingParameter(HTRV handle);
TRVFILE_API int TRVFILE_CalcDefaultPlottingParameter(HTRV handle);
TRVFILE_API int TRVFILE_CalcDefaultRasterParameter(HTRV handle);
TRVFILE_API int TRVFILE_CalcDefaultScanningParameter(HTRV handle);
TRVFILE_API int TRVFILE_EngravingParameterFehlermarkierung(HTRV handle);
TRVFILE_API int TRVFILE_PlottingParameterFehlermarkierung(HTRV handle);
TRVFILE_API int TRVFILE_ScanningParameterFehlermarkierung(HTRV handle);
TRVFILE_API int TRVFILE_ZebingParameterFehlermarkierung(HTRV handle);
TRVFILE_API int TRVFILE_MakeParameterInrange(HTRV handle, KGVINDEX index);
// The range step has forms for engraving, plotting and scanning beside the general one, but none
// for zebing or raster.
TRVFILE_API int TRVFILE_MakeEngravingParameterInrange(HTRV handle, KGVINDEX index);
TRVFILE_API int TRVFILE_MakePlottingParameterInrange(HTRV handle, KGVINDEX index);
TRVFILE_API int TRVFILE_MakeScanningParameterInrange(HTRV handle, KGVINDEX index);

// Row caches.
TRVFILE_API DWORD TRVFILE_EnableReadCache(HTRV handle, DWORD size, int flag);
// size and flag are both integers that convert into each other, so keep to the order: size first,
// then flag.
TRVFILE_API DWORD TRVFILE_EnableWriteCache(HTRV handle, DWORD size, int flag);
TRVFILE_API int TRVFILE_RefreshCache(HTRV handle);
// Told apart from the form above only by the number of arguments; leaving out the row still
// compiles and calls the other one.
TRVFILE_API int TRVFILE_RefreshCache(HTRV handle, DWORD row);
TRVFILE_API DWORD TRVFILE_GetActReadCachePos(HTRV handle);
// 0 is a real row number as well as the answer for an unknown handle, so check the handle
// separately.
TRVFILE_API DWORD TRVFILE_GetFirstRowNrInCache(HTRV handle);
TRVFILE_API DWORD TRVFILE_GetLastRowNrInCache(HTRV handle);
TRVFILE_API DWORD TRVFILE_GetRealPatternLength(HTRV handle);

// Grey graphs.
TRVFILE_API int TRVFILE_Recalculate2LVGraph(HTRV handle, WORD value, unsigned char* table);
TRVFILE_API int TRVFILE_SetGraphValues(HTRV handle);
TRVFILE_API int TRVFILE_GenerateGraphTranslationTable(HTRV handle);

// Message loop.
TRVFILE_API BOOL TRVFILE_PreTranslateMessage(MSG* message);
// Takes no handle, so it concerns the library as a whole; call it from the same thread as the
// other exports.
TRVFILE_API void TRVFILE_OnIdle();
