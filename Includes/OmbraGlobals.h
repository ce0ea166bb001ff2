// The service locator (OmbraGlobals): the process-wide meeting point of the framework. The host
// registers each of its services here once; every framework component, in whatever apartment it
// runs, fetches the service from here as a pointer valid in its own apartment (the Global
// Interface Table marshals it). Beside the services the library keeps the framework's one log
// entry DllLogMsg, the process-wide counters, the two rendering intents, the host application
// object, the shared simulation factory and the loan of coordinate pairs from the registered
// pool. The info-management database is InfoMgmt.h.
//
// Services: for every row X(name, interface) of OMBRA_SERVICES,
//   DllSet<name>(p)     registers p for the process; a null p changes nothing. A new
//                       registration replaces the old one; one that the table refuses keeps the
//                       old one and writes one "Error: " log line.
//   DllGet<name>(out)   writes the service with a reference for the caller, or null when none is
//                       registered or the fetch fails (never an error); a null out does nothing.
//   DllRelease<name>()  ends the registration, if any.
// Every service function and GetGIT throw COmbraException 11 when the Global Interface Table
// cannot be had: when it cannot be created, and after ReleaseGIT, the host's last call.
//
// Threads: every function may be called from any thread in an apartment; registering and
// fetching the same service from several threads at once is safe (the counters are atomic,
// each service's state is replaced whole), but ReleaseGIT must be the last call of all.
#pragma once

#include "Defines/TypeLibEnums.h"
#include "Includes/CoordItf.h"
#include "Includes/HostItf.h"
#include "Includes/ServiceItf.h"
#include "Includes/SettingsItf.h"
#include "Includes/SimulationItf.h"
#include "Includes/TextManagerItf.h"
#include "platform/com/Marshal.h"
#include "platform/mfc/String.h"
#include "platform/win32/WinTypes.h"

#define OMBRAGLOBALS_API __attribute__((visibility("default")))

// The services, X(name, interface); the table holds each under its interface's id.
#define OMBRA_SERVICES(X)                          \
    X(Observer, IObserver)                         \
    X(Logger, ILogger)                             \
    X(TextHub, ITextManager)                       \
    X(MemMgr, IMemMgr)                             \
    X(OmbraRegistry, IGeneralSettings)             \
    X(ModuleMgr, IModuleMgr)                       \
    X(ColorPicker, IColorPicker)                   \
    X(SPM, ISpectroPhotoMeter)                     \
    X(PaintCursorMgr, IPaintCursorMgr)             \
    X(ProgressMgr, IProgress)                      \
    X(FontMgr, IFontManager)                       \
    X(CoordPool, ICoordPool)                       \
    X(TimeReg, ITimeRegistration)                  \
    X(Trash, ITrash)                               \
    X(ProtectMarkClipboard, IProtectMarkClipboard) \
    X(ColorClipboard, IColorClipboard)             \
    X(ColorViewManager, IColorViewManager)         \
    X(ColorSet, IColorSet)                         \
    X(Calibrator, ICalibrator)

#define OMBRA_DECLARE_SERVICE(name, I)            \
    OMBRAGLOBALS_API void DllSet##name(I* p);     \
    OMBRAGLOBALS_API void DllGet##name(I** out);  \
    OMBRAGLOBALS_API void DllRelease##name();
OMBRA_SERVICES(OMBRA_DECLARE_SERVICE)
#undef OMBRA_DECLARE_SERVICE

// The process's Global Interface Table, created on first use: with a reference for the caller,
// and without one (the caller must not release it). ReleaseGIT drops the library's reference
// and forgets the table.
OMBRAGLOBALS_API void GetGIT(IGlobalInterfaceTable** out);
OMBRAGLOBALS_API IGlobalInterfaceTable* GetGITNoAddRef();
OMBRAGLOBALS_API void ReleaseGIT();

// One log line to the registered logger: framework code passes level 4096 (0x1000), its full
// source path, the line and a one-line English text (8-bit text is UTF-8). Level and path pass
// unchanged; without a logger the line is dropped. Never fails towards the caller; a null file
// or text is empty.
OMBRAGLOBALS_API void DllLogMsg(int level, const char* file, int line, const char* text) noexcept;
OMBRAGLOBALS_API void DllLogMsg(int level, const char* file, int line, const WCHAR* text) noexcept;

// The print-document counter (1, 2, 3, ...) and the new-file counter (0, 1, 2, ...): each call
// returns the value and then counts up; CancelNewFileCount returns it and counts down.
OMBRAGLOBALS_API int GetPrintDocCount();
OMBRAGLOBALS_API int GetNewFileCount();
OMBRAGLOBALS_API int CancelNewFileCount();
// The pattern apartment brackets every message it handles with these.
OMBRAGLOBALS_API void IncrementPatternSTAInsideDispatch();
OMBRAGLOBALS_API void DecrementPatternSTAInsideDispatch();

// Stored values, 0 until set, not range-checked.
OMBRAGLOBALS_API int DllGetRenderingIntent();
OMBRAGLOBALS_API void DllSetRenderingIntent(int intent);
OMBRAGLOBALS_API int DllGetProofRenderingIntent();
OMBRAGLOBALS_API void DllSetProofRenderingIntent(int intent);

// The host application object, thread-affine: only the thread that stored it gets it back.
class COmbraAppItf;
OMBRAGLOBALS_API void DllSetOmbraAppItf(COmbraAppItf* app);
OMBRAGLOBALS_API COmbraAppItf* DllGetOmbraAppItf();

// The simulation for the method ("cms" for OverlayCalcMethod_Complex, "simple" for any other
// value) from the process's simulation factory, created on first use and kept; null on any
// failure. The pointer carries no reference of its own: a caller that keeps it adds one.
OMBRAGLOBALS_API ICOMSimulation* DllGetSimulation(_EOverlayCalcMethod method);
// Does nothing: the factory and its simulations live as long as the process.
OMBRAGLOBALS_API void DllReleaseSimulation();

// A free coordinate pair of the registered pool, with a reference for the caller (the caller's
// file and line are not used). A failure of the pool or of SetRes is thrown as COmbraException
// (E_FAIL as the callee's own record); without a registered pool COmbraException 7, *out null.
OMBRAGLOBALS_API void DllGetCoordPair(ICoordPair** out, const char* file, int line);
OMBRAGLOBALS_API void DllGetCoordPairSetRes(ICoordPair** out, const char* file, int line, double resX,
                                            double resY);

// Appends a path part: a '\' goes in between when the path is not empty and does not end with one.
OMBRAGLOBALS_API void AppendToPath(CString& path, const char* part);
