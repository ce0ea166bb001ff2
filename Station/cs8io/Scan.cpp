// CScan: construction, the scan's course, its parameters, the alignment before it, the mode
// preparation and the conversion set-up, the temporary files, finishing and the colour balance.
#include "Station/cs8io/Scan.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "Station/TrvDevice/TrvDev32.h"
#include "Station/TrvFle32/TrvFle32.h"
#include "Station/TrvFle32/buffer/Buffer.h"
#include "Station/cs8io/ScanFileType.h"
#include "Station/cs8io/detail/LibraryState.h"
#include "Station/hwconf32/Hwconf32.h"
#include "Station/trverr32/Trverr32.h"
#include "platform/helpkit/HelpKit32.h"
#include "platform/win32/Clock.h"
#include "platform/win32/File.h"

using cs8io::RoundToDword;
using cs8io::State;

namespace {

// Carries out one scan job, from the parameters stored in the output file to the finished image.
// Scan runs its stages in a fixed order, each only if the one before succeeded: read and check
// parameters, align if asked, prepare the mode, set up the conversion, run the sequence. The
// shutdown follows in either case. The stages share m_pScanData, which lives for one job, and
// report failure through the error state of TRVERROR as well as by returning 0. PrepareMode may
// point hOutput at a temporary file; Finish joins that file into the real output.
bool Finite(double v) { return std::isfinite(v); }

// Level index of a grey level count: 2, 4, ..., 128 give 0 to 6, anything else 7 (256 levels).
WORD LevelIndex(WORD levels)
{
    // The shifted value runs through 2, 4, 8 and so on to 128, so 16 matches at i = 3. A count
    // such as 10 or 256 matches nothing and falls through to 7.
    for (WORD i = 0; i < 7; ++i)
        if (levels == (2u << i))
            return i;
    return 7;
}

bool IsXYZOptic()
{
    // The buffer is zeroed and one byte longer than the length passed, so 25 characters still end
    // in a zero.
    char text[26] = {};
    HDWSETUP_GetSetupValueEx(12, text, 25);
    return std::strcmp(text, "XYZ") == 0;
}

}  // namespace

void CCorrColor::Apply(DWORD* pixels, DWORD count) const
{
    BYTE* bytes = reinterpret_cast<BYTE*>(pixels);
    // Byte 3 takes an offset of 0, which leaves it as it is.
    const int add[4] = {offsets[0], offsets[1], offsets[2], 0};
    const size_t n = 4 * static_cast<size_t>(count);
    for (size_t i = 0; i < n; i += 4) {
        for (size_t k = 0; k < 4; ++k) {
            // The sum is formed as an int and then clamped: 250 + 10 gives 255 instead of wrapping
            // to 4, and 3 - 10 gives 0.
            const int v = bytes[i + k] + add[k];
            bytes[i + k] = static_cast<BYTE>(std::clamp(v, 0, 255));
        }
    }
}

CScan::CScan()
{
    TRVERROR_WriteToLOGFile("Konstruktor CScan  \n");
    State().scanState = cs8io::kStopped;
    m_dwStatusWindow = cs8io::OpenStatusWindow();
    // Light source 1 needs both the setup value and a lamp that is really on. Otherwise value 69
    // is reset below, so that the stored setting agrees with m_dwLightSource.
    if (HDWSETUP_GetSetupValue(69) == 1.0 && TRVDEVIC_IsXenonOn() == 1) {
        m_dwLightSource = 1;
    } else {
        m_dwLightSource = 0;
        HDWSETUP_SetSetupValue(69, 0.0);
    }
}

CScan::~CScan()
{
    delete m_pCorrColor;
    cs8io::CloseStatusWindow();
    TRVERROR_WriteToLOGFile("Destruktor CScan  \n");
}

// The record stays the caller's and must outlive its use here, as only the pointer is kept. A null
// pointer is logged but still stored; IsEmulation and MessageDouble allow for it.
void CScan::SetInitData(TRVScanJobInitRecord* record)
{
    if (record == nullptr)
        TRVERROR_WriteToLOGFile("CS8IO.CPP in SetInitData() zero pointer \n");
    m_pInit = record;
}

bool CScan::IsEmulation() const { return m_pInit == nullptr || m_pInit->dwEmulation != 0; }

// The value travels as a double, which holds whole numbers exactly up to 2 to the power of 53.
int CScan::Message(WORD type, std::uint64_t value) { return MessageDouble(type, static_cast<double>(value)); }

// Without a record or a callback the message is dropped and the answer is still 1, so a caller
// cannot tell whether anyone received it.
int CScan::MessageDouble(WORD type, double value)
{
    if (m_pInit != nullptr && m_pInit->callback != nullptr)
        m_pInit->callback(type, value, m_pInit->context);
    return 1;
}

int CScan::Scan(TRVScanParamRecord* params, HTRV output, LONG context, TRVScanFocusRecord* focus)
{
    // Errors left from an earlier job must go first, because the stages and the final result are
    // judged by the error state.
    TRVERROR_ClearError();
    if (params == nullptr || focus == nullptr) {
        // Nothing of a scan without its records: refused before the machine moves.
        TRVERROR_WriteToLOGFile("CS8IO.CPP in SetScanParameter() zero pointer \n");
        CS8IO_RECORD_ERROR(2001);
        return 0;
    }
    if (m_pInit != nullptr)
        m_pInit->context = context;
    State().scanState = cs8io::kPreparing;
    int result = SetScanParameter(params, output, focus);
    if (result == 1) {
        cs8io::HideStatus();
        if (focus->lAlignment == 1)
            result = AlignBeforeScan();
        if (result == 1)
            result = PrepareMode();
        if (result == 1)
            result = SetUpConversion();
        if (result == 1)
            result = StartScanSequence();
    }
    // From here on the code runs after success and failure alike, so a stage that returns early
    // can leave the motor or the laser diode on.
    TRVDEVIC_FilmTakeOff(4);
    TRVDEVIC_FilmTakeOff(8);
    TRVDEVIC_MotorOff();
    TRVDEVIC_SetSMAutoMan(0);
    TRVDEVIC_TurnLaserdiodeOn(0);
    State().scanState = cs8io::kStopped;
    if (m_pScanData != nullptr) {
        m_pScanData->wCurrentDrumSpeed = 0;
        // Finish needs the scan data and the file handles, so it comes before the conversion and
        // m_pScanData are deleted.
        Finish();
        DeleteConversion();
    }
    delete m_pScanData;
    m_pScanData = nullptr;
    delete m_pAdvance;
    m_pAdvance = nullptr;
    cs8io::HideStatus();
    // The answer comes from the error state and not from result, so an error raised in Finish or
    // during the shutdown also makes the job fail.
    return TRVERROR_IsError() == 0 ? 1 : 0;
}

// Called before Scan reads the error state, so a job with an unknown mode ends as failed even if
// no stage has recorded an error.
void CScan::DeleteConversion()
{
    if (m_pScanData != nullptr && m_pScanData->wMode == cs8io::kModeNone) {
        TRVERROR_WriteToLOGFile("unknown scanmode \n");
        CS8IO_RECORD_ERROR_IF_NONE(2001);
    }
    cs8io::DeleteScanFileType(*this);
}

// Fills m_pScanData from the output file's parameters and the caller's record, and refuses values
// the later stages could not work with. The results of the single reads are not tested; the check
// of the error state further down covers them together.
int CScan::SetScanParameter(TRVScanParamRecord* params, HTRV output, TRVScanFocusRecord* focus)
{
    cs8io::ShowStatus(3013);
    delete m_pAdvance;
    delete m_pScanData;
    m_pAdvance = new (std::nothrow) AdvanceData();
    m_pScanData = new (std::nothrow) ScanData();
    if (m_pAdvance == nullptr || m_pScanData == nullptr) {
        CS8IO_RECORD_ERROR(5);
        return 0;
    }
    if (TRVFILE_IsValid(output) == 0) {
        TRVERROR_WriteToLOGFile("filehandle in SetScanParameter() not valid \n");
        // An output that is no open file must not pass as a finished scan.
        CS8IO_RECORD_ERROR_IF_NONE(2107);
        return 0;
    }
    if (TRVFILE_ReadRowlenInfo(output) == 0)
        return 0;
    ScanData& d = *m_pScanData;
    int joining = 0;
    TRVFILE_GetParameter(output, 53, d.wMode);
    TRVFILE_GetParameter(output, 54, d.dbScanLength);
    TRVFILE_GetParameter(output, 55, d.dbScanWidth);
    TRVFILE_GetParameter(output, 56, d.dbSideShift);
    TRVFILE_GetParameter(output, 57, d.dbResX);
    TRVFILE_GetParameter(output, 58, d.dbResY);
    TRVFILE_GetParameter(output, 59, d.dbStartPosition);
    TRVFILE_GetParameter(output, 60, d.dbStartOffset);
    TRVFILE_GetParameter(output, 61, joining);
    TRVFILE_GetParameter(output, 62, d.dbScannedLength);
    TRVFILE_GetParameter(output, 63, d.dbScannedWidth);
    TRVFILE_GetParameter(output, 64, d.dbOverlap);
    TRVFILE_GetParameter(output, 65, d.wParameter65);
    TRVFILE_GetParameter(output, 66, d.wMaxDrumSpeed);
    WORD coding = 0;
    TRVFILE_GetParameter(output, 10, coding);
    d.iJoining = joining;
    d.wCoding = coding == 1 ? 1 : 0;
    d.wSpiral = 1;
    // Modes beyond the known range collapse into kModeNone, so later code has one value to test
    // for.
    if (d.wMode > cs8io::kModeNone)
        d.wMode = cs8io::kModeNone;
    d.dbScannedResY = d.dbResY;

    // The parameter block is outside input: refused before the drum starts.
    const auto positive = [](double v) { return Finite(v) && v > 0.0; };
    // Lengths, widths and resolutions must be finite and above zero, since they become sizes and
    // divisors. Start position, start offset and side shift need only be finite, and the overlap
    // may be zero.
    bool bad = !positive(d.dbScanLength) || !positive(d.dbScanWidth) || !positive(d.dbResX) || !positive(d.dbResY) ||
               !Finite(d.dbStartOffset) || !Finite(d.dbStartPosition) || !Finite(d.dbSideShift) ||
               !Finite(d.dbOverlap) || d.dbOverlap < 0.0;
    // Joining needs a scanned area of its own and is refused for the modes from kModeColour8Median
    // to kModeXYZ. PrepareMode depends on that, as both the overscan and the joining use
    // m_szTempFile.
    if (d.iJoining == 1)
        bad = bad || !positive(d.dbScannedLength) || !positive(d.dbScannedWidth) ||
              (d.wMode >= cs8io::kModeColour8Median && d.wMode <= cs8io::kModeXYZ);
    if (bad) {
        TRVERROR_WriteToLOGFile("scan parameters of the file not in range \n");
        CS8IO_RECORD_ERROR_IF_NONE(2109);
        return 0;
    }

    const double rpmMin = HDWSETUP_GetSetupValue(0);
    const bool fastSep = HDWSETUP_GetSetupValue(110) == 1.0;
    // Only the sampling is reduced; the output keeps its size. At 50 p/mm the device samples at
    // 25, while dwRowLength is still worked out from dbResY. SamplesPerRowExact and CreateBuffer
    // convert between the two.
    if (d.wMode == cs8io::kModeSeparation && d.dbResY > 25.0 && rpmMin >= 300.0 && !fastSep) {
        d.dbScannedResY = 25.0;
        TRVERROR_WriteToLOGFile("Attention: Scan Resolution Y is reduced to %d p/mm \n", 25);
    } else if (d.wMode >= cs8io::kModeColour8Median && d.wMode <= cs8io::kModeXYZ && d.dbResY > 13.0 &&
               static_cast<long long>(rpmMin) > 299) {
        d.dbScannedResY = 13.0;
        TRVERROR_WriteToLOGFile("Attention: scan resolution y is reduced to 13p/mm \n");
    }
    if (TRVERROR_IsError() != 0)
        return 0;
    // The mask path is held whole: directory and name, however long.
    d.maskPath = params->directory;
    d.maskPath += params->maskName;
    d.wXYZOptic = IsXYZOptic() ? 1 : 0;
    d.dbThreshold = params->dbTwoLevelThreshold;
    d.wLevelIndex = LevelIndex(params->wGreyLevels);
    d.wColourCount = params->wColourCount;
    std::memcpy(d.colours, params->colours, sizeof d.colours);
    d.iFilm = params->lFilmFlag;
    if (!Finite(d.dbThreshold) || d.dbThreshold < 0.0 || d.dbThreshold > 100.0) {
        TRVERROR_WriteToLOGFile("two-level threshold not in range \n");
        CS8IO_RECORD_ERROR_IF_NONE(2109);
        return 0;
    }
    // The range is checked whatever the mode, so even a grey scan needs a colour count from 1 to
    // 240.
    if (d.wColourCount > 240 || d.wColourCount == 0) {
        TRVERROR_WriteToLOGFile("1-240 Colours \n");
        CS8IO_RECORD_ERROR_IF_NONE(2109);
        return 0;
    }
    // Both are borrowed: the caller's handle and focus record must stay valid until Scan returns.
    d.hOutput = output;
    d.focus = focus;
    d.dwRows = RoundToDword(d.dbResX * d.dbScanLength);
    d.dwRowLength = RoundToDword(d.dbResY * d.dbScanWidth);
    d.dwOffsetPixels = RoundToDword(d.dbStartOffset * d.dbResY);
    // These keep the size of the whole output, while PrepareMode may set dwRows and dwRowLength to
    // the scanned area.
    d.dwJoinedRows = d.dwRows;
    d.dwJoinedRowLength = d.dwRowLength;

    // The rows written must be the output file's rows: modes 2 and 3 write the scanned area.
    DWORD fileRows = 0, fileRowLength = 0;
    TRVFILE_GetParameter(output, 2, fileRows);
    TRVFILE_GetParameter(output, 3, fileRowLength);
    DWORD wantRows = d.dwRows, wantLength = d.dwRowLength;
    if ((d.wMode == cs8io::kModeGreyMaskPositive || d.wMode == cs8io::kModeGreyMaskNegative) && d.iJoining == 1) {
        wantRows = RoundToDword(d.dbScannedLength * d.dbResX);
        wantLength = RoundToDword(d.dbScannedWidth * d.dbResY);
    }
    DWORD scannedRows = d.iJoining == 1 ? RoundToDword(d.dbScannedLength * d.dbResX) : d.dwRows;
    DWORD scannedLength = d.iJoining == 1 ? RoundToDword(d.dbScannedWidth * d.dbResY) : d.dwRowLength;
    // Computed as a double so that an oversized row cannot wrap around before it is compared with
    // 2 GiB. An offset of 0 and 10000 pixels give 10010 * 4 = 40040 bytes.
    const double bufferBytes = (static_cast<double>(d.dwOffsetPixels) + scannedLength + 10.0) * 4.0;
    // The rounded sizes are tested again, because a tiny positive length can still round to 0
    // rows. Setup value 13 is a factor in IpgPulses, and the negated comparison also refuses a
    // NaN.
    if (wantRows == 0 || wantLength == 0 || scannedRows == 0 || scannedLength == 0 || wantRows != fileRows ||
        wantLength != fileRowLength || bufferBytes > 2147483648.0 || !(HDWSETUP_GetSetupValue(13) > 0.0)) {
        TRVERROR_WriteToLOGFile("scan size not the size of the file \n");
        CS8IO_RECORD_ERROR_IF_NONE(2109);
        return 0;
    }
    if (d.iFilm == 1) {
        if (TRVDEVIC_FilmTakeOff(7) == 0 || TRVDEVIC_FilmTakeOff(3) == 0)
            return 0;
    }
    return 1;
}

int CScan::LightCheck()
{
    // Source 1 is the xenon lamp, which is only checked, never switched on here. With the other
    // source the laser diode is turned on, and AlignBeforeScan or Scan turns it off again.
    if (m_dwLightSource == 1) {
        if (TRVDEVIC_IsXenonOn() == 0) {
            CS8IO_RECORD_ERROR(2112);
            return 0;
        }
        return 1;
    }
    return TRVDEVIC_TurnLaserdiodeOn(1) != 0 ? 1 : 0;
}

// Matches the mode with the light and the optic: separation cannot use the xenon lamp, the colour
// modes need it, and kModeXYZ also needs the XYZ optic.
int CScan::ModeCheck()
{
    const WORD mode = m_pScanData->wMode;
    if (mode == cs8io::kModeSeparation && m_dwLightSource == 1) {
        CS8IO_RECORD_ERROR(2115);
        return 0;
    }
    if (mode >= cs8io::kModeColour8Median && mode <= cs8io::kModeXYZ && m_dwLightSource != 1) {
        CS8IO_RECORD_ERROR(2113);
        return 0;
    }
    if (mode == cs8io::kModeXYZ && m_pScanData->wXYZOptic != 1) {
        CS8IO_RECORD_ERROR(2117);
        return 0;
    }
    if (mode == cs8io::kModeNone) {
        TRVERROR_WriteToLOGFile("unknown Scanmode \n");
        CS8IO_RECORD_ERROR_IF_NONE(2001);
    }
    return 1;
}

DWORD CScan::IpgPulses() const { return RoundToDword(HDWSETUP_GetSetupValue(13) * m_pScanData->dbScannedResY); }

// Converts the row with its start offset from output to scanned resolution: (100 + 4900) pixels at
// 50 p/mm, sampled at 25, make 2500 samples. SamplesPerRow drops any fraction.
double CScan::SamplesPerRowExact() const
{
    const ScanData& d = *m_pScanData;
    return (static_cast<double>(d.dwOffsetPixels) + d.dwRowLength) * d.dbScannedResY / d.dbResY;
}

DWORD CScan::SamplesPerRow() const { return static_cast<DWORD>(SamplesPerRowExact()); }

int CScan::AlignBeforeScan()
{
    ScanData& d = *m_pScanData;
    TRVScanFocusRecord* focus = d.focus;
    // Light and mode are checked before anything moves, so an unsuitable combination costs no drum
    // start.
    if (LightCheck() == 0 || ModeCheck() == 0)
        return 0;
    if (SetScanFokus(focus) == 0)
        return 0;
    if (TRVDEVIC_GetDeviceReady() == 0 || TRVDEVIC_SetIPGPulses(IpgPulses()) == 0 || FilmCheck() == 0)
        return 0;
    cs8io::HideStatus();
    const WORD speed = DrumSpeed();
    // A speed of 0 alone is no failure; it stops the alignment only together with a recorded
    // error.
    if (speed == 0 && TRVERROR_IsError() != 0)
        return 0;
    if (TRVDEVIC_StartingUp1(speed, 0) == 0)
        return 0;
    d.wCurrentDrumSpeed = speed;
    cs8io::ShowStatus(3000);
    if (TRVDEVIC_GoHome() == 0)
        return 0;
    const bool is8000 = TRVDEVIC_Is8000() != 0;
    // The distance never goes below zero: a setup value of 70 gives 15, while 40 gives 0 rather
    // than a move of -15.
    const double alignment = std::max(0.0, HDWSETUP_GetSetupValue(10) - 55.0);
    const WORD type = TRVDEVIC_GetMaschinenType();
    const double light = type == 7 || type == 8 ? 0.0 : HDWSETUP_GetSetupValue(11);
    (void)is8000;
    // The extra light distance applies only without the xenon lamp, and it is 0 for machine types
    // 7 and 8.
    if (TRVDEVIC_GoDefinedDirection(1, alignment + (m_dwLightSource != 1 ? light : 0.0), 1) == 0)
        return 0;
    if (TRVDEVIC_GetDeviceReady() == 0)
        return 0;
    // The second focusing runs with a thickness of 0. The real value is put back before the result
    // is tested, so the caller's record is intact on failure too.
    const double thickness = focus->dbThickness;
    focus->dbThickness = 0.0;
    const int focused = SetScanFokus(focus);
    focus->dbThickness = thickness;
    if (focused == 0)
        return 0;
    cs8io::ShowStatus(3015);
    const int result = TRVDEVIC_SetScanmode(3, m_dwLightSource, d.wXYZOptic);
    if (result == 0)
        return 0;
    // The steps depend on their order: each 20.0 move brings the head to the place for the next
    // adjustment, and the chain stops at the first failure. The second pair repeats the first,
    // except that DoSchwarzAbgleich gets 0 instead of 1.
    if (TRVDEVIC_DoSchwarzAbgleich(1) == 0 || TRVDEVIC_GoDefinedDirection(1, 20.0, 1) == 0 ||
        TRVDEVIC_DoWeissAbgleich() == 0 || TRVDEVIC_GoDefinedDirection(0, 20.0, 1) == 0 ||
        TRVDEVIC_DoSchwarzAbgleich(0) == 0 || TRVDEVIC_GoDefinedDirection(1, 20.0, 1) == 0 ||
        TRVDEVIC_DoWeissAbgleich() == 0)
        return 0;
    // Reached only if the whole chain succeeded. AlignmentCheck reads this flag on machines for
    // which TRVDEVIC_Is8000 is true.
    m_bAlignmentValid = 1;
    TRVDEVIC_TurnLaserdiodeOn(0);
    return result;
}

// Returns a handle whose header, row lengths and parameters are already loaded, or null. The
// caller owns it and must give it to CloseFile or TRVFILE_DeleteHandle; a handle that fails
// halfway is released here.
HTRV CScan::OpenExisting(const char* name)
{
    HTRV h = TRVFILE_GetHandle(name);
    if (h == nullptr)
        return nullptr;
    if (TRVFILE_OpenTRV(h, 0) == 0 || TRVFILE_ReadHeader(h, 1) == 0 || TRVFILE_ReadRowlenInfo(h) == 0 ||
        TRVFILE_HeaderToKGV(h, 1) == 0) {
        TRVFILE_DeleteHandle(h);
        return nullptr;
    }
    return h;
}

int CScan::CreateTemporaryFile()
{
    ScanData& d = *m_pScanData;
    HTRV h = TRVFILE_GetHandle(m_szTempFile);
    if (h == nullptr)
        return 0;
    const int created = TRVFILE_CreateTRV(h, d.dwRows, d.dwRowLength, 0, 1);
    // The creating handle is given up, and the file is opened again through OpenExisting, so the
    // scan works on a handle loaded like that of any existing file.
    TRVFILE_DeleteHandle(h);
    if (created == 0)
        return 0;
    h = OpenExisting(m_szTempFile);
    if (h == nullptr)
        return 0;
    m_hTempFile = h;
    // From here on the scan writes to the temporary file. The caller must have saved the real
    // output handle beforehand.
    d.hOutput = h;
    const WORD valid = 1;
    // The indices are those SetScanParameter reads from an output file, so the temporary file
    // describes itself in the same way. The three helpers differ only in the type of the value
    // they pass on.
    const auto set = [h, valid](KGVINDEX index, double value) { TRVFILE_SetParameter(h, index, value, valid); };
    const auto setWord = [h, valid](KGVINDEX index, WORD value) { TRVFILE_SetParameter(h, index, value, valid); };
    const auto setLong = [h, valid](KGVINDEX index, DWORD value) { TRVFILE_SetParameter(h, index, value, valid); };
    setLong(4, 0);
    set(5, d.dbResX);
    set(6, d.dbResY);
    set(7, d.dbScannedLength);
    set(8, d.dbScannedWidth);
    set(9, 0.0);
    setWord(10, 0);
    set(11, 0.0);
    setWord(53, d.wMode);
    set(54, d.dbScannedLength);
    set(55, d.dbScannedWidth);
    set(56, 0.0);
    set(57, d.dbResX);
    set(58, d.dbResY);
    set(59, d.dbStartPosition);
    set(60, d.dbStartOffset);
    // The temporary file is not itself to be joined, so its joining parameter is 0 even when the
    // job's is 1.
    setWord(61, 0);
    set(62, d.dbScannedLength);
    set(63, d.dbScannedWidth);
    set(64, d.dbOverlap);
    set(65, static_cast<double>(d.wParameter65));
    set(66, static_cast<double>(d.wMaxDrumSpeed));
    return TRVERROR_IsError() == 0 ? 1 : 0;
}

int CScan::CloseFile(HTRV h)
{
    // The chain stops at the first step that fails, but the handle is released in either case, so
    // it must not be used after this call.
    const int result = TRVFILE_KGVToHeader(h, 1) != 0 && TRVFILE_WriteHeader(h) != 0 && TRVFILE_WriteRowlenInfo(h) != 0;
    TRVFILE_DeleteHandle(h);
    return result ? 1 : 0;
}

int CScan::PrepareMode()
{
    ScanData& d = *m_pScanData;
    // These modes write the scanned area straight to the output. Clearing iJoining also keeps the
    // joining branch below and the one in Finish from running.
    if (d.wMode == cs8io::kModeGreyMaskPositive || d.wMode == cs8io::kModeGreyMaskNegative) {
        if (d.iJoining == 1) {
            d.dwRows = RoundToDword(d.dbScannedLength * d.dbResX);
            d.dwRowLength = RoundToDword(d.dbScannedWidth * d.dbResY);
        }
        d.iJoining = 0;
    }
    if (d.wMode == cs8io::kModeGreyWithMask) {
        m_hMaskFile = OpenExisting(d.maskPath);
        if (m_hMaskFile == nullptr) {
            CS8IO_RECORD_ERROR_IF_NONE(2116);
            return 0;
        }
    }
    if (d.wMode == cs8io::kModeColour8Median) {
        // The overscan: the whole area once at 1 row per mm as 15-bit colour.
        const WORD mode = d.wMode;
        const HTRV output = d.hOutput;
        // The values saved here are put back after the overscan, because the real scan still needs
        // them.
        const double resX = d.dbResX;
        const DWORD rows = d.dwRows, joinedRows = d.dwJoinedRows;
        std::strcpy(m_szTempFile, cs8io::kOverscanC15);
        d.wMode = cs8io::kModeColour15;
        // At one row per mm a scan length of 300 mm gives 300 rows. The resolution across the row
        // stays as it is.
        d.dbResX = 1.0;
        d.dwRows = d.dwJoinedRows = RoundToDword(1.0 * d.dbScanLength);
        // CreateTemporaryFile writes these two fields into the new file, so they hold the full
        // area during the call and are restored straight after it.
        const double scannedLength = d.dbScannedLength, scannedWidth = d.dbScannedWidth;
        d.dbScannedLength = d.dbScanLength;
        d.dbScannedWidth = d.dbScanWidth;
        int result = CreateTemporaryFile();
        d.dbScannedLength = scannedLength;
        d.dbScannedWidth = scannedWidth;
        if (result == 1)
            result = SetUpConversion();
        if (result == 1)
            result = StartScanSequence();
        if (m_hTempFile != nullptr) {
            // Closing writes the header and the row lengths, which CMedian needs when it opens the
            // file by name for its histogram. The file is deleted only if an error is recorded.
            CloseFile(m_hTempFile);
            m_hTempFile = nullptr;
            if (TRVERROR_IsError() != 0)
                ::DeleteFile(m_szTempFile);
        }
        // This conversion was made for kModeColour15, so it goes before the old mode returns. Scan
        // then calls SetUpConversion again for the real one.
        cs8io::DeleteScanFileType(*this);
        d.wMode = mode;
        d.hOutput = output;
        d.dbResX = resX;
        d.dwRows = rows;
        d.dwJoinedRows = joinedRows;
        if (result == 0)
            return 0;
        cs8io::ShowStatus(3002);
        const double ascent = TRVDEVIC_GetSpindleAscent();
        // The test keeps an ascent of 0 from being a divisor. A length of 300 and an ascent of 5
        // make a move of 60.
        if (ascent > 0.0)
            TRVDEVIC_SmMove(static_cast<int>(RoundToDword(d.dbScanLength / ascent)), 0, 0);
    }
    if (d.iJoining == 1) {
        // CreateTemporaryFile replaces hOutput, so the real handle is kept here until Finish puts
        // it back.
        m_hRememberedOutput = d.hOutput;
        std::strcpy(m_szTempFile, cs8io::kOverscanGrt);
        d.dwRows = RoundToDword(d.dbScannedLength * d.dbResX);
        d.dwRowLength = RoundToDword(d.dbScannedWidth * d.dbResY);
        if (CreateTemporaryFile() == 0)
            return 0;
    }
    if (d.wMode == cs8io::kModeGreyWithMask) {
        DWORD rows = 0, length = 0;
        TRVFILE_GetParameter(m_hMaskFile, 2, rows);
        TRVFILE_GetParameter(m_hMaskFile, 3, length);
        // Compared only now, because joining may just have changed the rows and the row length. A
        // mismatch is recorded, and the return below turns it into a 0.
        if (rows != d.dwRows || length != d.dwRowLength) {
            TRVERROR_WriteToLOGFile("scanning widht/height not the same as in maskfile \n");
            CS8IO_RECORD_ERROR(2116);
        }
    }
    return TRVERROR_IsError() == 0 ? 1 : 0;
}

int CScan::SetUpConversion()
{
    ScanData& d = *m_pScanData;
    // ModeCheck answers 1 for kModeNone after recording an error, so the error state has to be
    // tested as well.
    if (ModeCheck() == 0 || TRVERROR_IsError() != 0)
        return 0;
    if (cs8io::CreateScanFileType(*this) != 1)
        return 0;
    const bool fastSep = HDWSETUP_GetSetupValue(110) == 1.0;
    // The threshold goes through its byte form and back to a percentage, so the device gets the
    // same 256 steps: byte 51 becomes 20 percent.
    if (d.wMode == cs8io::kModeSeparation && fastSep)
        TRVDEVIC_Set2LevelSensitivity(cs8io::ThresholdByte(d.dbThreshold) * 100.0 / 255.0, 1);
    // Stays 3 for the modes that no branch below picks. kModeColour15 uses 2, or 3 with the XYZ
    // optic.
    WORD deviceMode = 3;
    if (d.wMode == cs8io::kModeSeparation)
        deviceMode = fastSep ? 0 : 1;
    else if (d.wMode <= cs8io::kModeGreyWithMask)
        deviceMode = 1;
    else if (d.wMode == cs8io::kModeColour15)
        deviceMode = d.wXYZOptic == 1 ? 3 : 2;
    return TRVDEVIC_SetScanmode(deviceMode, m_dwLightSource, d.wXYZOptic) != 0 ? 1 : 0;
}

int CScan::CheckKeyboard()
{
    HELPER_CheckForMessage();
    // Messages must be handled inside the loop, since only a change of scanState ends the pause.
    // Sleeping keeps the wait from using up the processor.
    while (State().scanState == cs8io::kPaused) {
        Sleep(20);
        HELPER_CheckForMessage();
    }
    // Any recorded error counts as an abort, not just one from the user, so long loops that poll
    // this method also stop on device or file errors.
    if (TRVERROR_IsError() != 0) {
        TRVERROR_WriteToLOGFile("in CScan CheckKeyboard() aborted \n");
        return 0;
    }
    return 1;
}

int CScan::AlignmentCheck()
{
    // Other machines report the state of their alignment themselves; for these the flag set by
    // AlignBeforeScan is used.
    if (TRVDEVIC_Is8000() == 0)
        return TRVDEVIC_GetBWAlignementValid() != 0 ? 1 : 0;
    if (m_bAlignmentValid == 0) {
        CS8IO_RECORD_ERROR(2136);
        return 0;
    }
    return 1;
}

int CScan::FilmCheck()
{
    if (CheckKeyboard() == 0)
        return 0;
    // Without film there is no light barrier to watch, and the answer is 1.
    if (m_pScanData == nullptr || m_pScanData->iFilm != 1)
        return 1;
    if (TRVDEVIC_FilmTakeOff(6) == 0) {
        TRVERROR_WriteToLOGFile("CheckFilm light barrier interrupted \n");
        CS8IO_RECORD_ERROR_IF_NONE(2137);
        TRVDEVIC_FilmTakeOff(5);
        return 0;
    }
    return 1;
}

int CScan::Finish()
{
    ScanData& d = *m_pScanData;
    if (d.wMode == cs8io::kModeGreyWithMask && m_hMaskFile != nullptr) {
        CloseFile(m_hMaskFile);
        m_hMaskFile = nullptr;
    }
    if (d.iJoining == 1 && m_hTempFile != nullptr) {
        // The temporary file is closed before Joining, so that its header and row lengths are on
        // disk. If that fails, hOutput is not switched back and nothing is joined.
        const int closed = CloseFile(m_hTempFile);
        m_hTempFile = nullptr;
        if (closed == 1) {
            d.hOutput = m_hRememberedOutput;
            if (TRVERROR_IsError() == 0) {
                Joining();
                Message(cs8io::kMsgJoiningEnded, 0);
                ::DeleteFile(m_szTempFile);
            }
        }
    }
    // A missing overview is logged here and does not change the return value by itself.
    if (TRVERROR_IsError() == 0 && TRVFILE_GenerateOverview(d.hOutput) == 0)
        TRVERROR_WriteToLOGFile("Error during create overview in destination file\n");
    // The request holds for one job: the flag is cleared along with the alignment.
    if (m_bClearAlignmentAtEnd == 1) {
        m_bAlignmentValid = 0;
        TRVDEVIC_ClearBWAbgleich();
        m_bClearAlignmentAtEnd = 0;
    }
    return TRVERROR_IsError() == 0 ? 1 : 0;
}

CBuffer* CScan::CreateBuffer(DWORD size, WORD bytesPerPixel)
{
    // Size 0 asks for one row with its offset and 10 spare pixels, scaled by the reduction in
    // resolution: 1010 pixels at 50 p/mm, sampled at 25, with 2 bytes each, need 4040 bytes. The
    // caller owns the buffer.
    if (size == 0 && m_pScanData != nullptr) {
        const ScanData& d = *m_pScanData;
        size = static_cast<DWORD>((static_cast<double>(d.dwOffsetPixels) + d.dwRowLength + 10.0) * d.dbResY /
                                  d.dbScannedResY * bytesPerPixel);
    }
    CBuffer* buffer = new (std::nothrow) CBuffer(size);
    if (buffer == nullptr) {
        CS8IO_RECORD_ERROR(5);
        return nullptr;
    }
    // The object can exist although its memory could not be had, so this is a second check after
    // the one for null.
    if (buffer->IsValid() == 0) {
        delete buffer;
        TRVERROR_WriteToLOGFile("Cannot create Buffer %ld Bytes \n", static_cast<LONG>(size));
        CS8IO_RECORD_ERROR(5);
        return nullptr;
    }
    buffer->SetPixelBytes(bytesPerPixel);
    return buffer;
}

void CScan::ApplyColourBalance(DWORD* pixels, DWORD count)
{
    if (m_pCorrColor != nullptr)
        m_pCorrColor->Apply(pixels, count);
}

int CScan::SetBalanceValues(LONG first, LONG second, LONG third)
{
    // With no offsets the object is removed, and ApplyColourBalance then leaves the pixels
    // untouched.
    if (first == 0 && second == 0 && third == 0) {
        delete m_pCorrColor;
        m_pCorrColor = nullptr;
        return 1;
    }
    if (m_pCorrColor == nullptr)
        m_pCorrColor = new (std::nothrow) CCorrColor();
    if (m_pCorrColor == nullptr) {
        CS8IO_RECORD_ERROR(5);
        return 0;
    }
    const LONG values[3] = {first, second, third};
    for (int k = 0; k < 3; ++k) {
        // Offsets beyond a byte's range mean nothing more than the range's end.
        const double offset = std::trunc(values[k] * 2.5);
        m_pCorrColor->offsets[k] = static_cast<int>(offset < -255.0 ? -255.0 : (offset > 255.0 ? 255.0 : offset));
    }
    return 1;
}
