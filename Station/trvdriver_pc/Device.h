// CDevice: the abstract base of every machine class of the machine driver library. Every
// machine operation the upper layers can ask for is a virtual operation here with a default
// body, so a machine class overrides only what its hardware has; most defaults log that the
// operation is not defined and report failure or a neutral value. The base does the work all
// machines share: switching the machine on, the drum commands, the drum speed in metres per
// second, the focus wait and focus-voltage table, the 7000-series focus procedures, the plot
// power, and the encoder and pulse-generator test modes. It owns the machine type record, the
// emulation flag (1 after construction) and the spindle ascents.
//
// Failures are recorded with TRVERROR_SetLastDebugError and reported as 0; nothing throws.
// Waits run on the one clock, pump the caller's messages (CheckKeyboard) and end as soon as an
// error is recorded. One thread: the caller's UI thread.
#pragma once

#include "Station/card7000/RXA7000.h"
#include "Station/card7000/TQD7000.h"
#include "Station/trvdriver_pc/TrvMachineType.h"
#include "platform/mfc/String.h"
#include "platform/win32/WinTypes.h"

class CHw8000;

class CDevice {
public:
    CDevice();

    // Virtual operations, in slot order.
    virtual BOOL IsPLLInRange();
    virtual BOOL WaitForPLL();
    virtual BOOL StopAfterInit();
    virtual ~CDevice();
    virtual BOOL CreateCards();
    virtual BOOL InitElectronik();
    virtual void SetEmulation(BOOL on);
    virtual BOOL MaschineEin();
    virtual BOOL MotorOn(WORD rpm);
    virtual BOOL MotorOff();
    virtual BOOL OnlyDrumOn(WORD rpm);
    virtual BOOL OnlyDrumOff();
    virtual BOOL SetFokusValue(WORD value);
    virtual BOOL SetFokusSpannung(double volts);
    virtual void SetSpeed(WORD rpm);
    virtual void GetPossibleSpeedRPM(WORD* rpm);
    virtual BOOL StartingUp(WORD rpm, WORD previousRpm);
    virtual BOOL StartingUp(double speed, double previousSpeed, double circumference);
    virtual BOOL WaitForDrumSpeed(WORD rpm, WORD previousRpm);
    virtual BOOL GetDeviceReady();
    virtual BOOL GetBWAlignementValid();
    virtual BOOL GetDrumSpeed(DWORD first, DWORD second);
    virtual BOOL GetDrumSpeed(WORD* rpm);
    virtual BOOL GetCutSpeed(char* text, WORD size);
    virtual BOOL GetAbsaugValue(WORD* value, WORD* secondValue);
    virtual BOOL GetRappHeight(char* text, DWORD size);
    virtual BOOL GetCoolingWaterTemperature(double* value);
    virtual BOOL GetCoolingWaterFlow(double* value);
    virtual BOOL CheckCoolingWaterTemperature(double* value, DWORD report);
    virtual BOOL CheckCoolingWaterFlow(double* value, DWORD report);
    virtual BOOL HandleCoolingFault();
    virtual BOOL CheckForPauseBecauseOfWaterORTemperature();
    virtual BOOL SetEcoDutyCycle(double duty);
    virtual BOOL SetRapportPos(DWORD position);
    virtual void DecodDevReady(const DWORD* status);
    virtual BOOL IsMovePossible();
    virtual CHw8000* GetCHw8000Ptr();
    virtual WORD GetSmStartFrequenz();
    virtual WORD GetSmStopFrequenz();
    virtual WORD GetSmDeltaF();
    virtual BOOL EncoderUebergaenge();
    virtual BOOL SendKommando(const char* command);
    virtual BOOL SendKommandoWithAnswer(const char* command, char* answer);
    virtual BOOL TestFokstat();
    virtual BOOL WaitFokstat();
    virtual BOOL WaitForTurnOffPossible();
    virtual BOOL IsTurnOffPossible();
    virtual BOOL RXA_Init();
    virtual BOOL GravurVorbereiten(RXAEngraveParams params);
    virtual BOOL RXA_OpenTIFFFiles(int rows, int pixelsPerCopy, int copies, double resX, double resY) = 0;
    virtual BOOL RXA_CloseTIFFFiles(int resetNumber) = 0;
    virtual BOOL RXA_DoOneRow(WORD* data, int count, int rowMode, int steps, WORD position);
    virtual BOOL BlockSwabNecessary();
    virtual BOOL WriteBlock(TQDBlockParams params);
    virtual BOOL TriggerBlock(TQDBlockParams params);
    virtual BOOL RXA_WriteToBankPossible();
    virtual void RXA_SetFirstRow();
    virtual void RXA_SetOkOutput(DWORD bits);
    virtual WORD RXA_GetOkOutput();
    virtual WORD RXA_GetFINP();
    virtual BOOL BLQ_SetDefokusPosition(int position);
    virtual BOOL SetCalibParam(double circumference, double calibCircumference, DWORD calibSteps);
    virtual BOOL BLQ_ZEB_CalibrateHead(double circumference, LONG* steps);
    virtual BOOL BLQ_ZEB_MoveHeadMM(double mm, LONG front);
    virtual BOOL NRV_SetOpticPosition(DWORD position);
    virtual BOOL NRV_SetLinearSpannung(double volts);
    virtual BOOL QDX_Init();
    virtual BOOL GVL_Init();
    virtual BOOL IPG_Init();
    virtual BOOL SetIPGPulses(DWORD pulses);
    virtual BOOL PZJ_Init();
    virtual BOOL PZE_Init();
    virtual BOOL NRV_Init();
    virtual BOOL OtherCardsInit();
    virtual BOOL SetBsZaehler(float hours);
    virtual BOOL QdxHitzeTest();
    virtual BOOL TestSensor(int side);
    virtual BOOL TestSchalter(int side);
    virtual BOOL TestFront();
    virtual BOOL SetFixrolScreenPressureOn(DWORD kommandoIndex, BOOL on);
    virtual BOOL SetFixrolScreenPressureOn(BOOL on);
    virtual BOOL IsAirPressureOn();
    virtual BOOL IsFixingClampClosed();
    virtual void SetCheckMoveToEngPosPossible(BOOL possible);
    virtual TQDCardInfo GetCardInfo();
    virtual BOOL SmMoveFrequence(DWORD steps, BOOL untilSensor, WORD frequency, DWORD direction);
    virtual BOOL EnoughInk();
    virtual BOOL HeadReady();
    virtual BOOL SetModenblende(DWORD on);
    virtual BOOL SetShutterOpen(BOOL open);
    virtual void SetSWShutterOpen(BOOL open);
    virtual BOOL IsAOMVoltageValid();
    virtual BOOL IsFixrolChangeSpeed(WORD* rpm);
    virtual BOOL IsFixrolMounted();
    virtual BOOL RechtesStuetzRadHinten();
    virtual BOOL SetEngrFokus(double focus, const double* focusTable, double* valueTable, DWORD n);
    virtual BOOL SetPlotFokus(double focus, const double* focusTable, const double* valueTable, WORD n,
                              double offset);
    virtual BOOL SetScanFokus(double focus, const double* a, const double* b, WORD n, double value,
                              DWORD lightSource, BOOL clearFirst);
    virtual void SetSpgFokTabForFokus(double* table, WORD n, double startVoltage);
    virtual void OneSmStep();
    virtual WORD GetSMStepAdresse();
    virtual void SetSMDirection(int direction);
    virtual void SetSMAutoMan(int automatic);
    virtual void SetSMSpeedHigh(BOOL high);
    virtual void SetFastSMRampPossibleZEB(BOOL possible);
    virtual BOOL IsZebFrontPos();
    virtual void SetLaserpulsExplizit(BOOL on);
    virtual BOOL GetEncoderPulsesMode(WORD mode, DWORD* pulses);
    virtual BOOL GetIPGPulsesMode(WORD mode, DWORD* pulses);
    virtual WORD GetEncoderPulses();
    virtual WORD GetIPGPulses();
    virtual BOOL CheckKeyboard();
    virtual BOOL SetPlotPower(double power, double focus, WORD rpm);
    virtual BOOL SetPlotPowerVoltage(double volts);
    virtual BOOL SetScanmode(WORD mode, DWORD lightSource, DWORD separatorType);
    virtual BOOL GetRGBValue(DWORD* rgb);
    virtual BOOL DoSchwarzAbgleich(DWORD presetOffsets);
    virtual BOOL DoWeissAbgleich();
    virtual BOOL ClearBWAbgleich();
    virtual BOOL StartScanSequence();
    virtual BOOL StopScanSequence();
    virtual BOOL ScanOneRow(void* buffer, DWORD samples, DWORD spiralSteps, DWORD mode, WORD port);
    virtual void SetLinework(DWORD on);
    virtual BOOL GetColorselect();
    virtual BOOL IsXenonOn();
    virtual BOOL SetXenon(BOOL on);
    virtual void SetLaserdiode(BOOL on);
    virtual BOOL SetLaserPowerOn(BOOL on);
    virtual void Set2LevelSensitivity(double percent, int highByte);
    virtual BOOL SetExpoLight(BOOL on);
    virtual void SetMaschinenType(TRVMachineType type);
    virtual TRVMachineType GetMaschinenType();
    virtual WORD GetMaschinenGruppe();
    virtual double GetSpindleAscentOnHead();
    virtual WORD GetKoxFokusRowsStepDistance();
    virtual BOOL SetStatusLamp(DWORD lamp, DWORD state);

    // Slow and fast ascent become the value, head ascent 0.0.
    void SetSpindleAscent(double ascent);
    void SetSpindleAscent(double slow, double fast, double head);
    // Exchanges the ascents with setup entries 47, 48 and 49 (the head only when it is set).
    void SyncSpindleAscentWithSetup();
    // The slow ascent in mm per step.
    double GetSpindleAscent();
    // Fast over slow ascent while the high-speed flag is set, else 1.0.
    double GetSMSpeedFaktor();
    BOOL IsEmulation() const { return m_bEmulation; }

    // "Fo" and the focus in whole micrometres, three digits; 0 with error 2003 when the send fails.
    BOOL ShowFokusOnDisplay(double focus);
    BOOL ClearFokusAnzeige();
    BOOL SetEngrFokus7000(double focus, const double* focusTable, const double* voltageTable, DWORD n);
    BOOL SetScanFokus7000(double focus, DWORD lightSource, BOOL clearFirst);
    // The NRV focus procedures take the focus table as (values, focus points, n), as the
    // optics board does, and the board's second value (offset or volts).
    BOOL SetPlotFokusNRV(double focus, const double* values, const double* points, WORD n, double offset);
    BOOL SetEngrFokusBLQ(double focus, double* steps, double* table, WORD n);
    BOOL SetScanFokusNRV(double focus, const double* values, const double* points, WORD n, double value,
                         DWORD lightSource, BOOL clearFirst);

    // Text helpers of the controller commands: the text made `length` characters long (cut, or
    // `fill` in front); a length above 78 leaves it unchanged; a null text gives fill only.
    static CString& pMakeConstlenString(CString& out, WORD length, char fill, const char* text);
    static void DelStr(char* buffer, WORD size);

protected:
    // The command word of the table index followed by the parameter text; sent with
    // SendKommando.
    BOOL SendKommandoIndex(WORD index, const char* parameter = "");
    // Logs and records 2109 for a value that is not a finite number; true when refused.
    bool RefuseValue(const char* operation, double value);

    TRVMachineType m_MaschinenType{};
    double m_dSpindleAscentSlow = 0.0;
    double m_dSpindleAscentFast = 0.0;
    BOOL m_bSMSpeedHigh = 0;
    double m_dSpindleAscentHead = 0.0;
    BOOL m_bEmulation = 1;
};
