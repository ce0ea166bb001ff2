// CHwFlexoKOR: the flexo exposer GFE8131 (machine type 37), a multi-beam machine with three
// status lamps (their states shared by every machine object for the library's life), the
// suction value of its vacuum, the OKS values written when an engraving is prepared, its own
// status table and front test, and defocus steps added to the focus position. One thread: the
// caller's UI thread.
#pragma once

#include "Station/trvdriver_pc/HwMultibeam.h"

class CHwFlexoKOR : public CHwMultibeam {
public:
    CHwFlexoKOR();
    ~CHwFlexoKOR() override;

    // The displayed suction (90 at the set point, 100 at no vacuum reading, 0 at 255) and its
    // level: 0 far above the set point, 1 above it, 2 at or below it.
    BOOL GetAbsaugValue(WORD* value, WORD* level) override;
    void DecodDevReady(const DWORD* status) override;
    BOOL GravurVorbereiten(RXAEngraveParams params) override;
    BOOL BlockSwabNecessary() override;
    BOOL TestFront() override;
    using CHwMultibeam::SetFixrolScreenPressureOn;
    BOOL SetFixrolScreenPressureOn(DWORD kommandoIndex, BOOL on) override;
    BOOL SetShutterOpen(BOOL open) override;
    // Lamp 0 yellow, 1 green (on) or red (off), 2 the lamp test; other numbers do nothing.
    BOOL SetStatusLamp(DWORD lamp, DWORD on) override;
    BOOL IsDefokusAdded() override;

    // The shared lamp table back to its state at load; for tests.
    static void ResetStatusLamps();
};
