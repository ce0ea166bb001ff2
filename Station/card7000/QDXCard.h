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
//
// Threads: no lock and no atomic. The members work on the library-wide port objects, and
// InitPowerOn and SetLENZESpeedVoltage write the timing unit (0xC700, then 0xCB00), which
// the engraving board writes too. The caller serialises every call with every other call into
// the library, the engraving board's and CARD7000_SetEmulation's (m_bEmulation) included; the
// machine-driver library calls from one thread at a time. A call from an engraving row's
// stepper callback runs on the row's thread, so it is serialised with the row. Only the
// library start at the top of each QDX7000_ export is thread-safe; the board object
// (g_pQDXCard) is a plain pointer that CARD7000_CreateCardObjects and
// CARD7000_DeleteCardObjects replace while no call runs.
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
