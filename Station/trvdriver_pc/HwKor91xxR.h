// CHwKor91xxR: the KOR91xx laser engravers with a motorised focus lens (machine type 41) and the
// 7000-series machines converted to the 8000 electronics (type 42). Everything of CHwKor91xx
// stays (status, shutter supervision, cooling water, laser power); the focus lens moves by
// controller commands through the lens model the multi-beam machine uses, with these
// parameters: five-digit counts, no backlash approach (every target is reached moving forward,
// after a full move back when it lies behind the lens), no check of the x-position control
// switches, and a forward move that misses 5 steps or more fails. The focus value does not
// change the lens position: the lens always goes to the calibrated focus position. A converted
// machine (profile entry "IsKOR7000R8000Upgr", read once at construction) always sends the
// move to the focus, even with the lens there already. One thread: the caller's UI thread.
#pragma once

#include "Station/trvdriver_pc/HwKor91xx.h"
#include "Station/trvdriver_pc/detail/LensModel.h"

class CHwKor91xxR : public CHwKor91xx, private trvdriver::LensHost {
public:
    CHwKor91xxR();

    BOOL SetRapportPos(DWORD toBack) override;
    BOOL SetCalibParam(double circumference, double calibCircumference, DWORD calibSteps) override;
    BOOL BLQ_ZEB_CalibrateHead(double circumference, LONG* steps) override;
    BOOL BLQ_ZEB_MoveHeadMM(double mm, LONG front) override;
    BOOL IsAOMVoltageValid() override;
    BOOL SetEngrFokus(double focus, const double* focusTable, double* valueTable, DWORD n) override;
    double GetSpindleAscentOnHead() override;

    virtual BOOL IsScreenMountedForLenseMove();
    // Appends *steps as five digits; 0 (2109, nothing appended) for a count outside 0 to 99999.
    virtual BOOL MakeStepsForLenseMoveInRange(LONG* steps, char* command);
    virtual BOOL IsDefokusAdded();

    BOOL LenseMove(LONG steps, BOOL front) { return m_lens.LenseMove(steps, front); }
    BOOL SetDefokusPosition(LONG steps) { return m_lens.SetDefokusPosition(steps); }

    const trvdriver::LensModel& Lens() const { return m_lens; }
    bool IsConvertedMachine() const { return m_bConverted; }

private:
    BOOL LensSend(const char* command) override { return SendKommando(command); }
    BOOL LensAsk(const char* command, char* answer) override { return SendKommandoWithAnswer(command, answer); }
    BOOL LensWaitForPosition() override { return trvdriver::WaitForLensStand(*this); }
    BOOL LensMoveToEngPosPossible() override { return 1; }
    BOOL LensScreenMounted() override { return IsScreenMountedForLenseMove(); }
    BOOL LensAppendSteps(LONG* steps, char* command) override { return MakeStepsForLenseMoveInRange(steps, command); }
    BOOL LensDefokusAdded() override { return IsDefokusAdded(); }
    double LensAscentOnHead() override { return GetSpindleAscentOnHead(); }
    BOOL LensEmulation() override { return m_bEmulation; }
    BOOL LensCheckKeyboard() override { return CheckKeyboard(); }

    bool m_bConverted;
    trvdriver::LensModel m_lens;
};
