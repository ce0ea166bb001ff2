// What the parts of card7032 share inside the library: the board objects, the start at first
// use, error recording and the waits with a time-out.
#pragma once

#include <cstdint>

#include "Station/StationUIBase/LibraryStart.h"
#include "platform/win32/WinTypes.h"

class CRXACard;
class CTQDCard;
class CQDXCard;
class CGVLCard;
class CIPGCard;
class CPZJCard;
class CPZECard;
class CBLQCard;
class CNRVCard;

namespace card7000 {

// One pointer per board class, empty while the objects do not exist.
extern CRXACard* g_pRXACard;
extern CTQDCard* g_pTQDCard;
extern CQDXCard* g_pQDXCard;
extern CGVLCard* g_pGVLCard;
extern CIPGCard* g_pIPGCard;
extern CPZJCard* g_pPZJCard;
extern CPZECard* g_pPZECard;
extern CBLQCard* g_pBLQCard;
extern CNRVCard* g_pNRVCard;

// The library's start, entered at the top of every export (CardObjects.cpp). The application
// object's file gives it its work at load: the application object's InitInstance at the first
// export call, its ExitInstance at unload when that start succeeded. No registry key.
extern station_ui_base::LibraryStart g_libraryStart;

// The board an export forwards to, or null after one log line "<export>: no board object\n".
template <class Board>
Board* BoardFor(Board* board, const char* exportName);
void LogNoBoard(const char* exportName);

template <class Board>
inline Board* BoardFor(Board* board, const char* exportName)
{
    g_libraryStart.Enter();
    if (board == nullptr)
        LogNoBoard(exportName);
    return board;
}

// Records the code as the last error (no text, this source position).
void RecordError(DWORD code, const char* sourceFile, unsigned line);
// The same, only while no error is recorded yet, so that the first cause wins.
void RecordErrorIfNone(DWORD code, const char* sourceFile, unsigned line);

// Patience for a wait on the hardware: gives up after the limit of clock time. A wait for a
// level (a busy bit, a flag) polls continuously at first and then rests a millisecond between
// polls: a board that has not changed for a thousand polls is stalled, and the rest keeps the
// wait from burning the processor. A wait for a short pulse (the drum's zero pulse, encoder and
// laser pulses) never rests, since it could miss the pulse.
class Patience {
public:
    static constexpr DWORD kLimitMs = 10000;
    enum Kind { kLevel, kPulse };
    explicit Patience(Kind kind = kLevel);
    // Called after each poll that did not see what it waits for; false once the limit is over.
    bool KeepWaiting();

private:
    uint64_t start_;
    uint32_t polls_ = 0;
    Kind kind_;
};

}  // namespace card7000

#define CARD7000_RECORD_ERROR(code) ::card7000::RecordError((code), __FILE__, __LINE__)
#define CARD7000_RECORD_ERROR_IF_NONE(code) ::card7000::RecordErrorIfNone((code), __FILE__, __LINE__)
