// CEngTheFiles: construction, the simple virtual operations, the operator's keys, and the
// per-file pipeline (PrepareForEngrave, EngraveOneFile with its row loop and jumps, the end of a
// file and its statistics). The row machinery is in EngTheFilesRows.cpp.
#include "Station/en8io/EngTheFiles.h"

#include <cmath>

#include "Station/StationUIBase/INIData.h"
#include "Station/TrvFle32/TrvFle32.h"
#include "Station/TrvFle32/buffer/Buffer.h"
#include "Station/en8io/detail/LibraryState.h"
#include "Station/hwconf32/Hwconf32.h"
#include "Station/trverr32/Trverr32.h"
#include "platform/helpkit/HelpKit32.h"
#include "platform/ports/Rtime32.h"
#include "platform/win32/Clock.h"

using en8io::State;

namespace {

// Setup store entries the job reads.
constexpr int kSetupJumpOverEmptyAtOnce = 32;
constexpr int kSetupEmptyToFullCylindrical = 36;
constexpr int kSetupMaximumFireFrequency = 37;

// The right stop: with the right support wheel at the back the head may travel this far.
constexpr double kRightStopMM = 68.0;
// Pause loop: the time between two message pumps.
constexpr DWORD kPausePumpMs = 20;

}  // namespace

CEngTheFiles::CEngTheFiles()
{
    TRVERROR_WriteToLOGFile("Konstruktor CEngTheFiles  \n");
    m_pLookAhead = new CBuffer(kRowBufferBytes);
    m_pLookAheadData = m_pLookAhead->IsValid() ? m_pLookAhead->GetData() : nullptr;

    // The block's defaults before any file.
    m_SonFly.dwInputLength = 1;
    m_SonFly.dwRows = 1;
    m_SonFly.dwOutputLength = 1;
    m_SonFly.dbCircumference = 0.1;
    m_SonFly.dbWidth = 0.1;
    m_SonFly.dbOffsetPerRepeat = 0.0;
    m_SonFly.dwOne = 1;
    m_SonFly.dbSpindleAscent = 2.5;
    m_SonFly.dbResX = 5.0;
    m_SonFly.dbResY = 5.0;
    m_SonFly.dbAngle = 30.0;
    m_SonFly.dbRuling = 27.0;
    m_SonFly.wRasterKind = 1;
    m_SonFly.wLevel = 127;
    m_SonFly.wCombinedRow = 1;
    m_SonFly.pszDotPath = m_szRasterPath;

    m_dbMaxFireFrequency = HDWSETUP_GetSetupValue(kSetupMaximumFireFrequency);
    if (m_dbMaxFireFrequency == 0.0) {
        m_dbMaxFireFrequency = 12000.0;
        HDWSETUP_SetSetupValue(kSetupMaximumFireFrequency, m_dbMaxFireFrequency);
    }
}

CEngTheFiles::~CEngTheFiles()
{
    en8io::CloseStatusWindow();
    delete m_pLookAhead;
    TRVERROR_WriteToLOGFile("Destruktor CEngTheFiles  \n");
}

// The simple operations of the base class; the later job classes override them.
int CEngTheFiles::CheckPLLPulseFrequence() { return 1; }
WORD CEngTheFiles::GetValveCount() { return 1; }
int CEngTheFiles::IsByteOutput() { return 0; }
double CEngTheFiles::GetResXForMultibeam() { return 0.0; }
double CEngTheFiles::GetResXForAdvance() { return m_dbResX; }
void CEngTheFiles::SetZoom(int) {}
DWORD CEngTheFiles::GetDefaultReadCacheKB() { return 100; }
int CEngTheFiles::ScaleParameters() { return 1; }
int CEngTheFiles::CheckCooling() { return 1; }
int CEngTheFiles::CheckValveCount() { return 1; }
int CEngTheFiles::ShotPowerringe(TRVRingTestRecord*) { return 1; }
int CEngTheFiles::MoveToFileStartXPosition() { return 1; }
int CEngTheFiles::GetFilmTakeOffFlag() { return 0; }
int CEngTheFiles::SetHeadParkPosition(int) { return 1; }
int CEngTheFiles::Expose() { return 1; }
int CEngTheFiles::GetExposureLightFlag() { return 0; }
void CEngTheFiles::EvaluateSetup() {}
int CEngTheFiles::IsFlexoKorMode() { return 0; }
int CEngTheFiles::SetExposerResolutions() { return 1; }
int CEngTheFiles::GetPauseAfterFile() { return State().pauseAfterFile ? 1 : 0; }
void CEngTheFiles::SetPauseAfterFile(int pause) { State().pauseAfterFile = pause != 0; }
void CEngTheFiles::PlotSetup() {}

double CEngTheFiles::Seconds() const { return REALTIME_GetSystemTickCount() * 0.001; }

int CEngTheFiles::IsGreyFile() const { return m_dwFileType != 0 && m_dwFileType != 5 && m_dwFileType != 17; }

int CEngTheFiles::CheckKeyboard()
{
    HELPER_CheckForMessage();
    // The operator's pause holds the job here until 'C' or 'S' (an error ends the wait).
    while (State().jobState == en8io::kJobPaused && !TRVERROR_IsError()) {
        ::Sleep(kPausePumpMs);
        HELPER_CheckForMessage();
    }
    if (TRVERROR_IsError()) {
        TRVERROR_WriteToLOGFile("in CEngTheFiles CheckKeyboard aborted. IsError is TRUE.\n");
        return 0;
    }
    return 1;
}

int CEngTheFiles::CheckMaschinenType()
{
    const LONG group = TRVDEVIC_GetMaschinenGruppe();
    if (group == 1) {
        TRVERROR_WriteToLOGFile("CheckMaschinenType: plotter \n");
        m_wOutputKind = 0;
        return 1;
    }
    if (group == 2 || group == 3) {
        TRVERROR_WriteToLOGFile("CheckMaschinenType: engraver/exposer \n");
        m_wOutputKind = 1;
        m_bJumpOverEmptyAtOnce = static_cast<int>(std::trunc(HDWSETUP_GetSetupValue(kSetupJumpOverEmptyAtOnce))) == 1;
        m_bEmptyToFullCylindrical =
            static_cast<int>(std::trunc(HDWSETUP_GetSetupValue(kSetupEmptyToFullCylindrical))) == 1;
        return 1;
    }
    TRVERROR_WriteToLOGFile("wrong maschinen type for plot/engrave");
    EN8IO_RECORD_ERROR(2008);
    return 0;
}

int CEngTheFiles::PrepareForEngrave()
{
    en8io::LibraryState& state = State();
    CEngraveSetup& setup = *state.setup;
    const DWORD index = State().run.fileIndex;
    m_hFile = index < kMaxEngraveFiles ? setup.hFiles[index] : nullptr;
    if (m_hFile == nullptr) {
        EN8IO_RECORD_ERROR(2107);
        return 0;
    }
    TRVDEVIC_GetDeviceReady();
    m_dwEmptyRowBeforeRaster = 0;
    m_dwEmptyRowAfterRaster = 0;
    m_dwEmptyRowSEP = 0;
    m_dwSEPRowWithWrongRowlenInfo = 0;

    if (!SetLokalVariablen()) {
        TRVERROR_WriteToLOGFile("Error in SetLokalVariablen() \n");
        return 0;
    }

    if (!CheckKeyboard() || !SetLaserPower())
        return 0;
    if (GetFilmTakeOffFlag() == 1)
        TRVDEVIC_FilmTakeOff(7);
    if (!MoveToFileStartXPosition())
        return 0;
    TRVDEVIC_SetIPGPulses(m_dwOutputRowLength);

    en8io::HideStatus();
    if (!CheckKeyboard())
        return 0;
    en8io::SetJobState(en8io::kJobPreparing);
    if (!ScreenPressureOn())
        return 0;

    if (TRVDEVIC_GetMaschinenType() == 42) {
        DWORD buttons[16] = {};
        if (!TRVDEVIC_GetButtonLED(buttons, 16) || buttons[11] != 0) {
            TRVDEVIC_BLQ_ZEB_SetCalibParamOnlyForGUI(setup.dbUmfang, setup.dbCalibParameter,
                                                     static_cast<LONG>(setup.dwCalibValue), setup.dbPlateThickness);
            const CINIData distance("OPHEAD", "Distance", "100");
            const double value = distance.GetDouble();
            const DWORD position = std::isfinite(value) && value > 0.0 && value < 4294967295.0
                                       ? static_cast<DWORD>(value)
                                       : 0;
            if (!TRVDEVIC_SetRapportPosEx(0, position)) {
                TRVERROR_WriteToLOGFile("Error in TRVDEVIC_SetRapportPosEx \n");
                return 0;
            }
        }
    } else if (!SetFokus(m_dbFocus)) {
        TRVERROR_WriteToLOGFile("Error in SetFokus \n");
        return 0;
    }

    PlotSetup();

    TRVDEVIC_SetCheckMoveToEngPosPossible(0);
    if (!CheckKeyboard())
        return 0;

    if (state.currentDrumSpeed != state.lastDrumSpeed) {
        en8io::HideStatus();
        if (!TRVDEVIC_StartingUp(state.currentDrumSpeed, state.lastDrumSpeed, setup.dbUmfang))
            return 0;
        state.lastDrumSpeed = state.currentDrumSpeed;
    }
    const WORD type = TRVDEVIC_GetMaschinenType();
    if (type == 38 || type == 40)
        TRVDEVIC_SetLaserPowerOn(1);
    return TRVERROR_IsError() ? 0 : 1;
}

int CEngTheFiles::IsJumpOverDue(DWORD pendingSteps, double seconds)
{
    if (m_bJumpOverEmptyAtOnce)
        return 0;
    const bool exposer = TRVDEVIC_MaschineIstBelichter() != 0;
    const double limitSeconds = exposer ? 3.0 : 10.0;
    const double limitMM = exposer ? 5.0 : 25.0;
    return seconds > limitSeconds || m_dbSpindleAscent * pendingSteps > limitMM;
}

int CEngTheFiles::JumpPendingSteps()
{
    if (m_dwPendingSteps == 0)
        return 1;
    const DWORD steps = m_dwPendingSteps;
    m_dwPendingSteps = 0;
    if (!TRVDEVIC_RXA_DoOneRow(reinterpret_cast<WORD*>(m_pOutputData), 1, 3, static_cast<int>(steps), 0)) {
        GravurBeenden();
        TRVERROR_WriteToLOGFile("Error in RXA_DoOneRow by jump over empty rows \n");
        return 0;
    }
    return 1;
}

int CEngTheFiles::TakeRowBuffers()
{
    const en8io::LibraryState& state = State();
    m_pOutput = state.outputRow;
    m_pWork = state.workRow;
    m_pOutputData = m_pOutput ? m_pOutput->GetData() : nullptr;
    m_pWorkData = m_pWork ? m_pWork->GetData() : nullptr;
    if (m_pOutputData == nullptr || m_pWorkData == nullptr || m_pLookAheadData == nullptr) {
        EN8IO_RECORD_ERROR_IF_NONE(5);
        return 0;
    }
    return 1;
}

int CEngTheFiles::EngraveOneFile()
{
    en8io::LibraryState& state = State();
    if (!TakeRowBuffers())
        return 0;

    // 1.
    SetPauseAfterFile(0);
    if (!CheckMaschinenType())
        return 0;
    // 2.
    if (!PrepareForEngrave()) {
        GravurBeenden();
        return 0;
    }
    // 3.
    en8io::ShowStatus(3012);
    const double startY = m_dbStartY * m_dbResY;
    const WORD startOffset = std::isfinite(startY) && startY > 0.0 && startY < 65536.0 ? static_cast<WORD>(startY) : 0;
    if (!TRVDEVIC_GravurVorbereiten(m_wOutputKind, m_wRowCoding, static_cast<WORD>(m_bSpiral),
                                    static_cast<WORD>(m_bNegative), m_dwOutputRowLength, m_dwRepeatRowLength,
                                    m_dbPulse * 1e-6, state.currentDrumSpeed, m_dwThirdRowLength, startOffset, 0)) {
        GravurBeenden();
        return 0;
    }
    // 4.
    CalcNextRowInit();
    if (TRVERROR_IsError()) {
        GravurBeenden();
        return 0;
    }
    // 5.
    EnableReadCache();
    RefreshCache(0);
    SetTurnOffAtRefresh(0);
    if (en8io::IsOutputFileWanted()) {
        TRVERROR_WriteToLOGFile("Output File already exist \n");
        // The emulated board writes the file's rows into a TIFF of its own.
        if (en8io::IsEmulation()) {
            const int copies = IsGreyFile() ? 1 : m_wRappAnzahl;
            TRVDEVIC_RXA_OpenTIFFFiles(static_cast<int>(m_dwTotalOutputRows), static_cast<int>(m_dwRepeatRowLength),
                                       copies, m_dbResX, m_dbResY);
        }
    }
    // 6.
    if (!InitHardwareCounter(m_wRowCoding, 1)) {
        GravurBeenden();
        return 0;
    }
    en8io::ShowStatus(3014);
    TRVDEVIC_SetShutterOpen(1);
    en8io::HideStatus();
    ShowProgress(1, 1.0, 1.0);
    en8io::SetJobState(en8io::kJobRunning);
    m_dwPendingSteps = 0;
    m_dbJumpStartTime = 0.0;
    en8io::RunTotals& run = state.run;
    m_dbHeadStartPosition = run.headPosition;
    const double headAtFileStart = run.headPosition;
    m_dbStartTime = Seconds();

    // 7. The row loop.
    double now = m_dbStartTime;
    bool last = m_dwTotalOutputRows == 0;
    while (!last) {
        if (!CheckKeyboard()) {
            GravurBeenden();
            return 0;
        }
        CalcSteps();
        CalcNextRow();
        const WORD mode = GetNextRow();
        if (TRVERROR_IsError()) {
            GravurBeenden();
            return 0;
        }
        if (mode == 3) {
            if (m_dwPendingSteps == 0) {
                now = Seconds();
                m_dbJumpStartTime = now;
            } else if (m_dwRowsDoneInFile % 10 == 0) {
                now = Seconds();
            }
            m_dwPendingSteps += m_dwSteps;
            if (IsJumpOverDue(m_dwPendingSteps, now - m_dbJumpStartTime) && !JumpPendingSteps())
                return 0;
            ShowProgress(0, 25.0, 10.0);
        } else {
            ShowProgress(0, 1.0, 1.0);
        }

        // e. The head and the right stop. The position is taken from the rows of the file, so
        // that no rounding builds up over a long file.
        run.headPosition = headAtFileStart + m_dwRowsDoneInFile / m_dbResX;
        if (TRVDEVIC_RechtesStuetzRadHinten() == 1) {
            if (run.headPosition - m_dbHeadStartPosition > kRightStopMM) {
                EN8IO_RECORD_ERROR(2000);
                GravurBeenden();
                return 0;
            }
        } else {
            m_dbHeadStartPosition = run.headPosition;
        }
        if (m_dwRowsDoneInFile >= m_dwTotalOutputRows)
            last = true;

        // f. The device checks.
        const bool ready = TRVDEVIC_GetDeviceReady() && TRVDEVIC_FilmTakeOffMode(m_dwRowsDoneInFile) &&
                           (m_dwRowsDoneInFile % 20 != 0 || CheckCooling());
        if (ready) {
            if (!TRVDEVIC_QdxHitzeTest() || !TRVDEVIC_CheckAllSensors())
                last = true;
        } else {
            const DWORD error = TRVERROR_GetLastError();
            TRVERROR_ClearError();
            TRVDEVIC_WaitForTurnOffPossible();
            en8io::SendToApplication(en8io::kMsgShowMessage, error);
        }

        // g.
        if (mode == 3)
            continue;
        if (m_dwRowLength == 0) {
            TRVERROR_WriteToLOGFile("internal Error: rowlength zero Row: %ld \n", static_cast<LONG>(m_adwRow[2]));
            EN8IO_RECORD_ERROR(2001);
            GravurBeenden();
            return 0;
        }
        // h.
        if (!JumpPendingSteps())
            return 0;
        if (state.jobState == en8io::kJobPaused) {
            TRVERROR_WriteToLOGFile("Pause before DonOneRow \n");
            if (!CheckKeyboard()) {
                GravurBeenden();
                return 0;
            }
        }
        // i. An odd row goes out with a zero pad byte (the run-length rows rely on it).
        if (m_dwRowLength & 1)
            m_pOutputData[m_dwRowLength] = 0;
        const WORD offset = IsGreyFile() ? 0 : static_cast<WORD>(m_dwVersatz & 0xFFFF);
        if (!TRVDEVIC_RXA_DoOneRow(reinterpret_cast<WORD*>(m_pOutputData), static_cast<int>((m_dwRowLength + 1) / 2),
                                   mode, static_cast<int>(m_dwSteps), offset)) {
            TRVERROR_WriteToLOGFile("Error in RXA_DoOneRow by do a full row \n");
            GravurBeenden();
            return 0;
        }
        ++m_dwRowsWritten;
    }

    // 8.
    m_dbEndTime = Seconds();
    TRVDEVIC_RXA_CloseTIFFFiles(0);
    TRVDEVIC_WaitForTurnOffPossible();
    if (!m_bSpiral && !JumpPendingSteps())
        return 0;
    m_dwPendingSteps = 0;
    WriteFileStatistics();
    GravurBeenden();
    ShowProgress(1, 1.0, 1.0);
    WriteStatisticsLines();
    if (TRVERROR_IsError())
        return 0;
    TRVERROR_WriteToLOGFile("EngraveOneFile CORRECT finished \n\n");
    return 1;
}

void CEngTheFiles::WriteStatisticsLines()
{
    TRVERROR_WriteToLOGFile("DebugInfos \n");
    TRVERROR_WriteToLOGFile("%ld rows %ld steps \n", static_cast<LONG>(m_dwRowsDoneInFile),
                            static_cast<LONG>(m_dwStepsTotal));
    TRVERROR_WriteToLOGFile("dwEmptyRowBeforeRaster %ld \n", static_cast<LONG>(m_dwEmptyRowBeforeRaster));
    TRVERROR_WriteToLOGFile("dwEmptyRowAfterRaster  %ld \n", static_cast<LONG>(m_dwEmptyRowAfterRaster));
    TRVERROR_WriteToLOGFile("dwEmptyRowSEP          %ld \n", static_cast<LONG>(m_dwEmptyRowSEP));
    if (m_dwSEPRowWithWrongRowlenInfo != 0)
        TRVERROR_WriteToLOGFile("dwSEPRowWithWrongRowlenInfo %ld \n", static_cast<LONG>(m_dwSEPRowWithWrongRowlenInfo));
    TRVERROR_WriteToLOGFile("time for one file      %3.2lf \n", m_dbEndTime - m_dbStartTime);
}

void CEngTheFiles::ShowProgress(int reset, double stepMM, double stepPercent)
{
    const en8io::RunTotals& run = State().run;
    bool report = false;
    if (reset) {
        m_dbLastReportedPosition = run.headPosition;
        m_dwLastReportedPercent = 0;
        report = true;
    } else if (run.headPosition - m_dbLastReportedPosition >= stepMM) {
        m_dbLastReportedPosition = run.headPosition;
        report = true;
    } else if (run.totalRows != 0) {
        const DWORD percent = static_cast<DWORD>(static_cast<double>(run.rowsDone) / run.totalRows * 100.0);
        if (percent >= m_dwLastReportedPercent + stepPercent) {
            m_dwLastReportedPercent = percent;
            report = true;
        }
    }
    if (report) {
        en8io::SendToApplication(en8io::kMsgHeadPosition, run.headPosition);
        en8io::SendToApplication(en8io::kMsgRowsDone, run.rowsDone);
    }
}

int CEngTheFiles::WriteFileStatistics()
{
    if (TRVERROR_IsError() || !IncrementOutputCounter())
        return 0;
    double openArea = 0.0;
    if (m_dwOutputRowLength != 0 && m_dwRowsDoneInFile != 0)
        openArea = static_cast<double>(m_qwSetPixels) / m_dwOutputRowLength / m_dwRowsDoneInFile * 100.0;
    const WORD valid = 1;
    TRVFILE_SetParameter(m_hFile, 11, openArea, valid);
    TRVERROR_WriteToLOGFile("open Area %2.2lf   x=%ld y=%ld set=%ld  \n", openArea,
                            static_cast<LONG>(m_dwRowsDoneInFile), static_cast<LONG>(m_dwPixy),
                            static_cast<LONG>(m_qwSetPixels & 0xFFFFFFFFu));
    return WriteSpeedToFile();
}

void CEngTheFiles::GravurBeenden()
{
    TRVERROR_WriteToLOGFile("GravurBeenden(): engrave/plot finished \n");
    TRVDEVIC_FilmTakeOff(4);
    TRVDEVIC_FilmTakeOff(8);
    TRVDEVIC_SetShutterOpen(0);
    TRVDEVIC_SetSMAutoMan(0);
    TRVRST_CloseRasterEngine();
    m_bRasterOpen = 0;
    en8io::CloseStatusWindow();
    if (m_hFile != nullptr) {
        TRVFILE_EnableReadCache(m_hFile, 0, 1);
        char name[1025] = {};
        TRVFILE_GetParameter(m_hFile, 1, name);
        en8io::ShowStatus(4658, name);
        TRVERROR_WriteToLOGFile("FreeImage mit %s \n", name);
        TRVFILE_FreeImage(m_hFile);
        en8io::HideStatus();
        m_hFile = nullptr;
    }
}
