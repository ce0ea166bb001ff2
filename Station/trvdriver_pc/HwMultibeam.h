// CHwMultibeam: the multi-beam machines of the multi-head family (machine types 24 to 27) and
// the base of the exposers. Its rows do not go through the engraving board: the job writes
// blocks of valve data into the multi-beam memory board (TQD7000_), which this class prepares,
// fills and triggers. The focus lens moves by controller commands with a position model
// (detail/LensModel.h): calibration against the sensor, the focus position of the mounted
// screen, defocus moves with backlash compensation and a focus table from the focus rows. The
// head moves at a given stepper frequency by command, the screen pressure ramps the focus
// voltage of the drive-control board, and the beam shutter opens and closes by command.
// One thread: the caller's UI thread.
#pragma once

#include "Station/trvdriver_pc/HwKox8000.h"
#include "Station/trvdriver_pc/detail/LensModel.h"

// The focus table of the last SetEngrFokus: n focus values and n lens positions.
struct SFOCTAB {
    explicit SFOCTAB(WORD n);
    ~SFOCTAB();
    SFOCTAB(const SFOCTAB&) = delete;
    SFOCTAB& operator=(const SFOCTAB&) = delete;

    double* focus = nullptr;
    double* positions = nullptr;
    DWORD count = 0;  // 0 when the arrays could not be had
};

class CHwMultibeam : public CHwKox8000, private trvdriver::LensHost {
public:
    CHwMultibeam();
    ~CHwMultibeam() override;

    // The overrides in slot order.
    BOOL IsPLLInRange() override;
    BOOL SetRapportPos(DWORD toBack) override;
    void DecodDevReady(const DWORD* status) override;
    BOOL EncoderUebergaenge() override;
    BOOL WaitFokstat() override;
    // Until the board may turn off and the head stands; 0 after 10 s of clock time (4694) or
    // when the operator aborts.
    BOOL WaitForTurnOffPossible() override;
    BOOL IsTurnOffPossible() override;
    BOOL RXA_Init() override;
    BOOL GravurVorbereiten(RXAEngraveParams params) override;
    // The memory board's emulation output: (rows, pixels, copies) are the job's and not needed
    // by the board, which takes its width from the fired blocks.
    BOOL RXA_OpenTIFFFiles(int rows, int pixelsPerCopy, int copies, double resX, double resY) override;
    BOOL RXA_CloseTIFFFiles(int resetNumber) override;
    BOOL BlockSwabNecessary() override;
    BOOL WriteBlock(TQDBlockParams params) override;
    BOOL TriggerBlock(TQDBlockParams params) override;
    BOOL RXA_WriteToBankPossible() override;
    BOOL SetCalibParam(double circumference, double calibCircumference, DWORD calibSteps) override;
    BOOL BLQ_ZEB_CalibrateHead(double circumference, LONG* steps) override;
    BOOL BLQ_ZEB_MoveHeadMM(double mm, LONG front) override;
    using CHwKox8000::SetFixrolScreenPressureOn;
    BOOL SetFixrolScreenPressureOn(DWORD kommandoIndex, BOOL on) override;
    BOOL IsAirPressureOn() override;
    TQDCardInfo GetCardInfo() override;
    BOOL SmMoveFrequence(DWORD steps, BOOL untilSensor, WORD frequency, DWORD direction) override;
    BOOL SetShutterOpen(BOOL open) override;
    BOOL SetEngrFokus(double focus, const double* focusTable, double* valueTable, DWORD n) override;
    void OneSmStep() override;
    WORD GetSMStepAdresse() override;
    void SetSMDirection(int direction) override;
    void SetSMSpeedHigh(BOOL high) override;
    void SetLaserpulsExplizit(BOOL on) override;
    WORD GetEncoderPulses() override;
    WORD GetIPGPulses() override;
    double GetSpindleAscentOnHead() override;
    WORD GetKoxFokusRowsStepDistance() override;

    // The four operations this class adds.
    virtual BOOL IsScreenMountedForLenseMove();
    // Appends *steps to the command as six digits with leading zeros; 0 (2109, nothing
    // appended) for a count that is negative or needs more digits.
    virtual BOOL MakeStepsForLenseMoveInRange(LONG* steps, char* command);
    virtual BOOL MoveToEngPosPossible();
    virtual BOOL IsDefokusAdded();

    BOOL LenseMove(LONG steps, BOOL front) { return m_lens.LenseMove(steps, front); }
    BOOL CalibrationRun(LONG* steps) { return m_lens.Calibrate(steps); }
    // 0 (2109) for no points or a missing array; 0 (5) when the table cannot be had.
    BOOL SetFokusTable(const double* focusValues, const double* positions, WORD n);
    BOOL SetFokus(double focus);
    BOOL SetDefokusPosition(LONG steps) { return m_lens.SetDefokusPosition(steps); }

    const trvdriver::LensModel& Lens() const { return m_lens; }
    BOOL IsShutterOpen() const { return m_bShutterOpen; }

private:
    // LensHost.
    BOOL LensSend(const char* command) override { return SendKommando(command); }
    BOOL LensAsk(const char* command, char* answer) override { return SendKommandoWithAnswer(command, answer); }
    BOOL LensWaitForPosition() override;
    BOOL LensMoveToEngPosPossible() override { return MoveToEngPosPossible(); }
    BOOL LensScreenMounted() override { return IsScreenMountedForLenseMove(); }
    BOOL LensAppendSteps(LONG* steps, char* command) override { return MakeStepsForLenseMoveInRange(steps, command); }
    BOOL LensDefokusAdded() override { return IsDefokusAdded(); }
    double LensAscentOnHead() override { return GetSpindleAscentOnHead(); }
    BOOL LensEmulation() override { return m_bEmulation; }
    BOOL LensCheckKeyboard() override { return CheckKeyboard(); }

    trvdriver::LensModel m_lens;
    SFOCTAB* m_pFocusTable = nullptr;

protected:
    BOOL m_bShutterOpen = 0;
};
