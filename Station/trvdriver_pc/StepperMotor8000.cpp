// CStepperMotor8000: head moves through the machine controller.
#include "Station/trvdriver_pc/StepperMotor8000.h"

#include <algorithm>
#include <cmath>

#include "Station/card7000/GVL7000.h"
#include "Station/trverr32/Trverr32.h"
#include "Station/trvdriver_pc/Device.h"
#include "Station/trvdriver_pc/KommandoHelp.h"
#include "Station/trvdriver_pc/TrvDriver.h"
#include "Station/trvdriver_pc/detail/ClockBound.h"
#include "Station/trvdriver_pc/detail/DriverState.h"
#include "platform/mfc/String.h"
#include "platform/ports/Rtime32.h"

namespace {

// Splits a head move into controller commands and follows the head by one input, where 0 means
// moving. SmMove scales the steps and sends the pieces, waiting after each one except the last, so
// its caller must still call WaitForMoveReady to see the move end. A pending library error keeps
// new pieces from being sent and ends that wait at once. WaitForMoveReady sets speed and direction
// back to 0, which is why each piece sets its direction anew.
constexpr DWORD kMaxPiece = 999999;
constexpr DWORD kWaitPolls = 60000000;  // 10 us apart: ten minutes
// The controller's moving signal comes within a few polls; a head that has not started after
// this long never will.
constexpr DWORD kStartLimitMs = 2000;
constexpr DWORD kStopLimitMs = 60000;

}  // namespace

CStepperMotor8000::CStepperMotor8000(CDevice* device) : CStepperMotor7000(device)
{
    TRVERROR_WriteToLOGFile("Konstruktor CStepperMotor8000 \n");
}

CStepperMotor8000::~CStepperMotor8000()
{
    TRVERROR_WriteToLOGFile("Destruktor CStepperMotor8000 \n");
}

BOOL CStepperMotor8000::CalibrateSmRampe() { return 1; }

BOOL CStepperMotor8000::IsHeadMoving() { return GVL7000_TestRapportStand() == 0 ? 1 : 0; }

BOOL CStepperMotor8000::SmMove(DWORD steps, int direction, int checkQuit)
{
    if (NoMachine("SmMove"))
        return 0;
    const double factor = m_pDevice->GetSMSpeedFaktor();
    // A factor that is zero, negative or not finite leaves the steps unscaled; otherwise the
    // fraction is dropped, so 1000 steps at factor 3 become 333. The clamp keeps the cast within
    // DWORD when a small factor enlarges the count.
    const double scaled = factor > 0.0 && std::isfinite(factor) ? std::trunc(steps / factor) : steps;
    DWORD remaining = static_cast<DWORD>(std::clamp(scaled, 0.0, 4294967295.0));
    if (remaining == 0)
        return 1;
    while (remaining > 0) {
        const DWORD piece = std::min(remaining, kMaxPiece);
        if (MovePiece(piece, direction) == 0)
            return 0;
        remaining -= piece;
        // At factor 1, 2,500,000 steps go out as 999,999, 999,999 and 500,002 with two waits; the
        // last piece is still running when the function returns.
        if (remaining > 0 && WaitForMoveReady(direction, checkQuit) == 0)
            return 0;
    }
    return 1;
}

BOOL CStepperMotor8000::MovePiece(DWORD steps, int direction)
{
    if (TRVERROR_IsError() == 1)
        return 0;
    m_moveState = kNone;
    m_pDevice->SetSMDirection(direction);
    const WORD word = direction == 0 ? kommando::kHp : (m_pDevice->IsZebFrontPos() == 1 ? kommando::kFs : kommando::kFp);
    CString digits;
    digits.Format("%06u", static_cast<unsigned>(steps));
    if (SendKommandoIndex(word, digits) == 0) {
        TRVDRIVER_RECORD_ERROR(2141);
        return 0;
    }
    if (m_bEmulation)
        return 1;
    trvdriver::ClockBound bound(kStartLimitMs);
    // The head must be seen moving before the return: one that has not started yet gives the same
    // signal as one that has arrived, and WaitForMoveReady would report success at once.
    while (IsHeadMoving() == 0) {
        if (!bound.KeepWaiting()) {
            TRVERROR_WriteToLOGFile("CStepperMotor8000::SmMove() head not started \n");
            SendKommandoIndex(kommando::kHs);
            TRVDRIVER_RECORD_ERROR_IF_NONE(2141);
            return 0;
        }
    }
    return 1;
}

bool CStepperMotor8000::StopHead()
{
    SendKommandoIndex(kommando::kHs);
    trvdriver::ClockBound bound(kStopLimitMs);
    while (IsHeadMoving() == 1) {
        if (!bound.KeepWaiting())
            return false;
    }
    return true;
}

BOOL CStepperMotor8000::WaitForMoveReady(int direction, int checkKeyboard)
{
    if (NoMachine("WaitForMoveReady"))
        return 0;
    BOOL result = 0;
    bool timedOut = false;
    if (TRVERROR_IsError() == 0) {
        timedOut = true;
        for (DWORD poll = 0; poll < kWaitPolls; ++poll) {
            // The sensor check comes first, so when it fails the move counts as failed even if the
            // head already stands in the same poll.
            if (CheckSensoren(direction) == 0) {
                TRVERROR_WriteToLOGFile("in WaitForMoveReady() CheckSensoren FALSE \n");
                timedOut = false;
                break;
            }
            if (GVL7000_TestRapportStand() == 1) {
                result = 1;
                break;
            }
            // Code 6 gives 1 without a take-off object and while the barrier is off or disabled,
            // so moves without film watching pass here. Code 5 resets the barrier after an
            // interruption.
            if (TRVDRIVER_FilmTakeOff(6) == 0) {
                TRVERROR_WriteToLOGFile("WaitForMoveReady( light barrier interrupted \n");
                TRVDRIVER_RECORD_ERROR_IF_NONE(2137);
                TRVDRIVER_FilmTakeOff(5);
                timedOut = false;
                break;
            }
            if (checkKeyboard == 1 && m_pDevice->CheckKeyboard() == 0) {
                TRVERROR_WriteToLOGFile("in WaitForReady abortet with CheckKeyboard() \n");
                timedOut = false;
                break;
            }
            if (m_bEmulation) {
                result = 1;
                break;
            }
            REALTIME_DelayUS(10);
        }
        if (result == 1)
            timedOut = false;
    }
    // Also reached when an error was pending at entry and the loop never ran, so a head still
    // moving from an earlier command is stopped too.
    if (result == 0) {
        TRVERROR_WriteToLOGFile("left/right position not reached \n");
        if (IsHeadMoving() == 1) {
            TRVERROR_WriteToLOGFile("send comand to stop the head \n");
            StopHead();
        }
        // timedOut is still set only when the polls ran out; an abort by sensor or keyboard gets
        // no 2114 here.
        if (timedOut && TRVERROR_IsError() == 0) {
            TRVERROR_WriteToLOGFile("timeout without setted ErrorNr \n");
            TRVDRIVER_RECORD_ERROR(2114);
        }
    }
    m_pDevice->SetSMSpeedHigh(0);
    m_pDevice->SetSMDirection(0);
    return result;
}

BOOL CStepperMotor8000::GoHomeNoWait()
{
    if (NoMachine("GoHomeNoWait"))
        return 0;
    TRVERROR_WriteToLOGFile("CStepperMotor8000::GoHomeNoWait() \n");
    if (m_pDevice->IsMovePossible() == 0)
        return 0;
    m_pDevice->SetSMSpeedHigh(1);
    // SmMove divides by the same factor, so this comes to at most one full piece: factor 2 gives
    // 1,999,998 here and 999,999 there. A second piece would make SmMove wait.
    const double steps = std::trunc(m_pDevice->GetSMSpeedFaktor() * kMaxPiece);
    return SmMove(static_cast<DWORD>(std::clamp(steps, 0.0, 4294967295.0)), 0, 1);
}

BOOL CStepperMotor8000::MotorStop()
{
    if (NoMachine("MotorStop"))
        return 0;
    TRVERROR_WriteToLOGFile("CStepperMotor8000::MotorStop() send comand to stop the head \n");
    SendKommandoIndex(kommando::kHs);
    TRVERROR_WriteToLOGFile("CStepperMotor8000::MotorStop() waiting until head is stopped \n");
    BOOL result = 1;
    trvdriver::ClockBound bound(kStopLimitMs);
    while (IsHeadMoving() == 1) {
        // Leaving the wait this way gives 0 without recording an error here; the stop command is
        // already out, and speed and direction are still reset below.
        if (m_pDevice->CheckKeyboard() == 0) {
            result = 0;
            break;
        }
        // A head that keeps moving would hold the caller here for good.
        if (!bound.KeepWaiting()) {
            TRVERROR_WriteToLOGFile("CStepperMotor8000::MotorStop() head does not stop \n");
            TRVDRIVER_RECORD_ERROR_IF_NONE(2114);
            m_pDevice->SetSMSpeedHigh(0);
            m_pDevice->SetSMDirection(0);
            return 0;
        }
    }
    if (result == 1)
        TRVERROR_WriteToLOGFile("CStepperMotor8000::MotorStop() head has stopped \n");
    m_pDevice->SetSMSpeedHigh(0);
    m_pDevice->SetSMDirection(0);
    return result;
}
