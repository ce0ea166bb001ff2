// CTQDCard: the multi-beam memory board. See TQD7000.h for what it does; this is the object
// behind the TQD7000_ exports.
//
// Registers (shadows in detail/Ports.h):
//   0xA300 r/w memory data port;  0xA700 r status: 0 reset occurred, 1 accessible bank, 2..7
//   activity flags (5, 6, 7 also an accepted trigger), 12 PLL in range, 13..15 jumper ID;
//   0xA700 w plot height bits 16..23;  0xAB00 w zero shift (0..255);  0xAF00 w command code;
//   0xAF00 r bits 8..10 zero-pulse counter;  0xB300 w bits 0..12 stepper divider, 15 direction;
//   0xB700 w channel value index (bit 7 mode) or plot height bits 0..7;  0xBB00 w channel value
//   or plot height bits 8..15;  0xBF00 w stepper divider bits 13..15 (TRIM).
// Commands: 1 explicit laser pulse on, 3 soft reset / pulse off, 5 trigger without zero shift,
// 6 bank set, 9 test mode, 10 trigger with the zero shift unchanged, 12 with a new zero shift,
// 13 TRIM trigger.
//
// Threads: none of its own; the caller serialises every call into the library.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Station/card7000/TQD7000.h"
#include "platform/win32/WinTypes.h"

class CEmulationTiff;

class CTQDCard {
public:
    CTQDCard();
    virtual ~CTQDCard();
    CTQDCard(const CTQDCard&) = delete;
    CTQDCard& operator=(const CTQDCard&) = delete;

    int m_bEmulation = 0;  // 1: no hardware

    // Pixels the board memory holds at most.
    static constexpr uint64_t kMemoryPixels = 16777216;

    int InitPowerOn();
    int InitAction();
    TQDCardInfo GetCardInfo() const { return m_cardInfo; }
    int SetPlotHeightPI(DWORD height);
    int WriteOKSValues(int mode);
    int WriteBlock(const TQDBlockParams& params);
    int TriggerBlock(const TQDBlockParams& params);
    int WriteToBankPossible();
    int WriteMemory(const WORD* data, DWORD count);
    int ReadMemory(WORD* data, DWORD count);
    int SetSMDirection(int direction);
    int Command(WORD code);
    int IstResetAufgetreten();
    WORD GetAccessibleBank();
    int IsPLLInRange();
    int SetNullverschiebungsWert(WORD value);
    WORD GetNullimpulsZaehler();
    int IsTurnOffPossible();
    void SetLaserpulsExplizit(int on) { Command(on ? 1 : 3); }

    // Emulation output: from OpenTIFFFiles on, each bank keeps the block written into it and an
    // accepted trigger plays it into the next numbered emulation file, pixelsX lines a block
    // (line k: what head position k fired over the block's drum pixels; fired 0, else 255, a
    // level v as 255 - v). The file is made at the first fired block, with its width. Without
    // emulation both are no-ops; CloseTIFFFiles returns 0.
    void OpenTIFFFiles(int highByteFirst, double resX, double resY);
    int CloseTIFFFiles(int resetNumber);

    // The stepper divider of a block of `steps` steps in the given advance mode; false (logged,
    // error recorded) when the board cannot do the steps. Standard advance carries the surplus
    // steps of one block into the next.
    bool CalcSMDivider(DWORD advanceMode, DWORD steps, WORD& divider);

private:
    int SetCardInfo();
    // The status (hardware: read first) masked, once the same value has come four times in a
    // row, 10 us apart; after 10 s of clock time the last value, with one log line.
    WORD StableStatus(WORD mask, const char* caller);
    // One status read, or the shadow in emulation.
    WORD Status();
    bool WaitForTrigAccepted();
    // Plays the kept block of a bank into the emulation file.
    void PlayOut(int bank);

    struct KeptBlock {
        std::vector<WORD> words;
        TQDBlockParams params{};
        bool filled = false;
    };
    std::unique_ptr<CEmulationTiff> m_tiff;
    bool m_bOutputWanted = false;
    int m_highByteFirst = 0;
    double m_dbOutResX = 0.0;
    double m_dbOutResY = 0.0;
    bool m_bLoggedWidth = false;
    KeptBlock m_kept[2];
    std::vector<BYTE> m_playBytes;
    std::vector<BYTE> m_playLines;

    LONG m_directionCount = 0;
    WORD m_wDivider = 0;
    WORD m_wZeroShift = 0;
    WORD m_wLastTriggerZeroShift = 0xFFFF;
    WORD m_wExpectedBank = 0;
    DWORD m_dwPlotHeight = 0;
    DWORD m_dwCarry = 0;
    TQDCardInfo m_cardInfo{0, 0, 0};
};
