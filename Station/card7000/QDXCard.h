// CQDXCard: the drive-control board of the 7000-series machines. See QDX7000.h for what it
// does; this is the object behind the QDX7000_ exports. Its only state besides the emulation
// flag are the shadows of its registers (detail/Ports.h):
//   0x5300 r  1 left limit switch, 2 right limit switch, 3 head ready, 4 ink low, 9 focus
//             status, 11 left sensor, 12 right sensor, 13 light barrier interrupted
//   0x5300 w  0 laser diode on
//   0x4300 w  low byte: focus voltage of the head;   0x4300 r  15 FET drive temperature
//   0x4700 w  two-level sensitivity
//   0x4B00 w  low byte: LENZE drum speed voltage, high byte: laser-diode focus voltage
//   0x4F00 w  high byte: FET drum speed voltage
//   0x5700 w  0 stepper step, 4 light-barrier reset
//   0x5F00 w  0 stepper direction, 4 stepper slow and light barrier off
// Byte voltages are 0..10 V at 25.5 counts a volt; the timing unit's at 409.5. A byte written
// into one half of a register keeps the other half from the shadow.
#pragma once

class CQDXCard {
public:
    CQDXCard() = default;
    virtual ~CQDXCard();
    CQDXCard(const CQDXCard&) = delete;
    CQDXCard& operator=(const CQDXCard&) = delete;

    int m_bEmulation = 0;  // 1: no hardware

    int InitPowerOn();
    int TestLeftSensor();
    int TestRightSensor();
    int TestLeftSchalter();
    int TestRightSchalter();
    void SetKOFokusspannung(double volts);
    int TestKOFokstat();
    void SetLDKFokusspannung(double volts);
    void SetSMDirection(int direction);
    void SetSMSpeed(int fast);
    void OneSMStep();
    void SetLENZESpeedVoltage(double volts);
    void SetFETSpeedVoltage(double volts);
    int TestFETTemperature();
    void TurnLaserdiodeOn(int on);
    void Set2LevelSensitivity(double percent, int highByte);
    void LichtschrankeEin();
    void LichtschrankeAus();
    void LichtschrankeReset();
    int LichtschrankeAbfragen();
    int EnoughInk();
    int HeadReady();
    int MoveToEngPosPossible();

    // 0 to 10 V: 10 V or more, or not a number, is 10 V; 0 or less is 0 V.
    static double LimitVolts(double volts);

private:
    int SensorBitClear(int bit);
    void Sleep(unsigned ms) const;
};
