// The operator's commands and the job-state queries. They arrive from the application's own
// message handlers while a job call pumps its messages, so they change only the job state, the
// error state and the drive, and never delete the job object.
#include "Station/TrvDevice/TrvDev32.h"
#include "Station/en8io/EngTheFiles.h"
#include "Station/en8io/TrvEn8io.h"
#include "Station/en8io/detail/LibraryState.h"
#include "Station/trverr32/Trverr32.h"
#include "platform/ports/Rtime32.h"

using namespace en8io;

namespace {

// Film take-off: the mode that stops it.
constexpr WORD kFilmTakeOffStop = 4;

// Called only in the paused state. If the device, the ink or the head is not ready, the state
// stays Paused, so the operator can put it right and continue again.
void Continue()
{
    LibraryState& state = State();
    TRVERROR_WriteToLOGFile("CONTINUE \n");
    TRVDEVIC_SetQuit();
    REALTIME_Delay(100);
    if (TRVDEVIC_GetDeviceReady() && TRVDEVIC_EnoughInk()) {
        if (TRVDEVIC_HeadReady()) {
            SetJobState(kJobPreparing);
            // Without a setup copy the drive is started with a circumference of 0.0.
            const double circumference = state.setup != nullptr ? state.setup->dbUmfang : 0.0;
            const BOOL powerOn = TRVDEVIC_SetLaserPowerOn(1);
            const BOOL started = TRVDEVIC_StartingUp(state.currentDrumSpeed, 0.0, circumference);
            if (powerOn == 1 || started == 1) {
                TRVDEVIC_SetShutterOpen(1);
                if (state.job != nullptr)
                    state.job->SetHeadParkPosition(0);
                SetJobState(kJobRunning);
            }
        } else if (state.job != nullptr) {
            SendToApplication(kMsgShowMessage, 2151.0);
        }
        return;
    }
    // The number is read before the clearing, which would lose it. Clearing matters because the
    // job is still alive and should not find an error that only concerns this attempt; the
    // application gets the number as a message.
    const DWORD error = TRVERROR_GetLastError();
    TRVERROR_ClearError();
    if (state.job != nullptr)
        SendToApplication(kMsgShowMessage, static_cast<double>(error));
}

// What a pause means depends on the state: a running job is halted and can continue, while one
// still preparing is ended as Stopped. In other states nothing happens.
void Pause()
{
    LibraryState& state = State();
    if (state.jobState == kJobRunning) {
        TRVERROR_WriteToLOGFile("TRVEN8IO_UserAction 'PAUSE' \n");
        // The wait comes before the shutter closes and the motor goes off, so output is not cut at
        // an arbitrary moment.
        TRVDEVIC_WaitForTurnOffPossible();
        TRVDEVIC_WaitForTurnOffPossible();
        TRVDEVIC_SetShutterOpen(0);
        TRVDEVIC_FilmTakeOff(kFilmTakeOffStop);
        TRVDEVIC_MotorOff();
        // Continue restarts the drum from standstill.
        state.lastDrumSpeed = 0.0;
        SetJobState(kJobPaused);
        if (state.job != nullptr) {
            state.job->SetHeadParkPosition(1);
            HideStatus();
            state.job->ShowProgress(1, 1.0, 1.0);
        }
    } else if (state.jobState == kJobPreparing) {
        // An error already recorded is kept, so the first cause is not replaced by the user's
        // 2002.
        if (TRVERROR_IsError() == 0) {
            TRVERROR_WriteToLOGFile("TRVEN8IO_UserAction 'PAUSE' ; terminated by User \n");
            EN8IO_RECORD_ERROR(2002);
        } else {
            TRVERROR_WriteToLOGFile("TRVEN8IO_UserAction 'PAUSE' ; some Error is already setted \n");
        }
        TRVDEVIC_SetShutterOpen(0);
        TRVDEVIC_FilmTakeOff(kFilmTakeOffStop);
        TRVDEVIC_MotorOff();
        if (state.job != nullptr)
            state.job->SetHeadParkPosition(1);
        SetJobState(kJobStopped);
    }
}

// Works in every job state and without a job object. It does not delete the job; the recorded
// error and the Stopped state are what the running job call can see.
void Stop()
{
    LibraryState& state = State();
    if (TRVERROR_IsError() == 0) {
        TRVERROR_WriteToLOGFile("TRVEN8IO_UserAction 'STOP' ; terminated by User \n");
        EN8IO_RECORD_ERROR(2002);
    } else {
        TRVERROR_WriteToLOGFile("TRVEN8IO_UserAction 'STOP' ; some Error is already setted \n");
    }
    // Only a running job has output to wait for.
    if (state.jobState == kJobRunning)
        TRVDEVIC_WaitForTurnOffPossible();
    if (state.job == nullptr)
        TRVDEVIC_MotorStop();
    TRVDEVIC_SetShutterOpen(0);
    TRVDEVIC_FilmTakeOff(kFilmTakeOffStop);
    TRVDEVIC_MotorOff();
    SetJobState(kJobStopped);
}

}  // namespace

extern "C" {

TRVEN8IO_API void TRVEN8IO_UserAction(DWORD key)
{
    EN8IO_ENTER();
    LibraryState& state = State();
    // Only the low 16 bits count, so 0x00010043 still means 'C' (0x43). Lower-case letters match
    // no case and are ignored.
    switch (key & 0xFFFF) {
    case 'C':
        if (state.jobState == kJobPaused)
            Continue();
        break;
    case 'N':
        // Only sets a flag on the job; the drive and the job state stay as they are.
        if (state.job != nullptr)
            state.job->SetPauseAfterFile(1);
        break;
    case 'P':
        Pause();
        break;
    case 'S':
        Stop();
        break;
    default:
        break;
    }
}

TRVEN8IO_API int TRVEN8IO_IsEngraving()
{
    EN8IO_ENTER();
    const LibraryState& state = State();
    // Both tests are needed, since the state value is kept apart from the job object.
    return state.job != nullptr && state.jobState == kJobRunning ? 1 : 0;
}

// Sends messages only: the drive and the job state are not changed here, unlike with the 'P'
// command.
TRVEN8IO_API int TRVEN8IO_PauseEngraving()
{
    EN8IO_ENTER();
    if (State().job == nullptr)
        return 0;
    SendToApplication(kMsgShowMessage, 4914.0);
    SendToApplication(kMsgContinue, 0.0);
    return 1;
}

TRVEN8IO_API int TRVEN8IO_EnableContinue()
{
    EN8IO_ENTER();
    if (State().job == nullptr)
        return 0;
    SendToApplication(kMsgContinue, 1.0);
    return 1;
}

}  // extern "C"
