// The library's own exports: the board objects' life cycle, emulation and raw port access; and
// what the boards share inside the library.
#include <new>

#include "Station/card7000/BLQCard.h"
#include "Station/card7000/Card7000.h"
#include "Station/card7000/GVLCard.h"
#include "Station/card7000/IOPort.h"
#include "Station/card7000/IPGCard.h"
#include "Station/card7000/NRVCard.h"
#include "Station/card7000/PZECard.h"
#include "Station/card7000/PZJCard.h"
#include "Station/card7000/QDXCard.h"
#include "Station/card7000/RXACard.h"
#include "Station/card7000/TQDCard.h"
#include "Station/trverr32/Trverr32.h"
#include "Station/card7000/detail/Library.h"
#include "platform/ports/Trvasm32.h"
#include "platform/win32/Clock.h"

namespace card7000 {

// Null means that the board does not exist. Create and Delete below set and clear these pointers.
CRXACard* g_pRXACard = nullptr;
CTQDCard* g_pTQDCard = nullptr;
CQDXCard* g_pQDXCard = nullptr;
CGVLCard* g_pGVLCard = nullptr;
CIPGCard* g_pIPGCard = nullptr;
CPZJCard* g_pPZJCard = nullptr;
CPZECard* g_pPZECard = nullptr;
CBLQCard* g_pBLQCard = nullptr;
CNRVCard* g_pNRVCard = nullptr;

// Initialised at compile time, so the static object in Card7032App.cpp can call SetWork on it
// whatever the order in which the source files are initialised.
constinit station_ui_base::LibraryStart g_libraryStart;

void LogNoBoard(const char* exportName)
{
    TRVERROR_WriteToLOGFile("%s: no board object (CARD7000_CreateCardObjects not called)\n", exportName);
}

void RecordError(DWORD code, const char* sourceFile, unsigned line)
{
    TRVERROR_SetLastDebugError(code, nullptr, sourceFile, line);
}

// Keeps an error that is already recorded, so a general code does not replace the more exact one
// from deeper down.
void RecordErrorIfNone(DWORD code, const char* sourceFile, unsigned line)
{
    if (!TRVERROR_IsError())
        TRVERROR_SetLastDebugError(code, nullptr, sourceFile, line);
}

// The time limit runs from construction, so make the object right before the wait. The monotonic
// clock keeps changes of the system time out of it.
Patience::Patience(Kind kind) : start_(win32::CurrentClock().MonotonicNanoseconds()), kind_(kind) {}

bool Patience::KeepWaiting()
{
    // A thousand polls take about a millisecond on the board's bus.
    constexpr uint32_t kBusyPolls = 1000;
    // Only kLevel waits count polls; past 1000 they sleep 1 ms a call to free the processor. Other
    // kinds never sleep here.
    if (kind_ == kLevel && ++polls_ > kBusyPolls)
        Sleep(1);
    // Widened to 64 bits before the multiplication: a limit of 5000 ms, for example, is
    // 5,000,000,000 ns, too much for 32 bits.
    return win32::CurrentClock().MonotonicNanoseconds() - start_ < uint64_t{kLimitMs} * 1'000'000;
}

}  // namespace card7000

using namespace card7000;

namespace {

// Takes the pointer by reference so that the global itself becomes null; a second call then
// deletes nothing.
template <class Board>
void Delete(Board*& board)
{
    delete board;
    board = nullptr;
}

// Overwrites the pointer without deleting what it held, so the old object must be gone first. A
// failed allocation gives null instead of an exception.
template <class Board>
bool Create(Board*& board)
{
    board = new (std::nothrow) Board;
    return board != nullptr;
}

}  // namespace

extern "C" {

int CARD7000_CreateCardObjects()
{
    // Each export here enters first, because the library starts at its first export call and not
    // at loading.
    g_libraryStart.Enter();
    TRVERROR_WriteToLOGFile("CARD7000_CreateCardObjects \n");
    // Objects of an earlier call would be lost: they go first.
    CARD7000_DeleteCardObjects();
    // A new CBLQCard has its emulation flag at 0, so CARD7000_SetEmulation has to be called again
    // after the objects are made.
    bool all = Create(g_pRXACard);
    // Create stands left of && so that it runs even after an earlier failure; the other way round,
    // one failure would leave all later boards unmade.
    all = Create(g_pTQDCard) && all;
    all = Create(g_pQDXCard) && all;
    all = Create(g_pGVLCard) && all;
    all = Create(g_pIPGCard) && all;
    all = Create(g_pPZJCard) && all;
    all = Create(g_pPZECard) && all;
    all = Create(g_pBLQCard) && all;
    all = Create(g_pNRVCard) && all;
    if (all)
        return 1;
    CARD7000_RECORD_ERROR(2148);
    return 0;
}

void CARD7000_DeleteCardObjects()
{
    g_libraryStart.Enter();
    Delete(g_pRXACard);
    Delete(g_pTQDCard);
    Delete(g_pQDXCard);
    Delete(g_pGVLCard);
    Delete(g_pIPGCard);
    Delete(g_pPZJCard);
    Delete(g_pPZECard);
    Delete(g_pBLQCard);
    Delete(g_pNRVCard);
}

void CARD7000_SetEmulation(int on)
{
    g_libraryStart.Enter();
    // A generic lambda, since each pointer has its own class. Missing boards are skipped, and the
    // flag is not kept for boards created later.
    auto set = [on](auto* board) {
        if (board != nullptr)
            board->m_bEmulation = on;
    };
    set(g_pRXACard);
    set(g_pTQDCard);
    set(g_pQDXCard);
    set(g_pGVLCard);
    set(g_pIPGCard);
    set(g_pPZJCard);
    set(g_pPZECard);
    set(g_pBLQCard);
    set(g_pNRVCard);
    if (on)
        TRVERROR_WriteToLOGFile("Card7000 SetEmulation TRUE \n");
    // Reaches the port routines even when no board exists.
    ASM_SetEmulation(on);
}

void CARD7000_PortOut(WORD address, WORD value)
{
    g_libraryStart.Enter();
    // Address and value must be set before Write, which takes no arguments.
    CIOPort port;
    port.SetAddress(address);
    port.SetValue(value);
    port.Write();
}

WORD CARD7000_PortIn(WORD address)
{
    g_libraryStart.Enter();
    CIOPort port;
    port.SetAddress(address);
    return port.Read();
}

}  // extern "C"
