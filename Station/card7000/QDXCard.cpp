// The drive-control board: sensors, voltages, stepper, light barrier, ink.
#include "Station/card7000/QDXCard.h"

#include <initializer_list>

#include "Station/trverr32/Trverr32.h"
#include "Station/card7000/detail/BoardBits.h"
#include "Station/card7000/detail/Library.h"
#include "Station/card7000/detail/Ports.h"
#include "platform/win32/Clock.h"

using namespace card7000;

namespace {

// Turns each call into a bit or byte change of a port shadow followed by a write, or into a fresh
// register read followed by a bit test. The helpers at the top convert volts to counts and replace
// one half of a register, so that two outputs sharing it don't disturb each other. Emulation is
// handled member by member: some return early, others still go through the ports and only skip the
// waits.
constexpr DWORD kNotEnoughInk = 4503;

// Truncates: 5 V is 127.5 and gives 127, 10 V gives 255. The limit keeps the count within one
// byte.
WORD ByteCount(double volts)
{
    return static_cast<WORD>(CQDXCard::LimitVolts(volts) * 25.5);
}

void SetLowByte(CIOPort& port, WORD byte)
{
    // With 0x3C00 in the shadow and byte 0x7F, 0x3C7F goes out.
    port.SetValue(static_cast<WORD>((port.GetValue() & 0xFF00) | (byte & 0xFF)));
    port.Write();
}

void SetHighByte(CIOPort& port, WORD byte)
{
    // The shift binds tighter than the |, so the byte is moved up before it is merged.
    port.SetValue(static_cast<WORD>((port.GetValue() & 0x00FF) | (byte & 0xFF) << 8));
    port.Write();
}

}  // namespace

CQDXCard::~CQDXCard() = default;

double CQDXCard::LimitVolts(double volts)
{
    // Only NaN differs from itself. Without this test it would pass both comparisons and reach the
    // integer cast, where the result is undefined.
    if (volts >= 10 || volts != volts)
        return 10;
    if (volts <= 0)
        return 0;
    return volts;
}

void CQDXCard::Sleep(unsigned ms) const
{
    // Waits that only give the hardware time are left out in emulation.
    if (!m_bEmulation)
        ::Sleep(ms);
}

int CQDXCard::InitPowerOn()
{
    TimingUnit(5, 4);
    TimingUnit(1, 0xA000);
    Sleep(10);
    TimingUnit(5, 1);
    TimingUnit(1, 0x0401);
    Sleep(10);
    // These words go to the data port directly instead of through TimingUnit, in this order.
    // Emulation drops the waits but not the writes.
    for (WORD data : {0x09AA, 0x0A6A, 0x0B55, 0x0CA5, 0x0DAA, 0x0EAA, 0x0FAA, 0x4A1E}) {
        g_timingData.SetValue(data);
        g_timingData.Write();
        Sleep(10);
    }
    return 1;
}

int CQDXCard::SensorBitClear(int bit)
{
    // TestBit looks at the value of the last read, hence the read first. The result is inverted: a
    // set bit gives 0.
    g_qdxSensors.Read();
    return g_qdxSensors.TestBit(bit) ? 0 : 1;
}

int CQDXCard::TestLeftSensor()
{
    return SensorBitClear(11);
}

int CQDXCard::TestRightSensor()
{
    return SensorBitClear(12);
}

int CQDXCard::TestLeftSchalter()
{
    return SensorBitClear(1);
}

int CQDXCard::TestRightSchalter()
{
    return SensorBitClear(2);
}

void CQDXCard::SetKOFokusspannung(double volts)
{
    SetLowByte(g_qdxKOFocus, ByteCount(volts));
}

int CQDXCard::TestKOFokstat()
{
    g_qdxSensors.Read();
    return g_qdxSensors.TestBit(9);
}

void CQDXCard::SetLDKFokusspannung(double volts)
{
    // Limited before logging so that the log shows the voltage that goes out; the second limit in
    // ByteCount changes nothing.
    const double limited = LimitVolts(volts);
    TRVERROR_WriteToLOGFile("CQDXCard::SetLDKFokusspannung %2.2lf V \n", limited);
    SetHighByte(g_qdxSpeedAndLDKFocus, ByteCount(limited));
}

void CQDXCard::SetSMDirection(int direction)
{
    // The shadow changes in emulation too, so the next write of this register, by SetSMSpeed for
    // example, carries the direction.
    SetBitTo(g_qdxDirectionSpeed, 0, direction != 0);
    if (m_bEmulation)
        return;
    Sleep(1);
    g_qdxDirectionSpeed.Write();
    Sleep(1);
}

void CQDXCard::SetSMSpeed(int fast)
{
    // Bit 4 is also the light barrier's: fast clears it as LichtschrankeEin does, slow sets it as
    // LichtschrankeAus does.
    SetBitTo(g_qdxDirectionSpeed, 4, !fast);
    g_qdxDirectionSpeed.Write();
}

void CQDXCard::OneSMStep()
{
    g_qdxStepAndReset.SetBit(0);
    g_qdxStepAndReset.Write();
    // Cleared in the shadow only: the next write of the register carries 0.
    g_qdxStepAndReset.ResetBit(0);
}

void CQDXCard::SetLENZESpeedVoltage(double volts)
{
    if (m_bEmulation)
        return;
    const double limited = LimitVolts(volts);
    // The same voltage goes out twice, at two resolutions: 5 V is 127 in the byte and 2047 in the
    // timing unit.
    SetLowByte(g_qdxSpeedAndLDKFocus, ByteCount(limited));
    TimingUnit(5, 4);
    TimingUnit(1, static_cast<WORD>(limited * 409.5));
    Sleep(10);
}

void CQDXCard::SetFETSpeedVoltage(double volts)
{
    if (m_bEmulation)
        return;
    SetHighByte(g_qdxFetSpeed, ByteCount(volts));
}

int CQDXCard::TestFETTemperature()
{
    g_qdxFetTemperature.Read();
    return g_qdxFetTemperature.TestBit(15) ? 0 : 1;
}

void CQDXCard::TurnLaserdiodeOn(int on)
{
    SetBitTo(g_qdxLaserDiode, 0, on != 0);
    g_qdxLaserDiode.Write();
}

void CQDXCard::Set2LevelSensitivity(double percent, int highByte)
{
    // trunc(percent x 255 / 100) is trunc(percent x 2.55) for every whole percent but 100, where
    // the product 254.99999999999997 would lose full scale. Outside 0..100 % (or not a number)
    // the byte is limited, so that no value wraps.
    const double scaled = percent * 255 / 100;
    // 50 % gives 127, sent as 0x007F or, for the high byte, as 0x7F00.
    const WORD value = !(scaled > 0) ? 0 : scaled >= 255 ? 255 : static_cast<WORD>(scaled);
    g_qdxSensitivity.SetValue(highByte ? static_cast<WORD>(value << 8) : value);
    g_qdxSensitivity.Write();
}

void CQDXCard::LichtschrankeEin()
{
    g_qdxDirectionSpeed.ResetBit(4);
    g_qdxDirectionSpeed.Write();
    Sleep(3);
}

void CQDXCard::LichtschrankeAus()
{
    g_qdxDirectionSpeed.SetBit(4);
    g_qdxDirectionSpeed.Write();
}

void CQDXCard::LichtschrankeReset()
{
    // Starting and ending at 0 gives two complete pulses whatever the bit was before.
    for (bool set : {false, true, false, true, false}) {
        SetBitTo(g_qdxStepAndReset, 4, set);
        g_qdxStepAndReset.Write();
    }
    Sleep(200);
}

int CQDXCard::LichtschrankeAbfragen()
{
    if (m_bEmulation)
        return 1;
    if (SensorBitClear(13))
        return 1;
    TRVERROR_WriteToLOGFile("CQDXCard::LichtschrankeAbfragen() Light barrier interrupted \n");
    return 0;
}

int CQDXCard::EnoughInk()
{
    if (SensorBitClear(4))
        return 1;
    CARD7000_RECORD_ERROR(kNotEnoughInk);
    return 0;
}

int CQDXCard::HeadReady()
{
    if (m_bEmulation)
        return 1;
    g_qdxSensors.Read();
    return g_qdxSensors.TestBit(3);
}

int CQDXCard::MoveToEngPosPossible()
{
    if (m_bEmulation)
        return 1;
    // Bit 13 is read the opposite way to LichtschrankeAbfragen: set gives 1 here and 0 there.
    g_qdxSensors.Read();
    return g_qdxSensors.TestBit(13);
}
