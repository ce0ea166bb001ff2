// CPZECard: the scan electronics board. See PZE7000.h for what it does; this is the object
// behind the PZE7000_ exports.
//
// Registers (shadows in detail/Ports.h):
//   0x2300, 0x2700, 0x2B00 w  blue, green, red: offset (control bit 2 set) or gain (clear)
//   0x2F00 w  control: 1 light source, 2 offset/gain select, 3 xenon start pulse, 4, 5 and 15
//             scan mode, 7 xenon stop pulse
//   0x3300 r  1 device ready, 7 xenon on
//   0x3B00 r  low byte red value, high byte green value;   0x3700 r  low byte blue value
//   0x3F00 w  8 sequence stop request, 9 and 10 software status, 11 line work off
//   0x3F00 r  0 busy, 1 colour select (0 = selected), 3 alignment (0 = valid), 8 stop
//             acknowledged
// A sequence request (0 start, 1 stop) sets output bit 8 and is done when status bit 8 shows
// it; it is tried ten rounds, then logged and the call goes on.
//
// Threads: none of its own; the caller serialises.
#pragma once

#include "platform/win32/WinTypes.h"

class CPZECard {
public:
    CPZECard() = default;
    virtual ~CPZECard();
    CPZECard(const CPZECard&) = delete;
    CPZECard& operator=(const CPZECard&) = delete;

    int m_bEmulation = 0;  // 1: no hardware

    int InitPowerOn();
    int SetScanmode(WORD scanMode, WORD lightSource, WORD separatorType);
    int StartScanSequence();
    int StopScanSequence();
    int ScanOneRow(void* buffer, DWORD samples, DWORD spiralSteps, DWORD mode, DWORD stepPort);
    // The current colour values (hardware: read once the board is not busy).
    void GetRGBValue(BYTE& red, BYTE& green, BYTE& blue);
    int DoSchwarzAbgleich(int presetOffsets);
    int DoWeissAbgleich();
    int TurnXenonOn(int on);
    int IsXenonOn();
    int GetDeviceReady();
    void SetLinework(int on);
    void SetSWStatus(WORD status);
    int GetColorselect();
    int GetBWAlignementValid();

    // Balance targets (red, green, blue).
    WORD BlackTarget(int channel) const { return m_blackTargets[channel]; }
    WORD WhiteTarget(int channel) const { return m_whiteTargets[channel]; }

private:
    void Request(int stop);
    // Reads the sequence status while bit 0 (busy) is set, at most `reads` times; false when it
    // stayed busy.
    bool WaitWhileBusy(int reads);
    // Searches one channel's register for the first value whose mean reading reaches the target
    // (black: at most, white: at least); ends at 255 without a log line when none does.
    void Balance(int channel, bool white);
    BYTE MeanReading(int channel);

    WORD m_wScanMode = 0;
    WORD m_wLightSource = 0;
    WORD m_wSeparatorType = 0;
    // Emulated rows delivered since the last StartScanSequence.
    DWORD m_dwEmulatedRow = 0;
    WORD m_blackTargets[3] = {2, 2, 2};
    WORD m_whiteTargets[3] = {251, 251, 251};
};
