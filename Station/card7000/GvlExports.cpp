// The GVL7000_ and GVL8000_ exports: each forwards to the I/O board object; a null text or
// answer pointer fails before the board is touched.
#include "Station/card7000/GVL7000.h"
#include "Station/card7000/GVLCard.h"
#include "Station/trverr32/Trverr32.h"
#include "Station/card7000/detail/Library.h"

using namespace card7000;

namespace {

// Every export finds its board through here; the callers below handle a null result.
CGVLCard* Board(const char* exportName)
{
    return BoardFor(g_pGVLCard, exportName);
}

// The board, or null when it is missing or a pointer is null (one log line each).
CGVLCard* BoardForTexts(const char* exportName, const char* text, const char* answer, bool withAnswer)
{
    CGVLCard* board = Board(exportName);
    if (board == nullptr)
        return nullptr;
    // Sends pass withAnswer as false, so their null answer is no error. The board is checked
    // first, so a call logs only one of the two reasons.
    if (text == nullptr || (withAnswer && answer == nullptr)) {
        TRVERROR_WriteToLOGFile("%s: null text or answer pointer\n", exportName);
        return nullptr;
    }
    return board;
}

// Runs a parameterless board method through a member pointer. A missing board gives 0, which a
// caller cannot tell from an input test that answered 0.
int Test(const char* exportName, int (CGVLCard::*member)())
{
    CGVLCard* board = Board(exportName);
    return board != nullptr ? (board->*member)() : 0;
}

}  // namespace

extern "C" {

// InitPowerOn has the same signature as the input tests, so it shares their path and gives 0
// without a board.
int GVL7000_InitPowerOn() { return Test("GVL7000_InitPowerOn", &CGVLCard::InitPowerOn); }

int GVL7000_RepSendTxt(const char* text)
{
    CGVLCard* board = BoardForTexts("GVL7000_RepSendTxt", text, nullptr, false);
    return board != nullptr ? board->RepSendTxt(text) : 0;
}

int GVL8000_RepSendTxt(const char* text)
{
    CGVLCard* board = BoardForTexts("GVL8000_RepSendTxt", text, nullptr, false);
    return board != nullptr ? board->RepSendTxt8000(text) : 0;
}

int GVL7000_RepReceiveTxt(const char* command, char* answer)
{
    CGVLCard* board = BoardForTexts("GVL7000_RepReceiveTxt", command, answer, true);
    return board != nullptr ? board->RepReceiveTxt(command, answer) : 0;
}

int GVL8000_RepReceiveTxt(const char* command, char* answer)
{
    // The null check has to come first: RepReceiveTxt8000 writes the terminator into answer even
    // when it refuses the call.
    CGVLCard* board = BoardForTexts("GVL8000_RepReceiveTxt", command, answer, true);
    return board != nullptr ? board->RepReceiveTxt8000(command, answer) : 0;
}

int GVL8000_SingleReceiveTxt(const char* command, char* answer)
{
    // Both pointers are required here as well, since the command is logged on failure and the
    // answer is written on success.
    CGVLCard* board = BoardForTexts("GVL8000_SingleReceiveTxt", command, answer, true);
    return board != nullptr ? board->SingleReceiveTxt8000(command, answer) : 0;
}

int GVL7000_TestRapportStand() { return Test("GVL7000_TestRapportStand", &CGVLCard::TestRapportStand); }
int GVL7000_TestDeviceReady() { return Test("GVL7000_TestDeviceReady", &CGVLCard::TestDeviceReady); }
int GVL7000_TestRechtesRadHinten() { return Test("GVL7000_TestRechtesRadHinten", &CGVLCard::TestRechtesRadHinten); }
int GVL7000_IsXenonOn() { return Test("GVL7000_IsXenonOn", &CGVLCard::IsXenonOn); }

}  // extern "C"
