// The BLQ7000_ exports: each forwards to the exposer optics board object; a lens move marks the
// position unknown first.
#include "Station/card7000/BLQ7000.h"
#include "Station/card7000/BLQCard.h"
#include "Station/card7000/detail/Library.h"

using namespace card7000;

namespace {

// Reads g_pBLQCard anew on each call. The pointer must not be kept between calls, because
// CARD7000_CreateCardObjects deletes the object and makes another.
CBLQCard* Board(const char* exportName)
{
    return BoardFor(g_pBLQCard, exportName);
}

}  // namespace

extern "C" {

int BLQ7000_InitPowerOn()
{
    CBLQCard* board = Board("BLQ7000_InitPowerOn");
    return board != nullptr ? board->InitPowerOn() : 0;
}

int BLQ7000_SetCalibParam(double calibCircumference, double circumference, int calibratedSteps)
{
    CBLQCard* board = Board("BLQ7000_SetCalibParam");
    return board != nullptr ? board->SetCalibParam(calibCircumference, circumference, calibratedSteps) : 0;
}

int BLQ7000_LenseMove(int steps, int forward, int towardSensor)
{
    CBLQCard* board = Board("BLQ7000_LenseMove");
    if (board == nullptr)
        return 0;
    // The board's LenseMove leaves m_position alone, so without this the next defocus would count
    // from a stale position. The board's own moves call LenseMove directly and keep their
    // position. The mark stays even if no step is made.
    board->InvalidatePosition();
    return board->LenseMove(steps, forward, towardSensor);
}

int BLQ7000_GotoRepeatPosition()
{
    CBLQCard* board = Board("BLQ7000_GotoRepeatPosition");
    return board != nullptr ? board->GotoRepeatPosition() : 0;
}

int BLQ7000_GotoEngravingPosition()
{
    CBLQCard* board = Board("BLQ7000_GotoEngravingPosition");
    return board != nullptr ? board->GotoEngravingPosition() : 0;
}

int BLQ7000_SetDefokusPosition(int defocusSteps)
{
    CBLQCard* board = Board("BLQ7000_SetDefokusPosition");
    return board != nullptr ? board->SetDefokusPosition(defocusSteps) : 0;
}

int BLQ7000_SetHWShutterOpen(int open)
{
    CBLQCard* board = Board("BLQ7000_SetHWShutterOpen");
    return board != nullptr ? board->SetHWShutterOpen(open) : 0;
}

// Needs BLQ7000_SetCalibParam with calibrated steps other than 0 first, and takes its steps from
// the table given to BLQ7000_SetFokusTable.
int BLQ7000_SetFokus(double focusUm)
{
    CBLQCard* board = Board("BLQ7000_SetFokus");
    return board != nullptr ? board->SetFokus(focusUm) : 0;
}

// Has no result: a missing board shows only in the log, and refused values in the log and the
// recorded error.
void BLQ7000_SetFokusTable(double* steps, double* focusUm, WORD n)
{
    if (CBLQCard* board = Board("BLQ7000_SetFokusTable"))
        board->SetFokusTable(steps, focusUm, n);
}

}  // extern "C"
