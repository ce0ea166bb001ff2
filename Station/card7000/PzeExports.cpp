// The PZE7000_ exports: each forwards to the scan electronics board object; the colour value
// is packed here.
#include "Station/card7000/PZE7000.h"
#include "Station/card7000/PZECard.h"
#include "Station/trverr32/Trverr32.h"
#include "Station/card7000/detail/Library.h"

using namespace card7000;

namespace {

// Every call fetches the scan board object afresh through BoardFor, so no pointer is kept between
// calls. Members with an int result go through Ask. ScanOneRow and GetRGBValue look up the board
// themselves because they also have to check a pointer argument, and the two void setters use a
// plain if. Without a board an export returns 0 or does nothing.
CPZECard* Board(const char* exportName)
{
    return BoardFor(g_pPZECard, exportName);
}

// The argument types are deduced from the export's own parameters and passed by value. A 0 can
// mean that there is no board or that the member itself returned 0; the caller can't tell the two
// apart.
template <class Member, class... Args>
int Ask(const char* exportName, Member member, Args... args)
{
    CPZECard* board = Board(exportName);
    return board != nullptr ? (board->*member)(args...) : 0;
}

}  // namespace

extern "C" {

int PZE7000_InitPowerOn() { return Ask("PZE7000_InitPowerOn", &CPZECard::InitPowerOn); }
int PZE7000_SetScanmode(WORD scanMode, WORD lightSource, WORD separatorType)
{
    return Ask("PZE7000_SetScanmode", &CPZECard::SetScanmode, scanMode, lightSource, separatorType);
}
int PZE7000_StartScanSequence() { return Ask("PZE7000_StartScanSequence", &CPZECard::StartScanSequence); }
int PZE7000_StopScanSequence() { return Ask("PZE7000_StopScanSequence", &CPZECard::StopScanSequence); }

int PZE7000_ScanOneRow(void* buffer, DWORD samples, DWORD spiralSteps, DWORD mode, DWORD stepPort)
{
    CPZECard* board = Board("PZE7000_ScanOneRow");
    if (board == nullptr)
        return 0;
    // A null buffer is refused only when samples are asked for: (nullptr, 100, ...) is logged and
    // returns 0, while (nullptr, 0, ...) still reaches the board.
    if (buffer == nullptr && samples != 0) {
        TRVERROR_WriteToLOGFile("PZE7000_ScanOneRow: null row buffer\n");
        return 0;
    }
    return board->ScanOneRow(buffer, samples, spiralSteps, mode, stepPort);
}

void PZE7000_GetRGBValue(DWORD* rgb)
{
    // On both early returns *rgb keeps its old content, so a caller that needs a defined colour
    // has to preset it.
    CPZECard* board = Board("PZE7000_GetRGBValue");
    if (board == nullptr)
        return;
    if (rgb == nullptr) {
        TRVERROR_WriteToLOGFile("PZE7000_GetRGBValue: null value pointer\n");
        return;
    }
    BYTE red = 0, green = 0, blue = 0;
    // The bytes are widened to DWORD before the shift: red 0x12, green 0x34 and blue 0x56 give
    // 0x00563412, with the top byte 0.
    board->GetRGBValue(red, green, blue);
    *rgb = DWORD{red} | (DWORD{green} << 8) | (DWORD{blue} << 16);
}

int PZE7000_DoSchwarzAbgleich(int presetOffsets)
{
    return Ask("PZE7000_DoSchwarzAbgleich", &CPZECard::DoSchwarzAbgleich, presetOffsets);
}
int PZE7000_DoWeissAbgleich() { return Ask("PZE7000_DoWeissAbgleich", &CPZECard::DoWeissAbgleich); }
int PZE7000_TurnXenonOn(int on) { return Ask("PZE7000_TurnXenonOn", &CPZECard::TurnXenonOn, on); }
int PZE7000_IsXenonOn() { return Ask("PZE7000_IsXenonOn", &CPZECard::IsXenonOn); }
int PZE7000_GetDeviceReady() { return Ask("PZE7000_GetDeviceReady", &CPZECard::GetDeviceReady); }

void PZE7000_SetLinework(int on)
{
    if (CPZECard* board = Board("PZE7000_SetLinework"))
        board->SetLinework(on);
}

void PZE7000_SetSWStatus(WORD status)
{
    if (CPZECard* board = Board("PZE7000_SetSWStatus"))
        board->SetSWStatus(status);
}

int PZE7000_GetColorselect() { return Ask("PZE7000_GetColorselect", &CPZECard::GetColorselect); }
int PZE7000_GetBWAlignementValid() { return Ask("PZE7000_GetBWAlignementValid", &CPZECard::GetBWAlignementValid); }

}  // extern "C"
