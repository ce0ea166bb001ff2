// CHwKo8000: the standard 8000-series laser engraver (machine types 14 to 19) and the base of
// the further 8000-series machines. It embeds the controller object and sends every controller
// command through it in the 8000 frames, measures the drum speed instead of waiting a computed
// time, reads suction pressure and repeat height from the controller, moves the head to the
// repeat or engraving position and turns the controller's status bits into error codes. One
// thread: the caller's UI thread.
#pragma once

#include "Station/trvdriver_pc/Hw8000.h"
#include "Station/trvdriver_pc/HwKo7000.h"

class CHwKo8000 : public CHwKo7000 {
public:
    CHwKo8000();
    ~CHwKo8000() override;

    BOOL WaitForDrumSpeed(WORD rpm, WORD previousRpm) override;
    using CHwKo7000::GetDrumSpeed;
    BOOL GetDrumSpeed(WORD* rpm) override;
    BOOL GetAbsaugValue(WORD* value, WORD* level) override;
    BOOL GetRappHeight(char* text, DWORD size) override;
    BOOL SetRapportPos(DWORD position) override;
    // Records the error of the first cause that holds, in the order of the status table.
    void DecodDevReady(const DWORD* status) override;
    BOOL IsMovePossible() override;
    CHw8000* GetCHw8000Ptr() override;
    BOOL SendKommando(const char* command) override;
    BOOL SendKommandoWithAnswer(const char* command, char* answer) override;
    using CHwKo7000::SetFixrolScreenPressureOn;
    BOOL SetFixrolScreenPressureOn(BOOL on) override;
    BOOL IsAirPressureOn() override;
    BOOL IsFixingClampClosed() override;

protected:
    // Whether a not-ready cause stops a stepper move (low air pressure); any other is cleared.
    virtual bool BlocksMove(DWORD error) const;
    // The status bits into the array of the controller's size; the read's result.
    BOOL ReadStatusBits(DWORD (&status)[CHw8000::kStatusEntries]);

    CHw8000 m_Hw8000;
};
