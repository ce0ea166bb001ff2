// The RXA7000_ exports: each forwards to the engraving board object; the preparation, the row
// and the turn-off wait carry logic of their own.
#include <thread>

#include "Station/card7000/RXA7000.h"
#include "Station/card7000/RXACard.h"
#include "Station/trverr32/Trverr32.h"
#include "Station/card7000/detail/Library.h"

using namespace card7000;

namespace {

// Gives C callers a flat interface to the engraving board object. An export fetches the board
// through Board under its own name, then passes its arguments on; with no board it returns 0 or
// does nothing. The row export leaves its thread and a busy flag on the board object, and the
// turn-off wait reads both to tell a call made inside the row from one made beside it. The
// preparation closes the software shutter before it hands its parameters over, and a failure there
// is logged and recorded.
CRXACard* Board(const char* exportName)
{
    return BoardFor(g_pRXACard, exportName);
}

}  // namespace

extern "C" {

int RXA7000_InitPowerOn(BYTE withEco)
{
    CRXACard* board = Board("RXA7000_InitPowerOn");
    return board != nullptr ? board->InitPowerOn(withEco) : 0;
}

int RXA7000_GravurVorbereiten(RXAEngraveParams params)
{
    CRXACard* board = Board("RXA7000_GravurVorbereiten");
    if (board == nullptr)
        return 0;
    TRVERROR_WriteToLOGFile("machine must running with correct DrumSpeed \n");
    TRVERROR_WriteToLOGFile("IPG must be programmed correct \n");
    // Closed ahead of the parameter change, and nothing in this export opens it again, so after
    // success and failure alike the caller has to open it.
    board->SetSWShutterOpen(0);
    if (board->GravurVorbereiten(params))
        return 1;
    TRVERROR_WriteToLOGFile("Error in RXA7000_GravurVorbereiten : SetBits\n");
    CARD7000_RECORD_ERROR(2006);
    return 0;
}

int RXA7000_DoOneRow(WORD* data, int count, int rowMode, int steps, WORD position, SmMoveCallback smMove)
{
    CRXACard* board = Board("RXA7000_DoOneRow");
    if (board == nullptr)
        return 0;
    // The thread has to be stored before the flag. Were the flag first, a waiter on thread B could
    // still find B's own id from an earlier row while this row runs on A, and would return 1 in
    // the middle of the row.
    board->m_busyThread.store(std::this_thread::get_id());
    board->m_bBusy.store(1);
    const int result = board->DoOneRow(data, count, rowMode, steps, position, smMove);
    // Cleared whatever the row returned, so that a failed row does not hold up the turn-off wait.
    // The stored thread id stays behind, which is why it counts only together with the flag.
    board->m_bBusy.store(0);
    return result;
}

void RXA7000_SetFirstRow()
{
    if (CRXACard* board = Board("RXA7000_SetFirstRow"))
        board->SetFirstRow();
}

// Returns 1 when turning off is possible, and 0 without a board, when the row does not finish in
// time or when the board does not become idle.
int RXA7000_WaitForTurnOffPossible()
{
    CRXACard* board = Board("RXA7000_WaitForTurnOffPossible");
    if (board == nullptr)
        return 0;
    // Called from inside the row (the stepper callback), the row would wait for itself.
    if (board->m_bBusy.load() && board->m_busyThread.load() == std::this_thread::get_id())
        return 1;
    // This limit covers only the poll of the busy flag. WaitForIdle waits on its own afterwards,
    // so the whole call can last longer than kLimitMs.
    Patience patience;
    while (board->m_bBusy.load()) {
        if (!patience.KeepWaiting()) {
            TRVERROR_WriteToLOGFile("RXA7000_WaitForTurnOffPossible: row output still busy after %lu ms\n",
                                    static_cast<DWORD>(Patience::kLimitMs));
            return 0;
        }
    }
    // A cleared flag tells only that DoOneRow has returned. The advance may still be running on
    // the hardware, so the status register has the last word.
    return board->WaitForIdle() ? 1 : 0;
}

void RXA7000_OpenTIFFFiles(int rows, int pixelsPerCopy, int copies, double resX, double resY)
{
    if (CRXACard* board = Board("RXA7000_OpenTIFFFiles"))
        board->OpenTIFFFiles(rows, pixelsPerCopy, copies, resX, resY);
}

int RXA7000_CloseTIFFFiles(int resetNumber)
{
    if (CRXACard* board = Board("RXA7000_CloseTIFFFiles"))
        return board->CloseTIFFFiles(resetNumber);
    return 0;
}

void RXA7000_SetSWShutterOpen(int open)
{
    if (CRXACard* board = Board("RXA7000_SetSWShutterOpen"))
        board->SetSWShutterOpen(open);
}

void RXA7000_SetLaserpulsExplizit(int on)
{
    if (CRXACard* board = Board("RXA7000_SetLaserpulsExplizit"))
        board->SetLaserpulsExplizit(on);
}

void RXA7000_TurnLaserdiodeOn(int on)
{
    if (CRXACard* board = Board("RXA7000_TurnLaserdiodeOn"))
        board->TurnLaserdiodeOn(on);
}

void RXA7000_SetSMDirection(int direction)
{
    if (CRXACard* board = Board("RXA7000_SetSMDirection"))
        board->SetSMDirection(direction);
}

void RXA7000_SetSMAutoMan(int automatic)
{
    if (CRXACard* board = Board("RXA7000_SetSMAutoMan"))
        board->SetSMAutoMan(automatic);
}

void RXA7000_SetSMSpeed(int fast)
{
    if (CRXACard* board = Board("RXA7000_SetSMSpeed"))
        board->SetSMSpeed(fast);
}

void RXA7000_OneSMStep()
{
    if (CRXACard* board = Board("RXA7000_OneSMStep"))
        board->OneSMStep();
}

WORD RXA7000_GetSMStepAdresse()
{
    // The address is a constant and the board object is not asked for it; a result of 0 means that
    // there is no board.
    return Board("RXA7000_GetSMStepAdresse") != nullptr ? WORD{0xA700} : WORD{0};
}

void RXA7000_SetOKOutput(WORD value)
{
    if (CRXACard* board = Board("RXA7000_SetOKOutput"))
        board->SetOKOutput(value);
}

WORD RXA7000_GetOKOutput()
{
    CRXACard* board = Board("RXA7000_GetOKOutput");
    // A 0 can be the output value or the lack of a board; the caller cannot tell them apart from
    // the result.
    return board != nullptr ? board->GetOKOutput() : WORD{0};
}

WORD RXA7000_GetFINP()
{
    CRXACard* board = Board("RXA7000_GetFINP");
    return board != nullptr ? board->GetFINP() : WORD{0};
}

int RXA7000_IsPLLInRange()
{
    CRXACard* board = Board("RXA7000_IsPLLInRange");
    return board != nullptr ? board->IsPLLInRange() : 0;
}

int RXA7000_TestEncoder()
{
    CRXACard* board = Board("RXA7000_TestEncoder");
    return board != nullptr ? board->TestEncoder() : 0;
}

WORD RXA7000_GetEncoderPulses()
{
    CRXACard* board = Board("RXA7000_GetEncoderPulses");
    return board != nullptr ? board->GetEncoderPulses() : WORD{0};
}

WORD RXA7000_GetIPGPulses()
{
    CRXACard* board = Board("RXA7000_GetIPGPulses");
    return board != nullptr ? board->GetIPGPulses() : WORD{0};
}

int RXA7000_SetDAC0(double volts)
{
    CRXACard* board = Board("RXA7000_SetDAC0");
    return board != nullptr ? board->SetDAC0(volts) : 0;
}

int RXA7000_SetDAC1(double volts)
{
    CRXACard* board = Board("RXA7000_SetDAC1");
    return board != nullptr ? board->SetDAC1(volts) : 0;
}

void RXA7000_SetErrorLED(int on)
{
    if (CRXACard* board = Board("RXA7000_SetErrorLED"))
        board->SetErrorLED(on);
}

int RXA7000_SetEcoDutyCycle(double duty)
{
    CRXACard* board = Board("RXA7000_SetEcoDutyCycle");
    return board != nullptr ? board->SetEcoDutyCycle(duty) : 0;
}

}  // extern "C"
