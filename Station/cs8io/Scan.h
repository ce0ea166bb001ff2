// CScan: the one scanning object of the engine. TRVCS8IO_ScanTheFile hands it the scan record,
// the open output design file and the focus record; it reads the scan's parameters from the
// output file's parameter block, prepares the scan mode (mask file, overscan, joining), creates
// the output conversion, works out drum speed and advance, moves the head to the start, scans
// row by row (one row per drum revolution) and finishes the file: joining, overview, row tables.
// CCorrColor is the colour balance of the colour outputs.
//
// Geometry: a row runs once around the drum (its pixels at the y resolution); rows follow each
// other along the drum axis (at the x resolution), the head advancing between rows.
#pragma once

#include <cstdint>

#include "Station/StationUIBase/LibraryVisibility.h"
#include "Station/TrvFle32/TrvFle32Types.h"
#include "Station/cs8io/TrvCs8io.h"
#include "platform/win32/WinTypes.h"

class CBuffer;
class CScanFileType;

namespace cs8io {

// Scan modes (KGV 53 of the output file).
enum ScanMode : WORD {
    kModeSeparation = 0,
    kModeGrey = 1,
    kModeGreyMaskPositive = 2,
    kModeGreyMaskNegative = 3,
    kModeGreyWithMask = 4,
    kModeColour8Median = 5,
    kModeColour8Linework = 6,
    kModeColour15 = 7,
    kModeColour24 = 8,
    kModeXYZ = 9,
    kModeNone = 10,
};

constexpr const char kOverscanC15[] = "c:\\overscan.c15";
constexpr const char kOverscanGrt[] = "c:\\overscan.grt";

}  // namespace cs8io

// The running scan's parameters; none between scans.
struct STATION_LIBRARY_LOCAL ScanData {
    WORD wMode = 0;
    WORD wSpiral = 1;      // 1 spiral advance, 0 cylindrical
    CString maskPath;      // mask directory followed by the mask name, held whole
    double dbScanLength = 0.0;    // KGV 54, mm along the axis
    double dbScanWidth = 0.0;     // KGV 55, mm around the drum
    double dbSideShift = 0.0;     // KGV 56
    double dbResX = 0.0;          // KGV 57, rows per mm
    double dbResY = 0.0;          // KGV 58, pixels per mm
    double dbScannedResY = 0.0;   // the y resolution the device scans at
    double dbStartPosition = 0.0; // KGV 59
    double dbStartOffset = 0.0;   // KGV 60
    int iJoining = 0;             // KGV 61
    double dbScannedLength = 0.0; // KGV 62
    double dbScannedWidth = 0.0;  // KGV 63
    double dbOverlap = 0.0;       // KGV 64
    WORD wParameter65 = 0;
    WORD wMaxDrumSpeed = 0;       // KGV 66
    WORD wCoding = 0;             // 1: separation rows run-length coded (KGV 10)
    WORD wXYZOptic = 0;
    double dbThreshold = 50.0;
    WORD wLevelIndex = 7;
    WORD wColourCount = 0;
    TRVScanColour colours[kScanLineworkColours] = {};
    int iFilm = 0;
    HTRV hOutput = nullptr;
    TRVScanFocusRecord* focus = nullptr;
    DWORD dwRows = 0;
    DWORD dwRowLength = 0;
    DWORD dwOffsetPixels = 0;
    DWORD dwJoinedRows = 0;
    DWORD dwJoinedRowLength = 0;
    WORD wCurrentDrumSpeed = 0;
};

// The head's advance, one row at a time.
struct STATION_LIBRARY_LOCAL AdvanceData {
    DWORD dwCurrentRow = 0;
    DWORD dwTotalSteps = 0;
    double dbRemainder = 0.0;
    int iSteps = 0;
    int iCylindricalSteps = 0;
    int iSpiralSteps = 0;
};

// The colour balance: offsets added to bytes 0, 1 and 2 of every 32-bit pixel.
class STATION_LIBRARY_LOCAL CCorrColor {
public:
    virtual ~CCorrColor() = default;
    int offsets[3] = {0, 0, 0};
    void Apply(DWORD* pixels, DWORD count) const;
};

class STATION_LIBRARY_LOCAL CScan {
public:
    CScan();
    virtual ~CScan();
    CScan(const CScan&) = delete;
    CScan& operator=(const CScan&) = delete;

    void SetInitData(TRVScanJobInitRecord* record);
    int Scan(TRVScanParamRecord* params, HTRV output, LONG context, TRVScanFocusRecord* focus);
    int SetScanParameter(TRVScanParamRecord* params, HTRV output, TRVScanFocusRecord* focus);
    int SetScanFokus(TRVScanFocusRecord* focus);
    int AlignBeforeScan();
    int PrepareMode();
    int SetUpConversion();
    int StartScanSequence();
    int ScanArea();
    int CheckKeyboard();
    int Finish();
    int Joining();
    // The callback message with the context of the init record; always 1. Addresses pass as
    // numbers, exact below 2^53.
    int Message(WORD type, std::uint64_t value);
    int MessageDouble(WORD type, double value);
    // size 0: the default size for the bytes per pixel.
    CBuffer* CreateBuffer(DWORD size, WORD bytesPerPixel);
    void ApplyColourBalance(DWORD* pixels, DWORD count);
    int SetBalanceValues(LONG first, LONG second, LONG third);

    // The drum speed in RPM for the running scan (advance chosen on the way); 0 with 2109.
    WORD DrumSpeed();
    // Alignment check: 7000 series asks the machine, 8000 series the valid flag (2136).
    int AlignmentCheck();
    int FilmCheck();
    int LightCheck();
    int ModeCheck();
    int MoveToStart();
    int RowChecks();
    void AdvanceOneRow();
    // Temporary file creation (overscan and joining) and closing.
    int CreateTemporaryFile();
    static int CloseFile(HTRV handle);
    static HTRV OpenExisting(const char* name);
    // Side joining of row r of the temporary file into the target; writing a joined row.
    int ReadSideJoined(DWORD row, CBuffer& target);
    int WriteJoinedRow(DWORD index, CBuffer& row);
    void DeleteConversion();
    double SamplesPerRowExact() const;
    DWORD SamplesPerRow() const;
    DWORD IpgPulses() const;
    bool IsEmulation() const;

    TRVScanJobInitRecord* m_pInit = nullptr;
    AdvanceData* m_pAdvance = nullptr;
    DWORD m_dwLightSource = 0;  // 1 xenon lamp, 0 laser diode
    char m_szTempFile[50] = {};
    HTRV m_hTempFile = nullptr;
    HTRV m_hMaskFile = nullptr;
    int m_bAlignmentValid = 0;
    CBuffer* m_pA = nullptr;
    CBuffer* m_pB = nullptr;
    CBuffer* m_pC = nullptr;
    CBuffer* m_pD = nullptr;
    CBuffer* m_pE = nullptr;
    DWORD m_dwStatusWindow = 0;
    CCorrColor* m_pCorrColor = nullptr;
    int m_bClearAlignmentAtEnd = 0;
    int m_bLinework = 0;
    CScanFileType* m_pFileType = nullptr;
    ScanData* m_pScanData = nullptr;

    // Worked out with the drum speed.
    double m_dbSecondsPerPixel = 0.0;
    // The set pixels of joined separation rows.
    DWORD m_dwJoinedSetPixels = 0;
    // The output handle while the temporary joining file takes the rows.
    HTRV m_hRememberedOutput = nullptr;
};
