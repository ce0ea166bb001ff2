// The exposer jobs.
#include "Station/en8io/ZebTheFiles.h"

#include <cmath>
#include <cstring>
#include <new>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Station/TrvDevice/TrvDev32.h"
#include "Station/TrvFle32/TrvFle32.h"
#include "Station/en8io/detail/LibraryState.h"
#include "Station/hwconf32/Hwconf32.h"
#include "Station/trverr32/Trverr32.h"
#include "platform/helpkit/HelpKit32.h"
#include "platform/ports/Rtime32.h"
#include "platform/ports/Trvasm32.h"
#include "platform/win32/Format.h"

using en8io::State;

namespace zeb_job {

constexpr int kSetupDistanceHomeStart = 10;
constexpr int kSetupHeadMoveDistance = 18;
constexpr int kSetupRpmMax = 22;
constexpr int kSetupCalibrateRepCount = 34;
constexpr int kSetupCalibrateRepValue = 35;
constexpr int kSetupAdvanceTime = 41;
constexpr int kSetupHead256 = 42;
constexpr int kSetupSafeHeadDistance = 117;

// Ten steps of 250 ms keep the speed notice up for at most 2.5 seconds, with a keyboard check
// after each step.
constexpr DWORD kNoticeSteps = 10;
constexpr DWORD kNoticeStepMs = 250;
constexpr DWORD kRepetitionNoticeMs = 4000;
// A usable stepper frequency lies above 999 and at or below 2700, so whole values from 1000 to
// 2700 qualify.
constexpr DWORD kLowestExposeFrequency = 999;
constexpr DWORD kHighestExposeFrequency = 2700;

// The 160-valve head: the position of valve k of a group of 32.
constexpr DWORD k160Positions[32] = {10, 20, 11, 19, 12, 18, 13, 17, 14, 16, 15, 21, 9, 22, 8, 23,
                                     7,  24, 6,  25, 5,  26, 4,  27, 3,  28, 2,  29, 1, 30, 0, 31};

bool Finite(double value) { return std::isfinite(value); }

// Converts to a whole number by cutting the fraction: 2700.9 gives 2700. NaN, negative values and
// values from 2^32 up give 0, because casting them to DWORD would be undefined; callers can
// therefore test for 0 as "not usable".
DWORD Whole(double value)
{
    return std::isfinite(value) && value > 0.0 && value < 4294967296.0 ? static_cast<DWORD>(value) : 0;
}

// The status window with a text for a time, then closed (the job's wait pumps the messages).
void ShowFor(DWORD messageId, const char* text, DWORD ms)
{
    en8io::ShowStatus(messageId, text);
    REALTIME_Delay(ms);
    en8io::CloseStatusWindow();
}

// The width of all files of the run (parameter 23 of each).
double TotalWidth()
{
    // The setup record must exist here. Empty file entries and widths that are not finite add
    // nothing, so one bad file cannot turn the whole sum into NaN.
    const CEngraveSetup& setup = *State().setup;
    double total = 0.0;
    for (DWORD i = 0; i < setup.wFileCount && i < kMaxEngraveFiles; ++i) {
        double width = 0.0;
        if (setup.hFiles[i] != nullptr)
            TRVFILE_GetParameter(setup.hFiles[i], 23, width);
        if (std::isfinite(width))
            total += width;
    }
    return total;
}

}  // namespace zeb_job

// --- CZebTheFiles ---------------------------------------------------------------------------

CZebTheFiles::CZebTheFiles()
{
    TRVERROR_WriteToLOGFile("Konstruktor CZebTheFiles  \n");
    double advance = HDWSETUP_GetSetupValue(zeb_job::kSetupAdvanceTime);
    if (!zeb_job::Finite(advance) || advance < 0.0) {
        TRVERROR_WriteToLOGFile("CZebTheFiles AdvanceTimeSec %lf counts as 0 \n", advance);
        advance = 0.0;
    } else if (advance == 0.0) {
        TRVERROR_WriteToLOGFile("CZebTheFiles AdvanceTimeSec is 0 \n");
    }
    m_dbTrimAdvanceTime = advance;
    // The fraction is cut before the comparison, so 1.0 up to just below 2.0 selects 256 channels.
    // Anything else, NaN included, selects 160.
    m_dwHeadChannels = std::trunc(HDWSETUP_GetSetupValue(zeb_job::kSetupHead256)) == 1.0 ? 256 : 160;
}

CZebTheFiles::~CZebTheFiles() { TRVERROR_WriteToLOGFile("Destruktor CZebTheFiles  \n"); }

// Checks the current job's own values; without a setup record there is nothing to check and the
// result is 1.
int CZebTheFiles::CheckPLLPulseFrequence()
{
    const CEngraveSetup* setup = State().setup;
    return setup != nullptr ? CheckPLLPulseFrequence(setup->dbUmfang, m_dwOutputRowLength) : 1;
}

// Limits the drum speed so that the pixel rate stays within m_dbMaxFireFrequency. It lowers the
// shared State().currentDrumSpeed and returns 1 in every case, so callers see a reduction only in
// that state.
int CZebTheFiles::CheckPLLPulseFrequence(double circumference, DWORD outputRowLength)
{
    en8io::LibraryState& state = State();
    const double speed = state.currentDrumSpeed;
    // Written as a negated comparison so that NaN is caught too. A row length of 0 would divide by
    // zero further down.
    if (!(circumference > 0.0) || outputRowLength == 0)
        return 1;
    // Pixels per mm times mm per second. A row of 10000 on a circumference of 1000 at 2 m/s gives
    // 10 × 2 × 1000 = 20000 pulses per second.
    const double pulses = std::trunc(outputRowLength / circumference * speed * 1000.0);
    if (pulses > m_dbMaxFireFrequency) {
        const double kilohertz = std::trunc(m_dbMaxFireFrequency / 1000.0);
        // The same formula solved for the speed, cut to hundredths so that rounding cannot lift it
        // above the limit. With the row above and a limit of 15000: 1000 × 15 / 10000 = 1.5 m/s.
        const double reduced = std::trunc(circumference * kilohertz / outputRowLength * 100.0) * 0.01;
        state.currentDrumSpeed = reduced;
        const std::string text = win32::Format("CheckPLLPulseFrequence  Speed reduced from %3.2lf to %3.2lf m/s \n",
                                               speed, reduced);
        // The finished text goes through "%s", so a percent sign in it could not be read as a
        // format.
        TRVERROR_WriteToLOGFile("%s", text.c_str());
        en8io::ShowStatus(3016, text.c_str());
        for (DWORD i = 0; i < zeb_job::kNoticeSteps; ++i) {
            REALTIME_Delay(zeb_job::kNoticeStepMs);
            // A 0 from CheckKeyboard only ends the notice early; the reduced speed stays and the
            // result is still 1.
            if (!CheckKeyboard())
                break;
        }
        en8io::CloseStatusWindow();
    }
    return 1;
}

DWORD CZebTheFiles::GetDefaultReadCacheKB() { return 10000; }

// The calibration parameters are set first, and a failure there leaves the position untouched. Of
// the focus value only "zero or not" matters: 0 asks for rapport position 1, any other value for
// position 0.
int CZebTheFiles::SetFokus(double focus)
{
    const CEngraveSetup& setup = *State().setup;
    if (!TRVDEVIC_BLQ_ZEB_SetCalibParamNotForGUI(setup.dbUmfang, setup.dbCalibParameter,
                                                 static_cast<LONG>(setup.dwCalibValue)))
        return 0;
    return TRVDEVIC_SetRapportPos(focus == 0.0 ? 1 : 0) ? 1 : 0;
}

int CZebTheFiles::MoveAfterEngraving() { return 1; }

// Parking is focus 0; any other argument goes to the job's focus. If m_dbFocus were 0, both calls
// would ask for the same position, which is why Expose raises it to 1 first.
int CZebTheFiles::SetHeadParkPosition(int park) { return park == 1 ? SetFokus(0.0) : SetFokus(m_dbFocus); }

// Saving and restoring are empty for exposers: NextRepetition shifts the job's m_dbValveDistance
// and writes no setup value that would have to be put back.
void CZebTheFiles::SaveCalibrationValue(int) {}

void CZebTheFiles::RestoreCalibrationValue() {}

// With a repetition count of 1 there is no series and the valve distance stays. Otherwise the step
// from setup value 35 is added after each repetition, so the shifts add up: steps of 0.001 give
// 0.001, then 0.002.
void CZebTheFiles::NextRepetition()
{
    if (std::trunc(HDWSETUP_GetSetupValue(zeb_job::kSetupCalibrateRepCount)) == 1.0)
        return;
    const double step = HDWSETUP_GetSetupValue(zeb_job::kSetupCalibrateRepValue);
    if (zeb_job::Finite(step))
        m_dbValveDistance += step;
    if (TRVERROR_IsError() == 0) {
        const std::string text = win32::Format(" next interlaced valve distance %3.7lf mm \n", m_dbValveDistance);
        zeb_job::ShowFor(3019, text.c_str(), zeb_job::kRepetitionNoticeMs);
    }
}

// Fills the table from valve index to bond position for the head size the constructor chose; both
// formulas give each valve of the head a position of its own.
void CZebTheFiles::CreateBondingTables()
{
    if (m_dwHeadChannels == 256) {
        for (DWORD v = 0; v < 256; ++v) {
            // Valves go in groups of four, and each group lies 2 below the one before. Valves 0 to
            // 3 get 255, 254, 127, 126; valves 4 to 7 get 253, 252, 125, 124; valve 255 ends at
            // 126 - 2 × 63 = 0. Together they use each of 0 to 255 once.
            const DWORD m = v / 4;
            static constexpr DWORD kBase[4] = {255, 254, 127, 126};
            m_adwBonding[v] = kBase[v % 4] - 2 * m;
        }
        return;
    }
    // The pattern of 32 repeats for each group, moved by the group's start: valve 33 is number 1
    // of group 1 and gets 32 + 20 = 52. Indexes from 160 on map to themselves.
    for (DWORD v = 0; v < kMaxValves; ++v)
        m_adwBonding[v] = v < 160 ? 32 * (v / 32) + zeb_job::k160Positions[v % 32] : v;
}

#if defined(__SSE2__)
namespace zeb_job {

// Transposes one 16 x 16 byte tile held in x (row k = channel i0 + k) and stores its rows (byte
// j0 + k) at target + (j0 + k) x channels + i0: four rounds of interleaving row k with row k + 8.
inline void StoreTransposedTile(__m128i* x, BYTE* target, size_t channels)
{
    // Seen as an 8-bit address (row × 16 + column), one round rotates each byte's address left by
    // one bit, so four rounds swap row and column. The byte at row 1, column 0 moves 0x10, 0x20,
    // 0x40, 0x80, 0x01 and ends at row 0, column 1.
    for (int round = 0; round < 4; ++round) {
        __m128i y[16];
        for (int k = 0; k < 8; ++k) {
            y[2 * k] = _mm_unpacklo_epi8(x[k], x[k + 8]);
            y[2 * k + 1] = _mm_unpackhi_epi8(x[k], x[k + 8]);
        }
        // The copy back waits until all eight pairs are done, since each pair must be read from
        // the rows of the previous round.
        for (int k = 0; k < 16; ++k)
            x[k] = y[k];
    }
    // The output rows lie one channel count apart, which need not be a multiple of 16, so the
    // store must accept unaligned addresses.
    for (int k = 0; k < 16; ++k)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(target + static_cast<size_t>(k) * channels), x[k]);
}

}  // namespace zeb_job
#endif

// Turns the block from one row per channel into one row per byte position: target[j × channels +
// i] = block[i × bytesPerRow + j]. With 2 channels of 3 bytes, abc def becomes ad be cf. Both
// buffers hold channels × bytesPerRow bytes and must not overlap.
int CZebTheFiles::ReorganizeMemoryC(const BYTE* block, BYTE* target, DWORD channels, DWORD bytesPerRow)
{
    // Without SSE2 both counts stay 0, and the byte loops at the end then do the whole block.
    DWORD tiledChannels = 0;
    DWORD tiledBytes = 0;
#if defined(__SSE2__)
    // Tiles of 16 channels x 16 bytes, transposed in registers. The channel rows lie a row length
    // apart; a length at or near a multiple of 4 KiB maps the same bytes of every row to the
    // same cache sets, so that the tiles' rows evict one another. There each row's bytes of a
    // stripe (kStripe bytes, whole cache lines) are read once, in one run, into a small local
    // copy, and the stripe's tiles are transposed from there; a stripe's output rows (kStripe
    // rows of all channels) stay in the cache until every channel group has written them.
    constexpr DWORD kStripe = 128;
    constexpr DWORD kSetPeriod = 4096;
    tiledChannels = channels / 16 * 16;
    tiledBytes = bytesPerRow / 16 * 16;
    const DWORD apart = bytesPerRow % kSetPeriod;
    // A row of 8300 bytes is 108 beyond two periods and takes the striped way; one of 6000 is 1904
    // beyond one period and 2192 short of the next, and does not. For 8300, stripes cover 8192
    // bytes, plain tiles go on to 8288, and the byte loop does the last 12.
    const bool aliasing = bytesPerRow >= kSetPeriod && (apart < 2 * kStripe || kSetPeriod - apart < 2 * kStripe);
    const DWORD stripedBytes = aliasing ? bytesPerRow / kStripe * kStripe : 0;
    // Sixteen channel rows of one stripe, 2048 bytes. The alignment is required by the aligned
    // stores and loads that use it.
    alignas(16) BYTE local[16 * kStripe];
    for (DWORD j0 = 0; j0 < stripedBytes; j0 += kStripe) {
        for (DWORD i0 = 0; i0 < tiledChannels; i0 += 16) {
            for (int k = 0; k < 16; ++k) {
                const BYTE* row = block + static_cast<size_t>(i0 + k) * bytesPerRow + j0;
                for (DWORD b = 0; b < kStripe; b += 16)
                    _mm_store_si128(reinterpret_cast<__m128i*>(local + k * kStripe + b),
                                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + b)));
            }
            for (DWORD t = 0; t < kStripe; t += 16) {
                __m128i x[16];
                for (int k = 0; k < 16; ++k)
                    x[k] = _mm_load_si128(reinterpret_cast<const __m128i*>(local + k * kStripe + t));
                zeb_job::StoreTransposedTile(x, target + static_cast<size_t>(j0 + t) * channels + i0, channels);
            }
        }
    }
    // Takes up where the stripes ended. Since 128 is a multiple of 16, stripedBytes is a valid
    // tile start; without stripes it is 0 and this loop does all tiles.
    for (DWORD j0 = stripedBytes; j0 < tiledBytes; j0 += 16) {
        for (DWORD i0 = 0; i0 < tiledChannels; i0 += 16) {
            __m128i x[16];
            for (int k = 0; k < 16; ++k)
                x[k] = _mm_loadu_si128(
                    reinterpret_cast<const __m128i*>(block + static_cast<size_t>(i0 + k) * bytesPerRow + j0));
            zeb_job::StoreTransposedTile(x, target + static_cast<size_t>(j0) * channels + i0, channels);
        }
    }
#endif
    // The rest byte by byte: the channels beyond the tiles for the tiled bytes, then every
    // channel for the bytes beyond them.
    for (DWORD i = tiledChannels; i < channels; ++i) {
        const BYTE* row = block + static_cast<size_t>(i) * bytesPerRow;
        for (DWORD j = 0; j < tiledBytes; ++j)
            target[static_cast<size_t>(j) * channels + i] = row[j];
    }
    for (DWORD j = tiledBytes; j < bytesPerRow; ++j)
        for (DWORD i = 0; i < channels; ++i)
            target[static_cast<size_t>(j) * channels + i] = block[static_cast<size_t>(i) * bytesPerRow + j];
    return 1;
}

void CZebTheFiles::PrepareBlockData()
{
    if (m_dwCardAdvanceType != 2)
        ASM_InvertGRTBuffer(m_pBlock, static_cast<int>(m_dwBlockSize));
}

DWORD CZebTheFiles::GetBytesPerValveRow() { return m_dwOutputRowLength; }

// The pair is used by Expose: their product enters the stepper frequency, and the first value
// alone is the head travel over which drum turns are counted.
void CZebTheFiles::GetExposeGeometry(double* first, double* second)
{
    *first = 180.0;
    *second = 80.0;
}

// Settles the vertical resolution and the pixels per row before output. On plate machines it also
// grows the circumference, reads and scales the file's start position and may replace the
// resolution; after that the minimum resolution is enforced for all machines. It returns 0 when
// the minimum is unusable or scaling fails.
int CZebTheFiles::SetExposerResolutions()
{
    // 1.
    if (!(m_dbMinimumVerticalResolution > 0.0) || !zeb_job::Finite(m_dbMinimumVerticalResolution)) {
        TRVERROR_WriteToLOGFile("m_dbMinimumVresForZeb = 0 \n");
        EN8IO_RECORD_ERROR(2109);
        return 0;
    }
    en8io::LibraryState& state = State();
    CEngraveSetup& setup = *state.setup;
    const bool grey = IsGreyFile() != 0;
    // Scales the file's pixel count by the resolution ratio and the repeat height ratio. A file of
    // 1000 pixels at 10 per mm, put out at 20 per mm and unchanged height, gets 2000 pixels. Grey
    // files don't use it and keep their own count.
    const auto bilevelRowPixels = [this](double resY) {
        return zeb_job::Whole(std::trunc(resY / m_dbFileResY * m_dbRappHeight / m_dbFileRappHeight * m_dwFilePixy));
    };

    // 2.
    const bool flexoZeb = TRVDEVIC_MaschineIstFlexoZEB() != 0;
    const bool flexoKor = TRVDEVIC_MaschineIstFlexoKOR() != 0;
    if (flexoZeb || flexoKor || TRVDEVIC_MaschineIstCerZEB()) {
        m_dbOffsetPerRepeat = 0.0;
        // The record is shared by the whole run, so the plate may be added only for the first file
        // of the first repetition; otherwise the drum would grow again with each file. Expose
        // later relies on this grown value.
        if (state.run.fileIndex == 0 && state.run.repetition == 0)
            setup.dbUmfang += 2.0 * 3.14159265358979 * setup.dbPlateThickness;
        double startX = 0.0;
        double startY = 0.0;
        TRVFILE_GetParameter(m_hFile, 86, startX);
        TRVFILE_GetParameter(m_hFile, 87, startY);
        m_dbStartXMove = startX;
        m_dbStartY = startY;
        TRVERROR_WriteToLOGFile("TopMargin %.2lf is being added to StartPosOnDrumYMM %.2lf \n", setup.dbTopMargin,
                                m_dbStartY);
        // The margin is added before ScaleParameters, so a scaling that changes m_dbStartY scales
        // the margin with it: start 10 plus margin 5 at 80 percent gives 12.
        m_dbStartY += setup.dbTopMargin;
        if (!ScaleParameters())
            return 0;
        // The file's X start lives on in m_dbStartXMove; only the start inside the output is
        // cleared.
        m_dbStartX = 0.0;
        if (flexoZeb) {
            // A non-zero setup value 40 fixes the vertical resolution. The minimum is set to the
            // same value, so the check in step 3 cannot raise it again. With 0, the horizontal
            // resolution is taken over.
            const double constant = HDWSETUP_GetSetupValue(40);
            if (zeb_job::Finite(constant) && constant != 0.0) {
                m_dbResY = constant;
                m_dbMinimumVerticalResolution = constant;
            } else {
                m_dbResY = m_dbResX;
            }
        }
        if (flexoZeb || flexoKor) {
            TRVFILE_SetParameter(m_hFile, 21, m_dbResY, 1);
            TRVERROR_WriteToLOGFile("vertical resolution set to %3.3f \n", m_dbResY);
        }
        // Must follow ScaleParameters and the choice of resolution, since the count depends on the
        // scaled repeat height and on m_dbResY.
        m_dwPixy = grey ? m_dwFilePixy : bilevelRowPixels(m_dbResY);
        SetZoom(1);
    }

    // 3.
    if (m_dbResY < m_dbMinimumVerticalResolution) {
        en8io::ShowTimedNotice(" Vertical Resolution < %3.2lf \n", m_dbMinimumVerticalResolution);
        if (!grey) {
            m_dwPixy = bilevelRowPixels(m_dbMinimumVerticalResolution);
            SetZoom(1);
        }
        m_dbResY = m_dbMinimumVerticalResolution;
    }
    return 1;
}

double CZebTheFiles::GetMaxRPM() { return HDWSETUP_GetSetupValue(zeb_job::kSetupRpmMax); }

// Exposes by moving the head back and forth along the turning drum. The exposure time is turned
// into a stepper frequency, a number of passes and a drum speed; a time of 0 on non-flexo machines
// reuses the values stored by an earlier exposure. An exposure that is switched off returns 1
// without moving anything.
int CZebTheFiles::Expose()
{
    // 1.
    double g1 = 0.0;
    double g2 = 0.0;
    GetExposeGeometry(&g1, &g2);
    TRVERROR_WriteToLOGFile("Expose \n");
    // An error recorded earlier in the run ends the exposure before the machine is touched.
    if (TRVERROR_IsError())
        return 0;
    const CEngraveSetup& setup = *State().setup;
    const bool flexoZeb = TRVDEVIC_MaschineIstFlexoZEB() != 0;

    // 2.
    double time = 0.0;
    if (flexoZeb) {
        if (setup.dwExpoLight != 1)
            return 1;
        // For this machine a time of 0 means no exposure, so the reuse of stored values further
        // down is reached only by the others.
        time = setup.dwFlexoExposureTime;
        if (time == 0.0)
            return 1;
    } else {
        if (setup.Exposure.dwExpose == 0)
            return 1;
        time = setup.Exposure.dbExposureTime;
    }
    // Bad input is refused before anything moves.
    // The working drum circumference: the job's copy, which the run's first file has grown by the
    // plate.
    const double circumference = setup.dbUmfang;
    if (!zeb_job::Finite(time) || time < 0.0 || !(circumference > 0.0) || !zeb_job::Finite(circumference)) {
        TRVERROR_WriteToLOGFile("Expose() exposure time or circumference not valid \n");
        EN8IO_RECORD_ERROR(2109);
        return 0;
    }

    // 3.
    if (!TRVDEVIC_GetDeviceReady())
        return 0;
    if (!flexoZeb && !TRVDEVIC_SetFixrolScreenPressureOn(1))
        return 0;
    // The flexo exposer never had the pressure switched on here, so there is nothing to release
    // for it.
    const auto pressureOff = [flexoZeb] {
        if (!flexoZeb)
            TRVDEVIC_SetFixrolScreenPressureOn(0);
    };

    // 4.
    if (m_dbFocus < 1.0) {
        TRVERROR_WriteToLOGFile("Warning: dbFokusUM is zero and I change it to 1 manuelly \n");
        TRVERROR_WriteToLOGFile("if dbFokusUM is zero the head cannot move to engraving position \n");
        TRVERROR_WriteToLOGFile("if you engrave one file the value is set correct \n");
        // SetHeadParkPosition(0) in step 6 hands this value to SetFokus, where 0 would select the
        // parking position instead of the working one.
        m_dbFocus = 1.0;
    }

    // 5.
    TRVDEVIC_SetSMSpeedHigh(1);
    // Common exit for failures once the high stepper speed is set: it releases the pressure and
    // resets the speed. Error 0 records nothing and serves device calls that returned a failure
    // themselves.
    const auto fail = [&pressureOff](DWORD error) {
        if (error != 0)
            EN8IO_RECORD_ERROR(error);
        pressureOff();
        TRVDEVIC_SetSMSpeedHigh(0);
        return 0;
    };
    const double f = TRVDEVIC_GetSMSpeedFaktor();
    const double a = TRVDEVIC_GetSpindleAscent();
    // Both values are divisors below: their product is the head's travel per step.
    if (!(f > 0.0) || !(a > 0.0) || !zeb_job::Finite(f) || !zeb_job::Finite(a)) {
        TRVERROR_WriteToLOGFile("Expose() stepper factor or spindle ascent not valid \n");
        return fail(2109);
    }
    DWORD moves = 0;
    DWORD frequency = 0;
    DWORD rpm = 0;
    if (time != 0.0) {
        // The stepper frequency that would give the wanted time in a single pass. With 180 × 80, a
        // travel of 0.01 per step, a circumference of 1000 and 2 seconds: 14400 / 10 / 2 = 720.
        const DWORD g = zeb_job::Whole(std::trunc(g1 * g2 / (f * a * circumference) / time));
        if (g == 0) {
            TRVERROR_WriteToLOGFile("Expose() wrong calculated SM frequence \n");
            return fail(2109);
        }
        // Looks for the smallest number of passes whose frequency falls into the usable range; k
        // passes at k times the speed take the same total time. A g of 720 is too slow once, but 2
        // × 720 = 1440 fits: two moves at 1440.
        for (DWORD k = 1;; ++k) {
            // The product is formed in 64 bits, so a large g cannot wrap round into the allowed
            // range.
            const unsigned long long multiple = static_cast<unsigned long long>(k) * g;
            if (multiple > zeb_job::kHighestExposeFrequency) {
                // Even one pass is too fast, so the time is too short. The notice gives the
                // shortest possible one: g = 5400 at 1 second means at least 2 seconds.
                if (k == 1)
                    en8io::ShowTimedNotice(" wanted expose time too short, minimum time %.2lf sec \n",
                                           g * time / zeb_job::kHighestExposeFrequency);
                else
                    TRVERROR_WriteToLOGFile("calc Expose SM Frequenze running wrong \n");
                return fail(2109);
            }
            if (multiple > zeb_job::kLowestExposeFrequency) {
                moves = k;
                frequency = static_cast<DWORD>(multiple);
                break;
            }
        }
        const double maxRpm = GetMaxRPM();
        // Drum speed in rpm for one turn during a head travel of g1. For 1440 steps per second of
        // 0.01 each over 180 this is 60 × 14.4 / 180 = 4.8.
        const double p = 60.0 * f * a * frequency / g1;
        bool found = false;
        if (maxRpm > 0.0 && zeb_job::Finite(maxRpm)) {
            // Counts whole turns downwards, so the first speed within the limit is the highest.
            // With 4.8 per turn and a limit of 1000, 209 turns round to 1003 and fail, 208 turns
            // give 998 and are taken.
            for (double t = std::trunc(g1 * g2); t > 0.0; t -= 1.0) {
                const double value = std::floor(t * p + 0.5);
                if (value <= maxRpm) {
                    rpm = zeb_job::Whole(value);
                    found = true;
                    break;
                }
            }
        }
        if (!found) {
            TRVERROR_WriteToLOGFile("calc Expose RPM running wrong \n");
            return fail(2001);
        }
        // rpm times mm per turn, divided by 60 seconds and 1000 mm, gives m/s. Moves, frequency
        // and speed are stored for a later exposure with time 0.
        const double speed = rpm * circumference / 60000.0;
        HDWSETUP_SetCustomArray("ExposeMoves", 0, moves);
        HDWSETUP_SetCustomArray("ExposeSMFrequence", 0, frequency);
        HDWSETUP_SetCustomArray("ExposeSpeedMS", 0, speed);
        const std::string text = win32::Format(" freq %ld  moves %ld  RPM %ld ", static_cast<LONG>(frequency),
                                               static_cast<LONG>(moves), static_cast<LONG>(rpm));
        zeb_job::ShowFor(3019, text.c_str(), zeb_job::kRepetitionNoticeMs);
    } else {
        // Time 0 repeats the stored exposure. If no usable moves or speed are stored, the step is
        // skipped as a success, after the pressure and stepper speed have been set back.
        moves = zeb_job::Whole(HDWSETUP_GetCustomArray("ExposeMoves", 0));
        const double speed = HDWSETUP_GetCustomArray("ExposeSpeedMS", 0);
        if (moves == 0 || !(speed > 0.0) || !zeb_job::Finite(speed)) {
            pressureOff();
            TRVDEVIC_SetSMSpeedHigh(0);
            return 1;
        }
        // The stored value is a surface speed, so the rpm is worked out again for the present
        // drum: 10 m/s at a circumference of 1000 gives 600 rpm.
        rpm = zeb_job::Whole(std::trunc(speed * 60000.0 / circumference));
        frequency = HDWSETUP_GetExposingSMFrequence(0);
        if (frequency == 0) {
            en8io::ShowTimedNotice(" Exposing SM Frequence is zero");
            return fail(2109);
        }
    }

    // 6.
    TRVERROR_WriteToLOGFile("Move head to engraving position \n");
    // The head goes to its working position before the drum starts, and is then drawn back by the
    // safety distance.
    if (!SetHeadParkPosition(0))
        return fail(0);
    const double safety = HDWSETUP_GetSetupValue(zeb_job::kSetupSafeHeadDistance);
    // The safety distance is at least 2 mm; a smaller setup value or one that is not finite is
    // replaced by 2.
    const double distance = zeb_job::Finite(safety) && safety >= 2.0 ? safety : 2.0;
    TRVERROR_WriteToLOGFile("Move head %fmm back for safety \n", distance);
    if (!TRVDEVIC_BLQ_ZEB_MoveHeadMM(distance, 0))
        return fail(0);
    TRVERROR_WriteToLOGFile("Expose() Head in correct position \n");

    // 7.
    DWORD steps = 0;
    const double totalWidth = zeb_job::TotalWidth();
    // The flexo exposer covers all files plus the exposure length in each pass. With 347 + 653 =
    // 1000 and a travel of 0.5 per step this is 2000 steps. Otherwise steps stays 0, and the
    // passes below are called with 1 as their second argument.
    if (flexoZeb && totalWidth != 0.0) {
        steps = zeb_job::Whole(std::trunc((g1 + totalWidth) / (f * a)));
    } else if (!TRVDEVIC_SmMoveFrequence(0, 1, zeb_job::kHighestExposeFrequency, 1)) {
        return fail(0);
    }

    // 8.
    if (!TRVDEVIC_SetExpoLight(1)) {
        TRVDEVIC_SetSMSpeedHigh(0);
        return 0;
    }
    // The drum call takes 16 bits; a higher rpm is held at 65535 rather than wrapping to a low
    // one.
    if (!TRVDEVIC_OnlyDrumOn(static_cast<WORD>(rpm > 0xFFFF ? 0xFFFF : rpm))) {
        pressureOff();
        TRVDEVIC_SetExpoLight(0);
        TRVDEVIC_SetSMSpeedHigh(0);
        return 0;
    }
    BOOL result = 1;
    DWORD direction = 0;
    // Before each pass the operator and the device are asked; a stop takes effect between passes
    // and goes on to the shutdown below.
    for (DWORD j = 1; j <= moves; ++j) {
        if (!CheckKeyboard() || !TRVDEVIC_GetDeviceReady())
            break;
        const std::string text = win32::Format("%ld->%ld ", static_cast<LONG>(j), static_cast<LONG>(moves));
        en8io::ShowStatus(4517, text.c_str());
        TRVDEVIC_SetSMSpeedHigh(1);
        result = TRVDEVIC_SmMoveFrequence(steps, steps == 0 ? 1 : 0, frequency, direction);
        // Turns the head round for the next pass, so three moves run with direction 0, 1, 0.
        direction = direction == 0 ? 1 : 0;
    }
    // Finished and interrupted passes both come through here, so light, drum, pressure and stepper
    // speed are set back either way.
    en8io::HideStatus();
    TRVDEVIC_SetExpoLight(0);
    TRVDEVIC_OnlyDrumOff();
    pressureOff();
    TRVDEVIC_SetSMSpeedHigh(0);
    return result ? 1 : 0;
}

// --- CCerFlexoTheFiles ----------------------------------------------------------------------

CCerFlexoTheFiles::CCerFlexoTheFiles() { TRVERROR_WriteToLOGFile("Konstruktor CCerFlexoTheFiles  \n"); }

CCerFlexoTheFiles::~CCerFlexoTheFiles() { TRVERROR_WriteToLOGFile("Destruktor CCerFlexoTheFiles  \n"); }

// The start is read from the file again, since SetExposerResolutions sets m_dbStartX to 0 on plate
// machines.
int CCerFlexoTheFiles::MoveToFileStartXPosition()
{
    double startX = 0.0;
    TRVFILE_GetParameter(m_hFile, 86, startX);
    return MoveToStartX(startX);
}

// Works out the plot height and the row lengths from the circumference. It returns nothing: a plot
// that does not fit on the drum shows up only as recorded error 4002, with the lengths already
// set.
void CCerFlexoTheFiles::CalcPLLPulses()
{
    const CEngraveSetup& setup = *State().setup;
    const double circumference = setup.dbUmfang;
    double plotHeight = m_wRappAnzahl * m_dbRappHeight;
    // A plot up to 1 mm too long is shortened to one pixel less than the circumference, and the
    // repeat height follows. Three repeats totalling 1000.5 on a drum of 1000 at 10 pixels per mm
    // become 999.9, or 333.3 each.
    if (plotHeight > circumference && plotHeight <= circumference + 1.0 && m_dbResY > 0.0) {
        plotHeight = circumference - 1.0 / m_dbResY;
        m_dbRappHeight = plotHeight / m_wRappAnzahl;
    }
    m_dbPlotHeight = plotHeight;
    // The output row spans the whole drum, while the third row length covers only the plot.
    m_dwOutputRowLength = zeb_job::Whole(std::trunc(circumference * m_dbResY));
    m_dwThirdRowLength = zeb_job::Whole(std::trunc(m_dbResY * plotHeight));
    // m_dbStartY already contains the top margin, so the margin is not added again here.
    if (plotHeight + m_dbStartY > circumference) {
        TRVERROR_WriteToLOGFile(
            "CCerFlexoTheFiles::CalcPLLPulses dbPlotHeightMM=%.2lf and StartPosY=%.2lf greater circumference=%.2lf \n",
            plotHeight, m_dbStartY, circumference);
        en8io::ShowTimedNotice(
            " Check plot height=%.1lf ,start position y =%.1lf  (includes top margin=%.1lf) and drum circumference=%.1lf \n",
            plotHeight, m_dbStartY, setup.dbTopMargin, circumference);
        EN8IO_RECORD_ERROR(4002);
    }
}

void CCerFlexoTheFiles::SetRowLength() { CalcPLLPulses(); }

int CCerFlexoTheFiles::MoveAfterEngraving() { return TRVDEVIC_GoHome() ? 1 : 0; }

void CCerFlexoTheFiles::GrtCpy(const BYTE* source, BYTE* destination, DWORD* length)
{
    std::memcpy(destination, source, *length);
}

// The ratio is file pixels per output pixel. A file of 500 mm at 10 per mm put out at 20 per mm
// gives 10000 row pixels and a ratio of 0.5. Resolution and repeat height must not be 0, as both
// are divisors.
void CCerFlexoTheFiles::GetZoomParams(DWORD* rowPixels, double* ratio)
{
    *rowPixels = zeb_job::Whole(std::trunc(m_dbResY * m_dbRappHeight));
    *ratio = m_dbFileResY / m_dbResY * (m_dbFileRappHeight / m_dbRappHeight);
}

// Brings the plot to its start position by rotating the row; pixels pushed over the end come back
// at the other end, as the row is a closed ring round the drum.
void CCerFlexoTheFiles::AdjustValveRow(BYTE* row, DWORD)
{
    // Without a help buffer of at least one row the rotation has nowhere to write, and the row
    // stays as it is.
    if (m_dwOutputRowLength == 0 || m_pHelp == nullptr || m_dwHelpSize < m_dwOutputRowLength)
        return;
    const double shift = std::trunc(m_dbStartY * m_dbResY);
    // The bound keeps the cast within 64 bits; a shift that is not finite or too large counts as
    // 0.
    long long pixels = std::isfinite(shift) && std::fabs(shift) < 9e18 ? static_cast<long long>(shift) : 0;
    pixels %= static_cast<long long>(m_dwOutputRowLength);
    // In C++ the remainder keeps the sign of the shift, so a negative start is brought into range:
    // -30 in a row of 10000 becomes 9970.
    if (pixels < 0)
        pixels += m_dwOutputRowLength;
    if (pixels == 0)
        return;
    // The rotated row is built in the help buffer and then copied back over the original.
    ASM_ByteVerdrehen(row, m_pHelp, static_cast<int>(m_dwOutputRowLength), static_cast<int>(pixels));
    std::memcpy(row, m_pHelp, m_dwOutputRowLength);
}

double CCerFlexoTheFiles::GetMaxRPM() { return CZebTheFiles::GetMaxRPM() * 0.5; }

// --- CFlexoZEBTheFiles ----------------------------------------------------------------------

CFlexoZEBTheFiles::CFlexoZEBTheFiles()
{
    TRVERROR_WriteToLOGFile("Konstruktor CFlexoZEBTheFiles  \n");
    // Mode 0 works without tick data, 1 combines a separate tick file with the design, and 2 turns
    // the edges of the active file into marks. The setup value is only the starting point: unless
    // it is 0, OpenTickFile decides the mode by the files it finds.
    m_dwCarrierMode = zeb_job::Whole(std::trunc(HDWSETUP_GetSetupValue(39)));
}

CFlexoZEBTheFiles::~CFlexoZEBTheFiles()
{
    TRVERROR_WriteToLOGFile("Destruktor CFlexoZEBTheFiles  \n");
    delete[] m_pbTick;
    CloseTickFile();
}

int CFlexoZEBTheFiles::ScaleParameters()
{
    double scale = 1.0;
    return ScaleLengths(&scale);
}

// Multiplies the lengths in place, so calling it twice on the same values scales twice. A
// percentage of 0 counts as 100; 80 turns a repeat height of 500 into 400. A bad percentage is
// refused before any length has changed.
int CFlexoZEBTheFiles::ScaleLengths(double* scaleOut)
{
    double percent = State().setup->dbScalePercent;
    if (!zeb_job::Finite(percent) || percent < 0.0) {
        TRVERROR_WriteToLOGFile("ScaleParameters scale percent not valid \n");
        EN8IO_RECORD_ERROR(2109);
        return 0;
    }
    if (percent == 0.0)
        percent = 100.0;
    const double scale = percent * 0.01;
    m_dbRappHeight *= scale;
    m_dbOffsetPerRepeat *= scale;
    m_dbStartY *= scale;
    *scaleOut = scale;
    return 1;
}

int CFlexoZEBTheFiles::ScreenPressureOn() { return 1; }

// Without centring the start is the distance from setup value 10. With it, half the head travel
// minus half of all X starts and widths is added: 50 + 1000 / 2 - 600 / 2 = 250.
double CFlexoZEBTheFiles::GetScreenStartPos()
{
    const CEngraveSetup& setup = *State().setup;
    double distance = HDWSETUP_GetSetupValue(zeb_job::kSetupDistanceHomeStart);
    if (setup.dwCenter == 1) {
        double starts = 0.0;
        for (DWORD i = 0; i < setup.wFileCount && i < kMaxEngraveFiles; ++i) {
            double startX = 0.0;
            if (setup.hFiles[i] != nullptr)
                TRVFILE_GetParameter(setup.hFiles[i], 86, startX);
            starts += startX;
        }
        distance += HDWSETUP_GetSetupValue(zeb_job::kSetupHeadMoveDistance) / 2.0 - (starts + zeb_job::TotalWidth()) / 2.0;
    }
    TRVERROR_WriteToLOGFile("CFlexoZEBTheFiles::GetScreenStartPos()  dbDistance %3.2lf \n", distance);
    return distance;
}

// The second value depends on the working circumference, which already includes the plate: below
// 1700 it is 760, from there on 890.
void CFlexoZEBTheFiles::GetExposeGeometry(double* first, double* second)
{
    const double working = State().setup->dbUmfang;
    *first = 347.0;
    *second = working < 1700.0 ? 760.0 : 890.0;
}

namespace zeb_job {

constexpr char kTick[] = "_TICK";
// One less than the array size, to leave out the terminating zero.
constexpr size_t kTickLength = sizeof(kTick) - 1;

// Where the file part's extension starts (its last '.'), npos without one.
size_t ExtensionAt(const std::string& path)
{
    const size_t slash = path.find_last_of("\\/:");
    const size_t dot = path.rfind('.');
    // A dot before the last separator belongs to a folder name: "dir.x\design" has no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return std::string::npos;
    return dot;
}

bool EndsInTick(const std::string& path, size_t dot)
{
    // The positions are unsigned; without this test the subtraction below would wrap for short
    // names.
    if (dot < kTickLength)
        return false;
    for (size_t i = 0; i < kTickLength; ++i) {
        const char c = path[dot - kTickLength + i];
        // Only ASCII letters are raised, so "_tick" and "_Tick" count as well, whatever the
        // locale.
        const char upper = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        if (upper != kTick[i])
            return false;
    }
    return true;
}

}  // namespace zeb_job

// Puts the mark in front of the extension: "dir\a.dat" gives "dir\a_TICK.dat". A name without an
// extension gives an empty string, which OpenTickFile takes as "no tick file".
std::string CFlexoZEBTheFiles::TickFileName(const std::string& design)
{
    const size_t dot = zeb_job::ExtensionAt(design);
    if (dot == std::string::npos)
        return std::string();
    return design.substr(0, dot) + zeb_job::kTick + design.substr(dot);
}

// The flag is set only while CreateFullPatternRow builds the tick row, so outside that pass the
// design file is the active one.
HTRV CFlexoZEBTheFiles::GetActiveFileHandle() { return m_bTickActive == 1 ? m_hTickFile : m_hFile; }

int CFlexoZEBTheFiles::IsTickActive() { return m_bTickActive; }

// Decides the carrier mode from the names and files on hand. A missing partner file is no error
// and switches the mode to 0; the result is 0 only when a tick file exists but cannot be opened or
// does not match the design.
int CFlexoZEBTheFiles::OpenTickFile()
{
    TRVERROR_WriteToLOGFile("CFlexoZEBTheFiles::OpenTickFile the CarrierMode is turned %s \n",
                            m_dwCarrierMode == 1 ? "on" : "off");
    if (m_dwCarrierMode == 0)
        return 1;
    char name[1025] = {};
    TRVFILE_GetParameter(m_hFile, 1, name);
    const std::string design(name);
    const size_t dot = zeb_job::ExtensionAt(design);
    if (dot != std::string::npos && zeb_job::EndsInTick(design, dot)) {
        TRVERROR_WriteToLOGFile("active File is the tick file \n");
        // Takes the mark out again to find the design: "a_TICK.dat" looks for "a.dat". That file
        // is only checked for, not opened, as mode 2 works on the active file alone.
        const std::string data = design.substr(0, dot - zeb_job::kTickLength) + design.substr(dot);
        if (HELPER_IsFileAvailable(data.c_str())) {
            TRVERROR_WriteToLOGFile("the data file %s is available \n", data.c_str());
            m_dwCarrierMode = 2;
        } else {
            TRVERROR_WriteToLOGFile("no data file %s available \n", data.c_str());
            TRVERROR_WriteToLOGFile("the tick file is sprayed without changes\n");
            m_dwCarrierMode = 0;
        }
        return 1;
    }
    TRVERROR_WriteToLOGFile("the active File is not the tick file \n");
    const std::string tick = TickFileName(design);
    if (tick.empty() || !HELPER_IsFileAvailable(tick.c_str())) {
        TRVERROR_WriteToLOGFile("no tick file %s available \n", tick.c_str());
        TRVERROR_WriteToLOGFile("the data file %s is sprayed without changes \n", design.c_str());
        m_dwCarrierMode = 0;
        return 1;
    }
    HTRV handle = TRVFILE_GetHandle(tick.c_str());
    // The calls run in this order and stop at the first failure, so the comparison below sees only
    // a file whose header has been read and taken over.
    bool opened = handle != nullptr && TRVFILE_OpenTRV(handle, 0) && TRVFILE_ReadHeader(handle, PARAMETERSET(0)) &&
                  TRVFILE_ReadRowlenInfo(handle) && TRVFILE_HeaderToKGV(handle, PARAMETERSET(0));
    if (opened) {
        // A tick row must lie exactly over its design row.
        DWORD rows[2] = {};
        DWORD pixels[2] = {};
        double resX[2] = {};
        double resY[2] = {};
        const HTRV files[2] = {m_hFile, handle};
        for (int i = 0; i < 2; ++i) {
            TRVFILE_GetParameter(files[i], 2, rows[i]);
            TRVFILE_GetParameter(files[i], 3, pixels[i]);
            TRVFILE_GetParameter(files[i], 5, resX[i]);
            TRVFILE_GetParameter(files[i], 6, resY[i]);
        }
        if (rows[0] != rows[1] || pixels[0] != pixels[1] || resX[0] != resX[1] || resY[0] != resY[1]) {
            opened = false;
            EN8IO_RECORD_ERROR(2116);
        }
    }
    if (!opened) {
        // The handle has not reached m_hTickFile yet, so CloseTickFile would not find it and it
        // must be released here.
        if (handle != nullptr)
            TRVFILE_DeleteHandle(handle);
        TRVERROR_WriteToLOGFile("the tick %s file is available but not open \n", tick.c_str());
        m_dwCarrierMode = 0;
        // Keeps a more exact error from the calls above if one was recorded.
        EN8IO_RECORD_ERROR_IF_NONE(2116);
        return 0;
    }
    TRVERROR_WriteToLOGFile("the tick %s file is available \n", tick.c_str());
    // From here on the object owns the handle, and CloseTickFile releases it.
    m_hTickFile = handle;
    m_dwCarrierMode = 1;
    return 1;
}

// Writes header and row length information back before the handle goes. The member is then
// cleared, so a further call, such as the destructor's, does nothing and returns 1.
int CFlexoZEBTheFiles::CloseTickFile()
{
    if (m_hTickFile == nullptr)
        return 1;
    TRVFILE_KGVToHeader(m_hTickFile, PARAMETERSET(0));
    TRVFILE_WriteHeader(m_hTickFile);
    TRVFILE_WriteRowlenInfo(m_hTickFile);
    TRVFILE_DeleteHandle(m_hTickFile);
    m_hTickFile = nullptr;
    m_bTickActive = 0;
    return 1;
}

// Needs the output row length to be set, as the buffer takes its size from it. An earlier buffer
// is freed first, so the method can be called again when the length changes. On failure the size
// becomes 0 along with the null pointer.
int CFlexoZEBTheFiles::CreateTickBuffer()
{
    TRVERROR_WriteToLOGFile("CFlexoZEBTheFiles::CreateTickBuffer \n");
    delete[] m_pbTick;
    m_dwTickSize = GetBytesPerValveRow();
    // The buffer starts zeroed and has one byte more than m_dwTickSize says.
    m_pbTick = new (std::nothrow) BYTE[m_dwTickSize + 1]();
    if (m_pbTick == nullptr) {
        m_dwTickSize = 0;
        TRVERROR_WriteToLOGFile("CFlexoZEBTheFiles::EngraveOneFile could not create m_pbTickPointer \n");
        EN8IO_RECORD_ERROR(5);
        return 0;
    }
    return 1;
}

// Builds the design row first and then adds the carrier: mode 1 runs the same base method again
// for the tick file and combines both rows, mode 2 changes the design row itself. In mode 1
// CreateTickBuffer must have run before.
int CFlexoZEBTheFiles::CreateFullPatternRow(BYTE* destination, DWORD destinationLength, int inRange)
{
    int result = CMultibeamTheFiles::CreateFullPatternRow(destination, destinationLength, inRange);
    if (m_dwCarrierMode == 1) {
        if (m_pbTick == nullptr) {
            TRVERROR_WriteToLOGFile("CFlexoZEBTheFiles::CreateFullPatternRow now valid m_pbTickPointer \n");
            EN8IO_RECORD_ERROR(5);
            return 0;
        }
        m_bTickActive = 1;
        // The shorter of both buffers bounds the tick row and the combination.
        const DWORD length = destinationLength < m_dwTickSize ? destinationLength : m_dwTickSize;
        const int tick = CMultibeamTheFiles::CreateFullPatternRow(m_pbTick, length, inRange);
        // Reset at once, so that the next design row is not read from the tick file.
        m_bTickActive = 0;
        // Exclusive or makes ticks visible on any ground: 0xFF on 0x00 gives 0xFF, and 0xFF on
        // 0xFF gives 0x00.
        for (DWORD i = 0; i < length; ++i)
            destination[i] ^= m_pbTick[i];
        result = result | tick;
    } else if (m_dwCarrierMode == 2 && m_dbResY >= 1.0) {
        // Every edge of the row becomes a mark of trunc(resolution Y) bytes; the row's buffer
        // bounds the marks as well as the third row length.
        const DWORD width = zeb_job::Whole(std::trunc(m_dbResY));
        // The loop reads one byte ahead, so the end must stay below the last byte. A third row
        // length of 1000 gives 997: the last i is 996 and reads byte 997.
        DWORD end = m_dwThirdRowLength >= 3 ? m_dwThirdRowLength - 3 : 0;
        if (destinationLength >= 1 && end > destinationLength - 1)
            end = destinationLength - 1;
        // Starting at width keeps the mark from reaching before the row. Marks are written behind
        // i, over bytes already compared, so they don't disturb the search for the next edge.
        for (DWORD i = width; i < end; ++i) {
            if (destination[i] == destination[i + 1])
                destination[i] = 0;
            else
                std::memset(destination + i - width, 255, width);
        }
    }
    return result;
}

// --- CFlexoKORTheFiles ----------------------------------------------------------------------

CFlexoKORTheFiles::CFlexoKORTheFiles()
{
    TRVERROR_WriteToLOGFile("Konstruktor CFlexoKORTheFiles  \n");
    // Replaces the 160 or 256 channels of the exposer base. Carrier mode 0 overrides setup value
    // 39, which the base constructor has read, so rows are built without tick data.
    m_dwHeadChannels = 4;
    m_dwCarrierMode = 0;
}

CFlexoKORTheFiles::~CFlexoKORTheFiles() { TRVERROR_WriteToLOGFile("Destruktor CFlexoKORTheFiles  \n"); }

int CFlexoKORTheFiles::ScaleParameters()
{
    double scale = 1.0;
    if (!ScaleLengths(&scale))
        return 0;
    // The resolution changes against the lengths, which keeps the pixel count: at 80 percent, 500
    // mm at 20 per mm become 400 mm at 25, both 10000 pixels.
    m_dbResY /= scale;
    return 1;
}

void CFlexoKORTheFiles::ShowProgress(int reset, double stepMM, double stepPercent)
{
    const CEngraveSetup* setup = State().setup;
    const bool keep = setup != nullptr && setup->dwKeepPosition != 0;
    // When the position is kept, a fixed step of 0.2 replaces the caller's.
    CEngTheFiles::ShowProgress(reset, keep ? 0.2 : stepMM, stepPercent);
}

int CFlexoKORTheFiles::ScreenPressureOn() { return CMultibeamTheFiles::ScreenPressureOn(); }

// This machine goes back to the CEngTheFiles behaviour for focus, calibration and repetitions, in
// place of the exposer's rapport position and empty calibration methods.
int CFlexoKORTheFiles::SetFokus(double focus) { return CEngTheFiles::SetFokus(focus); }

// No head movement is made for either argument, and callers that test the result can go on.
int CFlexoKORTheFiles::SetHeadParkPosition(int) { return 1; }

void CFlexoKORTheFiles::SaveCalibrationValue(int save) { CEngTheFiles::SaveCalibrationValue(save); }

void CFlexoKORTheFiles::NextRepetition() { CEngTheFiles::NextRepetition(); }

void CFlexoKORTheFiles::RestoreCalibrationValue() { CEngTheFiles::RestoreCalibrationValue(); }

int CFlexoKORTheFiles::IsFlexoKorMode() { return m_hFile != nullptr && TRVFILE_GetFiletype(m_hFile) == 1 ? 1 : 0; }

void CFlexoKORTheFiles::CreateBondingTables() { CMultibeamTheFiles::CreateBondingTables(); }

// For file type 1 two target bytes are made per byte position; other types use the general layout
// of CMultibeamTheFiles. The target then needs 2 × bytesPerRow bytes.
int CFlexoKORTheFiles::ReorganizeMemoryC(const BYTE* block, BYTE* target, DWORD channels, DWORD bytesPerRow)
{
    if (IsFlexoKorMode() != 1)
        return CMultibeamTheFiles::ReorganizeMemoryC(block, target, channels, bytesPerRow);
    if (!CheckFourChannelLayout(channels, bytesPerRow))
        return 0;
    const BYTE* c0 = block;
    const BYTE* c1 = block + bytesPerRow;
    const BYTE* c2 = block + 2 * static_cast<size_t>(bytesPerRow);
    for (DWORD j = 0; j < bytesPerRow; ++j) {
        // The high halves of the first two channels share one byte: 0xA7 and 0x3C give 0xA3. The
        // third channel follows whole in the next byte, and the fourth is not read.
        target[2 * static_cast<size_t>(j)] = static_cast<BYTE>((c0[j] & 0xF0) | (c1[j] >> 4));
        target[2 * static_cast<size_t>(j) + 1] = c2[j];
    }
    return 1;
}

// The block goes out as it is, without the inversion that CZebTheFiles applies.
void CFlexoKORTheFiles::PrepareBlockData() {}

// The padding makes a valve row longer than its pixels, so buffers must be sized by this method
// and not by the output row length.
DWORD CFlexoKORTheFiles::GetBytesPerValveRow() { return m_dwOutputRowLength + GetRowPadding(); }
