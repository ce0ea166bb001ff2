// The QDX7000_ exports: each forwards to the drive-control board object.
#include "Station/card7000/QDX7000.h"
#include "Station/card7000/QDXCard.h"
#include "Station/card7000/detail/Library.h"

using namespace card7000;

namespace {

// Passes each exported call to the drive-control board object, which is looked up again every
// time, so replacing g_pQDXCard between calls takes effect with the next one. Ask carries members
// with a result and Tell those without. Arguments go through unchanged: limiting voltages and
// percentages is left to CQDXCard, and so is the emulation flag.
CQDXCard* Board(const char* exportName)
{
    return BoardFor(g_pQDXCard, exportName);
}

// Forwards a member with a result; 0 without a board.
template <class Member, class... Args>
int Ask(const char* exportName, Member member, Args... args)
{
    // The pointer is fetched once, so the null check and the call use the same object.
    CQDXCard* board = Board(exportName);
    return board != nullptr ? (board->*member)(args...) : 0;
}

// Forwards a member without a result.
template <class Member, class... Args>
void Tell(const char* exportName, Member member, Args... args)
{
    // Without a board the setting is dropped, and the void result gives the caller no sign of it.
    if (CQDXCard* board = Board(exportName))
        (board->*member)(args...);
}

}  // namespace

extern "C" {

int QDX7000_InitPowerOn() { return Ask("QDX7000_InitPowerOn", &CQDXCard::InitPowerOn); }
// For this and the next three exports 0 means either that the sensor bit is set or that there is
// no board.
int QDX7000_TestLeftSensor() { return Ask("QDX7000_TestLeftSensor", &CQDXCard::TestLeftSensor); }
int QDX7000_TestRightSensor() { return Ask("QDX7000_TestRightSensor", &CQDXCard::TestRightSensor); }
int QDX7000_TestLeftSchalter() { return Ask("QDX7000_TestLeftSchalter", &CQDXCard::TestLeftSchalter); }
int QDX7000_TestRightSchalter() { return Ask("QDX7000_TestRightSchalter", &CQDXCard::TestRightSchalter); }
void QDX7000_SetKOFokusspannung(double volts) { Tell("QDX7000_SetKOFokusspannung", &CQDXCard::SetKOFokusspannung, volts); }
int QDX7000_TestKOFokstat() { return Ask("QDX7000_TestKOFokstat", &CQDXCard::TestKOFokstat); }
void QDX7000_SetLDKFokusspannung(double volts)
{
    Tell("QDX7000_SetLDKFokusspannung", &CQDXCard::SetLDKFokusspannung, volts);
}
void QDX7000_SetSMDirection(int direction) { Tell("QDX7000_SetSMDirection", &CQDXCard::SetSMDirection, direction); }
void QDX7000_SetSMSpeed(int fast) { Tell("QDX7000_SetSMSpeed", &CQDXCard::SetSMSpeed, fast); }
void QDX7000_OneSMStep() { Tell("QDX7000_OneSMStep", &CQDXCard::OneSMStep); }
// No member is called: the board lookup only decides between the address and 0, so a caller has to
// check for 0 before using the address as a port.
WORD QDX7000_GetSMStepAdresse() { return Board("QDX7000_GetSMStepAdresse") != nullptr ? WORD{0x5700} : WORD{0}; }
void QDX7000_SetLENZESpeedVoltage(double volts)
{
    Tell("QDX7000_SetLENZESpeedVoltage", &CQDXCard::SetLENZESpeedVoltage, volts);
}
void QDX7000_SetFETSpeedVoltage(double volts) { Tell("QDX7000_SetFETSpeedVoltage", &CQDXCard::SetFETSpeedVoltage, volts); }
int QDX7000_TestFETTemperature() { return Ask("QDX7000_TestFETTemperature", &CQDXCard::TestFETTemperature); }
void QDX7000_TurnLaserdiodeOn(int on) { Tell("QDX7000_TurnLaserdiodeOn", &CQDXCard::TurnLaserdiodeOn, on); }
void QDX7000_Set2LevelSensitivity(double percent, int highByte)
{
    Tell("QDX7000_Set2LevelSensitivity", &CQDXCard::Set2LevelSensitivity, percent, highByte);
}
void QDX7000_LichtschrankeEin() { Tell("QDX7000_LichtschrankeEin", &CQDXCard::LichtschrankeEin); }
void QDX7000_LichtschrankeAus() { Tell("QDX7000_LichtschrankeAus", &CQDXCard::LichtschrankeAus); }
void QDX7000_LichtschrankeReset() { Tell("QDX7000_LichtschrankeReset", &CQDXCard::LichtschrankeReset); }
// Without a board this and the next three exports return 0, the same answer as an interrupted
// barrier, low ink, a head that is not ready or a move that is not possible. A missing board
// therefore holds the caller back. Error 4503 is recorded by the member, so it is not raised on
// that path.
int QDX7000_LichtschrankeAbfragen() { return Ask("QDX7000_LichtschrankeAbfragen", &CQDXCard::LichtschrankeAbfragen); }
int QDX7000_EnoughInk() { return Ask("QDX7000_EnoughInk", &CQDXCard::EnoughInk); }
int QDX7000_HeadReady() { return Ask("QDX7000_HeadReady", &CQDXCard::HeadReady); }
int QDX7000_MoveToEngPosPossible() { return Ask("QDX7000_MoveToEngPosPossible", &CQDXCard::MoveToEngPosPossible); }

}  // extern "C"
