// CEngTheFiles: the per-file variables, the row window (which file row and which repeat offset
// every output row takes), reading and converting rows, the read cache and the hardware counter.
// Nothing here allocates per row: rows are read and converted in place in the job's three
// 128000-byte buffers.
#include <cmath>
#include <cstdio>

#include "Station/TrvFle32/TrvFle32.h"
#include "Station/TrvFle32/buffer/Buffer.h"
#include "Station/en8io/EngTheFiles.h"
#include "Station/en8io/detail/LibraryState.h"
#include "Station/hwconf32/Hwconf32.h"
#include "Station/trverr32/Trverr32.h"
#include "platform/ports/Rtime32.h"
#include "platform/ports/Trvasm32.h"

using en8io::State;

namespace {

constexpr int kSetupRepMin = 20;
constexpr int kSetupFileReadCacheKB = 33;
constexpr int kDefaultPathSize = 260;

// An offset this close to a row's length is taken as 0, so that rounding never leaves a sliver.
constexpr DWORD kVersatzSnap = 5;

// False for zero, negative values, infinities and NaN, so one test covers all divisors.
bool IsPositive(double value) { return std::isfinite(value) && value > 0.0; }

// A finite value in [0, 2^32) rounded half up, else 0 (never converts a non-finite double).
DWORD RoundHalfUpChecked(double value)
{
    // 2.5 becomes 3 and 2.4 becomes 2. Values below -0.5 give 0, which is why a negative offset
    // turns into no offset.
    const double rounded = std::floor(value + 0.5);
    return std::isfinite(rounded) && rounded >= 0.0 && rounded < 4294967296.0 ? static_cast<DWORD>(rounded) : 0;
}

// Adds on both sides instead of subtracting, because value - 5 would wrap for small unsigned
// values. For a length of 1000 the values 995 to 1005 are near.
bool Near(DWORD value, DWORD length) { return value + kVersatzSnap >= length && value <= length + kVersatzSnap; }

}  // namespace

// Finds out once per file whether the tone table changes anything, so that AddDeviceGraph can skip
// its loop on each row. An empty table is only logged and does not stop the job.
void CEngTheFiles::CheckDeviceGraph()
{
    const BYTE* graph = State().setup->DeviceGraph;
    bool empty = true;
    bool identity = true;
    for (int i = 0; i < 256; ++i) {
        empty = empty && graph[i] == 0;
        identity = identity && graph[i] == i;
    }
    if (empty)
        TRVERROR_WriteToLOGFile("CheckDeviceGraph, DeviceGraph is empty \n");
    m_bIdentityGraph = identity;
}

int CEngTheFiles::GetRotationAngle()
{
    const double angle = HDWSETUP_GetSetupValue(28);
    // The limit keeps the conversion to int defined; the fraction is cut, so 90.7 becomes 90.
    return std::isfinite(angle) && std::fabs(angle) < 1e9 ? static_cast<int>(angle) : 0;
}

int CEngTheFiles::LoadImage()
{
    char name[1025] = {};
    TRVFILE_GetParameter(m_hFile, 1, name);
    en8io::ShowStatus(4657, name);
    const int rotation = GetRotationAngle();
    TRVERROR_WriteToLOGFile("LoadImage from %s with rotation %d degrees \n", name, rotation);
    return TRVFILE_LoadImage(m_hFile, rotation, true, false) ? 1 : 0;
}

// Bilevel rows are stored for one repeat, so the drum row is the repeat count times the file row:
// 3 repeats of 10000 pixels give 30000. The grey path replaces these lengths through SetRowLength.
void CEngTheFiles::CalcPLLPulses()
{
    m_dwOutputRowLength = m_wRappAnzahl * m_dwPixy;
    m_dwThirdRowLength = m_dwOutputRowLength;
}

// For grey files, where the raster engine's row already spans all the repeats and must not be
// multiplied again.
void CEngTheFiles::SetRowLength()
{
    m_dwOutputRowLength = m_dwPixy;
    m_dwThirdRowLength = m_dwPixy;
}

// Loads the file and fills the members that the row methods rely on, refusing what they could not
// divide by or fit into a buffer. Order matters: the mode is bounded before it indexes a table,
// the raster engine may correct resolution and row length, and the speed check and offset use
// those corrected values.
int CEngTheFiles::SetLokalVariablen()
{
    en8io::LibraryState& state = State();
    CEngraveSetup& setup = *state.setup;
    const HTRV h = m_hFile;

    // 1. and 2.
    en8io::ShowStatus(3013);
    CheckDeviceGraph();
    if (!LoadImage())
        return 0;

    // 3. The common parameters.
    TRVFILE_ReadRowlenInfo(h);
    m_dwFileType = static_cast<DWORD>(TRVFILE_GetFiletype(h));
    TRVFILE_GetParameter(h, 2, m_dwPixx);
    TRVFILE_GetParameter(h, 3, m_dwFilePixy);
    TRVFILE_GetParameter(h, 7, m_dbFileRappWidth);
    TRVFILE_GetParameter(h, 8, m_dbFileRappHeight);
    TRVFILE_GetParameter(h, 5, m_dbFileResX);
    TRVFILE_GetParameter(h, 6, m_dbFileResY);
    TRVFILE_GetParameter(h, 10, m_wRowCoding);
    TRVFILE_GetParameter(h, 12, m_szText12);
    TRVFILE_GetParameter(h, 92, m_szText92);
    m_dwPixy = m_dwFilePixy;
    const DWORD screens = TRVFILE_GetSchablonenindexEx(h);
    m_dwScreenNumber = 1;
    // The lowest set bit names the screen: a mask of 12 has bit 2 as its lowest, hence screen 3.
    // With no bit set the number stays 1.
    for (DWORD bit = 0; bit < 32; ++bit) {
        if (screens & (1u << bit)) {
            m_dwScreenNumber = bit + 1;
            break;
        }
    }

    // 4.
    if (m_dbFileResY < 5.0 && m_dwFileType == 9) {
        TRVERROR_WriteToLOGFile("CEngTheFiles::SetLokalVariablen() file resolution y smaller than 5 \n");
        EN8IO_RECORD_ERROR(4004);
        return 0;
    }

    // 5. and 6. The machine's parameters and the mode.
    if (m_wOutputKind == 0) {
        // Output kind 0 has its own parameter block, a single repeat and four modes. The other
        // kinds read a second block with a repeat count and six modes. Only the laser power comes
        // from the same parameter in both.
        TRVFILE_GetParameter(h, 46, m_dbSpeed);
        TRVFILE_GetParameter(h, 37, m_dbResX);
        TRVFILE_GetParameter(h, 38, m_dbResY);
        TRVFILE_GetParameter(h, 41, m_dbStartX);
        TRVFILE_GetParameter(h, 34, m_dbRappWidth);
        TRVFILE_GetParameter(h, 35, m_dbRappHeight);
        TRVFILE_GetParameter(h, 36, m_dbOffsetPerRepeat);
        TRVFILE_GetParameter(h, 42, m_wMode);
        TRVFILE_GetParameter(h, 39, m_dbWidth);
        TRVFILE_GetParameter(h, 27, m_dbLaserPower);
        TRVFILE_GetParameter(h, 47, m_dbFocus);
        TRVFILE_GetParameter(h, 43, m_dbStartXMove);
        TRVFILE_GetParameter(h, 44, m_dbStartY);
        TRVFILE_GetParameter(h, 40, m_dbPlotHeight);
        TRVFILE_GetParameter(h, 45, m_dbPlotPower);
        m_wRappAnzahl = 1;
        m_dbPulse = 0.0;
        if (m_wMode > 3) {
            TRVERROR_WriteToLOGFile("SetLokalVariable() not defined plot mode: %u \n", static_cast<unsigned>(m_wMode));
            EN8IO_RECORD_ERROR(2135);
            return 0;
        }
        // Of the four modes 2 and 3 are negative, 1 and 3 spiral.
        m_bNegative = m_wMode >= 2;
        m_bSpiral = m_wMode == 1 || m_wMode == 3;
        m_bRasterSpiral = 0;
    } else {
        TRVFILE_GetParameter(h, 25, m_dbSpeed);
        TRVFILE_GetParameter(h, 20, m_dbResX);
        TRVFILE_GetParameter(h, 21, m_dbResY);
        TRVFILE_GetParameter(h, 22, m_dbStartX);
        TRVFILE_GetParameter(h, 16, m_dbRappWidth);
        TRVFILE_GetParameter(h, 17, m_dbRappHeight);
        TRVFILE_GetParameter(h, 18, m_dbOffsetPerRepeat);
        TRVFILE_GetParameter(h, 19, m_wRappAnzahl);
        TRVFILE_GetParameter(h, 24, m_wMode);
        TRVFILE_GetParameter(h, 23, m_dbWidth);
        TRVFILE_GetParameter(h, 28, m_dbPulse);
        TRVFILE_GetParameter(h, 27, m_dbLaserPower);
        TRVFILE_GetParameter(h, 26, m_dbFocus);
        m_dbStartXMove = 0.0;
        m_dbStartY = 0.0;
        // This limit also protects the multi-beam tables further down, which are indexed by the
        // same mode.
        if (m_wMode > 5) {
            TRVERROR_WriteToLOGFile("SetLokalVariable() not defined plot mode: %u \n", static_cast<unsigned>(m_wMode));
            EN8IO_RECORD_ERROR(2135);
            return 0;
        }
        // Modes 3 to 5 repeat 0 to 2 as negatives; 2 and 5 are spiral here and are the combined
        // modes.
        static constexpr int kNegative[6] = {0, 0, 0, 1, 1, 1};
        static constexpr int kSpiral[6] = {0, 1, 1, 0, 1, 1};
        m_bNegative = kNegative[m_wMode];
        m_bSpiral = kSpiral[m_wMode];
        m_bRasterSpiral = m_bSpiral;
        if (TRVDEVIC_MaschineIstStandardKOX() == 1 && setup.dwInvers == 1)
            m_bNegative = !m_bNegative;
    }
    m_bCombinedMode = m_wOutputKind != 0 && (m_wMode == 2 || m_wMode == 5);

    // The values every later step divides by or converts to whole numbers: a value that is not
    // a positive finite number is refused here, before any motion.
    bool bad = false;
    // Collects instead of returning, so the log names each value that failed before the single
    // error is recorded.
    const auto refuse = [&bad](bool condition, const char* line) {
        if (condition) {
            TRVERROR_WriteToLOGFile(line);
            bad = true;
        }
    };
    refuse(!IsPositive(m_dbResX), "dbResx = 0 \n");
    refuse(!IsPositive(m_dbResY), "dbResy = 0 \n");
    refuse(m_dwPixx == 0, "dwPixx = 0 \n");
    refuse(!IsPositive(m_dbRappWidth), "dbRappWidthOns = 0 \n");
    refuse(m_wRappAnzahl == 0, "wRappAnzahl = 0 \n");
    refuse(m_dwFilePixy == 0, "dwPixy = 0 \n");
    refuse(!IsPositive(m_dbWidth), "dbWidthOns = 0 \n");
    refuse(!IsPositive(m_dbFileResX) || !IsPositive(m_dbFileResY), "dbFileRes = 0 \n");
    refuse(!std::isfinite(m_dbStartX) || !std::isfinite(m_dbOffsetPerRepeat) || !std::isfinite(m_dbStartY),
           "dbStartX, dbOffset not finite \n");
    // Two positive finite factors can still overflow to infinity or shrink to zero when
    // multiplied, so the product is tested too.
    if (!bad && !IsPositive(m_dbWidth * m_dbResX * 2.0))
        refuse(true, "dbWidthOns = 0 \n");
    // CalcSteps divides by this for each row's advance.
    m_dbSpindleAscent = TRVDEVIC_GetSpindleAscent();
    refuse(!IsPositive(m_dbSpindleAscent), "spindle ascent = 0 \n");
    if (bad) {
        EN8IO_RECORD_ERROR(2109);
        return 0;
    }

    // 7. Multi-beam machines.
    if (TRVDEVIC_MaschineIstMultiBeam()) {
        const double repMin = HDWSETUP_GetSetupValue(kSetupRepMin);
        // The negated comparison also refuses a circumference that is NaN.
        if (!(setup.dbUmfang >= repMin)) {
            en8io::ShowTimedNotice(" smallest possible repeat %.2lf \n", repMin);
            EN8IO_RECORD_ERROR(2109);
            return 0;
        }
        SetZoom(0);
        // Replaces the spiral and negative flags chosen above, including an inversion applied
        // there. Modes 1 and 4 are the ones without spiral here. m_bRasterSpiral keeps its earlier
        // value.
        static constexpr int kSpiral[6] = {1, 0, 1, 1, 0, 1};
        static constexpr int kNegative[6] = {0, 0, 0, 1, 1, 1};
        m_bSpiral = kSpiral[m_wMode];
        m_bNegative = kNegative[m_wMode];
        if (m_wMode == 2 || m_wMode == 5)
            m_wCombinedRowSwitch = GetValveCount();
        if (setup.dwInvers == 0)
            m_bNegative = !m_bNegative;
        // The two flips can cancel: mode 0 with dwInvers 0 becomes negative above and positive
        // again here.
        if (TRVDEVIC_MaschineIstMultiBeamKOX() || TRVDEVIC_MaschineIstFlexoKOR())
            m_bNegative = !m_bNegative;
        if (TRVDEVIC_MaschineIstZEB() && !SetExposerResolutions())
            return 0;
    }

    // 8.
    CalcPLLPulses();

    // The job's buffers hold 128000 bytes, the pad byte of an odd row included.
    const auto fits = [](unsigned long long bytes) { return bytes + 1 <= kRowBufferBytes; };

    // 9. Grey files: the raster engine.
    if (IsGreyFile()) {
        m_wRowCoding = 0;
        // Calculated in 64 bits, so a large repeat count cannot wrap the product to a small number
        // that would pass the size check. Grey rows take one byte per pixel.
        const unsigned long long greyRow = static_cast<unsigned long long>(m_wRappAnzahl) * m_dwFilePixy;
        if (!fits(greyRow)) {
            TRVERROR_WriteToLOGFile("grey row of %lu pixels does not fit the row buffer \n",
                                    static_cast<ULONG>(greyRow > 0xFFFFFFFFull ? 0xFFFFFFFFull : greyRow));
            EN8IO_RECORD_ERROR(2109);
            return 0;
        }
        if (!setup.IsValid()) {
            EN8IO_RECORD_ERROR(2003);
            return 0;
        }
        const bool plotFormula = m_wOutputKind == 0 || TRVDEVIC_MaschineIstFlexoZEB() ||
                                 TRVDEVIC_MaschineIstCerZEB() || TRVDEVIC_MaschineIstFlexoKOR();
        double repeatRows = 0.0;
        if (plotFormula) {
            // Scales the input row by the height ratio and then by the ratio of resolutions. With
            // 3000 input pixels, height 200 over 100 and resolution 20 over 10, the row becomes
            // 12000.
            repeatRows = static_cast<double>(greyRow) * m_dbRappHeight / m_dbFileRappHeight / m_dbFileResY * m_dbResY;
            if (m_wOutputKind != 0)
                m_bRasterSpiral = 0;
        } else {
            // The screened row closes around the whole screen: a circumference of 640 at a
            // resolution of 100 gives 64000 pixels, whatever the input length is.
            repeatRows = setup.dbUmfang * m_dbResY;
        }
        const DWORD outputLength = RoundHalfUpChecked(repeatRows);
        m_SonFly.dwInputLength = static_cast<DWORD>(greyRow);
        m_SonFly.dwRows = 0;
        m_SonFly.dwOutputLength = outputLength;
        // The next statement overrides this for non-zero kinds that use the plot formula.
        m_SonFly.dbCircumference = m_wOutputKind == 0 ? m_dbRappHeight : setup.dbUmfang;
        if (m_wOutputKind != 0 && plotFormula)
            m_SonFly.dbCircumference = m_dbPlotHeight;
        m_SonFly.dbWidth = m_dbRappWidth;
        m_SonFly.dbOffsetPerRepeat = m_dbOffsetPerRepeat;
        m_SonFly.dwOne = 1;
        m_SonFly.dwByteOutput = IsByteOutput() ? 1 : 0;
        m_SonFly.dwSpiral = static_cast<DWORD>(m_bRasterSpiral);
        m_SonFly.dwReserved52 = 0;
        m_SonFly.dwRunLength = 0;
        m_SonFly.dwGreyType = m_dwFileType > 6 ? 1 : 0;
        m_SonFly.dbOne = 1.0;
        m_SonFly.dbSpindleAscent = m_dbSpindleAscent;
        m_SonFly.dbResX = m_dbResX;
        m_SonFly.dbResY = m_dbResY;
        double angle = 0.0;
        double ruling = 0.0;
        WORD kind = 0;
        WORD level = 0;
        TRVFILE_GetParameter(h, 74, angle);
        TRVFILE_GetParameter(h, 73, ruling);
        TRVFILE_GetParameter(h, 71, kind);
        TRVFILE_GetParameter(h, 72, level);
        if (IsFlexoKorMode()) {
            // These machines ignore the raster kind and level of the file.
            kind = 0;
            level = 50;
        }
        m_SonFly.dbAngle = angle;
        m_SonFly.dbRuling = ruling;
        m_SonFly.wRasterKind = kind;
        m_SonFly.wLevel = level;
        m_SonFly.wCombinedRow = m_wCombinedRowSwitch;
        char dotName[1025] = {};
        TRVFILE_GetParameter(h, 76, dotName);
        char defaultPath[kDefaultPathSize] = {};
        HDWSETUP_GetDefaultPath(defaultPath, kDefaultPathSize);
        // Built in a member, not on the stack, because the pointer stored in m_SonFly outlives
        // this method. Too long a path is cut to the member's size.
        std::snprintf(m_szRasterPath, sizeof(m_szRasterPath), "%s%s", defaultPath, dotName);
        m_SonFly.pszDotPath = m_szRasterPath;

        if (!TRVRST_OpenRasterEngine(&m_SonFly)) {
            TRVERROR_WriteToLOGFile("Error in TRVRST_OpenRasterEngine \n");
            EN8IO_RECORD_ERROR_IF_NONE(2109);
            return 0;
        }
        // Set right after opening, so the later refusals in this method leave the engine marked as
        // open.
        m_bRasterOpen = 1;
        // The engine may have adjusted these values to fit its screen. Step width, offset and row
        // length must follow it, or rows and raster would no longer match.
        m_dbResX = m_SonFly.dbResX;
        m_dbResY = m_SonFly.dbResY;
        m_dwPixy = m_SonFly.dwOutputLength;
        TRVERROR_WriteToLOGFile("corr Resx %3.3f \n", m_dbResX);
        TRVERROR_WriteToLOGFile("corr Resy %3.3f \n", m_dbResY);
        TRVERROR_WriteToLOGFile("corr dwSEPPixelyRapport %ld \n", static_cast<LONG>(m_dwPixy));
        SetRowLength();
        // One byte per pixel for byte output, otherwise eight pixels to a byte, rounded up: 10001
        // pixels need 1251 bytes.
        const unsigned long long screened = IsByteOutput() ? m_dwPixy : (m_dwPixy + 7ull) / 8;
        if (m_dwPixy == 0 || !fits(screened)) {
            TRVERROR_WriteToLOGFile("screened row of %lu pixels does not fit the row buffer \n",
                                    static_cast<ULONG>(m_dwPixy));
            EN8IO_RECORD_ERROR(2109);
            return 0;
        }
    } else {
        // Bilevel rows go out as stored, a full negative row as (pixels + 7) / 8 bytes.
        bool tooLong = !fits((m_dwFilePixy + 7ull) / 8);
        // Measures each stored row in advance and stops at the first that is too long; ReadFileRow
        // makes no such test of its own.
        for (DWORD row = 0; row < m_dwPixx && !tooLong; ++row)
            tooLong = !fits(TRVFILE_GetRowlen(h, row));
        if (tooLong) {
            TRVERROR_WriteToLOGFile("separation row does not fit the row buffer \n");
            EN8IO_RECORD_ERROR(2109);
            return 0;
        }
    }

    // 10.
    if (!CheckSpeed(setup.dbUmfang, m_dwOutputRowLength))
        return 0;

    // 11.
    m_dwRepeatRowLength = m_dwPixy;
    // In output pixels: an offset of 2.53 at a resolution of 10 gives 25. Taken here because the
    // raster engine may have changed m_dbResY.
    m_dwVersatzPerRepeat = RoundHalfUpChecked(m_dbResY * m_dbOffsetPerRepeat);
    // The run's row count when this file starts; GetNextRow counts on from it.
    m_dwFirstRowOfFile = State().run.rowsDone;
    // An error recorded by a call whose result was not tested above still makes the preparation
    // fail.
    return TRVERROR_IsError() ? 0 : 1;
}

double CEngTheFiles::RowsInRepeat() const
{
    double rows = m_dwPixx;
    // Three file rows make up one position on this machine, so 900 rows give a repeat of 300
    // positions. CalcNextRowInit divides the step by 3 under the same condition, and the two must
    // agree.
    if (TRVDEVIC_MaschineIstFlexoKOR() && !const_cast<CEngTheFiles*>(this)->IsFlexoKorMode())
        rows /= 3.0;
    return rows;
}

// Brings a position back into the repeat: with 1000 rows, 1050.5 becomes 50.5. Negative positions
// go to 0 and are not counted from the end.
double CEngTheFiles::RappEndeFangen(double position) const
{
    const double rows = RowsInRepeat();
    if (rows > 0.0 && position >= rows)
        position = std::fmod(position, rows);
    return position < 0.0 ? 0.0 : position;
}

// Resets the counters of the file and fills the row window so that the first CalcNextRow shifts
// output row 0 to index 2, the current row. Needs the values that SetLokalVariablen leaves behind.
void CEngTheFiles::CalcNextRowInit()
{
    TRVERROR_WriteToLOGFile("CalcNextRowInit() begin \n");
    m_dwTotalOutputRows = RoundHalfUpChecked(m_dbWidth * m_dbResX);
    // File rows advanced per output row: 1000 rows over a repeat width of 100 at resolution 20
    // give 0.5, so each file row is used twice.
    m_dbStep = m_dwPixx / m_dbRappWidth / m_dbResX;
    if (TRVDEVIC_MaschineIstFlexoKOR() && !IsFlexoKorMode())
        m_dbStep /= 3.0;
    m_dbStartPosition = m_dbFileResX * m_dbStartX;

    m_dwRowsDoneInFile = 0;
    m_dwVersatz = 0;
    m_dwSteps = 0;
    m_dwStepsTotal = 0;
    m_dwPendingSteps = 0;
    m_dbStepCarry = 0.0;
    m_qwSetPixels = 0;
    m_dwRowsWritten = 0;
    m_dwRowLength = 0;
    for (int i = 0; i < kWindow; ++i) {
        m_adwRow[i] = 0;
        m_adwRowLen[i] = 0;
    }
    // Window indices 3 to 6 hold output rows 0 to 3; the kept position is one step before the
    // first row, so that CalcNextRow makes row 0 current.
    for (int i = 3; i < kWindow; ++i) {
        const DWORD k = static_cast<DWORD>(i - 3);
        const double position = RappEndeFangen(m_dbStartPosition + k * m_dbStep);
        m_adwRow[i] = static_cast<DWORD>(position);
        // Rows past the end count as empty, so GetRowMode sees the end of the file as a gap.
        m_adwRowLen[i] = k >= m_dwTotalOutputRows ? 0 : RowLength(m_adwRow[i]);
    }
    m_dbPosition = m_dbStartPosition - m_dbStep;
    TRVERROR_WriteToLOGFile("CalcNextRowInit() correct finished \n");
}

// Moves the window on by one output row and looks up the row four ahead. It must run before
// GetNextRow, whose increment changes the index used here: on the first call k is 0, index 2
// receives output row 0 and index 6 output row 4.
void CEngTheFiles::CalcNextRow()
{
    for (int i = 0; i + 1 < kWindow; ++i) {
        m_adwRow[i] = m_adwRow[i + 1];
        m_adwRowLen[i] = m_adwRowLen[i + 1];
    }
    // Positions are taken from the output row's index, not summed step by step, so that no
    // rounding drift builds up over a long file.
    const DWORD k = m_dwRowsDoneInFile;
    m_dbPosition = RappEndeFangen(m_dbStartPosition + k * m_dbStep);
    // Adding 4.0 as a double avoids wrap-around in the unsigned index.
    const double ahead = RappEndeFangen(m_dbStartPosition + (k + 4.0) * m_dbStep);
    DWORD row = static_cast<DWORD>(ahead);
    // Guards against an index equal to the number of rows, which the file could not deliver.
    if (row >= m_dwPixx)
        row = 0;
    m_adwRow[6] = row;
    m_adwRowLen[6] = k + 4 < m_dwTotalOutputRows ? RowLength(row) : 0;
}

// Tells the look-ahead whether a row will hold anything; GetRowMode only tests the result for
// zero. Bilevel files have the length in their row table. A grey row must be read and passed
// through the device graph, since only its tones show whether it is empty.
DWORD CEngTheFiles::RowLength(DWORD row)
{
    const DWORD full = (m_dwFilePixy + 7) / 8;
    if (!IsGreyFile()) {
        const DWORD length = TRVFILE_GetRowlen(m_hFile, row);
        // An empty stored row of a negative file is engraved in full, so it must not look like a
        // gap.
        return length == 0 && m_bNegative ? full : length;
    }
    if (!IsRowInCache(row))
        RefreshCache(row);
    DWORD length = 0;
    // Read into a buffer of its own, so looking ahead does not overwrite the current row in the
    // work and output buffers.
    if (!TRVFILE_ReadRow(m_hFile, row, *m_pLookAhead, length)) {
        if (!TRVERROR_IsError()) {
            TRVERROR_WriteToLOGFile("during CreateFullPatterRow error in TRVFILE_ReadRow \n");
            EN8IO_RECORD_ERROR(1021);
        }
        return 0;
    }
    AddDeviceGraph(m_pLookAheadData, length);
    int empty = 0;
    ASM_SearchEmptyGRT(m_pLookAheadData, static_cast<int>(length), &empty);
    if (!empty)
        return m_dwPixy;
    // The counterpart for grey rows: empty tones become a filled row when the file is negative.
    return m_bNegative ? length : 0;
}

// Returns the row mode 0 to 2, or 3 when there is nothing to output. A failed read also gives 3,
// so the caller has to look at the error state to tell them apart.
WORD CEngTheFiles::GetNextRow()
{
    CalcVersatzNextRow();
    // Both counts go up before the row is prepared, so empty rows are counted too and PrepareRow
    // has to subtract 1 to get the current index.
    ++m_dwRowsDoneInFile;
    ++State().run.rowsDone;
    if (!PrepareRow())
        return 3;
    return GetRowMode();
}

// For the combined modes, decides from the neighbouring rows how the current row is run: 0 inside
// a filled area, 1 where such an area is entered, 2 near a gap or in one. Other modes give 0.
WORD CEngTheFiles::GetRowMode()
{
    if (!m_bCombinedMode)
        return 0;
    // L(0) is the current row, negative arguments are rows already passed and positive ones rows
    // still to come. The window of seven reaches from L(-2) to L(4).
    const auto L = [this](int k) { return m_adwRowLen[2 + k]; };
    if (m_bEmptyToFullCylindrical) {
        if (L(0) == 0)
            return 2;
        // After a gap the first filled row gives 1 if two more filled rows follow, and the next
        // one gives 0. A filled row directly before a gap gives 2.
        if (L(-1) != 0)
            return L(1) != 0 ? 0 : 2;
        return L(1) != 0 && L(2) != 0 ? 1 : 2;
    }
    // Without the flag the change comes one row later. For a gap followed by filled rows A, B, C,
    // D and E, row A gives 2, B gives 1 and C gives 0.
    if (L(-1) == 0 || L(0) == 0 || L(1) == 0)
        return 2;
    if (L(-2) != 0)
        return L(2) != 0 ? 0 : 2;
    return L(2) != 0 && L(3) != 0 ? 1 : 2;
}

void CEngTheFiles::CalcVersatzNextRow()
{
    // A row number lower than the previous one means that the file has started over, so the next
    // repeat gets its offset added.
    if (m_adwRow[2] < m_adwRow[1])
        m_dwVersatz += m_dwVersatzPerRepeat;
    VersatzFangen();
    CalcVersatzOnScreen();
}

void CEngTheFiles::VersatzFangen()
{
    if (m_dwRepeatRowLength != 0) {
        // Offsets of 333 on a repeat of 1000 run 333, 666, 999, and the last counts as 1000 and
        // becomes 0. Without this the rounding error would stay as a shift of one pixel short of a
        // full repeat.
        if (Near(m_dwVersatz, m_dwRepeatRowLength))
            m_dwVersatz = 0;
        m_dwVersatz %= m_dwRepeatRowLength;
    }
    if (m_dwOutputRowLength != 0) {
        m_dwVersatz %= m_dwOutputRowLength;
        if (Near(m_dwVersatz, m_dwOutputRowLength))
            m_dwVersatz = 0;
    }
}

void CEngTheFiles::CalcVersatzOnScreen()
{
    if (m_dwOutputRowLength == 0)
        return;
    m_dwVersatz %= m_dwOutputRowLength;
    if (Near(m_dwVersatz, m_dwOutputRowLength))
        m_dwVersatz = 0;
}

void CEngTheFiles::AddDeviceGraph(BYTE* row, DWORD length)
{
    if (m_bIdentityGraph)
        return;
    const BYTE* graph = State().setup->DeviceGraph;
    // Works in place on one byte per pixel, so it suits grey rows only.
    for (DWORD i = 0; i < length; ++i)
        row[i] = graph[row[i]];
}

// Returns 0 for an empty row as well as for a failed read. Only the error state separates the two,
// and PrepareRow checks it for bilevel rows.
int CEngTheFiles::ReadFileRow(DWORD row, CBuffer& buffer, DWORD* length)
{
    *length = 0;
    // A bilevel row without stored data is settled here, without refreshing the cache.
    if (!IsGreyFile() && TRVFILE_GetRowlen(m_hFile, row) == 0)
        return 0;
    if (!IsRowInCache(row))
        RefreshCache(row);
    DWORD read = 0;
    if (!TRVFILE_ReadRow(m_hFile, row, buffer, read)) {
        // An error already recorded by the read is more exact and is kept.
        if (!TRVERROR_IsError()) {
            TRVERROR_WriteToLOGFile("during CreateFullPatterRow error in TRVFILE_ReadRow \n");
            EN8IO_RECORD_ERROR(1021);
        }
        return 0;
    }
    *length = read;
    return read != 0;
}

// Leaves the current row ready in the output buffer and its size in bytes in m_dwRowLength, or
// returns 0 with that length at 0. Grey rows are toned, dithered, shifted, repeated and screened;
// bilevel rows are only read and counted.
int CEngTheFiles::PrepareRow()
{
    const DWORD row = m_adwRow[2];
    DWORD length = 0;
    m_dwRowLength = 0;
    if (IsGreyFile()) {
        if (!ReadFileRow(row, *m_pWork, &length))
            return 0;
        AddDeviceGraph(m_pWorkData, length);
        int empty = 0;
        ASM_SearchEmptyGRT(m_pWorkData, static_cast<int>(length), &empty);
        // A negative file cannot skip the row here, because its empty tones turn into set pixels.
        if (empty && !m_bNegative) {
            ++m_dwEmptyRowBeforeRaster;
            return 0;
        }
        const WORD dither = State().setup->wDitherLevel;
        if (dither != 0)
            TRVRST_DitherRowRandom(m_pWorkData, m_pWorkData, length, dither);
        // The offset is kept in output pixels but applied to file pixels. With equal heights, an
        // output resolution of 20 and a file resolution of 10, an offset of 400 becomes 200.
        const double shift =
            m_dbFileRappHeight / m_dbRappHeight / m_dbResY * static_cast<double>(m_dwVersatz) * m_dbFileResY;
        // The length cannot be 0 at this point, because ReadFileRow returned 1, so the modulo has
        // a valid divisor.
        const DWORD shiftPixels =
            std::isfinite(shift) && shift >= 0.0 && shift < 4294967296.0 ? static_cast<DWORD>(shift) % length : 0;
        if (shiftPixels != 0 || m_wRappAnzahl != 1) {
            // Rotates into the output buffer and writes the repeats back to the work buffer, where
            // the raster step expects its input. With no shift and one repeat the data is already
            // there.
            ASM_ByteVerdrehen(m_pWorkData, m_pOutputData, static_cast<int>(length), static_cast<int>(shiftPixels));
            ASM_ByteAufrapportieren(m_pOutputData, m_pWorkData, static_cast<int>(length), m_wRappAnzahl);
        }
        DWORD set = 0;
        if (!TRVRST_RasterOneRow(m_pWorkData, m_pOutputData, row, State().run.rowsDone - 1, &set)) {
            TRVERROR_WriteToLOGFile("Error in TRVRST_RasterOneRow \n");
            EN8IO_RECORD_ERROR_IF_NONE(1021);
            return 0;
        }
        // In a negative file a row with all its pixels set counts as empty; in a positive one it
        // is a row with none.
        const bool nonEmpty = m_bNegative ? set < m_dwPixy : set > 0;
        if (!nonEmpty) {
            ++m_dwEmptyRowAfterRaster;
            return 0;
        }
        m_qwSetPixels += set;
        m_dwRowLength = IsByteOutput() ? m_dwPixy : (m_dwPixy + 7) / 8;
        return 1;
    }

    const bool read = ReadFileRow(row, *m_pOutput, &length) != 0;
    // Needed before the empty-row handling, or a read error in a negative file would be engraved
    // as a full row.
    if (TRVERROR_IsError())
        return 0;
    if (!read) {
        if (m_bNegative) {
            // An empty stored row of a negative mode goes out as a full row.
            const DWORD full = (m_dwFilePixy + 7) / 8;
            m_pOutput->Fill(full, m_wRowCoding == 1 ? 127 : 0);
            m_dwRowLength = full;
            return 1;
        }
        ++m_dwEmptyRowSEP;
        return 0;
    }
    int set = 0;
    // The two codings are counted over different lengths: bytes stored for coding 1, pixels of the
    // row otherwise.
    if (m_wRowCoding == 1)
        ASM_GetSettedPixelLL(m_pOutputData, static_cast<int>(length), &set);
    else
        ASM_GetSettedPixelPX(m_pOutputData, static_cast<int>(m_dwFilePixy), &set);
    const DWORD pixels = set > 0 ? static_cast<DWORD>(set) : 0;
    // The stored row covers one repeat, so its pixels count once for each repeat on the drum. Rows
    // filled in for empty negative ones are not counted.
    m_qwSetPixels += static_cast<unsigned long long>(m_wRappAnzahl) * pixels;
    if (!m_bNegative) {
        if (pixels > 0) {
            m_dwRowLength = length;
            return 1;
        }
        ++m_dwEmptyRowSEP;
        // The row table gave a length, yet no pixel was set; such rows are counted separately.
        ++m_dwSEPRowWithWrongRowlenInfo;
        return 0;
    }
    if (pixels < m_dwFilePixy) {
        m_dwRowLength = length;
        return 1;
    }
    ++m_dwEmptyRowSEP;
    return 0;
}

// Converts the advance of one row into whole spindle steps and carries the rest forward, so
// rounding does not add up. With an advance of 0.05 and an ascent of 0.03 three rows take 2, 1 and
// 2 steps, which is 0.15 exactly. The carry may be negative in between.
void CEngTheFiles::CalcSteps()
{
    m_dbStepCarry += 1.0 / GetResXForAdvance();
    const double steps = std::floor(m_dbStepCarry / m_dbSpindleAscent + 0.5);
    m_dwSteps = std::isfinite(steps) && steps > 0.0 && steps < 4294967296.0 ? static_cast<DWORD>(steps) : 0;
    m_dwStepsTotal += m_dwSteps;
    m_dbStepCarry -= m_dbSpindleAscent * m_dwSteps;
}

int CEngTheFiles::EnableReadCache()
{
    double kb = HDWSETUP_GetSetupValue(kSetupFileReadCacheKB);
    // Zero stands for "not set": the default is used and stored, so the setup shows it from then
    // on.
    if (kb == 0.0) {
        kb = GetDefaultReadCacheKB();
        HDWSETUP_SetSetupValue(kSetupFileReadCacheKB, kb);
    }
    const double bytes = kb * 1000.0;
    const DWORD size = std::isfinite(bytes) && bytes > 0.0 ? (bytes < 4294967295.0 ? static_cast<DWORD>(bytes) : 0xFFFFFFFFu) : 0;
    m_dwRealPatternLength = TRVFILE_GetRealPatternLength(m_hFile);
    // Not more than the whole pattern is asked for. IsRowInCache relies on this length too, to see
    // that the file is held completely.
    m_dwCacheBytes = size < m_dwRealPatternLength ? size : m_dwRealPatternLength;
    m_dwCached = TRVFILE_EnableReadCache(m_hFile, m_dwCacheBytes, 1);
    return 1;
}

// With the turn-off flag set, the beam is stopped and the shutter closed while the file is read,
// then opened again whether or not the refresh succeeded.
int CEngTheFiles::RefreshCache(DWORD row)
{
    if (m_bTurnOffAtRefresh) {
        TRVDEVIC_WaitForTurnOffPossible();
        TRVDEVIC_SetShutterOpen(0);
        TRVDEVIC_FilmTakeOff(4);
    }
    const int result = TRVFILE_RefreshCache(m_hFile, row);
    if (m_bTurnOffAtRefresh)
        TRVDEVIC_SetShutterOpen(1);
    return result;
}

// Needs the amount reported by EnableReadCache, so it belongs after that call, unless forced with
// 1. It only sets the flag and does not clear it.
void CEngTheFiles::SetTurnOffAtRefresh(int force)
{
    if (TRVDEVIC_MaschineIstBelichter() && (m_dwCached > 5000000 || force == 1)) {
        TRVERROR_WriteToLOGFile("SetTurnOffAtRefresh: close shutter next file refresh \n");
        m_bTurnOffAtRefresh = 1;
    }
}

int CEngTheFiles::IsCurrentRowInCache() { return IsRowInCache(m_adwRow[2]); }

int CEngTheFiles::IsRowInCache(DWORD row)
{
    if (m_dwCached != 0 && m_dwCached >= m_dwRealPatternLength)
        return 1;
    const DWORD first = TRVFILE_GetFirstRowNrInCache(m_hFile);
    const DWORD last = TRVFILE_GetLastRowNrInCache(m_hFile);
    // Plain case, the cached rows lie in one ascending stretch.
    if (first < last)
        return first <= row && row <= last;
    // The cache has passed the end of the file and continues from its start. With 1000 rows, first
    // 900 and last 100, rows 950 and 50 are held and row 500 is not.
    return !((row < first || row > m_dwPixx - 1) && row > last);
}

// Sends three rows of a fixed fill with the pulse arguments at 0 and then marks the next row as
// the first. The output buffer is overwritten, so no prepared row may be waiting in it.
int CEngTheFiles::InitHardwareCounter(WORD rowCoding, int full)
{
    // A following file with the same row coding needs no new start, except for output kind 0,
    // which goes through it each time.
    if (!m_bFirstFile && m_wPreviousRowCoding == rowCoding && m_wOutputKind != 0)
        return 1;
    m_bFirstFile = 0;
    m_wPreviousRowCoding = rowCoding;
    en8io::ShowStatus(3009);
    TRVERROR_WriteToLOGFile("init hardware counter \n");
    // Whole 16-bit words, rounded up: 20001 pixels need 1251 words. Without the flag ten words are
    // enough.
    const DWORD words = full ? (m_dwPixy + 15) / 16 : 10;
    m_pOutput->Fill(words * 2, rowCoding == 1 ? 127 : 0);
    for (int i = 0; i < 3; ++i) {
        if (!TRVDEVIC_RXA_DoOneRow(reinterpret_cast<WORD*>(m_pOutputData), static_cast<int>(words), 0, 0, 0)) {
            TRVERROR_WriteToLOGFile("error in InitHardwareCounter() \n");
            return 0;
        }
    }
    if (!en8io::IsEmulation())
        REALTIME_Delay(1000);
    TRVDEVIC_RXA_SetFirstRow();
    return 1;
}
