// trven832: the engraving job engine. A station program hands it a list of open design files
// (CEngraveSetup) and it outputs them row by row, across repetitions and files, on whatever
// engraver, plotter, exposer or multi-beam machine the device facade reports: one job object
// per job call, created for the machine group, deleted afterwards.
//
// Everything runs on the calling application's user-interface thread. While a job call runs, the
// engine pumps the application's messages, so TRVEN8IO_UserAction, TRVEN8IO_PauseEngraving,
// TRVEN8IO_EnableContinue and TRVEN8IO_IsEngraving may arrive from the application's own
// handlers; a second job call arriving that way is refused (error 2140). Results are 1 for
// success and 0 for failure with the last error of trverr32 recorded, unless a line says
// otherwise. The library starts at its first export call (application object "TRVEN832.DLL");
// loading it touches nothing. The exports are its only dynamic symbols.
#pragma once

#include "Station/TrvDevice/TrvDev32.h"
#include "Station/TrvFle32/TrvFle32Types.h"
#include "platform/win32/Messages.h"
#include "platform/win32/WinTypes.h"

#define TRVEN8IO_API __attribute__((visibility("default")))

// The start-up record the engraving application hands over once and keeps alive until
// TRVEN8IO_ClearEn8io; the engine keeps its pointer and never writes it.
struct TRVJobInitRecord {
    WORD wSize = 300;          // not read by the engine
    char device[30] = {};      // current device name; not read by the engine
    DWORD dwEmulation = 1;     // non-zero: the machine layers emulate the hardware
    DWORD dwOutputFile = 0;    // non-zero: an output file of the engraved data is wanted
    TRVDEVIC_CALLBACK callback = nullptr;  // the application callback; none is allowed
    char outputFileName[256] = {};         // not read by the engine
};

// The exposure part of the job record, cleared by its own operation.
struct CExposureData {
    DWORD dwSingleBeam;     // multi-beam KOX machines: 1 engraves with one beam
    DWORD dwExpose;         // exposer jobs expose only when non-zero
    DWORD dwReserved;       // not read by the engine
    double dbExposureTime;  // seconds

    void Clear()
    {
        dwSingleBeam = 0;
        dwExpose = 0;
        dwReserved = 0;
        dbExposureTime = 0.0;
    }
};

constexpr WORD kEngraveSetupSize = 560;
constexpr WORD kMaxEngraveFiles = 25;
constexpr int kFokusSteps = 11;

// The job record of an engraving, plotting or exposing run, filled by the engraving application.
// The engine copies it whole at the start of every job call and reads only its copy.
class CEngraveSetup {
public:
    WORD wSize;                      // 560, as the application writes it
    double dbUmfang;                 // drum circumference in mm; must be positive and finite
    double dbScreenPosition;         // mm: where the screen starts on the machine axis
    DWORD dwKeepPosition;            // non-zero: no repeat position, homing or final move
    WORD wFileCount;                 // 1 to 25
    HTRV hFiles[kMaxEngraveFiles];   // the open design files in output order
    WORD FokusTab[kFokusSteps][2];   // per focus step: normal aperture, focus below 100
    DWORD dwCalibValue;              // head calibration value
    double dbCalibParameter;         // second head calibration value
    DWORD dwInvers;                  // changes the sense of the negative modes
    DWORD dwFilmTakeOff;             // plotters: 1 requests the film take-off before each file
    CExposureData Exposure;
    WORD wDitherLevel;               // 0: no dithering of grey rows
    BYTE DeviceGraph[256];           // gradation applied to every grey pixel
    double dbScalePercent;           // FlexoZEB, FlexoKOR: scale of the pattern lengths, 100.0
    double dbPlateThickness;         // mm
    double dbTopMargin;              // mm
    DWORD dwCenter;                  // FlexoZEB: 1 centres the design in the head's travel
    DWORD dwExpoLight;               // FlexoZEB: 1 keeps the exposure light on all the run
    DWORD dwFlexoExposureTime;       // FlexoZEB: exposure time in seconds

    // Size 560, scale 100.0, centre flag 1; every other member zero (the files, the focus table
    // and the device graph too, so that no member is ever indeterminate).
    CEngraveSetup();
    // True when the circumference is positive and finite and FokusTab[0][0] is not 0; otherwise
    // logs "Data in CEngraveSetup not valid \n" and is false.
    BOOL IsValid() const;
};

// The ring-test record of the service utilities (48 bytes, no pointers).
struct TRVRingTestRecord {
    WORD wReserved;          // not read by the engine
    WORD wRPM;               // drum speed in revolutions per minute
    double dbUmfang;         // drum circumference in mm
    double dbPlotPower;
    DWORD dwCalibValue;
    double dbCalibParameter;
    double dbStartVoltage;   // start voltage of the focus table
};
static_assert(sizeof(TRVRingTestRecord) == 48);

// One entry of the multi-beam resolution table (16 bytes, no pointers).
struct TRVMultibeamResolution {
    double dbResolution;  // pixels per millimetre: factor / valve distance
    DWORD dwFactor;       // interlace factor, coprime with the valve count
};
static_assert(sizeof(TRVMultibeamResolution) == 16);

extern "C" {

// Start-up, software side: keeps the record, initialises the machine as engraver with the
// emulation flag, registers the callback with the machine layers and starts the utilities.
TRVEN8IO_API int TRVEN8IO_InitEn8ioSoftware(TRVJobInitRecord* record);
// Start-up, hardware side; 0 when the hardware does not start.
TRVEN8IO_API int TRVEN8IO_InitEn8ioHardware();
// Clean-up at exit: the utilities, then the machine objects (its result).
TRVEN8IO_API int TRVEN8IO_ClearEn8io();

// A job over all files and repetitions of the record; the context comes back unchanged as the
// third argument of every callback message of the job.
TRVEN8IO_API int TRVEN8IO_EngraveAllFiles(CEngraveSetup* setup, LONG context);
// Exposure without engraving on exposers; 1 at once on other machines.
TRVEN8IO_API int TRVEN8IO_ExposeManuell(CEngraveSetup* setup, LONG context);
// Focus-ring and power-ring test patterns (power rings on plotters only).
TRVEN8IO_API int TRVEN8IO_ShotFokusringe(TRVRingTestRecord* record, LONG context);
TRVEN8IO_API int TRVEN8IO_ShotPowerringe(TRVRingTestRecord* record, LONG context);
// The stepper-motor test of the utilities; the value is ignored.
TRVEN8IO_API int TRVEN8IO_SmTest(LONG unused);
// Drives the head to one focus value.
TRVEN8IO_API int TRVEN8IO_FokusTest(CEngraveSetup* setup, DWORD focus, LONG context);
// The number of multi-beam resolutions the valves allow; fills the table when one is given.
TRVEN8IO_API DWORD TRVEN8IO_GenerateMultibeamResolutions(TRVMultibeamResolution* table, DWORD valves,
                                                         double distance);

// Operator commands during a job: 'C' continue, 'N' pause after this file, 'P' pause, 'S' stop.
TRVEN8IO_API void TRVEN8IO_UserAction(DWORD key);
// 1 while a job object exists and runs (0 while paused or preparing).
TRVEN8IO_API int TRVEN8IO_IsEngraving();
// Messages 11 (4914) and 13 (0) to the application; 0 without a job.
TRVEN8IO_API int TRVEN8IO_PauseEngraving();
// Message 13 (1) to the application; 0 without a job.
TRVEN8IO_API int TRVEN8IO_EnableContinue();

// Pass-through to the device facade.
TRVEN8IO_API int TRVEN8IO_ClearStatusLamp();
TRVEN8IO_API int TRVEN8IO_CheckSystemStatus(LONG show, LONG flag);
TRVEN8IO_API int TRVEN8IO_CheckSystemStatusForPause();
TRVEN8IO_API int TRVEN8IO_MaschineIstDEV9000();
TRVEN8IO_API int TRVEN8IO_InitMachine();

// The host hooks on the library's own application object.
TRVEN8IO_API int TRVEN8IO_PreTranslateMessage(MSG* message);
TRVEN8IO_API int TRVEN8IO_OnIdle();

}  // extern "C"
