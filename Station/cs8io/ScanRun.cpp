// CScan: focus set-up, the start of the scan sequence, drum speed and advance, the move to the
// start, the row loop and joining.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "Station/TrvDevice/TrvDev32.h"
#include "Station/TrvFle32/TrvFle32.h"
#include "Station/TrvFle32/buffer/Buffer.h"
#include "Station/cs8io/Scan.h"
#include "Station/cs8io/ScanFileType.h"
#include "Station/cs8io/detail/LibraryState.h"
#include "Station/hwconf32/Hwconf32.h"
#include "Station/trverr32/Trverr32.h"
#include "platform/ports/Trvasm32.h"

using cs8io::RoundToDword;
using cs8io::State;

// Skips the device call and returns 1 when focus, light source and thickness all equal those of
// the last call. Otherwise it hands the device the focus table of the current light source and
// remembers the three values for the next comparison.
int CScan::SetScanFokus(TRVScanFocusRecord* focus)
{
    cs8io::LibraryState& state = State();
    cs8io::FocusMemory& memory = state.focus;
    double lastFocus = HDWSETUP_GetSetupValue(70);
    // Nothing is remembered before the first call, so the focus and light source come from the
    // setup values and the thickness starts at 0. On an 8000 the focus also starts at 0, so a
    // stored focus alone cannot make a non-zero request look already adjusted.
    if (memory.firstCall) {
        memory.lastLightSource = static_cast<WORD>(HDWSETUP_GetSetupValue(69));
        memory.lastThickness = 0.0;
        if (TRVDEVIC_Is8000() != 0)
            lastFocus = 0.0;
        memory.firstCall = false;
    }
    const WORD source = m_dwLightSource == 1 ? 1 : 0;
    if (static_cast<double>(focus->wFocus) == lastFocus && memory.lastLightSource == source &&
        focus->dbThickness == memory.lastThickness) {
        TRVERROR_WriteToLOGFile("focus is already adjusted \n");
        return 1;
    }
    // The mode stays 1 except when the focus changes during a running scan on a device that is not
    // an 8000.
    BOOL alignmentMode = 1;
    if (state.scanState == cs8io::kScanning && TRVDEVIC_Is8000() == 0) {
        alignmentMode = 0;
        m_bClearAlignmentAtEnd = 1;
    }
    // A new focus makes the old alignment invalid; StartScanSequence sets the flag again when the
    // focus record asks for alignment.
    m_bAlignmentValid = 0;
    const TRVScanFocusEntry* table = source == 1 ? focus->xenon : focus->laser;
    double values[kScanFocusEntries];
    double focuses[kScanFocusEntries];
    for (int i = 0; i < kScanFocusEntries; ++i) {
        values[i] = table[i].dbValue;
        focuses[i] = static_cast<double>(table[i].dwFocus);
    }
    cs8io::ShowStatus(3001);
    const int result = TRVDEVIC_SetScanFokus(static_cast<double>(focus->wFocus), values, focuses, kScanFocusEntries,
                                             focus->dbThickness, source, alignmentMode);
    cs8io::HideStatus();
    HDWSETUP_SetSetupValue(70, static_cast<double>(focus->wFocus));
    memory.lastLightSource = source;
    memory.lastThickness = focus->dbThickness;
    TRVDEVIC_SetDisplayFokus(focus->wFocus);
    return result;
}

// Derives the drum speed from the time one pixel needs, limits it, and decides whether the spiral
// advance can be kept. It may set wSpiral to 0 and it sets m_dbSecondsPerPixel, so it must run
// before the rows are advanced. A return of 0 alone does not tell an error; the caller asks the
// error state.
WORD CScan::DrumSpeed()
{
    ScanData& d = *m_pScanData;
    double t16 = HDWSETUP_GetSetupValue(66);
    double t24 = HDWSETUP_GetSetupValue(67);
    TRVERROR_WriteToLOGFile("read CycleTime %2.2lf µs  %2.2lf µs \n", t16, t24);
    // Both times are replaced together if either is out of range or they are not in ascending
    // order: 8.0 and 7.0 become 6.5 and 10.5. The negated test also catches values that are not
    // numbers.
    if (!(t16 < t24 && t16 >= 1.0 && t16 <= 10.0 && t24 >= 1.0 && t24 <= 15.0)) {
        t16 = 6.5;
        t24 = 10.5;
        TRVERROR_WriteToLOGFile("write new CycleTime %2.2lf µs  %2.2lf µs \n", t16, t24);
        HDWSETUP_SetSetupValue(66, t16);
        HDWSETUP_SetSetupValue(67, t24);
    }
    const bool fastSep = HDWSETUP_GetSetupValue(110) == 1.0;
    const double circumference = HDWSETUP_GetSetupValue(13);
    const double rpmMax = HDWSETUP_GetSetupValue(22);
    const double rpmMin = HDWSETUP_GetSetupValue(0);
    if (HDWSETUP_GetSetupValue(68) != 0.0)
        d.wSpiral = 0;
    const double ascent = TRVDEVIC_GetSpindleAscent();
    // Whole spindle steps per row, cut off: a row distance of 0.025 with an ascent of 0.01 gives
    // 2.5, so 2. The range test comes first because converting a double that does not fit into a
    // DWORD is undefined.
    const double stepsPerRowExact = ascent > 0.0 ? 1.0 / d.dbResX / ascent : 0.0;
    const DWORD stepsPerRow = stepsPerRowExact > 0.0 && stepsPerRowExact < 4294967295.0
                                  ? static_cast<DWORD>(stepsPerRowExact)
                                  : 0u;
    double speed = 0.0;
    // A second pass is needed only when the first drops the spiral advance, since the cycle time,
    // and with it the speed, can then differ. That pass finds wSpiral at 0 and leaves the loop.
    for (int pass = 0; pass < 2; ++pass) {
        double c;
        if (d.wMode == cs8io::kModeSeparation)
            c = fastSep ? t16 * 0.0625 : t16;
        else if (d.wMode <= cs8io::kModeGreyWithMask)
            c = t16;
        else
            c = t24;
        // The cylindrical advance counts one microsecond less per pixel, except with the fast
        // two-level scan, whose cycle time is far below one: 6.5 x 0.0625 is about 0.41.
        if (d.wSpiral == 0 && !fastSep)
            c = c - 1.0;
        TRVERROR_WriteToLOGFile("cycletime %3.5f µs \n", c);
        // The lower limit of 1.0 for the first cycle time can reach exactly 0 here after the
        // subtraction, which would divide by zero below.
        if (c <= 0.0 || !(circumference > 0.0)) {
            CS8IO_RECORD_ERROR_IF_NONE(2109);
            return 0;
        }
        // Sixty seconds divided by the time of one turn. With 10000 pixels per turn and 6.5 µs a
        // turn takes 0.065 s, which gives 923 turns per minute.
        speed = std::trunc(60.0 / (d.dbScannedResY * circumference * c * 0.000001));
        speed = std::min(speed, static_cast<double>(d.wMaxDrumSpeed));
        speed = std::min(speed, rpmMax);
        // The lower limit comes after the upper ones and so wins over them.
        speed = std::max(speed, rpmMin);
        if (d.wMode == cs8io::kModeSeparation && fastSep)
            speed = std::min(speed, 650.0);
        // Computed from the limited speed, so the step frequency below fits the speed really asked
        // for.
        m_dbSecondsPerPixel = speed > 0.0 ? 60.0 / (d.dbScannedResY * circumference * speed) : 0.0;
        // The spiral feed's step frequency; steps per row of 0 count as no spiral possible.
        double frequency = 501.0;
        // Samples per step times seconds per pixel is the time between two steps. With 10000
        // samples, 5 steps and 6.5 µs, a step falls every 2000 samples or 13 ms, about 77 per
        // second. The preset 501 stays if this cannot be computed and lies just above the limit of
        // 500, so the spiral is dropped.
        if (stepsPerRow != 0) {
            const DWORD perStep = std::max<DWORD>(SamplesPerRow() / stepsPerRow, 1u);
            const double product = perStep * m_dbSecondsPerPixel;
            if (product > 0.0) {
                frequency = 1.0 / product;
                TRVERROR_WriteToLOGFile("spiral step freq %5.2lf \n", frequency);
            }
        }
        if (d.wSpiral == 1 && frequency > 500.0) {
            d.wSpiral = 0;
            continue;
        }
        break;
    }
    TRVERROR_WriteToLOGFile(d.wSpiral == 1 ? "Advance spiral \n\n" : "Advance cylindrical \n\n");
    speed = std::min(speed, rpmMax);
    speed = std::max(speed, rpmMin);
    if (!(speed > 0.0))
        return 0;
    return static_cast<WORD>(std::min(speed, 65535.0));
}

// Focus, alignment, drum speed, film and light are settled before the device's scan sequence
// starts; a failure in any of them returns 0 before that start.
int CScan::StartScanSequence()
{
    ScanData& d = *m_pScanData;
    if (CheckKeyboard() == 0)
        return 0;
    State().scanState = cs8io::kPreparing;
    if (SetScanFokus(d.focus) == 0)
        return 0;
    // Must follow SetScanFokus, which clears this flag when it adjusts the focus, and come before
    // AlignmentCheck.
    if (d.focus->lAlignment == 1)
        m_bAlignmentValid = 1;
    if (AlignmentCheck() == 0)
        return 0;
    const WORD speed = DrumSpeed();
    if (TRVERROR_IsError() != 0)
        return 0;
    // A drum already at this speed is not started again. The new speed is stored only after the
    // start succeeded, so a failed start is repeated by the next scan.
    if (speed != d.wCurrentDrumSpeed) {
        if (TRVDEVIC_SetIPGPulses(IpgPulses()) == 0 || FilmCheck() == 0 || TRVDEVIC_StartingUp1(speed, 0) == 0)
            return 0;
        d.wCurrentDrumSpeed = speed;
    }
    if (FilmCheck() == 0 || LightCheck() == 0)
        return 0;
    // Set only now, because SetScanFokus and RowChecks behave differently while scanning. The
    // advance data is reset so that no remainder of an earlier scan shifts the first row.
    State().scanState = cs8io::kScanning;
    *m_pAdvance = AdvanceData{};
    TRVERROR_WriteToLOGFile("StartScanSequence() \n");
    if (TRVDEVIC_StartScanSequence() == 0)
        return 0;
    int result = MoveToStart();
    if (result == 1)
        result = ScanArea();
    // Reached after a failed move or scan too, so a started sequence gets its stop call; a failed
    // stop turns the result into 0.
    if (TRVDEVIC_StopScanSequence() == 0)
        result = 0;
    return result;
}

int CScan::MoveToStart()
{
    ScanData& d = *m_pScanData;
    const WORD type = TRVDEVIC_GetMaschinenType();
    const double home = TRVDEVIC_Is8000() != 0 ? HDWSETUP_GetSetupValue(10) : 0.0;
    const double light = type == 7 || type == 8 ? 0.0 : HDWSETUP_GetSetupValue(11);
    double position = d.dbStartPosition + home;
    if (d.wMode == cs8io::kModeColour8Median)
        return 1;
    // With alignment requested the head is not sent home, and the target is moved back instead. On
    // an 8000 with setup value 10 at 100 and a start of 50, light source 1 gives 150 - 45 - 20 =
    // 85.
    if (d.focus->lAlignment == 1) {
        const double alignment = std::max(0.0, HDWSETUP_GetSetupValue(10) - 55.0);
        position = position - alignment - 20.0 - (m_dwLightSource != 1 ? light : 0.0);
    } else {
        cs8io::ShowStatus(3000);
        if (TRVDEVIC_GoHome() == 0)
            return 0;
    }
    TRVERROR_WriteToLOGFile("FileStartposition %3.2lf \n", d.dbStartPosition);
    TRVERROR_WriteToLOGFile("DistanceHomeStart %3.2lf \n", home);
    TRVERROR_WriteToLOGFile("LightSourceDistance %3.2lf \n", light);
    const BOOL front = TRVDEVIC_IstSpindelVorne();
    // The light source distance is added only for source 1 with the spindle not in front, or for
    // another source with it in front.
    if ((m_dwLightSource == 1 && front == 0) || (m_dwLightSource != 1 && front == 1))
        position += light;
    if (position < 0.0)
        position = 0.0;
    cs8io::ShowStatus(3002);
    return TRVDEVIC_GoDefinedDirection(1, position, 1) != 0 ? 1 : 0;
}

// Turns one row's distance into whole motor steps and carries the rounding error to the next row,
// so it does not add up. With 2.4 steps per row, rounding to the nearest gives 2, 3, 2, 3, 2: 12
// steps in five rows.
void CScan::AdvanceOneRow()
{
    const ScanData& d = *m_pScanData;
    AdvanceData& a = *m_pAdvance;
    const double ascent = TRVDEVIC_GetSpindleAscent();
    a.dbRemainder += 1.0 / d.dbResX;
    int steps = ascent > 0.0 ? static_cast<int>(RoundToDword(a.dbRemainder / ascent)) : 0;
    if (d.wSpiral == 1) {
        // A row of no steps does not move; it keeps its remainder for the next.
        if (steps != 0) {
            // The steps are spread evenly over the row's samples, which can change their number:
            // 100 samples and 30 steps give one step every 3 samples, so 33 steps.
            const DWORD samples = SamplesPerRow();
            const DWORD per = std::max<DWORD>(samples / static_cast<DWORD>(steps), 1u);
            steps = static_cast<int>(samples / per);
        }
        a.iCylindricalSteps = 0;
        a.iSpiralSteps = steps;
    } else {
        a.iCylindricalSteps = steps;
        a.iSpiralSteps = 0;
    }
    a.iSteps = steps;
    a.dwTotalSteps += static_cast<DWORD>(steps);
    // Uses the steps really made, after the spiral correction, so the remainder may become
    // negative and shorten a later row.
    a.dbRemainder -= ascent * steps;
}

// Returns 0 only when the heat or sensor test fails. A device that is not ready, or a failed film
// take-off call, is reported as a message and its error cleared so that the scan can go on.
int CScan::RowChecks()
{
    if (TRVDEVIC_Is8000() != 0 || State().scanState != cs8io::kScanning) {
        if (TRVDEVIC_GetDeviceReady() == 0) {
            Message(cs8io::kMsgNotReady, TRVERROR_GetLastError());
            TRVERROR_ClearError();
        }
    }
    if (TRVDEVIC_FilmTakeOffMode(m_pAdvance->dwCurrentRow) == 0) {
        Message(cs8io::kMsgNotReady, TRVERROR_GetLastError());
        TRVERROR_ClearError();
        return 1;
    }
    return TRVDEVIC_QdxHitzeTest() != 0 && TRVDEVIC_CheckAllSensors() != 0 ? 1 : 0;
}

int CScan::ScanArea()
{
    ScanData& d = *m_pScanData;
    CBuffer& a = *m_pA;
    cs8io::ShowStatus(3009);
    TRVERROR_WriteToLOGFile("ScanArea \n");
    const DWORD samples = SamplesPerRow();
    if (!IsEmulation()) {
        TRVERROR_WriteToLOGFile("scan three rows \n");
        // These rows are thrown away: no steps are made, their errors are cleared and the first
        // real row overwrites buffer A.
        for (int i = 0; i < 3; ++i) {
            TRVDEVIC_ScanOneRow(a.GetData(), samples, 0, 0, 0);
            TRVERROR_ClearError();
        }
    }
    TRVERROR_WriteToLOGFile("scanner now starting \n");
    cs8io::HideStatus();
    Message(cs8io::kMsgRows, d.dwRows);
    if (d.wSpiral == 1)
        TRVDEVIC_SetSMDirection(1);
    const DWORD every = std::max<DWORD>(d.dwRows / 50, 1u);
    const bool cylindrical = d.wSpiral == 0;
    DWORD i = 0;
    for (; i < d.dwRows; ++i) {
        m_pAdvance->dwCurrentRow = i;
        if ((i + 1) % every == 0)
            Message(cs8io::kMsgRowNumber, i + 1);
        if (CheckKeyboard() == 0 || RowChecks() == 0)
            break;
        // In cylindrical mode the move begun after the previous row must have ended before the
        // next row is read; in spiral mode the head moves during the row.
        if ((cylindrical || HDWSETUP_GetSetupValue(68) == 1.0) && TRVDEVIC_WaitForMoveReady(1, 0) == 0)
            break;
        AdvanceOneRow();
        if (TRVDEVIC_ScanOneRow(a.GetData(), samples, static_cast<DWORD>(m_pAdvance->iSpiralSteps), 0, 0) == 0)
            break;
        if (m_pAdvance->iCylindricalSteps != 0 && TRVDEVIC_SmMove(m_pAdvance->iCylindricalSteps, 1, 0) != 1)
            break;
        if (CheckKeyboard() != 1)
            break;
        CScanFileType& type = *m_pFileType;
        // The calls depend on this order, and the first one not returning 1 skips the rest and
        // ends the scan.
        if (type.PrepareRow() != 1 || type.ConvertOneRow() != 1 || type.SaveOneRow() != 1 || type.ShowOneRow() != 1)
            break;
    }
    if ((i + 1) % every == 0)
        Message(cs8io::kMsgRowNumber, i + 1);
    CheckKeyboard();
    TRVDEVIC_WaitForMoveReady(1, 0);
    if (d.wSpiral == 1)
        TRVDEVIC_SetSMDirection(0);
    // A loop left early also gets here, so the length information is written for a partly scanned
    // output as well.
    return TRVFILE_WriteRowlenInfo(d.hOutput);
}

// Reads a scanned row from the temporary file and folds the part beyond the joined width back onto
// its beginning, keeping the smaller value where both ends cover the same pixel. Buffer A is
// overwritten.
int CScan::ReadSideJoined(DWORD row, CBuffer& target)
{
    const ScanData& d = *m_pScanData;
    CBuffer& a = *m_pA;
    DWORD length = 0;
    if (TRVFILE_ReadRow(m_hTempFile, row, a, length) == 0)
        return 0;
    const DWORD rowLength = d.dwRowLength;
    const DWORD w = d.dwJoinedRowLength;
    const DWORD overlapRows = RoundToDword(d.dbOverlap * d.dbResX);
    // The side shift in pixels; a shift of 0 becomes the full joined width, which gives the same
    // fold as the unshifted branch below.
    DWORD s = RoundToDword(d.dbResY * d.dbSideShift);
    if (s < 1)
        s = w;
    const BYTE* src = a.GetData();
    BYTE* dst = target.GetData();
    if (row < overlapRows) {
        std::memcpy(dst, src, std::min(w, rowLength));
        for (DWORD k = 0; k + w < rowLength; ++k)
            dst[k] = std::min(src[k], src[k + w]);
    } else {
        // Example with row length 1100, joined width 1000 and shift 300: pixels 300 to 1099 go to
        // 0 to 799, then pixels 0 to 299 go to 700 to 999. At 700 to 799 both ends meet and the
        // smaller wins; the fill of 255 lets the scanned value win elsewhere.
        std::memset(dst, 255, rowLength);
        if (s < rowLength)
            std::memcpy(dst, src + s, rowLength - s);
        // The row's last s pixels of the joined width take the row's first s pixels, inside it.
        for (DWORD k = 0; k < s && k < rowLength; ++k) {
            // Without this test the unsigned subtraction would wrap round when the shift exceeds
            // the joined width.
            if (w >= s) {
                const DWORD at = w - s + k;
                dst[at] = std::min(dst[at], src[k]);
            }
        }
    }
    return 1;
}

// In two-level mode without the fast scan the byte row is inverted in place and packed into buffer
// B, so both buffers lose their contents; otherwise the row is written as it is.
int CScan::WriteJoinedRow(DWORD index, CBuffer& row)
{
    const ScanData& d = *m_pScanData;
    const DWORD w = d.dwJoinedRowLength;
    if (d.wMode == cs8io::kModeSeparation && HDWSETUP_GetSetupValue(110) != 1.0) {
        CBuffer& b = *m_pB;
        ASM_InvertGRTBuffer(row.GetData(), static_cast<int>(w));
        DWORD length;
        int set = 0;
        if (d.wCoding == 1) {
            length = static_cast<DWORD>(ASM_ByteBitCodierungLL(row.GetData(), b.GetData(), static_cast<int>(w)));
            ASM_GetSettedPixelLL(b.GetData(), static_cast<int>(length), &set);
        } else {
            ASM_ByteBitCodierungPX(row.GetData(), b.GetData(), static_cast<int>(w));
            ASM_GetSettedPixelPX(b.GetData(), static_cast<int>(w), &set);
            // Rounded up to whole bytes: 1001 pixels need 126.
            length = (w + 7) / 8;
        }
        // A row without set pixels is stored with length 0.
        if (set == 0)
            length = 0;
        m_dwJoinedSetPixels += static_cast<DWORD>(set);
        return TRVFILE_WriteRow(d.hOutput, index, b, length);
    }
    return TRVFILE_WriteRow(d.hOutput, index, row, w);
}

// Writes the n joined rows from the m scanned ones in three steps. With n = 1000, m = 1020 and b =
// 50, step 2 writes rows 0 to 949 from 50 to 999, step 3 writes 950 to 969 from 1000 to 1019
// merged with 0 to 19, and step 4 writes 970 to 999 from 20 to 49.
int CScan::Joining()
{
    ScanData& d = *m_pScanData;
    const DWORD n = d.dwJoinedRows;
    const DWORD m = d.dwRows;
    const DWORD b = RoundToDword(d.dbOverlap * d.dbResX);
    const DWORD w = d.dwJoinedRowLength;
    Message(cs8io::kMsgJoinedRows, n);
    if (TRVERROR_IsError() != 0)
        return 0;
    if (m_pA == nullptr || m_pB == nullptr || m_pC == nullptr) {
        TRVERROR_WriteToLOGFile("Joining() Buffer not valid \n");
        return 0;
    }
    TRVERROR_WriteToLOGFile("Joining() begin \n");
    m_hTempFile = OpenExisting(m_szTempFile);
    if (m_hTempFile == nullptr)
        return 0;
    m_dwJoinedSetPixels = 0;
    CBuffer& bb = *m_pB;
    CBuffer& c = *m_pC;
    const DWORD every = std::max<DWORD>(n / 100, 1u);
    DWORD counter = 0;
    bool go = true;
    // The counter runs on through the three steps. Progress and the keyboard are handled only
    // about every hundredth part of the rows.
    const auto check = [&]() {
        if (counter % every == 0) {
            Message(cs8io::kMsgRowsJoined, counter);
            if (CheckKeyboard() == 0)
                return false;
        }
        return true;
    };
    // Step 2: the rows behind the overlap.
    for (DWORD i = 0; go && i + b < n; ++i) {
        if (!check()) {
            go = false;
            break;
        }
        ++counter;
        if (ReadSideJoined(i + b, c) == 0)
            continue;
        if (WriteJoinedRow(i, c) == 0)
            go = false;
    }
    // Step 3: the overlap, the smaller of both ends.
    for (DWORD i = 0; go && i + n < m; ++i) {
        if (!check()) {
            go = false;
            break;
        }
        ++counter;
        if (ReadSideJoined(i + n, c) == 0 || ReadSideJoined(i, bb) == 0) {
            go = false;
            break;
        }
        BYTE* cd = c.GetData();
        const BYTE* bd = bb.GetData();
        // Must be finished before WriteJoinedRow, which may use buffer B for packing.
        for (DWORD k = 0; k < d.dwRowLength; ++k)
            cd[k] = std::min(cd[k], bd[k]);
        if (WriteJoinedRow(i + n - b, c) == 0)
            go = false;
    }
    // Step 4: the rows before the overlap's start.
    for (DWORD i = 0; go && i + m < n + b; ++i) {
        if (!check()) {
            go = false;
            break;
        }
        ++counter;
        if (ReadSideJoined(i + m - n, c) == 0)
            continue;
        if (WriteJoinedRow(i + m - b, c) == 0)
            go = false;
    }
    TRVFILE_SetParameter(m_hTempFile, 57, d.dbResX, WORD{1});
    TRVFILE_SetParameter(m_hTempFile, 58, d.dbResY, WORD{1});
    if (m_pFileType != nullptr)
        m_pFileType->SetOpenArea(m_dwJoinedSetPixels, n, w);
    CloseFile(m_hTempFile);
    m_hTempFile = nullptr;
    if (TRVFILE_WriteRowlenInfo(d.hOutput) == 0)
        return 0;
    Message(cs8io::kMsgRowsJoined, counter);
    CheckKeyboard();
    TRVERROR_WriteToLOGFile("Joining() finished \n");
    return TRVERROR_IsError() == 0 ? 1 : 0;
}
