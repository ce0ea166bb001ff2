// The output run over all files and repetitions, and the manual exposure.
#include <cmath>

#include "Station/TrvDevice/TrvDev32.h"
#include "Station/TrvFle32/TrvFle32.h"
#include "Station/en8io/EngTheFiles.h"
#include "Station/en8io/TrvEn8io.h"
#include "Station/en8io/detail/JobFactory.h"
#include "Station/en8io/detail/LibraryState.h"
#include "Station/hwconf32/Hwconf32.h"
#include "Station/trverr32/Trverr32.h"
#include "platform/trvutils/Trvuti32.h"

using namespace en8io;

namespace {

constexpr int kSetupCalibrateRepCount = 34;
constexpr WORD kTypeKor9000Rapport = 41;
constexpr WORD kTypeButtonPanel = 42;

// The record's files must be there before the machine moves: a count of 0 or above 25 is
// refused with 2109, an empty entry with 2107.
bool FilesAreUsable(const CEngraveSetup& setup)
{
    if (setup.wFileCount == 0 || setup.wFileCount > kMaxEngraveFiles) {
        TRVERROR_WriteToLOGFile("wrong number of files %d in CEngraveSetup \n", static_cast<int>(setup.wFileCount));
        EN8IO_RECORD_ERROR(2109);
        return false;
    }
    for (WORD i = 0; i < setup.wFileCount; ++i) {
        if (setup.hFiles[i] == nullptr) {
            TRVERROR_WriteToLOGFile("file %d in CEngraveSetup is empty \n", static_cast<int>(i));
            EN8IO_RECORD_ERROR(2107);
            return false;
        }
    }
    return true;
}

// The repetitions of the run from setup value 34; 0 is written back as 1 and used as 1. A value
// that is no usable count (negative, not finite, beyond the 16-bit repetition index) is used as
// 1 and left as it is.
DWORD Repetitions()
{
    const double value = HDWSETUP_GetSetupValue(kSetupCalibrateRepCount);
    if (!std::isfinite(value) || value < 0.0 || value >= 65536.0)
        return 1;
    const DWORD repetitions = static_cast<DWORD>(value);
    if (repetitions == 0) {
        HDWSETUP_SetSetupValue(kSetupCalibrateRepCount, 1.0);
        return 1;
    }
    return repetitions;
}

// Output rows of one file: round-half-up(width × resolution X); a value that is not a usable
// count gives 0 (the file itself refuses it when it is prepared).
DWORD RowsOfFile(HTRV file, bool plotter)
{
    double width = 0.0;
    double resolution = 0.0;
    TRVFILE_GetParameter(file, plotter ? 39 : 23, width);
    TRVFILE_GetParameter(file, plotter ? 37 : 20, resolution);
    const double rows = std::floor(width * resolution + 0.5);
    if (!std::isfinite(rows) || rows <= 0.0 || rows > 4294967295.0)
        return 0;
    return static_cast<DWORD>(rows);
}

double WidthOfFile(HTRV file, bool plotter)
{
    double width = 0.0;
    TRVFILE_GetParameter(file, plotter ? 39 : 23, width);
    return std::isfinite(width) ? width : 0.0;
}

// Step 13's repeat position: on type 42 only when its button state does not say it is there.
bool RepeatPositionWanted()
{
    if (TRVDEVIC_GetMaschinenType() != kTypeButtonPanel)
        return true;
    DWORD states[16] = {};
    return TRVDEVIC_GetButtonLED(states, 16) == 0 || states[11] != 0;
}

// Steps 6 to 15 of the run, on the created job object; the result of the output.
int PrepareAndOutput(CEngTheFiles& job, const CEngraveSetup& setup, DWORD repetitions)
{
    SetJobState(kJobPreparing);
    if (TRVDEVIC_GetMaschinenType() == kTypeKor9000Rapport && TRVDEVIC_SetRapportPos(1) == 0) {
        TRVERROR_WriteToLOGFile("Error in TRVDEVIC_SetRapportPosEx \n");
        return 0;
    }

    // The job's totals.
    const bool plotter = TRVDEVIC_MaschineIstPlotter() != 0;
    job.m_wRepetition = 0;
    job.m_wCurrentFile = 0;
    job.m_dbHeadPosition = 0.0;
    job.m_dwRowsDoneInJob = 0;
    DWORD totalRows = 0;
    double totalWidth = 0.0;
    for (WORD i = 0; i < setup.wFileCount; ++i) {
        totalRows += RowsOfFile(setup.hFiles[i], plotter);
        totalWidth += WidthOfFile(setup.hFiles[i], plotter);
    }
    job.m_dwTotalRowsOfJob = totalRows * repetitions;
    job.m_dbTotalWidth = totalWidth;
    SendToApplication(kMsgFileIndex, 0.0);
    job.EvaluateSetup();
    if (TRVERROR_IsError() != 0)
        return 0;

    // The head to its working position.
    if (job.SetHeadParkPosition(1) == 0 || TRVDEVIC_GetDeviceReady() == 0)
        return 0;
    if (TRVDEVIC_HeadReady() == 0) {
        EN8IO_RECORD_ERROR(2151);
        return 0;
    }
    if (TRVDEVIC_EnoughInk() == 0 || TRVDEVIC_IsFixingClampClosed() == 0)
        return 0;
    if (repetitions != 1)
        job.SaveCalibrationValue(1);

    int result = 1;
    if (setup.dwKeepPosition == 0) {
        if (RepeatPositionWanted() && TRVDEVIC_SetRapportPos(1) == 0) {
            TRVERROR_WriteToLOGFile("Error in TRVDEVIC_SetRapportPosEx \n");
            return 0;
        }
        ShowStatus(3000);
        result = TRVDEVIC_GoHome() != 0 ? job.MoveToEngStartXPosition() : 0;
    }
    if (result == 1 && job.GetExposureLightFlag() == 1)
        result = TRVDEVIC_SetExpoLight(1);
    if (result != 1)
        return result;

    SendToApplication(kMsgTotalRows, static_cast<double>(job.m_dwTotalRowsOfJob));
    for (DWORD repetition = 0; repetition < repetitions && result == 1; ++repetition) {
        job.m_wRepetition = static_cast<WORD>(repetition);
        for (WORD file = 0; file < setup.wFileCount; ++file) {
            job.m_wCurrentFile = file;
            SendToApplication(kMsgFileIndex, static_cast<double>(file));
            result = job.EngraveOneFile();
            if (result != 1)
                break;
            // The operator asked to stand after this file: the next one starts only after a
            // continue (or ends with the stop).
            if (job.GetPauseAfterFile() != 0) {
                TRVEN8IO_UserAction('P');
                if (job.CheckKeyboard() == 0) {
                    result = 0;
                    break;
                }
            }
        }
        if (result == 1)
            job.NextRepetition();
    }
    return result;
}

int EngraveAllFiles(CEngraveSetup* setup, LONG context)
{
    LibraryState& state = State();
    CloseStatusWindow();
    TRVUTILS_StopGoHomeNoWait();
    const DWORD repetitions = Repetitions();
    if (setup == nullptr) {
        TRVERROR_WriteToLOGFile("EngraveAllFiles() no pointer to SetupParameter !! ");
        return 0;
    }
    TRVERROR_WriteToLOGFile("copy engrave data to local structure \n");
    if (state.setup == nullptr)
        state.setup = new (std::nothrow) CEngraveSetup();
    if (state.setup == nullptr) {
        EN8IO_RECORD_ERROR(5);
        return 0;
    }
    *state.setup = *setup;
    TRVDEVIC_SetShutterOpen(0);
    if (!FilesAreUsable(*state.setup))
        return 0;

    CEngTheFiles* job = CreateJobObject(context);
    if (job == nullptr) {
        ClearJobObjects();
        return 0;
    }
    int result = PrepareAndOutput(*job, *state.setup, repetitions);

    TRVDEVIC_RXA_CloseTIFFFiles(1);
    if (repetitions != 1)
        job->RestoreCalibrationValue();
    TRVDEVIC_SetCheckMoveToEngPosPossible(1);
    if (result == 1)
        result = job->Expose();
    const bool exposureLight = job->GetExposureLightFlag() == 1;
    if (exposureLight)
        TRVDEVIC_SetExpoLight(0);

    TRVDEVIC_MotorOff();
    TRVDEVIC_SetSMAutoMan(0);
    SetJobState(kJobStopped);
    job->SetHeadParkPosition(1);

    if (TRVERROR_IsError() == 0 && state.setup->dwKeepPosition == 0) {
        const BOOL released = TRVDEVIC_MaschineIstFlexoZEB() ? 1 : TRVDEVIC_SetFixrolScreenPressureOn(0);
        if (released == 0) {
            result = 0;
        } else {
            // The final move runs after a failed run too, but never turns it into a success.
            const int moved = job->MoveAfterEngraving();
            if (result == 1)
                result = moved;
        }
    }
    if (result == 1) {
        state.currentDrumSpeed = 0.0;
        state.lastDrumSpeed = 0.0;
    }
    ClearJobObjects();
    return result;
}

}  // namespace

extern "C" {

TRVEN8IO_API int TRVEN8IO_EngraveAllFiles(CEngraveSetup* setup, LONG context)
{
    EN8IO_ENTER();
    if (RefuseWhileJobExists())
        return 0;
    const int result = EngraveAllFiles(setup, context);
    TRVERROR_WriteToLOGFile("TRVEN8IO_EngraveAllFiles finished \n");
    TRVDEVIC_SetStatusLamp(1, result == 1 ? 1 : 0);
    return result;
}

TRVEN8IO_API int TRVEN8IO_ExposeManuell(CEngraveSetup* setup, LONG context)
{
    EN8IO_ENTER();
    if (RefuseWhileJobExists())
        return 0;
    if (TRVDEVIC_MaschineIstZEB() == 0) {
        TRVERROR_WriteToLOGFile("exposing only at ZEB possible \n");
        return 1;
    }
    if (setup == nullptr) {
        TRVERROR_WriteToLOGFile("TRVEN8IO_ExposeManuell() no pointer to SetupParameter !! ");
        return 0;
    }
    LibraryState& state = State();
    if (state.setup == nullptr)
        state.setup = new (std::nothrow) CEngraveSetup();
    if (state.setup == nullptr) {
        EN8IO_RECORD_ERROR(5);
        return 0;
    }
    *state.setup = *setup;
    TRVDEVIC_SetShutterOpen(0);
    CEngTheFiles* job = CreateJobObject(context);
    if (job == nullptr) {
        ClearJobObjects();
        return 0;
    }
    TRVUTILS_StopGoHomeNoWait();
    SetJobState(kJobRunning);
    const int result = job->Expose();
    TRVDEVIC_MotorOff();
    TRVDEVIC_SetSMAutoMan(0);
    SetJobState(kJobStopped);
    job->SetHeadParkPosition(1);
    ClearJobObjects();
    return result;
}

}  // extern "C"
