// CHwKo7000: the 7000-series laser engraver (machine types 2 and 3), also the base of the
// 8000-series engravers. Its own: the engraving focus on the drive-control board, the stepper
// frequencies, the mode shutter (output bits 0 and 5, confirmed to the controller with "Be" or
// "Ba"), the hardware shutter (output bit 4) and the fixing-roller speed limit. One thread.
#pragma once

#include "Station/trvdriver_pc/Hw7000.h"

class CHwKo7000 : public CHw7000 {
public:
    CHwKo7000();
    ~CHwKo7000() override;

    BOOL SetFokusSpannung(double volts) override;
    WORD GetSmStartFrequenz() override;
    WORD GetSmStopFrequenz() override;
    WORD GetSmDeltaF() override;
    BOOL TestFokstat() override;
    BOOL SetModenblende(DWORD on) override;
    BOOL SetShutterOpen(BOOL open) override;
    BOOL IsFixrolChangeSpeed(WORD* rpm) override;
    BOOL IsFixrolMounted() override;
    BOOL RechtesStuetzRadHinten() override;
    void SetLaserpulsExplizit(BOOL on) override;
};
