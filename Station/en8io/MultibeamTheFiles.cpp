// CMultibeamTheFiles: set-up of valves and resolutions, the memory, the block loop with its
// rows, the block layout for the memory board and the timing of block writes and triggers.
#include "Station/en8io/MultibeamTheFiles.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Station/TrvFle32/TrvFle32.h"
#include "Station/TrvFle32/buffer/Buffer.h"
#include "Station/en8io/Advance.h"
#include "Station/en8io/detail/LibraryState.h"
#include "Station/en8io/detail/MultibeamSetup.h"
#include "Station/hwconf32/Hwconf32.h"
#include "Station/trverr32/Trverr32.h"
#include "platform/ports/Rtime32.h"
#include "platform/ports/Trvasm32.h"
#include "platform/ui/MessageBox.h"
#include "platform/win32/Format.h"

using en8io::State;
namespace setting = en8io::multibeam_setup;

namespace {

constexpr double kDefaultValveDistance = 0.473301055;
// GetZoomParams divides by the minimum vertical resolution, so this value steps in whenever the
// setup holds zero, a negative number or NaN.
constexpr double kDefaultMinimumVerticalResolution = 24.0;
// A cache refresh that takes longer than this arms m_bTurnOffAtRefresh, so the next refresh runs
// with the shutter closed.
constexpr double kRefreshLimitSeconds = 1.0;
// SprayBlock closes the shutter when empty blocks have followed one another for more than this
// time. Shorter gaps leave it open.
constexpr double kShutterCloseSeconds = 1.0;
// A drain that makes no progress for this long (clock time) ends the file.
constexpr DWORD kDrainLimitMs = 30000;

// NaN, infinities, zero and negative numbers all fail, so a value that passes may be used as a
// divisor.
bool IsUsable(double value) { return std::isfinite(value) && value > 0.0; }

// Converting a double outside the range of DWORD is undefined in C++, so the range is tested
// before the cast. 3.9 gives 3, while -1.0, NaN and 5e9 all give 0. Callers therefore have to
// treat 0 as "nothing usable".
DWORD TruncChecked(double value)
{
    return std::isfinite(value) && value > 0.0 && value < 4294967296.0 ? static_cast<DWORD>(value) : 0;
}

// Counts are held in the setup as doubles. An unusable entry comes back as 0, which CheckSetup
// later refuses for the valve count but which is a normal value for the start offset.
DWORD SetupCount(int index)
{
    return TruncChecked(std::trunc(HDWSETUP_GetSetupValue(index)));
}

}  // namespace

CMultibeamTheFiles::CMultibeamTheFiles()
{
    TRVERROR_WriteToLOGFile("Konstruktor CMultibeamTheFiles  \n");
    InitMultibeam();
}

CMultibeamTheFiles::~CMultibeamTheFiles()
{
    // FreeMemory releases what RequestMemory allocates for one file. m_pHelp and the strategy live
    // across files, so they are deleted separately here.
    FreeMemory();
    delete[] m_pHelp;
    delete m_pAdvance;
    TRVERROR_WriteToLOGFile("Destruktor CMultibeamTheFiles  \n");
}

// m_pAdvance is set to null without a delete, so this is meant for an object that holds no
// strategy yet, as in the constructor. It must run before anything that reads the valve count or
// the minimum resolution.
void CMultibeamTheFiles::InitMultibeam()
{
    TRVERROR_WriteToLOGFile("InitMultibeam() \n");
    m_dwValves = SetupCount(setting::kValveCount);
    m_dwStartOffset = SetupCount(setting::kValveStartOffset);
    m_dbValveDistance = 0.0;
    m_dbMeasuredDistance = 0.0;
    m_dwFactor = 0;
    m_dwBlocksLoaded = 0;
    m_dwBlocksDone = 0;
    m_pAdvance = nullptr;
    const double minimum = HDWSETUP_GetSetupValue(setting::kMinimumVerticalResolution);
    m_dbMinimumVerticalResolution = minimum;
    if (!IsUsable(minimum)) {
        // The default goes back into the setup as well as into the member, so a later read of the
        // same setup value agrees with what is used here.
        HDWSETUP_SetSetupValue(setting::kMinimumVerticalResolution, kDefaultMinimumVerticalResolution);
        m_dbMinimumVerticalResolution = kDefaultMinimumVerticalResolution;
    }
    // As long as this is set, EngraveOneFile calls SetXResolutions in the first repetition.
    // SetXResolutions clears it, so a file whose resolutions were already set by
    // MoveToEngStartXPosition is not handled twice.
    m_bResolutionsToBeSet = 1;
    // Before a run the setup may not hold the file yet: each file makes its own strategy.
    const CEngraveSetup* setup = State().setup;
    const DWORD index = State().run.fileIndex;
    if (setup != nullptr && index < kMaxEngraveFiles && setup->hFiles[index] != nullptr)
        InitAdvance();
}

// Replaces the strategy according to parameter 24 of the current file. The result is 1 only if no
// error is recorded at the end, so an error left over from an earlier call also makes this return
// 0.
int CMultibeamTheFiles::InitAdvance()
{
    if (m_pAdvance != nullptr) {
        TRVERROR_WriteToLOGFile("advanced mode already definied !! \n");
        delete m_pAdvance;
        m_pAdvance = nullptr;
    }
    // The old mode is kept before it is overwritten. EngraveOneFile compares the two to decide
    // whether the head has to be moved between two files of different modes.
    m_dwPreviousAdvanceMode = m_dwAdvanceMode;
    const CEngraveSetup* setup = State().setup;
    const DWORD index = State().run.fileIndex;
    const HTRV file = setup != nullptr && index < kMaxEngraveFiles ? setup->hFiles[index] : nullptr;
    if (file == nullptr) {
        EN8IO_RECORD_ERROR(2107);
        return 0;
    }
    WORD mode = 0;
    TRVFILE_GetParameter(file, 24, mode);
    const bool flexoKor = TRVDEVIC_MaschineIstFlexoKOR() != 0;
    // On these machines and card types the modes 2 and 5 are replaced by 1 and 4, and the mode is
    // written back to the file so that the file and the chosen strategy agree.
    if (TRVDEVIC_MaschineIstZEB() && !flexoKor && (m_dwCardAdvanceType == 0 || m_dwCardAdvanceType == 2)) {
        if (mode == 2) {
            TRVERROR_WriteToLOGFile("CMultibeamTheFiles::InitAdvance change advance mode to cyl-interlaced \n");
            mode = 1;
        } else if (mode == 5) {
            TRVERROR_WriteToLOGFile("CMultibeamTheFiles::InitAdvance change advance mode to cyl-interlaced invers \n");
            mode = 4;
        }
        TRVFILE_SetParameter(file, 24, mode, 1);
    }
    CAdvanceSpirBlockmove* advance = nullptr;
    DWORD kept = 1;
    if (mode > 5)
        TRVERROR_WriteToLOGFile("no valid advance mode in source file \n");
    // Modes 0 to 2 have inverse partners 3 to 5, and both of a pair share one kept mode: 0 and 3
    // give 0, 1 and 4 give 1, 2 and 5 give 2. A FlexoKOR machine uses one strategy class for all
    // of them, yet the kept mode still tells them apart, because SprayBlock handles the steps by
    // it.
    if (flexoKor) {
        advance = new (std::nothrow) CAdvanceSpiralSingle(*this);
        kept = mode == 0 || mode == 3 ? 0 : (mode == 2 || mode == 5 ? 2 : 1);
    } else if (mode == 0 || mode == 3) {
        advance = new (std::nothrow) CAdvanceSpirBlockmove(*this);
        kept = 0;
    } else if (mode == 2 || mode == 5) {
        advance = new (std::nothrow) CAdvanceSpirInterlaced(*this);
        kept = 2;
    } else {
        // Modes 1 and 4 arrive here, and so does a mode above 5, which has been logged but not
        // refused.
        advance = new (std::nothrow) CAdvanceZylInterlaced(*this);
        kept = 1;
    }
    // The allocation does not throw, so m_pAdvance may be null from here on. That case is recorded
    // as error 5 and turns the return value into 0.
    m_pAdvance = advance;
    m_dwAdvanceMode = kept;
    if (m_pAdvance == nullptr) {
        TRVERROR_WriteToLOGFile("could not create m_pCAdvance \n");
        EN8IO_RECORD_ERROR(5);
    }
    return TRVERROR_IsError() ? 0 : 1;
}

// --- The simple overrides -------------------------------------------------------------------

void CMultibeamTheFiles::CalcNextRow()
{
    if (m_pAdvance != nullptr)
        m_pAdvance->CalcNextRow();
}

int CMultibeamTheFiles::CheckPLLPulseFrequence() { return 1; }
WORD CMultibeamTheFiles::GetValveCount() { return static_cast<WORD>(m_dwValves); }
int CMultibeamTheFiles::IsByteOutput() { return 1; }

double CMultibeamTheFiles::GetResXForMultibeam()
{
    if (m_pAdvance == nullptr) {
        TRVERROR_WriteToLOGFile("GetResXForMultibeam() no pointer for advance \n");
        EN8IO_RECORD_ERROR(2001);
        // A non-zero stand-by value goes with the recorded error, because EngraveOneFile divides
        // by this resolution.
        return 10.0;
    }
    return m_pAdvance->GetResXForMultibeam();
}

double CMultibeamTheFiles::GetResXForAdvance()
{
    if (m_pAdvance == nullptr) {
        TRVERROR_WriteToLOGFile("GetResXForAdvance() no pointer for advance \n");
        EN8IO_RECORD_ERROR(2001);
        return 10.0;
    }
    return m_pAdvance->GetResXForAdvance();
}

void CMultibeamTheFiles::SetZoom(int on) { m_bZoom = on; }
DWORD CMultibeamTheFiles::GetDefaultReadCacheKB() { return 2000; }

// Refreshes the read cache around the given row and times it. The clock starts after the shutter
// has been closed, so waiting for the machine does not count as a slow refresh.
int CMultibeamTheFiles::RefreshCache(DWORD row)
{
    const bool turnOff = m_bTurnOffAtRefresh != 0;
    if (turnOff) {
        en8io::ShowStatus(3019, "refresh file read cache \n");
        TRVDEVIC_WaitForTurnOffPossible();
        TRVDEVIC_SetShutterOpen(0);
    }
    const double start = Seconds();
    const int result = TRVFILE_RefreshCache(m_hFile, row);
    const double took = Seconds() - start;
    if (turnOff) {
        TRVDEVIC_SetShutterOpen(1);
        en8io::HideStatus();
        // The request is cleared before the time is judged. A refresh that is slow again therefore
        // arms the next one anew, while a quick one ends the closing of the shutter.
        m_bTurnOffAtRefresh = 0;
    }
    if (took > kRefreshLimitSeconds) {
        TRVERROR_WriteToLOGFile("in RefreshCache time is too long %3.2lf , at next refresh shutter is closed \n", took);
        SetTurnOffAtRefresh(1);
    }
    return result;
}

// The result is the reverse of the name: 1 means that the row in m_adwRow[2] is missing from the
// cache, 0 that it is there. LoadBlock relies on this and refreshes on 1.
int CMultibeamTheFiles::IsCurrentRowInCache() { return IsRowInCache(m_adwRow[2]) ? 0 : 1; }

int CMultibeamTheFiles::CheckValveCount()
{
    // Start offset and valve count together must fit both the valve tables and the channels of the
    // head, because TurnOffValves reads the entries up to offset + count - 1. On a head with 4
    // channels, offset 2 with 2 valves keeps to the channel limit, offset 2 with 3 valves does
    // not.
    if (m_dwValves + m_dwStartOffset > kMaxValves || m_dwValves + m_dwStartOffset > m_dwHeadChannels) {
        TRVERROR_WriteToLOGFile(
            "CheckValveCount() the Value of ValveCountStartOffset is out of range, array overflow \n ");
        en8io::ShowTimedNotice(" ValveStartOffset %ld or ValveCount %ld is out of range \n",
                               static_cast<LONG>(m_dwStartOffset), static_cast<LONG>(m_dwValves));
        EN8IO_RECORD_ERROR(2109);
        return 0;
    }
    return 1;
}

void CMultibeamTheFiles::CalcVersatzNextRow()
{
    // The integer division gives the number of complete repeats before the current position. With
    // 30 per repeat, m_dwPixx of 1000 and position 2500 the offset is 30 * 2 = 60, and up to
    // position 999 it is 0. Without an offset per repeat m_dwVersatz keeps its value.
    if (m_dwVersatzPerRepeat != 0 && m_dwPixx != 0) {
        const DWORD position = TruncChecked(m_dbPosition);
        m_dwVersatz = m_dwVersatzPerRepeat * (position / m_dwPixx);
    }
    if (m_dwVersatz != 0)
        VersatzFangen();
}

void CMultibeamTheFiles::CalcSteps()
{
    // The result waits in m_dwSteps until RotateBlock stores it with the block, so this has to be
    // called between LoadBlock and RotateBlock.
    m_dwSteps = m_pAdvance != nullptr ? m_pAdvance->CalcSteps() : 0;
}

int CMultibeamTheFiles::ShotFokusringe(TRVRingTestRecord*) { return 1; }
int CMultibeamTheFiles::ShotPowerringe(TRVRingTestRecord*) { return 1; }
int CMultibeamTheFiles::InitHardwareCounter(WORD, int) { return 1; }

int CMultibeamTheFiles::ScreenPressureOn()
{
    if (!TRVDEVIC_SetFixrolScreenPressureOn(1)) {
        GravurBeenden();
        return 0;
    }
    return 1;
}

int CMultibeamTheFiles::MoveToEngStartXPosition()
{
    if (State().run.fileIndex != 0) {
        TRVERROR_WriteToLOGFile("CMultibeamTheFiles::MoveToEngStartXPosition() wrong Filehandle \n");
        EN8IO_RECORD_ERROR(2107);
        return 0;
    }
    const HTRV file = State().setup->hFiles[0];
    if (file == nullptr) {
        EN8IO_RECORD_ERROR(2107);
        return 0;
    }
    // Everything the head's first move depends on is checked before it moves.
    if (!CheckSetup())
        return 0;
    // A strategy may be absent because the constructor creates one only when the setup already
    // holds the file.
    if (m_pAdvance == nullptr && !InitAdvance())
        return 0;
    // The interlace factor and the valve distances are settled here, before the strategy is asked
    // to move the head.
    if (!SetXResolutions(file))
        return 0;
    if (m_pAdvance == nullptr) {
        EN8IO_RECORD_ERROR_IF_NONE(2001);
        return 0;
    }
    double distance = 0.0;
    return m_pAdvance->MoveToEngStartXPosition(&distance);
}

int CMultibeamTheFiles::MoveAfterEngraving()
{
    TRVDEVIC_SetRapportPos(1);
    return CEngTheFiles::MoveAfterEngraving();
}

int CMultibeamTheFiles::GetExposureLightFlag() { return m_bExposureLight; }

void CMultibeamTheFiles::EvaluateSetup()
{
    // The flag is only set here and not cleared. Once set, LoadBlock reports data for its blocks
    // even when no pixel is set, so they are written and fired like blocks with a pattern.
    if (TRVDEVIC_MaschineIstFlexoZEB() && State().setup != nullptr && State().setup->dwExpoLight == 1)
        m_bExposureLight = 1;
}

// --- Set-up ---------------------------------------------------------------------------------

int CMultibeamTheFiles::CheckSetup()
{
    // A wrong valve count or an unusable spindle ascent stops the file, because there is no
    // sensible replacement for them. Unusable valve distances further down are replaced by the
    // default instead.
    if (m_dwValves == 0 || m_dwValves > m_dwHeadChannels) {
        TRVERROR_WriteToLOGFile("CMultibeamTheFiles ValveCount %ld out of range \n", static_cast<LONG>(m_dwValves));
        EN8IO_RECORD_ERROR(2109);
        return 0;
    }
    if (!CheckValveCount())
        return 0;
    const int distances[2] = {setting::kValveDistance, setting::kValveDistanceMeasured};
    for (int index : distances) {
        if (!IsUsable(HDWSETUP_GetSetupValue(index))) {
            TRVERROR_WriteToLOGFile("CMultibeamTheFiles valve distance of setup value %d set to %3.9lf \n", index,
                                    kDefaultValveDistance);
            HDWSETUP_SetSetupValue(index, kDefaultValveDistance);
        }
    }
    const double umAfterBlock = HDWSETUP_GetSetupValue(setting::kUMAfterOneBlock);
    // Written as a negated comparison so that NaN is caught too: a comparison with NaN is false,
    // and umAfterBlock < 0.0 would let it pass.
    if (!(umAfterBlock >= 0.0) || !std::isfinite(umAfterBlock))
        TRVERROR_WriteToLOGFile("CMultibeamTheFiles UMAfterOneBlock %lf counts as 0 \n", umAfterBlock);
    if (!IsUsable(TRVDEVIC_GetSpindleAscent())) {
        TRVERROR_WriteToLOGFile("CMultibeamTheFiles spindle ascent not usable \n");
        EN8IO_RECORD_ERROR(2109);
        return 0;
    }
    return 1;
}

// Needs a fresh table from CreateBondingTables, because a second call on a shifted table would
// shift the mapping again.
int CMultibeamTheFiles::TurnOffValves()
{
    if (!CheckValveCount())
        return 0;
    if (m_dwStartOffset != 0) {
        // The tables are shifted in place. Going upwards is essential: the source lies ahead of
        // the target, so an entry is read before it is overwritten. With offset 2, valve 0 takes
        // the entry of 2 and valve 1 that of 3.
        TRVERROR_WriteToLOGFile("TurnOffValves() \n");
        // Used valve i takes the entry of head valve i + offset.
        for (DWORD i = 0; i < m_dwValves; ++i) {
            m_adwBonding[i] = m_adwBonding[i + m_dwStartOffset];
            m_adbCorrX[i] = m_adbCorrX[i + m_dwStartOffset];
            m_adbCorrY[i] = m_adbCorrY[i + m_dwStartOffset];
        }
    }
    return 1;
}

// Derives the interlace factor, which is also the number of blocks in one round of EngraveOneFile
// and sets the number of buffers. FlexoKOR and single-beam machines calculate it from the valve
// distance. The others must find the wanted resolution in a generated table, as several valves at
// a fixed distance allow only certain resolutions.
int CMultibeamTheFiles::SetXResolutions(HTRV file)
{
    m_bResolutionsToBeSet = 0;
    TRVERROR_WriteToLOGFile("CMultibeamTheFiles::SetXResolutions begin \n");
    double wanted = 0.0;
    TRVFILE_GetParameter(file, 20, wanted);
    double distance = HDWSETUP_GetSetupValue(setting::kValveDistance);
    double measured = HDWSETUP_GetSetupValue(setting::kValveDistanceMeasured);
    if (!IsUsable(distance)) {
        HDWSETUP_SetSetupValue(setting::kValveDistance, kDefaultValveDistance);
        distance = kDefaultValveDistance;
    }
    if (!IsUsable(measured)) {
        HDWSETUP_SetSetupValue(setting::kValveDistanceMeasured, kDefaultValveDistance);
        measured = kDefaultValveDistance;
    }
    m_dbValveDistance = distance;
    m_dbMeasuredDistance = measured;
    const bool singleBeam = TRVDEVIC_MaschineIstMultiBeamKOX() && State().setup->Exposure.dwSingleBeam == 1;
    if (TRVDEVIC_MaschineIstFlexoKOR() || singleBeam) {
        // The error is recorded but the calculation goes on. The final test of TRVERROR_IsError
        // then makes the method return 0.
        if (measured != distance) {
            TRVERROR_WriteToLOGFile("CMultibeamTheFiles::SetXResolutions ValveDistanceMeasuredMM != ValveDistanceMM \n");
            EN8IO_RECORD_ERROR(4004);
        }
        // The factor is the number of whole output lines between two valves. A distance of
        // 0.473301055 and a resolution of 100 give 47.33, so 47.
        const double factor = std::trunc(measured * wanted);
        m_dwFactor = TruncChecked(factor);
        if (singleBeam && !TRVDEVIC_MaschineIstFlexoKOR()) {
            m_dwValves = 1;
            // With one valve the distance is recalculated so that distance times resolution is the
            // whole factor again: 47 / 100 gives 0.47.
            m_dbValveDistance = m_dbMeasuredDistance = m_dwFactor / wanted;
        }
    } else {
        // The first call, without a table, only yields the number of entries. The second one, with
        // the same valve count and distance, fills the array allocated from it.
        const DWORD count = TRVEN8IO_GenerateMultibeamResolutions(nullptr, m_dwValves, distance);
        if (count == 0)
            return 0;
        TRVMultibeamResolution* table = new (std::nothrow) TRVMultibeamResolution[count];
        if (table == nullptr) {
            TRVERROR_WriteToLOGFile("could not create structure in GenerateMultibeamResolutions \n");
            EN8IO_RECORD_ERROR(5);
            return 0;
        }
        TRVEN8IO_GenerateMultibeamResolutions(table, m_dwValves, distance);
        // The first entry within 0.1 is taken, which need not be the nearest one. For a wanted
        // 25.4, an entry of 25.35 fits and one of 25.55 does not.
        const TRVMultibeamResolution* found = nullptr;
        for (DWORD i = 0; i < count && found == nullptr; ++i)
            if (std::fabs(table[i].dbResolution - wanted) <= 0.1)
                found = &table[i];
        if (found == nullptr) {
            delete[] table;
            TRVERROR_WriteToLOGFile("CMultibeamTheFiles::SetXResolutions  wanted XRes %3.3lf not possible \n", wanted);
            en8io::ShowTimedNotice(" wanted X-Resolution %3.3lf not possible \n", wanted);
            EN8IO_RECORD_ERROR(4004);
            return 0;
        }
        m_dwFactor = found->dwFactor;
        // The file now carries the resolution the head can really produce instead of the wanted
        // one, so later reads of parameter 20 match m_dwFactor. The entry must be used up before
        // the table is deleted.
        TRVFILE_SetParameter(file, 20, found->dbResolution, 1);
        delete[] table;
    }
    // A factor of 0 would leave no resolution to move by.
    if (m_dwFactor == 0) {
        TRVERROR_WriteToLOGFile("CMultibeamTheFiles::SetXResolutions interlace factor 0 \n");
        EN8IO_RECORD_ERROR_IF_NONE(4004);
        return 0;
    }
    return TRVERROR_IsError() ? 0 : 1;
}

void CMultibeamTheFiles::CreateBondingTables()
{
    // Every used valve starts out on the head channel of the same number. TurnOffValves moves this
    // mapping by the start offset.
    for (DWORD i = 0; i < kMaxValves; ++i)
        m_adwBonding[i] = i;
}

// --- Memory ---------------------------------------------------------------------------------

DWORD CMultibeamTheFiles::GetRowPadding()
{
    // The first part fills the row up to a multiple of 4, the second adds 4 more, so the padding
    // is 4 to 7 bytes. A row of 1001 gets 3 + 4 = 7 and becomes 1008, a row of 1000 becomes 1004.
    // CheckFourChannelLayout depends on the multiple of 4.
    const DWORD length = m_dwOutputRowLength;
    return ((4 - length % 4) % 4) + 4;
}

DWORD CMultibeamTheFiles::GetBytesPerValveRow() { return m_dwOutputRowLength + GetRowPadding(); }

// The output row length and m_dwFactor must be settled before this, as all sizes follow from them.
// A successful call has to be paired with FreeMemory before the next one.
int CMultibeamTheFiles::RequestMemory()
{
    TRVERROR_WriteToLOGFile("CMultibeamTheFiles::RequestMemory begin \n");
    if (m_dwHeadChannels < m_dwValves) {
        TRVERROR_WriteToLOGFile("RequestMemory() GetValveCount out of possible range \n");
        EN8IO_RECORD_ERROR(2109);
        return 0;
    }
    // Calculated in 64 bits so that a large product cannot wrap round and slip under the card's
    // limit. The upper bound of 0x7FFFFFFF matters because block sizes are later passed on as int.
    const unsigned long long block = static_cast<unsigned long long>(m_dwHeadChannels) * GetBytesPerValveRow();
    const TQDCardInfo info = TRVDEVIC_GetCardInfo();
    m_dwCardPixels = info.possiblePixels > 0 ? static_cast<DWORD>(info.possiblePixels) : 0;
    m_dwCardAdvanceType = info.advanceType > 0 ? static_cast<DWORD>(info.advanceType) : 0;
    if (m_dwCardPixels < block || block > 0x7FFFFFFFull) {
        MessageBox(nullptr, "memory on TQD card not adressable ", "TQD", MB_OK);
        EN8IO_RECORD_ERROR(5);
        return 0;
    }
    // A block that still exists means that the previous file was not closed with FreeMemory. It is
    // released, but the request fails with an error.
    if (m_pBlock != nullptr) {
        FreeMemory();
        EN8IO_RECORD_ERROR(5);
        return 0;
    }
    m_dwBlockSize = static_cast<DWORD>(block);
    const bool flexo = IsFlexoKorMode() == 1;
    const DWORD reorganized = flexo ? 2 * GetBytesPerValveRow() + 1000 : m_dwBlockSize;
    // Outside the Flexo mode a pixel shrinks from a byte to a bit. A block of 4 * 1008 = 4032
    // bytes needs 504 bytes as bits, plus one in reserve, so 505.
    m_dwBitRowSize = flexo ? reorganized : (m_dwBlockSize + 7) / 8 + 1;
    // One buffer for each block of a round, at index 0 to m_dwFactor - 1, and a spare one at index
    // m_dwFactor. SetBlockOffsets puts the rotated copy of a block there.
    m_dwBuffers = m_dwFactor + 1;
    bool ok = true;
    m_pBlock = new (std::nothrow) BYTE[m_dwBlockSize];
    m_pReorganized = new (std::nothrow) BYTE[reorganized];
    // The empty brackets set all pointers to null. If one of the row allocations below fails,
    // FreeMemory can run over the whole array, since deleting null does nothing.
    m_ppBitRows = new (std::nothrow) BYTE*[m_dwBuffers]();
    m_pdwBufferSteps = new (std::nothrow) DWORD[m_dwBuffers]();
    m_pbBufferFilled = new (std::nothrow) int[m_dwBuffers]();
    m_pbBufferHasData = new (std::nothrow) int[m_dwBuffers]();
    ok = m_pBlock && m_pReorganized && m_ppBitRows && m_pdwBufferSteps && m_pbBufferFilled && m_pbBufferHasData;
    for (DWORD i = 0; ok && i < m_dwBuffers; ++i) {
        m_ppBitRows[i] = new (std::nothrow) BYTE[m_dwBitRowSize + 1]();
        ok = m_ppBitRows[i] != nullptr;
    }
    if (!ok) {
        EN8IO_RECORD_ERROR(5);
        TRVERROR_WriteToLOGFile("Error during RequestMemory()\n");
        FreeMemory();
        return 0;
    }
    std::memset(m_pBlock, 0, m_dwBlockSize);
    std::memset(m_pReorganized, 0, reorganized);
    if (TRVDEVIC_MaschineIstFlexoKOR()) {
        for (DWORD i = 0; i < m_dwHeadChannels && i < kMaxValves; ++i) {
            // The corrections lie in the array as pairs of X and Y, so channel 3 takes elements 6
            // and 7.
            m_adbCorrX[i] = HDWSETUP_GetCustomArray("ValveXYCorrectionMM", static_cast<int>(2 * i));
            m_adbCorrY[i] = HDWSETUP_GetCustomArray("ValveXYCorrectionMM", static_cast<int>(2 * i + 1));
        }
        TRVERROR_WriteToLOGFile("Konstruktur CDataFile \n");
        TRVERROR_WriteToLOGFile("Destruktur CDataFile \n");
    }
    TRVERROR_WriteToLOGFile("CMultibeamTheFiles::RequestMemory end \n");
    return 1;
}

// May be called after a partly failed RequestMemory and more than once, because the pointers are
// set to null after the delete. m_dwBuffers is reset last, as the loop needs it to find the row
// buffers.
void CMultibeamTheFiles::FreeMemory()
{
    delete[] m_pBlock;
    m_pBlock = nullptr;
    delete[] m_pReorganized;
    m_pReorganized = nullptr;
    if (m_ppBitRows != nullptr)
        for (DWORD i = 0; i < m_dwBuffers; ++i)
            delete[] m_ppBitRows[i];
    delete[] m_ppBitRows;
    m_ppBitRows = nullptr;
    delete[] m_pdwBufferSteps;
    m_pdwBufferSteps = nullptr;
    delete[] m_pbBufferFilled;
    m_pbBufferFilled = nullptr;
    delete[] m_pbBufferHasData;
    m_pbBufferHasData = nullptr;
    m_dwBuffers = 0;
}

// --- Rows -----------------------------------------------------------------------------------

void CMultibeamTheFiles::GetZoomParams(DWORD* rowPixels, double* ratio)
{
    *rowPixels = m_dwFilePixy;
    // The ratio says how many output pixels one file pixel becomes. A file resolution of 48 and a
    // minimum of 24 give 2.0.
    double resY = 0.0;
    TRVFILE_GetParameter(m_hFile, 21, resY);
    *ratio = resY / m_dbMinimumVerticalResolution;
}

// Brings a row to m_dwOutputRowLength and reports the new length through the pointer. A row that
// already fits is copied unchanged, and so is any row when the output length is 0, which also
// avoids the division by it.
void CMultibeamTheFiles::GrtCpy(const BYTE* source, BYTE* destination, DWORD* length)
{
    if (*length == m_dwOutputRowLength || m_dwOutputRowLength == 0) {
        std::memcpy(destination, source, *length);
        return;
    }
    // The fourth argument is the step in source pixels for one output pixel: stretching 900 pixels
    // to 1000 takes a step of 0.9.
    ASM_Zoom(source, destination, static_cast<int>(m_dwOutputRowLength),
             static_cast<double>(*length) / m_dwOutputRowLength, 1);
    *length = m_dwOutputRowLength;
}

// Leaves the finished row in m_pWorkData. 1 means a row with content and 0 an empty or unreadable
// one. An empty row is filled with 255 and has a length, while a failed read gives length 0 and a
// recorded error, so callers have to check the error state to tell them apart.
int CMultibeamTheFiles::ReadOneRow(DWORD row, DWORD* length)
{
    const double start = Seconds();
    const bool grey = IsGreyFile() != 0;
    const DWORD greyLength = m_wRappAnzahl * m_dwFilePixy;
    if (row >= m_dwPixx) {
        TRVERROR_WriteToLOGFile("ReadOneRow wrong RowNr \n");
        // A row number past the end is logged and wrapped into the pattern: row 2300 of a pattern
        // with 1000 rows reads row 300.
        row = m_dwPixx != 0 ? row % m_dwPixx : 0;
    }
    const HTRV source = GetActiveFileHandle();
    // A stored length of 0 marks an empty row of a bit file. It is answered without a read and
    // without touching the cache.
    if (!grey && TRVFILE_GetRowlen(source, row) == 0) {
        *length = m_dwThirdRowLength;
        std::memset(m_pWorkData, 255, *length);
        return 0;
    }
    if (!IsRowInCache(row))
        RefreshCache(row);
    DWORD read = 0;
    const double readStart = Seconds();
    if (!TRVFILE_ReadRow(source, row, *m_pOutput, read)) {
        if (!TRVERROR_IsError()) {
            TRVERROR_WriteToLOGFile("during ReadOneRow error in TRVFILE_ReadRow \n");
            EN8IO_RECORD_ERROR(1021);
        }
        *length = 0;
        return 0;
    }
    m_dbReadRow += Seconds() - readStart;
    ++m_dwReadRows;
    if (grey) {
        AddDeviceGraph(m_pOutputData, read);
        int empty = 0;
        // The test comes after AddDeviceGraph and so judges the row as that call leaves it. The
        // additional check for a read length of 0 protects the modulo further down.
        ASM_SearchEmptyGRT(m_pOutputData, static_cast<int>(read), &empty);
        if (empty || read == 0) {
            *length = greyLength;
            std::memset(m_pWorkData, 255, greyLength);
            return 0;
        }
        const WORD dither = State().setup->wDitherLevel;
        if (dither != 0)
            TRVRST_DitherRowRandom(m_pOutputData, m_pOutputData, read, dither);
        // m_dwVersatz counts output pixels, while the row is still in file pixels, so it is scaled
        // by the ratios of the heights and the resolutions. With equal heights, an output
        // resolution of 100 and a file resolution of 50, an offset of 300 becomes 150. The modulo
        // keeps it inside the row.
        const double shift =
            m_dbFileRappHeight / m_dbRappHeight / m_dbResY * m_dbFileResY * static_cast<double>(m_dwVersatz);
        const DWORD pixels = TruncChecked(std::trunc(shift)) % read;
        // The pattern is rotated first and repeated afterwards, so all m_wRappAnzahl copies carry
        // the same offset.
        ASM_ByteVerdrehen(m_pOutputData, m_pHelp, static_cast<int>(read), static_cast<int>(pixels));
        ASM_ByteAufrapportieren(m_pHelp, m_pWorkData, static_cast<int>(read), m_wRappAnzahl);
        *length = read * m_wRappAnzahl;
        m_dbReadOneRow += Seconds() - start;
        return 1;
    }
    DWORD pixels = m_dwFilePixy;
    // Coding 1 is decoded from the number of bytes read. Other rows hold one bit for a pixel, so
    // their byte count follows from the width: 3001 pixels take 376 bytes.
    if (m_wRowCoding == 1)
        ASM_BitByteCodierungLL(m_pOutputData, m_pWorkData, static_cast<int>(read), 255);
    else
        ASM_BitByteCodierungPX(m_pOutputData, m_pWorkData, static_cast<int>((pixels + 7) / 8), 255);
    ASM_InvertGRTBuffer(m_pWorkData, static_cast<int>(pixels));
    if (m_bZoom) {
        DWORD rowPixels = 0;
        double ratio = 1.0;
        GetZoomParams(&rowPixels, &ratio);
        const double zoomed = std::trunc(rowPixels * ratio);
        const DWORD target = TruncChecked(zoomed);
        // A zoomed row must have at least one pixel and stay below the buffer size. Otherwise the
        // row keeps its original width instead of being cut.
        if (ratio > 0.0 && target != 0 && target < kRowBufferBytes) {
            ASM_Zoom(m_pWorkData, m_pHelp, static_cast<int>(target), 1.0 / ratio, 1);
            std::memcpy(m_pWorkData, m_pHelp, target);
            pixels = target;
        }
    }
    // The row passes from m_pWorkData through m_pHelp and m_pOutputData back to m_pWorkData.
    // m_pOutputData may be overwritten by now because its coded content has already been decoded.
    // The offset is taken modulo the width after zooming, as that is the length being rotated.
    ASM_ByteVerdrehen(m_pWorkData, m_pHelp, static_cast<int>(pixels), static_cast<int>(m_dwVersatz % pixels));
    ASM_ByteAufrapportieren(m_pHelp, m_pOutputData, static_cast<int>(pixels), m_wRappAnzahl);
    DWORD total = pixels * m_wRappAnzahl;
    GrtCpy(m_pOutputData, m_pWorkData, &total);
    *length = total;
    m_dbReadOneRow += Seconds() - start;
    return 1;
}

// Says whether the row has anything to spray and inverts it in place in negative mode, so it must
// run once for a row. setPixels is the count before the inversion: in negative mode a row of 1000
// with all 1000 pixels set gives 0, and one with none set gives 1.
int CMultibeamTheFiles::CountRow(BYTE* destination, DWORD length, DWORD setPixels, int)
{
    if (!IsTickActive())
        m_qwSetPixels += setPixels;
    int result = 0;
    if (!IsNegativeMode())
        result = setPixels > 0 ? 1 : 0;
    else
        result = setPixels < length ? 1 : 0;
    if (IsNegativeMode())
        ASM_InvertGRTBuffer(destination, static_cast<int>(length));
    return result;
}

int CMultibeamTheFiles::CreateFullPatternRow(BYTE* destination, DWORD destinationLength, int inRange)
{
    if (m_pAdvance == nullptr)
        return 0;
    const double start = Seconds();
    const int result = m_pAdvance->CreateFullPatternRow(destination, destinationLength, inRange);
    m_dbCreateRow += Seconds() - start;
    return result;
}

void CMultibeamTheFiles::AdjustValveRow(BYTE*, DWORD) {}

// Fills m_pBlock with one byte for a pixel and one row for a head channel. A return of 0 is a
// failure. A stop at the keyboard only leaves the loop and still returns 1 with a partly filled
// block, which is why EngraveOneFile asks CheckKeyboard again right after the call.
int CMultibeamTheFiles::LoadBlock(int* hasData)
{
    const double start = Seconds();
    *hasData = 0;
    // Channels without a used valve and the padding at the row ends are not written later, so they
    // have to be cleared here or they would carry data of the previous block.
    std::memset(m_pBlock, 0, m_dwBlockSize);
    const DWORD bytesPerRow = GetBytesPerValveRow();
    bool firstInRange = true;
    bool counted = false;
    for (DWORD j = 0; j < m_dwValves; ++j) {
        m_dwCurrentValve = j;
        // Loading a block takes time, so finished blocks are sent in between. Up to 10 valves this
        // happens at each valve. With 64 valves the interval is 64 / 10 = 6, so at valves 0, 6, 12
        // and on to 60.
        if ((m_dwValves < 11 || (m_dwValves >= 10 && j % (m_dwValves / 10) == 0)) && !SprayBlock())
            return 0;
        if (j % 2 == 0 && !CheckKeyboard())
            break;
        // j counts the used valves, position is the head channel behind it. The strategy works
        // with j, the place in the block depends on position.
        const DWORD position = m_adwBonding[j];
        // The strategy is moved on for valves outside the job as well, and before it is asked for
        // the position of this valve.
        CalcNextRow();
        // Signed, because during lead-in and lead-out some valves stand before the first or behind
        // the last output row. Such valves still get a row, but with inRange 0, and they do not
        // count as progress.
        const long long row = m_pAdvance->PositionOfThisValve(j);
        const bool inRange = row >= 0 && row < static_cast<long long>(m_dwTotalOutputRows);
        if (inRange) {
            CalcVersatzNextRow();
            // On a FlexoKOR machine the whole block counts as one row, taken at its last valve. On
            // the others each valve in range adds a row of its own.
            if (!TRVDEVIC_MaschineIstFlexoKOR() || j + 1 == m_dwValves) {
                ++m_dwRowsDoneInFile;
                ++State().run.rowsDone;
            }
            if (m_dwRowsDoneInFile > m_dwTotalOutputRows)
                TRVERROR_WriteToLOGFile(
                    "change your settings of ValveCount,RowsBetweenTwoValves, some rows are overlap \n");
            // The cache is brought to the block's first valid row once. Later rows are refreshed
            // by ReadOneRow only if they are missing.
            if (firstInRange) {
                firstInRange = false;
                if (IsCurrentRowInCache())
                    RefreshCache(m_adwRow[2]);
            }
        }
        BYTE* valveRow = m_pBlock + static_cast<size_t>(position) * bytesPerRow;
        const int result = CreateFullPatternRow(valveRow, bytesPerRow, inRange ? 1 : 0);
        if (TRVERROR_IsError())
            return 0;
        if (TRVDEVIC_MaschineIstFlexoKOR() && m_dwOutputRowLength != 0) {
            // The correction is turned into whole pixels and rotated within the row without its
            // padding. The C++ remainder keeps the sign, so a negative shift is lifted by one row
            // length: -0.05 at a resolution of 100 is -5, which becomes 995 in a row of 1000.
            const double shift = std::trunc(m_adbCorrY[position] * m_dbResY);
            long long pixels = std::isfinite(shift) ? static_cast<long long>(shift) : 0;
            pixels %= static_cast<long long>(m_dwOutputRowLength);
            if (pixels < 0)
                pixels += m_dwOutputRowLength;
            if (pixels != 0) {
                ASM_ByteVerdrehen(valveRow, m_pHelp, static_cast<int>(m_dwOutputRowLength), static_cast<int>(pixels));
                std::memcpy(valveRow, m_pHelp, m_dwOutputRowLength);
            }
        }
        AdjustValveRow(valveRow, j);
        if (result == 1)
            counted = true;
    }
    *hasData = counted || m_bExposureLight == 1 ? 1 : 0;
    m_dbLoadBlock += Seconds() - start;
    return 1;
}

// --- Blocks ---------------------------------------------------------------------------------

int CMultibeamTheFiles::CheckFourChannelLayout(DWORD channels, DWORD bytesPerRow)
{
    // The interleaving below moves 4-byte words of exactly four channels. Another channel count or
    // a row that is no multiple of 4 would read past the rows, so both are refused with an error.
    if (channels != 4 || bytesPerRow % 4 != 0) {
        TRVERROR_WriteToLOGFile(channels != 4 ? "ReorganizeMemoryC Size X must be modulo 4 \n"
                                              : "ReorganizeMemoryC Size Y must be modulo 4 \n");
        EN8IO_RECORD_ERROR(2001);
        return 0;
    }
    return 1;
}

// Turns four rows lying one behind the other into alternating 4-byte words: bytes 0 to 3 of
// channels 0, 1, 2 and 3, then bytes 4 to 7 of each. The target needs room for 4 * bytesPerRow
// bytes and must not overlap the source.
int CMultibeamTheFiles::ReorganizeMemoryC(const BYTE* block, BYTE* target, DWORD channels, DWORD bytesPerRow)
{
    if (!CheckFourChannelLayout(channels, bytesPerRow))
        return 0;
    const BYTE* c0 = block;
    const BYTE* c1 = block + bytesPerRow;
    const BYTE* c2 = block + 2 * static_cast<size_t>(bytesPerRow);
    const BYTE* c3 = block + 3 * static_cast<size_t>(bytesPerRow);
    DWORD k = 0;
#if defined(__SSE2__)
    // Sixteen bytes of each channel at a time: their 4-byte words interleaved by unpacking.
    for (; k + 16 <= bytesPerRow; k += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c0 + k));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c1 + k));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c2 + k));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c3 + k));
        // With a0 to a3 as the words of a, the low halves give a0 b0 a1 b1 and c0 d0 c1 d1.
        // Joining their 64-bit halves yields a0 b0 c0 d0 and then a1 b1 c1 d1, which is the order
        // the plain loop below writes.
        const __m128i abLow = _mm_unpacklo_epi32(a, b);
        const __m128i abHigh = _mm_unpackhi_epi32(a, b);
        const __m128i cdLow = _mm_unpacklo_epi32(c, d);
        const __m128i cdHigh = _mm_unpackhi_epi32(c, d);
        __m128i* out = reinterpret_cast<__m128i*>(target);
        _mm_storeu_si128(out, _mm_unpacklo_epi64(abLow, cdLow));
        _mm_storeu_si128(out + 1, _mm_unpackhi_epi64(abLow, cdLow));
        _mm_storeu_si128(out + 2, _mm_unpacklo_epi64(abHigh, cdHigh));
        _mm_storeu_si128(out + 3, _mm_unpackhi_epi64(abHigh, cdHigh));
        target += 64;
    }
#endif
    // Takes what the 16-byte steps leave over, or the whole row where SSE2 is not available. A row
    // of 1004 bytes has 62 wide steps for 992 bytes and 3 turns here for the last 12.
    for (; k < bytesPerRow; k += 4) {
        std::memcpy(target, c0 + k, 4);
        std::memcpy(target + 4, c1 + k, 4);
        std::memcpy(target + 8, c2 + k, 4);
        std::memcpy(target + 12, c3 + k, 4);
        target += 16;
    }
    return 1;
}

void CMultibeamTheFiles::PrepareBlockData() {}

// Exchanges the two bytes of each 16-bit word in a packed buffer if the card asks for it. A second
// call on the same buffer would undo the first, so RotateBlock calls it once after packing.
void CMultibeamTheFiles::SwabData(DWORD buffer)
{
    if (!TRVDEVIC_BlockSwabNecessary())
        return;
    const double start = Seconds();
    const DWORD bytes = GetBytesPerValveRow();
    DWORD words = 0;
    if (m_dwHeadChannels != 4)
        words = m_dwHeadChannels * bytes / 16;
    else if (IsFlexoKorMode() == 1)
        words = 2 * bytes;
    else
        words = ((m_dwHeadChannels * bytes + 7) / 8 + 1) / 2;
    // The word count is cut to what was allocated, m_dwBitRowSize + 1 bytes, so the exchange
    // cannot run past the end of the buffer.
    if (2ull * words > m_dwBitRowSize + 1ull)
        words = (m_dwBitRowSize + 1) / 2;
    BYTE* data = m_ppBitRows[buffer];
    DWORD w = 0;
#if defined(__SSE2__)
    // Eight words at a time: each 16-bit lane's bytes exchanged by shifts.
    for (; w + 8 <= words; w += 8) {
        __m128i* at = reinterpret_cast<__m128i*>(data + 2 * static_cast<size_t>(w));
        const __m128i v = _mm_loadu_si128(at);
        // Shifting a lane by 8 in both directions and joining the halves turns 0x1234 into 0x3412,
        // as the scalar loop does for the remaining words.
        _mm_storeu_si128(at, _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8)));
    }
#endif
    for (; w < words; ++w) {
        uint16_t word = 0;
        std::memcpy(&word, data + 2 * static_cast<size_t>(w), 2);
        word = static_cast<uint16_t>(word << 8 | word >> 8);
        std::memcpy(data + 2 * static_cast<size_t>(w), &word, 2);
    }
    m_dbSwab += Seconds() - start;
}

// Hands the loaded block over to a buffer from which SprayBlock sends it. An empty block skips the
// conversion but still occupies the buffer, because its steps have to be carried out in order.
void CMultibeamTheFiles::RotateBlock(DWORD buffer, int hasData)
{
    const DWORD bytes = GetBytesPerValveRow();
    if (hasData) {
        PrepareBlockData();
        const double start = Seconds();
        ReorganizeMemoryC(m_pBlock, m_pReorganized, m_dwHeadChannels, bytes);
        m_dbReorg += Seconds() - start;
        ++m_dwReorgs;
        SprayBlock();
    }
    if (m_pbBufferFilled[buffer]) {
        std::string text = win32::Format("Please inform TRV about this counter ActBlock=%ld  LoadBlocks=%ld  DoneBlocks=%ld \n",
                                         static_cast<LONG>(buffer), static_cast<LONG>(m_dwBlocksLoaded),
                                         static_cast<LONG>(m_dwBlocksDone));
        for (DWORD i = 0; i < m_dwBuffers; ++i)
            text += win32::Format("%d,", m_pbBufferFilled[i]);
        MessageBox(nullptr, text.c_str(), "RotateBlock", MB_OK);
        TRVERROR_WriteToLOGFile("RotateBlock() this BitRowBlock is already filled \n");
        // The block in this buffer has not gone out yet: it is written and fired before the
        // buffer takes the next one, so that no block is lost.
        const DWORD start = REALTIME_GetSystemTickCount();
        while (m_pbBufferFilled[buffer]) {
            // The unsigned difference stays right when the tick counter wraps round: from
            // 0xFFFFFFF0 to 0x10 it gives 32.
            if (!SprayBlock() || !CheckKeyboard() || REALTIME_GetSystemTickCount() - start > kDrainLimitMs) {
                EN8IO_RECORD_ERROR_IF_NONE(4694);
                return;
            }
            if (m_pbBufferFilled[buffer])
                REALTIME_Delay(1);
        }
    }
    // Packing starts only after the wait above, since until then the buffer may still hold a block
    // that has to go out.
    if (hasData) {
        if (IsFlexoKorMode() == 1) {
            if (m_dwBitRowSize < 2 * bytes)
                TRVERROR_WriteToLOGFile("in RotateBlock wrong buffer length \n");
            else
                std::memcpy(m_ppBitRows[buffer], m_pReorganized, 2 * bytes);
        } else {
            const double start = Seconds();
            ASM_ByteBitCodierungPX(m_pReorganized, m_ppBitRows[buffer], static_cast<int>(m_dwBlockSize));
            m_dbByteBit += Seconds() - start;
        }
        // This call cannot pick up the half-prepared buffer, because its filled mark is set only
        // after the bytes have been exchanged.
        SprayBlock();
        SwabData(buffer);
    }
    // The steps belong to this block and are stored with it, as m_dwSteps is overwritten for the
    // next one before this block may have been sent.
    m_pdwBufferSteps[buffer] = m_dwSteps;
    ++m_dwBlocksLoaded;
    m_pbBufferFilled[buffer] = 1;
    m_pbBufferHasData[buffer] = hasData;
}

int CMultibeamTheFiles::ExecuteAccumulatedSteps()
{
    // The counter and the request are cleared before the move starts, so the same steps cannot be
    // carried out twice. With an ascent of 0.005, 200 steps advance the head position by 1.0.
    const DWORD steps = m_dwAccumulatedSteps;
    m_dwAccumulatedSteps = 0;
    m_bPendingMove = 0;
    if (steps == 0)
        return 1;
    State().run.headPosition += m_dbSpindleAscent * steps;
    TRVDEVIC_SetFastSMRampPossibleZEB(1);
    return TRVDEVIC_SmMove(static_cast<int>(steps), 1, 1) ? 1 : 0;
}

// Moves the output on by as much as is possible now and is meant to be called again and again. 1
// also means "nothing to do yet", 0 is a failure. The order is fixed: fire the block already
// written, carry out a pending move, then write the next filled buffer.
int CMultibeamTheFiles::SprayBlock()
{
    if (TRVERROR_IsError()) {
        TRVERROR_WriteToLOGFile("FatalError \n");
        return 0;
    }
    if (m_bTriggerPending) {
        // A written block is not fired while the head is still moving. The trigger stays pending
        // for the next call, and no other block can be written before it.
        if (TRVDEVIC_IsHeadMoving())
            return 1;
        if (!TRVDEVIC_HeadReady()) {
            TRVERROR_WriteToLOGFile("SprayBlock(),want to trigger but head not ready\n");
            en8io::ShowStatus(2151);
            while (!TRVDEVIC_HeadReady()) {
                if (!CheckKeyboard()) {
                    en8io::HideStatus();
                    return 0;
                }
                REALTIME_Delay(1);
            }
            en8io::HideStatus();
        }
        const double start = Seconds();
        const BOOL fired = TRVDEVIC_TriggerBlock(m_Pending);
        m_dbTrigger += Seconds() - start;
        ++m_dwTriggers;
        if (!fired)
            return 0;
        // A block with data counts as done when it is fired, not when it is written. rowIndex
        // names the original buffer even if the data came from the spare one, so the right buffer
        // is released.
        ++m_dwBlocksDone;
        m_pbBufferFilled[m_Pending.rowIndex & 0xFFFF] = 0;
        m_bTriggerPending = 0;
    }
    if (m_bPendingMove && TRVDEVIC_IsTurnOffPossible() && !TRVDEVIC_IsHeadMoving()) {
        if (!ExecuteAccumulatedSteps())
            return 0;
    }
    if (!TRVDEVIC_RXA_WriteToBankPossible())
        return 1;
    // The lowest filled buffer is also the oldest: a round fills them in rising order, and
    // EngraveOneFile drains all of them before the next round.
    DWORD b = 0;
    while (b < m_dwBuffers && !m_pbBufferFilled[b])
        ++b;
    if (b >= m_dwBuffers)
        return 1;
    const int hasData = m_pbBufferHasData[b];
    // Steps left over from earlier blocks must be carried out before a block with data, or it
    // would be sprayed at the wrong place. The block stays in its buffer and the next call makes
    // the move.
    if (hasData && m_dwAccumulatedSteps != 0) {
        m_bPendingMove = 1;
        return 1;
    }
    // The first block of a round, with a factor of 4 the blocks 0, 4 and 8, waits until the head
    // stands still.
    if (m_dwAdvanceMode == 0 && m_dwFactor != 0 && m_dwBlocksDone % m_dwFactor == 0) {
        if (TRVDEVIC_IsHeadMoving())
            return 1;
        // Before the first block the second waits to be filled, unless no more blocks come.
        if (m_dwBlocksDone == 0 && m_dwBuffers > 2 && !m_pbBufferFilled[1] && !m_bDraining)
            return 1;
    }
    TQDBlockParams record{};
    record.pending = 0;
    record.data = reinterpret_cast<WORD*>(m_ppBitRows[b]);
    record.pixelsX = m_dwHeadChannels;
    record.lines = GetBytesPerValveRow();
    // Eight pixels share a byte: 1008 lines and 4 channels make 504 bytes.
    record.byteCount = IsFlexoKorMode() == 1 ? 2 * record.lines : (record.lines * m_dwHeadChannels + 7) / 8;
    record.advanceMode = m_dwCardAdvanceType;
    record.rowIndex = b & 0xFFFF;
    record.countFromPixels = IsFlexoKorMode() == 1 ? 0 : 1;
    // In mode 1 the card gets no steps. They are collected and carried out as a separate move
    // after the block has been fired. In the other modes a block with data takes its own steps
    // along, so the head position is advanced here, while those of an empty block are collected.
    // Collected steps reach the head position in ExecuteAccumulatedSteps, so none is counted
    // twice.
    if (m_dwAdvanceMode == 1) {
        record.steps = 0;
        m_dwAccumulatedSteps += m_pdwBufferSteps[b];
        if (hasData && m_dwAccumulatedSteps != 0)
            m_bPendingMove = 1;
    } else if (hasData) {
        record.steps = m_pdwBufferSteps[b];
        State().run.headPosition += m_dbSpindleAscent * record.steps;
    } else {
        m_dwAccumulatedSteps += m_pdwBufferSteps[b];
    }
    SetBlockOffsets(record, b, hasData != 0);
    if (hasData) {
        TRVDEVIC_SetShutterOpen(1);
        m_bSpraying = 1;
        // -1.0 stands for "no empty block since the last one with data".
        m_dbFirstEmptyTime = -1.0;
        const double start = Seconds();
        const BOOL written = TRVDEVIC_WriteBlock(record);
        m_dbWrite += Seconds() - start;
        ++m_dwWrites;
        if (!written)
            return 0;
        // The record is kept until a later call fires it. Its data pointer stays valid, because
        // neither the buffer nor the spare is written again before the trigger.
        m_Pending = record;
        m_Pending.pending = 1;
        m_bTriggerPending = 1;
        return 1;
    }
    if (m_bSpraying) {
        const double now = Seconds();
        // The first empty block only starts the clock. If it came at 10.0, the shutter closes at
        // the first empty block later than 11.0.
        if (m_dbFirstEmptyTime < 0.0) {
            m_dbFirstEmptyTime = now;
        } else if (now - m_dbFirstEmptyTime > kShutterCloseSeconds) {
            TRVDEVIC_SetShutterOpen(0);
            m_bSpraying = 0;
            m_dbFirstEmptyTime = -1.0;
        }
    }
    // An empty block needs no trigger, so it is done at once and its buffer is free again.
    ++m_dwBlocksDone;
    m_pbBufferFilled[b] = 0;
    return 1;
}

// Sets where on the turn a block begins. Normally this is the start position plus
// m_dwThirdRowLength. When the advance time is trimmed, the beginning moves on from block to block
// instead, so the head's advance need not cost a whole turn.
void CMultibeamTheFiles::SetBlockOffsets(TQDBlockParams& record, DWORD buffer, bool written)
{
    const DWORD normal = TruncChecked(std::trunc(m_dbStartY * m_dbResY)) + m_dwThirdRowLength;
    record.plotHeight = normal;
    record.zeroShift = 0;
    const bool trim = m_dbTrimAdvanceTime > 0.0 && m_dwCardAdvanceType == 2 && (m_wMode == 1 || m_wMode == 4);
    if (!trim || !written)
        return;
    const DWORD rowLength = m_dwOutputRowLength;
    const DWORD bytes = GetBytesPerValveRow();
    const CEngraveSetup* setup = State().setup;
    const double speed = State().currentDrumSpeed;
    // An offset of 0 means that no trimmed block came before, so counting begins at the normal
    // position. Otherwise it goes on one row length after the last offset.
    unsigned long long r = m_dwTrimOffset == 0 ? normal : static_cast<unsigned long long>(m_dwTrimOffset) + rowLength;
    // The pixels the drum turns while the head advances.
    const double turned = setup != nullptr && setup->dbUmfang > 0.0 && speed > 0.0
                              ? std::trunc(rowLength / (setup->dbUmfang / speed * 0.001) * m_dbTrimAdvanceTime)
                              : 0.0;
    // One row length passes in one turn. With dbUmfang 1000 and speed 2 the turn takes 0.5, so a
    // row of 100000 and an advance time of 0.01 give 2000 pixels.
    r += TruncChecked(turned);
    if (r < rowLength || bytes == 0) {
        m_dwTrimOffset = 0;
        return;
    }
    record.plotHeight = rowLength;
    // The offset is reduced to one row and raised to the next multiple of 512. With 10008 bytes,
    // 12000 becomes 1992 and then 2048. The loop ends in every case, because on wrapping it meets
    // 0: from 9900 there is no multiple left below 10008, so the result is 0.
    r %= bytes;
    while (r % 512 != 0)
        r = (r + 1) % bytes;
    if (m_dwBlocksDone == 0)
        r = 0;
    m_dwTrimOffset = static_cast<DWORD>(r);
    record.zeroShift = m_dwTrimOffset;
    if (r != 0 && m_dwBuffers > m_dwFactor && buffer < m_dwBuffers && record.byteCount > 0) {
        // The block as fired from the offset: rotated into the spare block-row buffer.
        const unsigned long long shift = (static_cast<unsigned long long>(bytes) - r) * m_dwHeadChannels / 8;
        // The shift is what remains of the row behind the offset, converted into packed bytes:
        // (10008 - 2048) * 4 / 8 = 3980 of 5004. The original buffer stays unchanged, only the
        // record points to the copy.
        BYTE* spare = m_ppBitRows[m_dwFactor];
        ASM_ByteVerdrehen(m_ppBitRows[buffer], spare, static_cast<int>(record.byteCount),
                          static_cast<int>(shift % record.byteCount));
        record.data = reinterpret_cast<WORD*>(spare);
    }
}

int CMultibeamTheFiles::CheckDeviceDuringBlock()
{
    if (TRVERROR_IsError())
        return 0;
    // A device that is not ready or short of ink is only reported, and the file goes on. The error
    // number is read before it is cleared, and it has to be cleared because SprayBlock would
    // otherwise stop at it.
    if (!TRVDEVIC_GetDeviceReady() || !TRVDEVIC_EnoughInk()) {
        const DWORD error = TRVERROR_GetLastError();
        TRVERROR_ClearError();
        en8io::HideStatus();
        en8io::SendToApplication(en8io::kMsgShowMessage, error);
        return 1;
    }
    // A failed heat test or sensor check ends the file, unlike the case above.
    if (!TRVDEVIC_QdxHitzeTest() || !TRVDEVIC_CheckAllSensors()) {
        m_bEndOfFile = 1;
        return 0;
    }
    return 1;
}

void CMultibeamTheFiles::ShowBlockProgress()
{
    if (++m_dwShownBlocks % 10 != 0)
        return;
    char text[120] = {};
    const std::string line = win32::Format("%ld -> %ld, %ld  ", static_cast<LONG>(m_dwBlocksLoaded),
                                           static_cast<LONG>(m_dwBlocksDone), static_cast<LONG>(m_dwAccumulatedSteps));
    // One byte less than the array is copied into a zeroed array, so the text stays terminated
    // even when it is cut.
    std::strncpy(text, line.c_str(), sizeof(text) - 1);
    en8io::ShowStatus(3019, text);
}

void CMultibeamTheFiles::BlockHook() {}

int CMultibeamTheFiles::WriteMultibeamStatistics()
{
    if (!WriteFileStatistics())
        return 0;
    TRVFILE_SetParameter(m_hFile, 24, static_cast<WORD>(m_wMode), 1);
    return 1;
}

int CMultibeamTheFiles::OpenTickFile() { return 1; }
int CMultibeamTheFiles::CloseTickFile() { return 1; }
int CMultibeamTheFiles::CreateTickBuffer() { return 1; }

DWORD CMultibeamTheFiles::GetCurrentRow() { return m_pAdvance != nullptr ? m_pAdvance->GetCurrentRow() : 0; }

double CMultibeamTheFiles::GetScreenStartPos()
{
    const double home = HDWSETUP_GetSetupValue(setting::kDistanceHomeStart);
    const double screen = State().setup->dbScreenPosition;
    TRVERROR_WriteToLOGFile("CMultibeamTheFiles::GetScreenStartPos() %.2lf mm, DistHomeStart %.2lf, ScreenPos %.2lf \n",
                            home + screen, home, screen);
    return home + screen;
}

HTRV CMultibeamTheFiles::GetActiveFileHandle() { return m_hFile; }
int CMultibeamTheFiles::IsTickActive() { return 0; }

void CMultibeamTheFiles::GetExposeGeometry(double* first, double* second)
{
    *first = 1.0;
    *second = 1.0;
}

int CMultibeamTheFiles::MoveHeadMM(double mm, int right)
{
    // A distance of 0 or less counts as already done. This happens with one valve, where the span
    // between the first and last valve is 0. The head position is left to the caller.
    if (!(mm > 0.0) || !std::isfinite(mm))
        return 1;
    TRVDEVIC_SetFastSMRampPossibleZEB(1);
    return TRVDEVIC_GoDefinedDirection(static_cast<WORD>(right ? 1 : 0), mm, 1) ? 1 : 0;
}

void CMultibeamTheFiles::LogTimingStatistics()
{
    struct Line {
        const char* format;
        double value;
        DWORD count;
        bool withCount;
    };
    const Line lines[] = {
        {"Dauer LoadBlockGesamt         Sec: %3.3lf\n", m_dbLoadBlock, 0, false},
        {"Dauer   CreatFullPatternrow   Sec: %3.3lf\n", m_dbCreateRow, 0, false},
        {"Dauer     ReadOneRow          Sec: %3.3lf\n", m_dbReadOneRow, 0, false},
        {"Dauer     TrvfileReadRow      Sec: %3.3lf   cnt %ld \n", m_dbReadRow, m_dwReadRows, true},
        {"Dauer     RasterOneRow        Sec: %3.3lf\n", m_dbRaster, 0, false},
        {"Dauer wReorg        Sec: %3.3lf   cnt %ld \n", m_dbReorg, m_dwReorgs, true},
        {"Dauer wByteBit      Sec: %3.3lf\n", m_dbByteBit, 0, false},
        {"Dauer WriteBlock    Sec: %3.3lf   cnt %ld\n", m_dbWrite, m_dwWrites, true},
        {"Dauer TriggerBlock  Sec: %3.3lf   cnt %ld\n", m_dbTrigger, m_dwTriggers, true},
        {"Dauer SwabData\t   Sec: %3.3lf\n", m_dbSwab, 0, false},
        {"Dauer CheckKeyboard Sec: %3.3lf\n", m_dbKeyboard, 0, false},
    };
    for (const Line& line : lines) {
        // Stages that were not used have a time of 0 and are left out of the log.
        if (line.value == 0.0)
            continue;
        // A format with a second placeholder must get a second argument, so withCount has to match
        // the text of its line.
        if (line.withCount)
            TRVERROR_WriteToLOGFile(line.format, line.value, static_cast<LONG>(line.count));
        else
            TRVERROR_WriteToLOGFile(line.format, line.value);
    }
    const double engrave = Seconds() - m_dbEngStart;
    if (engrave != 0.0) {
        // The rate covers complete blocks, so padding and empty blocks are counted as pixels too.
        const double pixels = static_cast<double>(m_dwBlocksDone) * m_dwBlockSize;
        TRVERROR_WriteToLOGFile(
            "Dauer Eng           Sec: %3.3lf   DoneBlocks %ld     TransmitTime %3.2lf    MegaPixelPerSec Eng %3.2lf\n",
            engrave, static_cast<LONG>(m_dwBlocksDone), m_dbWrite + m_dbTrigger, pixels / engrave * 1e-6);
    }
}

// --- The file -------------------------------------------------------------------------------

int CMultibeamTheFiles::EngraveOneFile()
{
    // From PrepareForEngrave on, the failing exits call GravurBeenden, and once RequestMemory has
    // succeeded they call FreeMemory as well. Without that the next file would be refused, because
    // RequestMemory does not accept an existing block. Failures inside the block loop only set a
    // flag and go through the common ending.
    en8io::LibraryState& state = State();
    if (!TakeRowBuffers())
        return 0;
    SetPauseAfterFile(0);
    // The multi-beam machines output as engravers (the plotting and engraving classes' machine
    // check does not know their group).
    m_wOutputKind = 1;

    // 1.
    m_dbLoadBlock = m_dbCreateRow = m_dbReadOneRow = m_dbReadRow = m_dbRaster = 0.0;
    m_dbReorg = m_dbByteBit = m_dbWrite = m_dbTrigger = m_dbSwab = m_dbKeyboard = 0.0;
    m_dwReadRows = m_dwReorgs = m_dwWrites = m_dwTriggers = 0;
    const bool firstFile = state.run.fileIndex == 0 && state.run.repetition == 0;
    // The mapping is made new for each file before TurnOffValves shifts it, so the shift does not
    // add up over several files.
    CreateBondingTables();
    if (!CheckSetup() || !TurnOffValves() || !InitAdvance())
        return 0;
    const HTRV file = state.setup->hFiles[state.run.fileIndex];
    if (m_bResolutionsToBeSet && state.run.repetition == 0 && !SetXResolutions(file))
        return 0;

    // 2.
    if (!PrepareForEngrave()) {
        if (!TRVERROR_IsError()) {
            EN8IO_RECORD_ERROR(2001);
            TRVERROR_WriteToLOGFile("return FALSE without ErrorMsg \n");
            MessageBox(nullptr, "PrepareForEngrave() stopped without error message ", "CMultibeamTheFiles", MB_OK);
        }
        GravurBeenden();
        return 0;
    }

    // 3.
    const double resM = GetResXForMultibeam();
    // A change between modes 1 and 2 needs no move. A change to or from mode 0 shifts the head by
    // the span of its valves.
    if (!firstFile && m_dwAdvanceMode != m_dwPreviousAdvanceMode &&
        !((m_dwAdvanceMode == 1 && m_dwPreviousAdvanceMode == 2) || (m_dwAdvanceMode == 2 && m_dwPreviousAdvanceMode == 1))) {
        en8io::ShowStatus(3002);
        // The span from the first to the last valve: 4 valves, a factor of 47 and a resolution of
        // 100 give 3 * 47 / 100 = 1.41. The head goes right into mode 0 and left out of it.
        const double mm = (static_cast<double>(m_dwValves) - 1.0) * m_dwFactor / resM;
        const int right = m_dwAdvanceMode == 0 ? 1 : 0;
        if (!MoveHeadMM(mm, right)) {
            GravurBeenden();
            return 0;
        }
        state.run.headPosition += right ? mm : -mm;
        en8io::HideStatus();
    }

    // 4.
    if (!RequestMemory()) {
        GravurBeenden();
        return 0;
    }

    // 5.
    en8io::ShowStatus(3012);
    const double startY = std::trunc(m_dbStartY * m_dbResY);
    if (!TRVDEVIC_GravurVorbereiten(0, 0, 0, 0, m_dwOutputRowLength, 0, 0.0, state.currentDrumSpeed,
                                    TruncChecked(startY) + m_dwThirdRowLength, 0,
                                    static_cast<DWORD>(1 - IsFlexoKorMode())))
        TRVERROR_WriteToLOGFile("Error in RXA_GravurVorbereiten \n");
    if (en8io::IsEmulation() && en8io::IsOutputFileWanted()) {
        const double rows = std::floor(m_dbWidth * m_dbResX + 0.5);
        TRVDEVIC_RXA_OpenTIFFFiles(static_cast<int>(TruncChecked(rows)), static_cast<int>(m_dwOutputRowLength), 1, resM,
                                   m_dbResY);
    }

    // 6.
    CalcNextRowInit();
    // The first three entries of the window are left as they are, and the rest is cleared so that
    // no rows of the previous file remain.
    for (int i = 3; i < kWindow; ++i) {
        m_adwRow[i] = 0;
        m_adwRowLen[i] = 0;
    }
    m_dwRepeatRowLength = m_dwOutputRowLength;
    if (!OpenTickFile()) {
        FreeMemory();
        GravurBeenden();
        return 0;
    }
    EnableReadCache();
    RefreshCache(0);
    // The first filling of the cache may well be slow and would then arm the closing of the
    // shutter. The request is withdrawn here so that the first refresh during spraying runs
    // normally.
    SetTurnOffAtRefresh(0);
    en8io::HideStatus();
    en8io::SetJobState(en8io::kJobRunning);
    // The help buffer is made once and then reused by later files. It must exist before the first
    // LoadBlock, since rows are rotated through it.
    if (m_pHelp == nullptr) {
        m_pHelp = new (std::nothrow) BYTE[kRowBufferBytes];
        m_dwHelpSize = m_pHelp != nullptr ? kRowBufferBytes : 0;
    }
    if (m_pHelp == nullptr) {
        TRVERROR_WriteToLOGFile("CMultibeamTheFiles::EngraveOneFile could not create m_pCbufferHelp \n");
        EN8IO_RECORD_ERROR(5);
        FreeMemory();
        GravurBeenden();
        return 0;
    }
    if (!CreateTickBuffer()) {
        FreeMemory();
        GravurBeenden();
        CloseTickFile();
        return 0;
    }
    m_dwBlocksLoaded = 0;
    m_dwBlocksDone = 0;
    m_bPendingMove = 0;
    m_dwAccumulatedSteps = 0;
    m_bTriggerPending = 0;
    m_bSpraying = 0;
    m_dbFirstEmptyTime = -1.0;
    m_bEndOfFile = 0;
    m_dwShownBlocks = 0;
    m_dbEngStart = Seconds();
    ShowProgress(1, 1.0, 1.0);

    // 7. The block loop. A file cannot need more blocks than its rows and the head's lead-in
    // and lead-out; the bound only guards against a strategy that never ends.
    const unsigned long long blockLimit =
        (static_cast<unsigned long long>(m_dwTotalOutputRows) + 2ull * m_dwValves * m_dwFactor) * 2ull + 16ull;
    bool failed = false;
    int end = 0;
    while (!end && !failed) {
        // One round loads up to m_dwFactor blocks, one for each buffer except the spare, and sends
        // some of them on the way. The rest is drained below before the next round begins.
        for (DWORD i = 0; i < m_dwFactor; ++i) {
            int hasData = 0;
            if (!LoadBlock(&hasData) || !CheckKeyboard() || !SprayBlock() || !CheckKeyboard()) {
                failed = true;
                break;
            }
            CalcSteps();
            RotateBlock(i, hasData);
            if (TRVERROR_IsError() || !SprayBlock()) {
                failed = true;
                break;
            }
            ShowProgress(0, 1.0, 1.0);
            ShowBlockProgress();
            if (!CheckKeyboard() || !CheckDeviceDuringBlock()) {
                failed = true;
                break;
            }
            // A return of 0 ends the round early. The blocks loaded so far are still sent, because
            // the drain below follows in any case.
            if (!m_pAdvance->CheckGravEndAdvance(&end))
                break;
        }
        if (failed)
            break;
        m_pAdvance->CheckGravEndBlock(&end);
        m_pAdvance->CheckGravEndAdvance(&end);
        // With 10000 rows, 4 valves and a factor of 47 the bound is (10000 + 376) * 2 + 16 = 20768
        // blocks.
        if (m_dwBlocksLoaded > blockLimit) {
            TRVERROR_WriteToLOGFile("CMultibeamTheFiles::EngraveOneFile no end of file after %ld blocks \n",
                                    static_cast<LONG>(m_dwBlocksLoaded));
            EN8IO_RECORD_ERROR_IF_NONE(2001);
            failed = true;
            break;
        }
        // Tells SprayBlock that no further block comes in this round. Otherwise the very first
        // block in mode 0 could wait for a second buffer that is not going to be filled.
        m_bDraining = 1;
        DWORD lastProgress = REALTIME_GetSystemTickCount();
        DWORD lastDone = m_dwBlocksDone;
        while (m_dwBlocksLoaded != m_dwBlocksDone) {
            ShowProgress(0, 1.0, 1.0);
            if (!CheckKeyboard() || !SprayBlock() || !CheckDeviceDuringBlock()) {
                failed = true;
                break;
            }
            // Each finished block restarts the time limit, so it measures a standstill and not the
            // length of the whole drain.
            if (m_dwBlocksDone != lastDone) {
                lastDone = m_dwBlocksDone;
                lastProgress = REALTIME_GetSystemTickCount();
            } else if (REALTIME_GetSystemTickCount() - lastProgress > kDrainLimitMs) {
                TRVERROR_WriteToLOGFile("CMultibeamTheFiles::EngraveOneFile blocks not fired \n");
                EN8IO_RECORD_ERROR_IF_NONE(4694);
                failed = true;
                break;
            } else {
                REALTIME_Delay(1);
            }
        }
        m_bDraining = 0;
        if (failed)
            break;
        // Empty blocks at the end leave collected steps that no later block would trigger. They
        // are carried out here once the card is free, the head stands still and turning off is
        // possible, so the head ends where the next file expects it.
        if (end && m_dwAccumulatedSteps != 0) {
            while (!TRVDEVIC_RXA_WriteToBankPossible() || TRVDEVIC_IsHeadMoving() || !TRVDEVIC_IsTurnOffPossible()) {
                if (!CheckKeyboard()) {
                    failed = true;
                    break;
                }
                REALTIME_Delay(1);
            }
            if (failed)
                break;
            en8io::ShowStatus(4518);
            if (!ExecuteAccumulatedSteps() || !TRVDEVIC_WaitForMoveReady(1, 1)) {
                failed = true;
                break;
            }
            en8io::HideStatus();
        }
        if (!m_pAdvance->FinishFile(end))
            failed = true;
    }

    // 8.
    if (!TRVERROR_IsError() && m_dwAccumulatedSteps != 0)
        TRVERROR_WriteToLOGFile("not all steps are done \n");
    // Spraying and moving must have ended before the output is closed. These waits also run after
    // a failure, since the loop may have been left with the head still in motion.
    TRVDEVIC_WaitForTurnOffPossible();
    TRVDEVIC_WaitForMoveReady(1, 0);
    TRVDEVIC_RXA_CloseTIFFFiles(0);
    en8io::HideStatus();
    m_dbEndTime = Seconds();
    // The statistics go into the file only after a complete run, while the timing log below is
    // written either way.
    if (!failed)
        WriteMultibeamStatistics();
    ShowProgress(1, 1.0, 1.0);
    GravurBeenden();
    CloseTickFile();
    LogTimingStatistics();
    TRVERROR_WriteToLOGFile("Headpos %3.2lf mm steps %ld  \n", state.run.headPosition, static_cast<LONG>(m_dwStepsTotal));
    FreeMemory();
    // An error recorded during the closing steps also makes the file count as failed, even if the
    // block loop itself ended normally.
    if (failed || TRVERROR_IsError())
        return 0;
    TRVERROR_WriteToLOGFile("EngraveOneFile CORRECT finished \n\n");
    return 1;
}
