// CRXACard: the engraving board. See RXA7000.h for what it does; this is the object behind the
// RXA7000_ exports and its register layout.
//
// Status register, read at 0x8300:
//   bit 0 run-length data path busy, 1 WRALLO (writing allowed), 2 WRPL1 (bank indicator),
//   3 ENVORSCH (advance running), 4 zero pulse of the drum, 5 laser (IPG) pulse, 6 PLL in
//   range, 7 encoder pulse, 10 board busy, 12 bit-mode data path busy.
// Control register, written at 0x8700:
//   bits 0, 1 bank select (low pulse), 2 end of row (high pulse), 3 reset of the row logic (low
//   pulse), 4 start playing (low pulse), 5 bit data, 6 software shutter open, 7 negative,
//   8 stepper automatic, 9 stepper direction, 10 output kind non-zero, 11 error LED.
// General outputs 0xAB00: bit 1 laser diode, bit 3 stepper slow. Laser pulse register 0xBB00:
// bits 0..7 pulse value, 14 explicit pulse, 15 pulse enable. Timing-unit register 9 (through
// 0xC700/0xCB00): bit 1 shutter open, bit 3 stepper slow; its shadow is library-wide.
//
// Threads: no lock. m_bBusy and m_busyThread are the only state meant for a second thread:
// RXA7000_DoOneRow stores its thread, then sets the flag, runs DoOneRow and clears the flag.
// RXA7000_WaitForTurnOffPossible, the one export that may run beside a row on another thread,
// returns 1 at once on the row's own thread while the flag is set (a call from the stepper
// callback); elsewhere it polls the flag for up to Patience::kLimitMs and then runs WaitForIdle,
// which reads the status register through the library-wide port object and changes
// m_bRecordTimeouts, so no other call (a next row included) may start until it returns.
// Everything else, the library-wide random index and timing-unit shadow included, relies on
// the caller to serialise all calls into the library (the machine-driver library calls from
// one thread at a time); the timing unit is also written by the drive-control board. Only the
// library start at the top of each RXA7000_ export is thread-safe, and the board object
// (g_pRXACard) is a plain pointer that CARD7000_CreateCardObjects and
// CARD7000_DeleteCardObjects replace while no call runs.
#pragma once

#include <atomic>
#include <memory>
#include <thread>

#include "Station/card7000/RXA7000.h"
#include "platform/win32/WinTypes.h"

class CEmulationTiff;

class CRXACard {
public:
    CRXACard();
    virtual ~CRXACard();
    CRXACard(const CRXACard&) = delete;
    CRXACard& operator=(const CRXACard&) = delete;

    int m_bEmulation = 0;  // 1: no hardware

    // The busy flag of RXA7000_DoOneRow and the thread that set it.
    std::atomic<int> m_bBusy{0};
    std::atomic<std::thread::id> m_busyThread{};

    int InitPowerOn(BYTE withEco);
    // Steps 2 to 7 of the preparation (the export logs, closes the shutter and records 2006).
    int GravurVorbereiten(const RXAEngraveParams& params);
    int DoOneRow(WORD* data, int count, int rowMode, int steps, WORD position, SmMoveCallback smMove);
    void SetFirstRow() { m_bFirstRow = 1; }
    // Waits until no advance runs and the board is idle (hardware only); false after the time-out,
    // which is only logged.
    bool WaitForIdle();
    void OpenTIFFFiles(int rows, int pixelsPerCopy, int copies, double resX, double resY);
    int CloseTIFFFiles(int resetNumber);
    void SetSWShutterOpen(int open);
    void SetLaserpulsExplizit(int on);
    void TurnLaserdiodeOn(int on);
    void SetSMDirection(int direction);
    void SetSMAutoMan(int automatic);
    void SetSMSpeed(int fast);
    void OneSMStep();
    WORD GetOKOutput() const;
    void SetOKOutput(WORD value);
    WORD GetFINP();
    int IsPLLInRange();
    int TestEncoder();
    WORD GetEncoderPulses();
    WORD GetIPGPulses();
    int SetDAC0(double volts);
    int SetDAC1(double volts);
    void SetErrorLED(int on);
    int SetEcoDutyCycle(double duty);

    // The library-wide state of the board (random index, timing-unit shadow) back to load time.
    static void ResetLibraryState();

    // The stepper divider of a row of S steps for F clock pulses a revolution (0 steps: 0xFFFE).
    static WORD StepperDivider(DWORD outputRowLength, int steps);
    // The laser pulse value for the preparation: 0 for a speed or product that is not positive.
    static WORD PulseValue(double pulseParameter, double speed);

private:
    enum class Wait { kAdvance, kBoardIdle, kZeroPulse, kDataPath, kFifo, kWriteAllowed };

    void Split();
    void WriteRowRegisters();
    WORD NextRandomOffset();
    void WriteTimingRegister9();
    // The waits (skipped in emulation). False after the time-out, with 4868 recorded.
    bool WaitA();
    bool WaitB();
    bool WaitZeroPulse();
    bool WaitWhileStatus(WORD mask, Wait which);
    bool TimedOut(Wait which);
    // Whether a time-out records 4868 (in a row) or is only logged (the turn-off wait).
    bool m_bRecordTimeouts = true;
    // Loads and plays one row; 0 on failure. `aborted` turns true after a time-out, when the row
    // must write no further register.
    int LoadAndPlay(WORD* data, int count, SmMoveCallback smMove, bool& aborted);
    // The emulation file's line of a loaded row, and the lines of an advance.
    void TiffRow(WORD* data, int count, int steps);
    // Counts pulses of `pulseBit` over one revolution; 0 after the time-out.
    WORD CountPulses(int pulseBit, bool encoder);

    // Copies of the preparation record.
    WORD m_wOutputKind = 0;
    WORD m_wRowCoding = 0;
    WORD m_wSpiral = 0;
    WORD m_wNegative = 0;
    DWORD m_dwOutputRowLength = 0;
    DWORD m_dwRepeatRowLength = 0;
    double m_dPulseParameter = 0;
    double m_dSpeed = 0;
    DWORD m_dwRowParameter = 0;
    WORD m_wStartposY = 0;

    WORD m_wFirstSegment = 5;
    WORD m_wSecondSegment = 5;
    WORD m_wSpiralRate = 0;
    WORD m_wSpiralRateDefault = 0;
    WORD m_wOffset = 2;
    WORD m_wReference = 0xFFFF;
    WORD m_wStepsPerRow = 8;
    WORD m_wStepperDivider = 65500;
    WORD m_wBank = 0;
    int m_bFirstRow = 1;
    int m_bReloadPending = 1;
    WORD m_wRowCount = 0;
    WORD m_randomOffsets[1000] = {};
    LONG m_directionChanges = 0;

    std::unique_ptr<CEmulationTiff> m_tiff;
};
