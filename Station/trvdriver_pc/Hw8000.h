// CHw8000: the 8000-series machine controller as its machines reach it. It builds the
// controller's text commands, sends them through its machine (whose SendKommando and
// SendKommandoWithAnswer come back here for the 8000 frames of the I/O board), parses the
// answers (drum speed, cutting speed, operating hours, the 16 status bits), waits for the
// measured drum speed and switches xenon lamp, waste air, counter bearing, clamps and pressures.
// It is not a machine class: a machine embeds one and hands it out through GetCHw8000Ptr.
//
// The machine pointer is set once by the owner right after construction; without it every
// command fails (0). The display focus is one value of the process, shared by every object.
// Text answers are copied only when they fit the caller's buffer; a null buffer or size 0
// writes nothing and gives 0. One thread: the caller's UI thread.
#pragma once

#include "platform/win32/WinTypes.h"

class CDevice;

class CHw8000 {
public:
    // Entries GetButtonLED fills from the status word.
    static constexpr WORD kStatusBits = 16;
    // Room the callers give the status array.
    static constexpr WORD kStatusEntries = 20;

    CHw8000();
    virtual ~CHw8000();
    CHw8000(const CHw8000&) = delete;
    CHw8000& operator=(const CHw8000&) = delete;

    virtual BOOL IsXenonOn();
    virtual BOOL SetXenon(BOOL on);
    virtual BOOL GetHour(char* text, WORD size);
    virtual BOOL DisplayFokus(WORD* value, BOOL store);
    virtual BOOL GetButtonLED(DWORD* bits, WORD count);
    virtual BOOL SetQuit();
    virtual BOOL SetAbsaugOn(BOOL on);
    virtual BOOL SetGegenlagerOben(BOOL up);
    virtual BOOL SetSpannklammernAuf(BOOL open);
    virtual BOOL ReadStatus();
    virtual BOOL GetDrumSpeed(WORD* rpm);
    virtual BOOL GetDrumSpeedString(char* text, WORD size);
    virtual BOOL GetCutSpeed(char* text, WORD size);
    virtual BOOL WaitForDrumSpeed(WORD rpm, DWORD unused);
    virtual BOOL SendKommando(const char* command);
    virtual BOOL SendKommandoWithAnswer(const char* command, char* answer);
    virtual BOOL IsPlotPossible();
    virtual BOOL SetScreenPressureOn(BOOL on);
    virtual BOOL SetFixrolPressure(BOOL on);

    void SetDevice(CDevice* device) { m_pDevice = device; }
    CDevice* GetDevice() const { return m_pDevice; }

private:
    // The command word of the table index through the machine's SendKommando.
    BOOL Send(WORD index);
    // The word through the machine's SendKommandoWithAnswer into the answer buffer (room for
    // the I/O board's longest answer, zeroed first).
    BOOL Ask(WORD index, char* answer);
    // The answer as text when it fits (one of the two emulated texts while emulated); the
    // caller has checked text and size.
    BOOL AskText(WORD index, char* text, WORD size, const char* even, const char* odd);
    bool Emulated() const;

    CDevice* m_pDevice = nullptr;
};
