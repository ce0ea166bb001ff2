// The TQD7000_ exports: each forwards to the multi-beam memory board object; the preparation
// logs its lines and the card information is copied out here.
#include "Station/card7000/TQD7000.h"
#include "Station/card7000/TQDCard.h"
#include "Station/trverr32/Trverr32.h"
#include "Station/card7000/detail/Library.h"

using namespace card7000;

namespace {

// Looks up the board for one export; the name is passed along so the lookup knows which export
// asked. The result can be null, so callers in this file test it before use.
CTQDCard* Board(const char* exportName)
{
    return BoardFor(g_pTQDCard, exportName);
}

// Forwards a call to a board member and returns that member's own type. Without a board it returns
// Result{}, which is 0 for the int and WORD members used here, so a 0 alone does not tell a
// missing board from a member that answered 0. Arguments are taken by value.
template <class Member, class... Args>
auto Ask(const char* exportName, Member member, Args... args)
{
    CTQDCard* board = Board(exportName);
    using Result = decltype((board->*member)(args...));
    return board != nullptr ? (board->*member)(args...) : Result{};
}

// The memory ports take a caller's buffer: a null one with words to move is refused.
CTQDCard* BoardForBuffer(const char* exportName, const WORD* data, DWORD count)
{
    CTQDCard* board = Board(exportName);
    // A null buffer with count 0 passes and still reaches the member. With count 8 it is logged
    // and the export returns 0 without touching the board.
    if (board != nullptr && data == nullptr && count != 0) {
        TRVERROR_WriteToLOGFile("%s: null data pointer\n", exportName);
        return nullptr;
    }
    return board;
}

}  // namespace

extern "C" {

int TQD7000_InitPowerOn() { return Ask("TQD7000_InitPowerOn", &CTQDCard::InitPowerOn); }
// Both arguments are ignored.
int TQD7000_InitAction(unsigned long, unsigned long) { return Ask("TQD7000_InitAction", &CTQDCard::InitAction); }

int TQD7000_GravurVorbereiten()
{
    CTQDCard* board = Board("TQD7000_GravurVorbereiten");
    if (board == nullptr)
        return 0;
    // These reminders are logged before the initialisation and whatever its result; nothing here
    // checks the drum speed or the IPG.
    TRVERROR_WriteToLOGFile("machine must running with correct DrumSpeed \n");
    TRVERROR_WriteToLOGFile("IPG must be programmed correct \n");
    return board->InitAction();
}

TQDCardInfo TQD7000_GetCardInfo()
{
    // Stays all zero when there is no board, the same values a board object holds at construction.
    TQDCardInfo info{0, 0, 0};
    if (CTQDCard* board = Board("TQD7000_GetCardInfo"))
        info = board->GetCardInfo();
    return info;
}

int TQD7000_SetPlotHeightPI(DWORD height) { return Ask("TQD7000_SetPlotHeightPI", &CTQDCard::SetPlotHeightPI, height); }
int TQD7000_WriteOKSValues(int mode) { return Ask("TQD7000_WriteOKSValues", &CTQDCard::WriteOKSValues, mode); }

int TQD7000_WriteBlock(TQDBlockParams params)
{
    CTQDCard* board = Board("TQD7000_WriteBlock");
    // The member gets a reference to this by-value parameter, valid only for the duration of the
    // call; going through Ask would copy the structure once more.
    return board != nullptr ? board->WriteBlock(params) : 0;
}

int TQD7000_TriggerBlock(TQDBlockParams params)
{
    CTQDCard* board = Board("TQD7000_TriggerBlock");
    return board != nullptr ? board->TriggerBlock(params) : 0;
}

int TQD7000_WriteToBankPossible() { return Ask("TQD7000_WriteToBankPossible", &CTQDCard::WriteToBankPossible); }

int TQD7000_WriteMemory(WORD* data, DWORD count)
{
    CTQDCard* board = BoardForBuffer("TQD7000_WriteMemory", data, count);
    return board != nullptr ? board->WriteMemory(data, count) : 0;
}

int TQD7000_ReadMemory(WORD* data, DWORD count)
{
    CTQDCard* board = BoardForBuffer("TQD7000_ReadMemory", data, count);
    return board != nullptr ? board->ReadMemory(data, count) : 0;
}

int TQD7000_SetSMDirection(int direction) { return Ask("TQD7000_SetSMDirection", &CTQDCard::SetSMDirection, direction); }
// Code 3 is also what TQD7000_SetLaserpulsExplizit(0) sends.
int TQD7000_TrigSoftReset() { return Ask("TQD7000_TrigSoftReset", &CTQDCard::Command, WORD{3}); }
int TQD7000_TrigBankSet() { return Ask("TQD7000_TrigBankSet", &CTQDCard::Command, WORD{6}); }
int TQD7000_TrigTestMode() { return Ask("TQD7000_TrigTestMode", &CTQDCard::Command, WORD{9}); }
int TQD7000_IstResetAufgetreten() { return Ask("TQD7000_IstResetAufgetreten", &CTQDCard::IstResetAufgetreten); }
WORD TQD7000_GetAccessibleBank() { return Ask("TQD7000_GetAccessibleBank", &CTQDCard::GetAccessibleBank); }
int TQD7000_IsPLLInRange() { return Ask("TQD7000_IsPLLInRange", &CTQDCard::IsPLLInRange); }
int TQD7000_SetNullverschiebungsWert(WORD value)
{
    return Ask("TQD7000_SetNullverschiebungsWert", &CTQDCard::SetNullverschiebungsWert, value);
}
WORD TQD7000_GetNullimpulsZaehler() { return Ask("TQD7000_GetNullimpulsZaehler", &CTQDCard::GetNullimpulsZaehler); }
int TQD7000_IsTurnOffPossible() { return Ask("TQD7000_IsTurnOffPossible", &CTQDCard::IsTurnOffPossible); }

void TQD7000_SetLaserpulsExplizit(int on)
{
    // Any nonzero value sends command 1, zero sends 3. The member returns nothing, so a missing
    // board gives the caller no result to test.
    if (CTQDCard* board = Board("TQD7000_SetLaserpulsExplizit"))
        board->SetLaserpulsExplizit(on);
}

void TQD7000_OpenTIFFFiles(int highByteFirst, double resX, double resY)
{
    // In emulation a repeated call closes the current file and drops the blocks kept for both
    // banks, so it belongs before the first block to be recorded.
    if (CTQDCard* board = Board("TQD7000_OpenTIFFFiles"))
        board->OpenTIFFFiles(highByteFirst, resX, resY);
}

int TQD7000_CloseTIFFFiles(int resetNumber)
{
    CTQDCard* board = Board("TQD7000_CloseTIFFFiles");
    return board != nullptr ? board->CloseTIFFFiles(resetNumber) : 0;
}

}  // extern "C"
