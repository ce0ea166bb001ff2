// trvcs832: the scanning job engine. A scanning station hands it an open output design file and
// it scans the design on the drum scanner into it, one row per drum revolution: it moves the
// head and the drum through the device facade, converts every row into the file's pixel format
// (separation, grey, 8-bit palette, 15-bit, 24-bit or XYZ colour) and writes the rows through
// the design file library. Around a scan it offers light source, focus, black/white alignment,
// colour sampling, thresholds, colour balance, pause and stop.
//
// Everything runs on the calling application's user-interface thread. While a scan or set-up
// step runs, the engine pumps the application's messages, so TRVCS8IO_UserAction,
// TRVCS8IO_SetTwoLevelThreshold and the other service exports may arrive from the
// application's own handlers. Results are 1 for success and 0 for failure with the last error
// of trverr32 recorded, unless a line says otherwise. The library starts at its first export call
// (application object "TRVCS832.DLL"); loading it touches nothing. The exports are its only
// dynamic symbols.
#pragma once

#include <cstddef>

#include "Station/TrvDevice/TrvDev32.h"
#include "Station/TrvFle32/TrvFle32Types.h"
#include "platform/mfc/String.h"
#include "platform/win32/Messages.h"
#include "platform/win32/WinTypes.h"

#define TRVCS8IO_API __attribute__((visibility("default")))

// The start-up record the scanning application hands over once and keeps alive until
// TRVCS8IO_ClearCs8io. The engine keeps its pointer and writes only the context.
struct TRVScanJobInitRecord {
    char device[32] = {};                  // the current device name; not read by the engine
    DWORD dwEmulation = 1;                 // non-zero: the machine layers emulate the hardware
    TRVDEVIC_CALLBACK callback = nullptr;  // the application callback; must not be none
    LONG context = 0;                      // written by the engine: handed back with every message
};

// One line-work colour: red, green, blue and an unused byte.
struct TRVScanColour {
    BYTE red = 0;
    BYTE green = 0;
    BYTE blue = 0;
    BYTE unused = 0;
};

constexpr int kScanLineworkColours = 24;

// The scan record of TRVCS8IO_ScanTheFile, filled by the scanning application. The engine reads
// only the mask name and directory, the threshold, the two counts, the line-work colours and the
// film flag; everything else of the scan it takes from the output file's parameter block.
struct TRVScanParamRecord {
    WORD wScanMode = 0;
    CString fileName;
    double dbStartX = 0.0;
    double dbStartY = 0.0;
    double dbRepeatWidth = 0.0;
    double dbRepeatHeight = 0.0;
    double dbResolutionX = 0.0;
    double dbResolutionY = 0.0;
    double dbDrop = 0.0;
    LONG lJoining = 0;
    double dbScanningWidth = 0.0;
    double dbScanningHeight = 0.0;
    double dbLeftBegin = 0.0;
    WORD wDrumSpeed = 0;
    WORD wScanFocus = 0;
    CString maskName;   // the mask file's name, in the directory below
    CString directory;  // the station's output directory, in which the mask lies
    WORD wOpticFlag = 0;
    double dbCircumference = 0.0;
    double dbHeadMoveDistance = 0.0;
    double dbXenonLaserDistance = 0.0;
    double dbTwoLevelThreshold = 50.0;  // percent, 0 ... 100
    double dbGamma = 1.0;
    WORD wGreyLevels = 256;   // 2, 4, 8, ..., 128; any other value means 256
    WORD wColourCount = 200;  // palette colours of 8-bit colour scans, 1 ... 240
    TRVScanColour colours[kScanLineworkColours];  // the palette of the line-work scan
    double dbPatternThickness = 0.0;
    LONG lFilmFlag = 0;  // 1: the film's take-off and light barrier are checked
};

using TRVScanRecord = TRVScanParamRecord;

// One entry of a focus table: the value the drive unit is set to, and the focus it gives.
struct TRVScanFocusEntry {
    double dbValue;
    DWORD dwFocus;
    BYTE unused[4];
};

constexpr int kScanFocusEntries = 10;

// The focus record of the scan and of the set-up exports.
struct TRVScanFocusRecord {
    TRVScanFocusEntry xenon[kScanFocusEntries];  // used while the light source is the xenon lamp
    TRVScanFocusEntry laser[kScanFocusEntries];  // used while it is the laser diode
    double dbThickness;                          // design thickness
    WORD wFocus;                                 // the wanted scan focus
    BYTE unused[2];
    LONG lAlignment;  // 1: a black/white alignment runs before the scan and counts as valid
};

static_assert(sizeof(TRVScanFocusEntry) == 16);
static_assert(sizeof(TRVScanFocusRecord) == 336);
static_assert(offsetof(TRVScanFocusRecord, dbThickness) == 320);
static_assert(offsetof(TRVScanFocusRecord, lAlignment) == 332);

extern "C" {

// Start-up: the software half, then, when it worked, the hardware half.
TRVCS8IO_API int TRVCS8IO_InitCs8io(TRVScanJobInitRecord* record);
// The machine object, the scanning object and the utilities; 2110 for a null record or one
// without callback, before the machine is touched.
TRVCS8IO_API int TRVCS8IO_InitCs8ioSoftware(TRVScanJobInitRecord* record);
TRVCS8IO_API int TRVCS8IO_InitCs8ioHardware();
// Deletes the scanning object, ends the utilities and the machine object; 1.
TRVCS8IO_API int TRVCS8IO_ClearCs8io();

// Scans into the open output file; 1 when no error is set afterwards.
TRVCS8IO_API int TRVCS8IO_ScanTheFile(TRVScanParamRecord* params, HTRV output, LONG context,
                                      TRVScanFocusRecord* focus);

// Black/white alignment and its set-up.
TRVCS8IO_API int TRVCS8IO_StartBWAlignement(LONG opticFlag, TRVScanFocusRecord* focus);
TRVCS8IO_API int TRVCS8IO_StopBWAlignement();
TRVCS8IO_API int TRVCS8IO_DoSchwarzAbgleich(LONG opticFlag);
TRVCS8IO_API int TRVCS8IO_DoWeissAbgleich(LONG unused);

// Light source (1 xenon lamp, else laser diode), lamps and focus.
TRVCS8IO_API int TRVCS8IO_SetLightSource(WORD source, LONG opticFlag, TRVScanFocusRecord* focus);
TRVCS8IO_API WORD TRVCS8IO_GetLightSource();
TRVCS8IO_API int TRVCS8IO_TurnXenonLightOn(LONG on);
TRVCS8IO_API int TRVCS8IO_SetXenonLight(LONG on);
TRVCS8IO_API int TRVCS8IO_TurnLaserLightOn(LONG on);
TRVCS8IO_API int TRVCS8IO_SetLaserLight(LONG on);
TRVCS8IO_API int TRVCS8IO_IsXenonOn();
TRVCS8IO_API int TRVCS8IO_FokusTest(TRVScanFocusRecord* focus);

// Sends the colour under the head as message 3.
TRVCS8IO_API int TRVCS8IO_SendColorToCallback(LONG context);
TRVCS8IO_API int TRVCS8IO_SetLinework(LONG on);
// Percent; stored and sent to the machine only while a scan's data exist.
TRVCS8IO_API void TRVCS8IO_SetTwoLevelThreshold(double threshold);
// Colour balance of the colour outputs (all 0: none).
TRVCS8IO_API void TRVCS8IO_SetBalanceValues(LONG first, LONG second, LONG third);
TRVCS8IO_API int TRVCS8IO_SetPlotpowerVoltage(double volts);
TRVCS8IO_API int TRVCS8IO_SetVoltageSteps(double value, LONG mode);

// The operator's commands: 'C' continue, 'P' pause, 'S' stop.
TRVCS8IO_API void TRVCS8IO_UserAction(LONG key);

// The host hooks: the library application object's message filter (0 while a call is inside)
// and idle loop.
TRVCS8IO_API int TRVCS8IO_PreTranslateMessage(MSG* message);
TRVCS8IO_API int TRVCS8IO_OnIdle();

}  // extern "C"
