// CHw7000: the machine operations on the 7000 board set, the base of every machine class: the
// order in which the boards start, the drum start-up (start command, encoder check, waiting for
// the drum speed and for the pulse generator to lock), the drum speed as drive voltage, the
// focus of the laser-diode head, the controller commands over the I/O board's 7000 text
// protocol, the stepper port of the engraving board and the scanner electronics. Waits run on
// the one clock, pump the caller's messages and honour the emulation flag. One thread.
#pragma once

#include <initializer_list>

#include "Station/trvdriver_pc/Device.h"

class CHw7000 : public CDevice {
public:
    static constexpr int kWaitTableSize = 13;

    CHw7000();
    ~CHw7000() override;

    BOOL IsPLLInRange() override;
    BOOL WaitForPLL() override;
    BOOL CreateCards() override;
    BOOL InitElectronik() override;
    void SetEmulation(BOOL on) override;
    BOOL SetFokusValue(WORD value) override;
    BOOL SetFokusSpannung(double volts) override;
    void SetSpeed(WORD rpm) override;
    using CDevice::StartingUp;
    BOOL StartingUp(WORD rpm, WORD previousRpm) override;
    BOOL WaitForDrumSpeed(WORD rpm, WORD previousRpm) override;
    BOOL GetDeviceReady() override;
    using CDevice::GetDrumSpeed;
    BOOL GetDrumSpeed(WORD* rpm) override;
    WORD GetSmStartFrequenz() override;
    WORD GetSmStopFrequenz() override;
    WORD GetSmDeltaF() override;
    BOOL EncoderUebergaenge() override;
    BOOL SendKommando(const char* command) override;
    BOOL SendKommandoWithAnswer(const char* command, char* answer) override;
    BOOL TestFokstat() override;
    BOOL WaitForTurnOffPossible() override;
    BOOL RXA_Init() override;
    BOOL GravurVorbereiten(RXAEngraveParams params) override;
    BOOL RXA_OpenTIFFFiles(int rows, int pixelsPerCopy, int copies, double resX, double resY) override;
    BOOL RXA_CloseTIFFFiles(int resetNumber) override;
    BOOL RXA_DoOneRow(WORD* data, int count, int rowMode, int steps, WORD position) override;
    void RXA_SetFirstRow() override;
    void RXA_SetOkOutput(DWORD bits) override;
    WORD RXA_GetOkOutput() override;
    WORD RXA_GetFINP() override;
    BOOL QDX_Init() override;
    BOOL GVL_Init() override;
    BOOL IPG_Init() override;
    BOOL SetIPGPulses(DWORD pulses) override;
    BOOL PZJ_Init() override;
    BOOL PZE_Init() override;
    BOOL OtherCardsInit() override;
    BOOL SetBsZaehler(float hours) override;
    BOOL QdxHitzeTest() override;
    BOOL TestSensor(int side) override;
    BOOL TestSchalter(int side) override;
    BOOL TestFront() override;
    BOOL SetShutterOpen(BOOL open) override;
    void SetSWShutterOpen(BOOL open) override;
    BOOL IsFixrolChangeSpeed(WORD* rpm) override;
    void OneSmStep() override;
    WORD GetSMStepAdresse() override;
    void SetSMDirection(int direction) override;
    void SetSMAutoMan(int automatic) override;
    WORD GetEncoderPulses() override;
    WORD GetIPGPulses() override;
    BOOL SetScanmode(WORD mode, DWORD lightSource, DWORD separatorType) override;
    BOOL GetRGBValue(DWORD* rgb) override;
    BOOL DoSchwarzAbgleich(DWORD presetOffsets) override;
    BOOL DoWeissAbgleich() override;
    BOOL ClearBWAbgleich() override;
    BOOL StartScanSequence() override;
    BOOL StopScanSequence() override;
    BOOL ScanOneRow(void* buffer, DWORD samples, DWORD spiralSteps, DWORD mode, WORD port) override;
    void SetLinework(DWORD on) override;
    BOOL GetColorselect() override;
    BOOL IsXenonOn() override;
    BOOL SetXenon(BOOL on) override;
    void SetLaserdiode(BOOL on) override;
    void Set2LevelSensitivity(double percent, int highByte) override;

    // Output bit 0 clear, "Sc", line work off; the send result.
    BOOL InitForScanner7000();
    // Output bit 0 set, "Pl"; the send result.
    BOOL InitForPlotter7000();
    // The drive voltage of a drum speed: 10 V at the maximum drum speed (setup entry 46, the
    // class default stored there when it is 0) and above.
    double SpeedToVoltage(WORD rpm);
    // Seconds the drum needs to reach the speed, from setup entry 72 (the class defaults,
    // written back, when it is malformed); speeds of 1300 rpm and more take the last entry.
    WORD RampTime(WORD rpm);

protected:
    // Sets or clears bits of the engraving board's general outputs (read-modify-write).
    void ChangeOkOutputBits(std::initializer_list<int> bits, bool set);

    double m_dDefaultMaxDrumSpeed = 1200.0;
    WORD m_wDefaultDrumSpeedWaitTable[kWaitTableSize] = {8, 8, 8, 8, 9, 11, 13, 15, 18, 20, 21, 22, 23};
};
