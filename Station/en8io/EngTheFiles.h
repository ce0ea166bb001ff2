// CEngTheFiles: the job class of the engraving job engine. One object outputs the files of one
// job on a rotary engraver or plotter, row by row: it prepares each file and the machine, works
// out which file row and which repeat offset every output row needs, reads and converts the rows
// (bilevel rows as stored, grey rows through the device graph, dithered and screened on the fly
// by the raster engine), collects empty rows as axis steps and jumps them, and hands rows to the
// device facade. The focus, speed, laser-power, move and ring-test operations of the class live
// in EngTheFilesMachine.cpp; the later job classes override the virtual operations.
//
// The object is created by the job factory for one job call and deleted through the base class
// afterwards. It reads the library state (init record, setup copy, the two row buffers, the
// callback and the job context, the job state, the drum speeds, the run's totals with the head
// position, the pause-after-file flag, the status window) only through detail/LibraryState.h. Everything runs on the calling application's thread; the per-row path
// allocates nothing.
#pragma once

#include "Station/StationUIBase/LibraryVisibility.h"
#include "Station/TrvFle32/TrvFle32Types.h"
#include "Station/en8io/TrvEn8io.h"
#include "platform/trvrst/TrvRst32.h"
#include "platform/win32/WinTypes.h"

class CBuffer;

class STATION_LIBRARY_LOCAL CEngTheFiles {
public:
    // Rows ahead and behind the current row that the row window keeps: 0 and 1 behind, 2 the
    // current row, 3 to 6 ahead.
    static constexpr int kWindow = 7;
    static constexpr DWORD kRowBufferBytes = 128000;

    CEngTheFiles();
    CEngTheFiles(const CEngTheFiles&) = delete;
    CEngTheFiles& operator=(const CEngTheFiles&) = delete;

    // The virtual operations, in the order the later job classes rely on.
    virtual void CalcNextRow();
    // Prepares the next row; returns its output mode (3 = empty).
    virtual WORD GetNextRow();
    // The output mode of a non-empty row (0 unless a combined mode decides 1, 0 or 2).
    virtual WORD GetRowMode();
    virtual void CalcVersatzOnScreen();
    // Reads and converts the current row into the output buffer; 0 when it is empty.
    virtual int PrepareRow();
    // Reads file row `row` into `buffer`; *length gets the bytes read. 0 for a row of length 0
    // or a read failure (1021 when the file library recorded nothing).
    virtual int ReadFileRow(DWORD row, CBuffer& buffer, DWORD* length);
    virtual int CheckPLLPulseFrequence();
    virtual WORD GetValveCount();
    virtual int WriteFileStatistics();
    virtual int WriteSpeedToFile();
    virtual int IsByteOutput();
    virtual double GetResXForMultibeam();
    virtual double GetResXForAdvance();
    virtual void SetZoom(int on);
    // Whether the pending empty-row steps must be executed now.
    virtual int IsJumpOverDue(DWORD pendingSteps, double seconds);
    virtual DWORD GetDefaultReadCacheKB();
    virtual int EnableReadCache();
    virtual int RefreshCache(DWORD row);
    virtual void SetTurnOffAtRefresh(int force);
    virtual int IsCurrentRowInCache();
    virtual int IsRowInCache(DWORD row);
    virtual int ScaleParameters();
    // Applies the setup's device graph to a grey row in place (nothing for the identity).
    virtual void AddDeviceGraph(BYTE* row, DWORD length);
    virtual int LoadImage();
    virtual int GetRotationAngle();
    virtual int CheckCooling();
    virtual ~CEngTheFiles();
    virtual int CheckValveCount();
    // Outputs the file at the current file index; 1 on success.
    virtual int EngraveOneFile();
    virtual void ShowProgress(int reset, double stepMM, double stepPercent);
    virtual void CalcVersatzNextRow();
    virtual void CalcSteps();
    virtual int ShotFokusringe(TRVRingTestRecord* record);
    virtual int ShotPowerringe(TRVRingTestRecord* record);
    virtual int InitHardwareCounter(WORD rowCoding, int full);
    virtual int ScreenPressureOn();
    virtual int MoveToFileStartXPosition();
    virtual int MoveToEngStartXPosition();
    virtual int IncrementOutputCounter();
    virtual int WriteResolutionToFile();
    virtual void CalcPLLPulses();
    virtual void SetRowLength();
    virtual int SetLaserPower();
    virtual int SetFokus(double focus);
    virtual int MoveAfterEngraving();
    virtual int GetFilmTakeOffFlag();
    virtual int SetHeadParkPosition(int park);
    virtual int Expose();
    virtual void SaveCalibrationValue(int save);
    virtual void NextRepetition();
    virtual void RestoreCalibrationValue();
    virtual int GetExposureLightFlag();
    virtual void EvaluateSetup();
    virtual int IsFlexoKorMode();
    virtual int GetPauseAfterFile();
    virtual void SetPauseAfterFile(int pause);
    // The plotters' plot power set-up while a file is prepared; nothing here.
    virtual void PlotSetup();
    // The exposers' vertical resolution, part of SetLokalVariablen on exposers; 1 here.
    virtual int SetExposerResolutions();

    // Pumps the application's messages once, and on while the job is paused; 0 when an error is
    // recorded (the run ends), else 1.
    int CheckKeyboard();
    int CheckMaschinenType();
    // The speed check of a file: the possible speed becomes the current one; 0 (2109) when the
    // speed stays out of range.
    int CheckSpeed(double circumference, DWORD outputRowLength);
protected:
    // The file's start X move of plotters and CerZEB exposers (status 3003); 0 (2109) for a
    // start that is not finite.
    int MoveToStartX(double startX);
    // The library state's row buffers for this file; 0 (5) when one is missing.
    int TakeRowBuffers();
    int PrepareForEngrave();
    int SetLokalVariablen();
    void CheckDeviceGraph();
    void CalcNextRowInit();
    double RappEndeFangen(double position) const;
    DWORD RowLength(DWORD row);
    void VersatzFangen();
    void GravurBeenden();
    // Executes the pending empty-row steps as one axis move; 0 on failure (the file ends).
    int JumpPendingSteps();
    void WriteStatisticsLines();
    // The file's rows in the repeat, divided by 3 on FlexoKOR machines outside FlexoKOR mode.
    double RowsInRepeat() const;
    int IsGreyFile() const;
    double Seconds() const;
    int IsNegativeMode() const { return m_bNegative; }

    // Machine flags from CheckMaschinenType.
    WORD m_wOutputKind = 1;           // 0 plotter, 1 engraver
    int m_bJumpOverEmptyAtOnce = 0;   // setup value 32
    int m_bEmptyToFullCylindrical = 0;  // setup value 36

    int m_bIdentityGraph = 0;

    // Times of the file in seconds.
    double m_dbStartTime = 0.0;
    double m_dbEndTime = 0.0;

    // Row buffers: output and work from the library state, the look-ahead buffer our own.
    CBuffer* m_pOutput = nullptr;
    CBuffer* m_pWork = nullptr;
    CBuffer* m_pLookAhead = nullptr;
    BYTE* m_pOutputData = nullptr;
    BYTE* m_pWorkData = nullptr;
    BYTE* m_pLookAheadData = nullptr;

    // Read cache.
    DWORD m_dwCacheBytes = 0;
    DWORD m_dwCached = 0;
    DWORD m_dwRealPatternLength = 0;
    int m_bTurnOffAtRefresh = 0;

    double m_dbDefaultMinResY = 0.0;
    double m_dbMaxFireFrequency = 0.0;

    // File state.
    HTRV m_hFile = nullptr;
    WORD m_wPreviousRowCoding = 0xFFFF;
    int m_bFirstFile = 1;
    double m_dbHeadStartPosition = 0.0;

    // Per-file parameters.
    double m_dbSpeed = 0.0;            // 25 / 46, m/s
    double m_dbResX = 0.0;             // 20 / 37, p/mm
    double m_dbResY = 0.0;             // 21 / 38
    double m_dbStartX = 0.0;           // 22 / 41, mm
    double m_dbRappWidth = 0.0;        // 16 / 34
    double m_dbRappHeight = 0.0;       // 17 / 35
    double m_dbOffsetPerRepeat = 0.0;  // 18 / 36
    WORD m_wRappAnzahl = 1;            // 19
    WORD m_wMode = 0;                  // 24 / 42
    double m_dbWidth = 0.0;            // 23 / 39
    double m_dbPulse = 0.0;            // 28
    double m_dbLaserPower = 0.0;       // 27
    double m_dbFocus = 0.0;            // 26 / 47
    double m_dbStartXMove = 0.0;       // 43
    double m_dbStartY = 0.0;           // 44
    double m_dbPlotHeight = 0.0;       // 40
    double m_dbPlotPower = 0.0;        // 45
    DWORD m_dwPixx = 0;                // 2, rows in the file
    DWORD m_dwFilePixy = 0;            // 3, pixels a row as stored
    DWORD m_dwPixy = 0;                // row pixels: as stored, or the screened row's length
    double m_dbFileRappWidth = 0.0;    // 7
    double m_dbFileRappHeight = 0.0;   // 8
    double m_dbFileResX = 0.0;         // 5
    double m_dbFileResY = 0.0;         // 6
    WORD m_wRowCoding = 0;             // 10: 1 LL rows, else PX rows
    char m_szText12[1025] = {};
    char m_szText92[1025] = {};
    DWORD m_dwFileType = 0;
    DWORD m_dwScreenNumber = 1;

    // Mode flags.
    int m_bNegative = 0;
    int m_bSpiral = 0;
    int m_bRasterSpiral = 0;
    WORD m_wCombinedRowSwitch = 1;
    int m_bCombinedMode = 0;

    // Row lengths in pixels.
    DWORD m_dwRepeatRowLength = 0;
    DWORD m_dwOutputRowLength = 0;
    DWORD m_dwThirdRowLength = 0;

    // The raster engine's block and its dot path.
    tagSONFLYDATA m_SonFly = {};
    char m_szRasterPath[2048] = {};
    int m_bRasterOpen = 0;

    // Row machinery.
    double m_dbStep = 0.0;
    double m_dbStartPosition = 0.0;     // file row of output row 0
    double m_dbPosition = 0.0;
    DWORD m_adwRow[kWindow] = {};
    DWORD m_adwRowLen[kWindow] = {};
    DWORD m_dwRowLength = 0;            // bytes of the current row
    DWORD m_dwVersatz = 0;              // pixel offset of the current repeat
    DWORD m_dwVersatzPerRepeat = 0;
    DWORD m_dwTotalOutputRows = 0;
    DWORD m_dwRowsDoneInFile = 0;
    DWORD m_dwFirstRowOfFile = 0;
    DWORD m_dwSteps = 0;
    DWORD m_dwStepsTotal = 0;
    DWORD m_dwPendingSteps = 0;
    double m_dbStepCarry = 0.0;
    double m_dbSpindleAscent = 0.0;
    unsigned long long m_qwSetPixels = 0;
    DWORD m_dwRowsWritten = 0;
    DWORD m_dwEmptyRowBeforeRaster = 0;
    DWORD m_dwEmptyRowAfterRaster = 0;
    DWORD m_dwEmptyRowSEP = 0;
    DWORD m_dwSEPRowWithWrongRowlenInfo = 0;

    // Progress report.
    double m_dbLastReportedPosition = -1.0;
    DWORD m_dwLastReportedPercent = 0;

    // Empty-row jumps.
    double m_dbJumpStartTime = 0.0;
};
