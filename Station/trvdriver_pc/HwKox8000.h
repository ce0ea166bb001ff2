// CHwKox8000: the multi-head laser engraver of the 8000 series (machine types 20 to 23) and the
// base of the multi-beam machine. Its head carries a focus lens on the exposer optics board
// (BLQ7000_), which this class initialises, calibrates and moves by millimetres, and which gives
// the focus and the repeat and engraving positions; beside the engraving board's software
// shutter it has the optics board's hardware shutter, its own reading of the controller status
// word, and a screen pressure whose valve follows a ramp on the engraving board's second analog
// output. Lens position, calibration and engraving position live in the optics board object;
// the class keeps no state of its own. One thread: the caller's UI thread.
#pragma once

#include "Station/trvdriver_pc/HwKo8000.h"

class CHwKox8000 : public CHwKo8000 {
public:
    CHwKox8000();
    ~CHwKox8000() override;

    // Writes 0 to both; 1 (0 for a null pointer).
    BOOL GetAbsaugValue(WORD* value, WORD* secondValue) override;
    // "1234" on an emulated machine, else "0"; 0 when the text does not fit.
    BOOL GetRappHeight(char* text, DWORD size) override;
    // 1: the lens to the reference sensor and off it again; else to the engraving position.
    BOOL SetRapportPos(DWORD toRepeat) override;
    // Records the error of the first cause that holds, in the order of the status table.
    void DecodDevReady(const DWORD* status) override;
    BOOL IsMovePossible() override;
    // The three values to the optics board in the order given.
    BOOL SetCalibParam(double circumference, double calibCircumference, DWORD calibSteps) override;
    // Measures the steps between the focus end and the sensor and makes them the engraving
    // position of this circumference.
    BOOL BLQ_ZEB_CalibrateHead(double circumference, LONG* steps) override;
    // Moves the lens by millimetres (200 steps each), stopping at the reference sensor.
    BOOL BLQ_ZEB_MoveHeadMM(double mm, LONG ignored) override;
    BOOL NRV_Init() override;
    BOOL OtherCardsInit() override;
    using CHwKo8000::SetFixrolScreenPressureOn;
    // The pressure command of the table index, with the analog ramp when the pressure comes on.
    BOOL SetFixrolScreenPressureOn(DWORD kommandoIndex, BOOL on) override;
    BOOL SetModenblende(DWORD on) override;
    // Software shutter, then hardware shutter; the hardware shutter's result.
    BOOL SetShutterOpen(BOOL open) override;
    // The focus through the optics board; the second table is filled with the focus-row steps.
    BOOL SetEngrFokus(double focus, const double* focusTable, double* valueTable, DWORD n) override;
    void SetSMSpeedHigh(BOOL high) override;
    BOOL SetLaserPowerOn(BOOL on) override;

    // The optics board's hardware shutter (output bit 4).
    virtual BOOL SetHWShutterOpen(BOOL open);
};
