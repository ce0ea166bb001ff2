// CHw7000: the 7000 board set.
#include "Station/trvdriver_pc/Hw7000.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Station/card7000/Card7000.h"
#include "Station/card7000/GVL7000.h"
#include "Station/card7000/IPG7000.h"
#include "Station/card7000/NRV7000.h"
#include "Station/card7000/PZE7000.h"
#include "Station/card7000/PZJ7000.h"
#include "Station/card7000/QDX7000.h"
#include "Station/card7000/RXA7000.h"
#include "Station/hwconf32/Hwconf32.h"
#include "Station/trverr32/Trverr32.h"
#include "Station/trvdriver_pc/Hw8000.h"
#include "Station/trvdriver_pc/KommandoHelp.h"
#include "Station/trvdriver_pc/TrvDriver.h"
#include "Station/trvdriver_pc/detail/DriverState.h"
#include "platform/helpkit/HelpKit32.h"
#include "platform/ports/Rtime32.h"
#include "platform/ports/Trvasm32.h"

namespace {

// Reference speed by which WaitForDrumSpeed scales a speed change. It is a different setup entry
// from the maximum that SpeedToVoltage uses, so changing one leaves the other as it is.
constexpr int kSetupRpmMax = 22;
constexpr int kSetupMaxDrumSpeed = 46;
// Holds a text with a list of wait times, which RampTime parses and replaces with the default
// table when it is incomplete or malformed.
constexpr int kSetupDrumSpeedWaitTable = 72;
constexpr double kVoltsPerStep = 0.0392156862745098;  // 10 V / 255
// With 250 ms between polls, the delays of WaitForPLL add up to 60 seconds before it gives up.
constexpr int kPllPolls = 240;
// With 10 ms between polls, the delays add up to 20 seconds before missing pulses become an error.
constexpr int kEncoderPolls = 2000;

// The command word of a table index.
std::string Kommando(WORD index)
{
    // No length is passed along, so a command word must fit into seven characters and its
    // terminator. A null result becomes an empty string.
    char word[8] = {};
    return TRVDRIVER_GetKommando(word, index) != nullptr ? std::string(word) : std::string();
}

}  // namespace

CHw7000::CHw7000()
{
    TRVERROR_WriteToLOGFile("Konstruktor CHw7000 \n");
}

CHw7000::~CHw7000()
{
    TRVERROR_WriteToLOGFile("Destruktor CHw7000 \n");
}

BOOL CHw7000::IsPLLInRange() { return RXA7000_IsPLLInRange(); }

BOOL CHw7000::WaitForPLL()
{
    TRVERROR_WriteToLOGFile("CHw7000::WaitForPLL  \n");
    int inRange = 0;  // counts every in-range poll, never reset
    bool locked = false;
    for (int poll = 0; poll < kPllPolls && !locked; ++poll) {
        // The count rises only on an in-range poll, because the left side is tested first. In,
        // out, in, in locks on the fourth poll: three hits are needed, but not in a row.
        if (IsPLLInRange() == 1 && ++inRange >= 3) {
            locked = true;
            break;
        }
        if (!m_bEmulation)
            REALTIME_Delay(250);
        // These checks run on every poll that has not locked, so heat, a machine that is not ready
        // or a key press ends the wait at once with 0.
        if (QdxHitzeTest() == 0 || GetDeviceReady() == 0 || CheckKeyboard() == 0)
            return 0;
        // Emulation is content with one round of checks and does not need the three hits.
        if (m_bEmulation)
            return 1;
    }
    if (!locked) {
        TRVERROR_WriteToLOGFile("CHw7000::WaitForPLL  PLL not stand \n");
        TRVDRIVER_RECORD_ERROR(2101);
        return 0;
    }
    // After the lock another 8 x 250 ms = 2 seconds pass before success is reported, and the
    // keyboard can still abort during that time.
    if (!m_bEmulation) {
        for (int pass = 0; pass < 8; ++pass) {
            REALTIME_Delay(250);
            if (CheckKeyboard() == 0)
                return 0;
        }
    }
    TRVERROR_WriteToLOGFile("CHw7000::WaitForPLL correct finished \n");
    return 1;
}

BOOL CHw7000::CreateCards() { return CARD7000_CreateCardObjects(); }

BOOL CHw7000::InitElectronik()
{
    TRVERROR_WriteToLOGFile("CHw7000 InitElectronik \n");
    // The boards start in this fixed order and the chain stops at the first result other than 1,
    // leaving the later boards uninitialised.
    if (PZJ_Init() == 1 && GVL_Init() == 1 && QDX_Init() == 1 && RXA_Init() == 1 && IPG_Init() == 1 &&
        PZE_Init() == 1 && NRV_Init() == 1 && OtherCardsInit() == 1)
        return 1;
    TRVERROR_WriteToLOGFile("Error in CHw7000 InitElectronik \n");
    TRVDRIVER_RECORD_ERROR_IF_NONE(2100);
    return 0;
}

// The flag lives in three places: this object, the port layer and the card layer. They must change
// together, or the waits here would be skipped while the ports were still being driven, or the
// other way round.
void CHw7000::SetEmulation(BOOL on)
{
    m_bEmulation = on;
    ASM_SetEmulation(on);
    CARD7000_SetEmulation(on);
}

BOOL CHw7000::SetFokusValue(WORD value)
{
    TRVERROR_WriteToLOGFile("CHw7000 SetFokusValue  \n");
    // Maps 0 to 255 onto 0 to 10 V: 128 gives about 5.02 V. Larger values are not limited here and
    // would ask for more than 10 V.
    return SetFokusSpannung(value * kVoltsPerStep);
}

BOOL CHw7000::SetFokusSpannung(double volts)
{
    if (RefuseValue("SetFokusSpannung", volts))
        return 0;
    TRVERROR_WriteToLOGFile("CHw7000 SetFokusSpannung %3.2lf V\n", volts);
    QDX7000_SetLDKFokusspannung(volts);
    // Setting the voltage is not yet success; the result is that of the wait for the focus status.
    return WaitFokstat();
}

void CHw7000::SetSpeed(WORD rpm)
{
    TRVERROR_WriteToLOGFile("SetSpeed %d on LENZE-Card \n", static_cast<int>(rpm));
    // The log shows the requested speed, while SpeedToVoltage may still adjust it before computing
    // the voltage.
    QDX7000_SetLENZESpeedVoltage(SpeedToVoltage(rpm));
}

BOOL CHw7000::StartingUp(WORD rpm, WORD previousRpm)
{
    TRVERROR_WriteToLOGFile("CHw7000 StartingUp() \n");
    // A motor that does not start returns before any info window is shown, so nothing has to be
    // hidden on this path.
    if (MotorOn(rpm) == 0)
        return 0;
    trvdriver::ShowHardwareInfo(3004);
    HELPER_CheckForMessage();
    // Encoder pulses, ramp time and PLL are checked in this order, each only after the one before
    // returned 1. The PLL check comes last, after the drum has been given time to reach its speed.
    BOOL result = EncoderUebergaenge();
    if (result == 1) {
        trvdriver::ShowHardwareInfo(3005);
        result = WaitForDrumSpeed(rpm, previousRpm);
        if (result == 1) {
            trvdriver::ShowHardwareInfo(3006);
            result = WaitForPLL();
        }
    }
    // No step returns early once the window is up, so this line hides it after success and failure
    // alike.
    trvdriver::HideHardwareInfo();
    HELPER_CheckForMessage();
    if (result == 1) {
        TRVERROR_WriteToLOGFile("CHw7000 StartingUp() correct finished \n");
        return 1;
    }
    TRVERROR_WriteToLOGFile("Error in StartingUp \n");
    TRVDRIVER_RECORD_ERROR_IF_NONE(2005);
    return result;
}

// Waits out a computed time and never measures the speed. A start from standstill takes the full
// ramp time; a change between two speeds takes a scaled share of it.
BOOL CHw7000::WaitForDrumSpeed(WORD rpm, WORD previousRpm)
{
    double delay = 0.0;
    if (previousRpm == 0) {
        delay = RampTime(rpm);
    } else {
        // The subtraction is done in int, so slowing down from 900 to 600 gives 300 just like
        // speeding up. In WORD it would wrap.
        const unsigned difference = static_cast<unsigned>(std::abs(static_cast<int>(rpm) - previousRpm));
        TRVERROR_WriteToLOGFile("revolution difference %u \n", difference);
        const double rpmMax = std::trunc(HDWSETUP_GetSetupValue(kSetupRpmMax));
        // Without a maximum speed there is nothing to scale by: the ramp time of the speed.
        if (!(rpmMax > 0.0)) {
            delay = RampTime(rpm);
        } else {
            // The maximum is limited to 65535 before the cast, since a larger double would not fit
            // a WORD.
            const double full = RampTime(static_cast<WORD>(rpmMax > 65535.0 ? 65535.0 : rpmMax));
            // With a maximum of 1200 rpm, a ramp time of 20 seconds at that speed and a difference
            // of 300, this gives 2 x 300 x 20 / 1200 = 10 seconds.
            delay = 2.0 * difference * full / rpmMax;
            // A speed change never waits longer than a start from standstill to the same speed.
            // For a target of 0 rpm the ramp time is 0, so there is no wait at all.
            if (RampTime(rpm) <= delay)
                delay = RampTime(rpm);
        }
    }
    TRVERROR_WriteToLOGFile("CHw7000::WaitForDrumSpeed only delay %3.2lf sec \n", delay);
    if (!m_bEmulation) {
        DWORD pass = 0;
        // The delay is in seconds, the loop counts milliseconds in steps of 250, so the wait is
        // rounded up: 1.1 seconds take five passes, or 1.25 seconds.
        for (double waited = 0.0; waited < delay * 1000.0; waited += 250.0) {
            REALTIME_Delay(250);
            if (CheckKeyboard() == 0)
                return 0;
            if (TRVDRIVER_FilmTakeOffMode(pass++) == 0)
                return 0;
        }
    }
    TRVERROR_WriteToLOGFile("CHw7000::WaitForDrumSpeed correct finished \n");
    return 1;
}

BOOL CHw7000::GetDeviceReady()
{
    if (GVL7000_TestDeviceReady() == 1)
        return 1;
    TRVDRIVER_RECORD_ERROR(2108);
    TRVERROR_WriteToLOGFile("CHw7000::GetDeviceReady   no device ready \n");
    // The 8000-series controller object, where a machine has one, reads the status bits and
    // lets the machine record the first cause; the 7000 machines have none.
    if (CHw8000* controller = GetCHw8000Ptr(); controller != nullptr)
        controller->ReadStatus();
    return 0;
}

BOOL CHw7000::GetDrumSpeed(WORD* rpm)
{
    if (rpm == nullptr)
        return 0;
    *rpm = 0;
    // No measured speed is read in this class: the caller gets 0 together with success, so a 0 is
    // no proof that the drum stands still.
    return 1;
}

WORD CHw7000::GetSmStartFrequenz() { return 500; }
WORD CHw7000::GetSmStopFrequenz() { return 20000; }
WORD CHw7000::GetSmDeltaF() { return 80; }

BOOL CHw7000::EncoderUebergaenge()
{
    if (m_bEmulation)
        return 1;
    TRVERROR_WriteToLOGFile("CHw7000 EncoderUebergaenge  \n");
    // The first reading is only the reference for comparison and does not count as a change.
    WORD previous = static_cast<WORD>(RXA7000_TestEncoder());
    int transitions = 0;
    for (int poll = 0; poll < kEncoderPolls; ++poll) {
        const WORD value = static_cast<WORD>(RXA7000_TestEncoder());
        if (value != previous) {
            previous = value;
            // Success needs the eleventh change of the reading, so a few stray changes on a
            // standing drum are not taken for rotation.
            if (++transitions > 10)
                return 1;
        }
        REALTIME_Delay(10);
        if (CheckKeyboard() == 0)
            return 0;
        if (TRVDRIVER_FilmTakeOffMode(static_cast<DWORD>(poll)) == 0)
            return 0;
    }
    TRVERROR_WriteToLOGFile("CHw7000 EncoderUebergaenge  no pulses \n");
    TRVDRIVER_RECORD_ERROR(2102);
    return 0;
}

BOOL CHw7000::SendKommando(const char* command)
{
    if (command == nullptr)
        return 0;
    // Commands that contain this word anywhere are sent like the others but kept out of the log.
    if (std::strstr(command, Kommando(kommando::kFp).c_str()) == nullptr)
        TRVERROR_WriteToLOGFile("CHw7000::SendKommando '%s' \n", command);
    return GVL7000_RepSendTxt(command);
}

BOOL CHw7000::SendKommandoWithAnswer(const char* command, char* answer)
{
    TRVERROR_WriteToLOGFile("CHw7000::SendKommandoWithAnswer '%s' \n", command);
    // No buffer size is passed on, so the caller must provide enough room for the reply; GVL_Init
    // uses 256 bytes.
    return GVL7000_RepReceiveTxt(command, answer);
}

BOOL CHw7000::TestFokstat()
{
    if (m_bEmulation)
        return 1;
    // The status is bit 1 of the RXA7000 input word. Emulation never reads it and always reports
    // ready.
    return ASM_Bit(RXA7000_GetFINP(), 1);
}

BOOL CHw7000::WaitForTurnOffPossible()
{
    RXA7000_WaitForTurnOffPossible();
    return 1;
}

BOOL CHw7000::RXA_Init()
{
    TRVERROR_WriteToLOGFile("CHw7000 RXA_Init \n");
    // 25 characters may arrive without a terminator: the buffer has one more, zeroed.
    char device[26] = {};
    HDWSETUP_GetDevice(device, 25);
    // The comparison is exact, including case: only these two device names set the flag to 1, and
    // every other name starts the board with 0.
    const BYTE withEco = std::strcmp(device, "KOR9312_EL8000") == 0 || std::strcmp(device, "KOR9313_EL8000") == 0;
    return RXA7000_InitPowerOn(withEco);
}

BOOL CHw7000::GravurVorbereiten(RXAEngraveParams params)
{
    TRVERROR_WriteToLOGFile("CHw7000 GravurVorbereiten \n");
    return RXA7000_GravurVorbereiten(params);
}

BOOL CHw7000::RXA_OpenTIFFFiles(int rows, int pixelsPerCopy, int copies, double resX, double resY)
{
    RXA7000_OpenTIFFFiles(rows, pixelsPerCopy, copies, resX, resY);
    return 1;
}

BOOL CHw7000::RXA_CloseTIFFFiles(int resetNumber) { return RXA7000_CloseTIFFFiles(resetNumber); }

BOOL CHw7000::RXA_DoOneRow(WORD* data, int count, int rowMode, int steps, WORD position)
{
    // The board gets the move function as a callback and can thus advance the head itself. That
    // function returns only after the move has ended or failed.
    return RXA7000_DoOneRow(data, count, rowMode, steps, position, &TRVDRIVER_SmMoveUntilReady);
}

void CHw7000::RXA_SetFirstRow() { RXA7000_SetFirstRow(); }

void CHw7000::RXA_SetOkOutput(DWORD bits)
{
    TRVERROR_WriteToLOGFile("CHw7000 RXA_SetOkOutput \n");
    // The port is 16 bits wide, so the upper half of the argument is dropped. This writes the
    // whole word; ChangeOkOutputBits is the way to alter single bits.
    RXA7000_SetOKOutput(static_cast<WORD>(bits));
}

WORD CHw7000::RXA_GetOkOutput()
{
    TRVERROR_WriteToLOGFile("CHw7000 RXA_GetOkOutput \n");
    return RXA7000_GetOKOutput();
}

WORD CHw7000::RXA_GetFINP()
{
    TRVERROR_WriteToLOGFile("CHw7000 RXA_GetFINP \n");
    return RXA7000_GetFINP();
}

BOOL CHw7000::QDX_Init()
{
    TRVERROR_WriteToLOGFile("CHw7000 QDX_Init \n");
    return QDX7000_InitPowerOn();
}

BOOL CHw7000::GVL_Init()
{
    TRVERROR_WriteToLOGFile("CHw7000 GVL_Init \n");
    if (GVL7000_InitPowerOn() != 1)
        return 0;
    char answer[256] = {};
    // The content of the answer is not evaluated, but the exchange must succeed, or InitElectronik
    // stops at this board.
    return SendKommandoWithAnswer(Kommando(kommando::kDk).c_str(), answer);
}

BOOL CHw7000::IPG_Init()
{
    TRVERROR_WriteToLOGFile("CHw7000 IPG_Init \n");
    return IPG7000_InitPowerOn();
}

BOOL CHw7000::SetIPGPulses(DWORD pulses)
{
    TRVERROR_WriteToLOGFile("CHw7000 SetIPGPulses %ld \n", static_cast<LONG>(pulses));
    return IPG7000_SetIPGPulses(pulses);
}

BOOL CHw7000::PZJ_Init()
{
    TRVERROR_WriteToLOGFile("CHw7000 PZJ_Init \n");
    return PZJ7000_InitPowerOn();
}

BOOL CHw7000::PZE_Init()
{
    TRVERROR_WriteToLOGFile("CHw7000 PZE_Init \n");
    return PZE7000_InitPowerOn();
}

BOOL CHw7000::OtherCardsInit()
{
    // A quit that fails does not spoil the initialisation: its error is cleared and the function
    // returns 1 regardless, so this last link of the InitElectronik chain cannot fail.
    if (TRVDRIVER_SetQuit() != 1)
        TRVERROR_ClearError();
    return 1;
}

BOOL CHw7000::SetBsZaehler(float hours)
{
    if (RefuseValue("SetBsZaehler", hours))
        return 0;
    // The counter is sent in tenths of an hour, cut off and not rounded: 12.34 hours become 123
    // and go out as "000123".
    const double tenths = std::trunc(static_cast<double>(hours * 10.0f));
    // The command carries six digits, so 99999.9 hours is the upper limit; beyond it nothing is
    // sent.
    if (tenths < 0.0 || tenths > 999999.0) {
        TRVERROR_WriteToLOGFile("CHw7000::SetBsZaehler hours out of range \n");
        TRVDRIVER_RECORD_ERROR(2109);
        return 0;
    }
    CString digits;
    digits.Format("%d", static_cast<int>(tenths));
    // digits is both target and source, so the source is passed as a temporary copy that stays
    // intact while digits is rewritten.
    pMakeConstlenString(digits, 6, '0', CString(digits));
    return SendKommandoIndex(kommando::kCs, digits);
}

BOOL CHw7000::QdxHitzeTest()
{
    if (m_bEmulation)
        return 1;
    const BOOL result = QDX7000_TestFETTemperature();
    if (result == 0)
        TRVDRIVER_RECORD_ERROR(2104);
    return result;
}

// Side 0 is the left sensor; any other value reads the right one. TestSchalter follows the same
// rule, and TestFront builds on it with side 1.
BOOL CHw7000::TestSensor(int side) { return side == 0 ? QDX7000_TestLeftSensor() : QDX7000_TestRightSensor(); }

BOOL CHw7000::TestSchalter(int side)
{
    return side == 0 ? QDX7000_TestLeftSchalter() : QDX7000_TestRightSchalter();
}

BOOL CHw7000::TestFront() { return TestSchalter(1); }

BOOL CHw7000::SetShutterOpen(BOOL open)
{
    SetSWShutterOpen(open);
    return 1;
}

void CHw7000::SetSWShutterOpen(BOOL open) { RXA7000_SetSWShutterOpen(open); }

// The speed is left as it is and 0 is returned, so for this class the call changes nothing in
// SpeedToVoltage.
BOOL CHw7000::IsFixrolChangeSpeed(WORD*) { return 0; }

void CHw7000::OneSmStep() { RXA7000_OneSMStep(); }
WORD CHw7000::GetSMStepAdresse() { return RXA7000_GetSMStepAdresse(); }
void CHw7000::SetSMDirection(int direction) { RXA7000_SetSMDirection(direction); }
void CHw7000::SetSMAutoMan(int automatic) { RXA7000_SetSMAutoMan(automatic); }
WORD CHw7000::GetEncoderPulses() { return RXA7000_GetEncoderPulses(); }
WORD CHw7000::GetIPGPulses() { return RXA7000_GetIPGPulses(); }

BOOL CHw7000::SetScanmode(WORD mode, DWORD lightSource, DWORD separatorType)
{
    TRVERROR_WriteToLOGFile("CHw7000::SetScanmode %u for Hardware \n", static_cast<unsigned>(mode));
    return PZE7000_SetScanmode(mode, static_cast<WORD>(lightSource), static_cast<WORD>(separatorType));
}

BOOL CHw7000::GetRGBValue(DWORD* rgb)
{
    if (rgb == nullptr)
        return 0;
    PZE7000_GetRGBValue(rgb);
    return 1;
}

BOOL CHw7000::DoSchwarzAbgleich(DWORD presetOffsets)
{
    TRVERROR_WriteToLOGFile("DoSchwarzAbgleich \n");
    BOOL result = PZE7000_DoSchwarzAbgleich(static_cast<int>(presetOffsets));
    // The controller is told only after the board has succeeded, and the status becomes 2 only
    // when both have. A failure on the way leaves the previous status standing.
    if (result == 1) {
        result = SendKommandoIndex(kommando::kSw);
        if (result == 1)
            PZE7000_SetSWStatus(2);
    }
    return result;
}

BOOL CHw7000::DoWeissAbgleich()
{
    TRVERROR_WriteToLOGFile("DoWeissAbgleich \n");
    BOOL result = PZE7000_DoWeissAbgleich();
    // Same order as the black adjustment, but the status ends at 0. ClearBWAbgleich sets it to 3.
    if (result == 1) {
        result = SendKommandoIndex(kommando::kWs);
        if (result == 1)
            PZE7000_SetSWStatus(0);
    }
    return result;
}

BOOL CHw7000::ClearBWAbgleich()
{
    TRVERROR_WriteToLOGFile("CHw7000::ClearBWAbgleich \n");
    if (!m_bEmulation)
        PZE7000_SetSWStatus(3);
    return 1;
}

BOOL CHw7000::StartScanSequence() { return PZE7000_StartScanSequence(); }
BOOL CHw7000::StopScanSequence() { return PZE7000_StopScanSequence(); }

BOOL CHw7000::ScanOneRow(void* buffer, DWORD samples, DWORD spiralSteps, DWORD mode, WORD)
{
    // Mode 1 works with a fixed port, the other modes with the stepper address that the RXA7000
    // board reports.
    const WORD port = mode == 1 ? static_cast<WORD>(0xBF00) : GetSMStepAdresse();
    return PZE7000_ScanOneRow(buffer, samples, spiralSteps, mode, port);
}

void CHw7000::SetLinework(DWORD on) { PZE7000_SetLinework(static_cast<int>(on)); }
BOOL CHw7000::GetColorselect() { return PZE7000_GetColorselect(); }

BOOL CHw7000::IsXenonOn()
{
    const BOOL on = PZE7000_IsXenonOn();
    TRVERROR_WriteToLOGFile(on ? "PZE-Xenon is ON \n" : "PZE-Xenon is OFF \n");
    return on;
}

BOOL CHw7000::SetXenon(BOOL on)
{
    // Switching on is left to the lamp's own control here.
    if (on == 0)
        PZE7000_TurnXenonOn(0);
    // A request to switch on also ends here with 1, so the result does not say that the lamp is
    // lit; IsXenonOn tells that.
    return 1;
}

void CHw7000::SetLaserdiode(BOOL on)
{
    // The diode is switched through both boards, so the two calls must always carry the same
    // value.
    QDX7000_TurnLaserdiodeOn(on);
    RXA7000_TurnLaserdiodeOn(on);
}

void CHw7000::Set2LevelSensitivity(double percent, int highByte)
{
    // A refused value leaves the previous sensitivity in force, and as nothing is returned, the
    // caller does not learn of it here.
    if (RefuseValue("Set2LevelSensitivity", percent))
        return;
    QDX7000_Set2LevelSensitivity(percent, highByte);
}

BOOL CHw7000::InitForScanner7000()
{
    TRVERROR_WriteToLOGFile("InitForScanner7000  \n");
    // Output bit 0 separates the two modes: cleared for scanning, set by InitForPlotter7000. It is
    // switched before the command goes out.
    ChangeOkOutputBits({0}, false);
    const BOOL result = SendKommandoIndex(kommando::kSc);
    // Linework is turned off even when the command failed; the result still speaks for the command
    // alone.
    PZE7000_SetLinework(0);
    return result;
}

BOOL CHw7000::InitForPlotter7000()
{
    TRVERROR_WriteToLOGFile("InitForPlotter7000  \n");
    ChangeOkOutputBits({0}, true);
    return SendKommandoIndex(kommando::kPl);
}

double CHw7000::SpeedToVoltage(WORD rpm)
{
    if (rpm == 0)
        return 0.0;
    // Both calls may change the local rpm, so the voltage belongs to the adjusted speed and not to
    // the requested one.
    GetPossibleSpeedRPM(&rpm);
    IsFixrolChangeSpeed(&rpm);
    double maxSpeed = HDWSETUP_GetSetupValue(kSetupMaxDrumSpeed);
    // A stored 0 counts as not set. It must be replaced before the division below, and the default
    // is written back so that the next call finds it.
    if (maxSpeed == 0.0) {
        HDWSETUP_SetSetupValue(kSetupMaxDrumSpeed, m_dDefaultMaxDrumSpeed);
        maxSpeed = m_dDefaultMaxDrumSpeed;
    }
    // With a maximum of 1200, 600 rpm gives 127.5 steps and about 5 V. 1500 rpm would give 318.75
    // steps and is cut to 255, which is 10 V.
    double steps = rpm * 255.0 / maxSpeed;
    if (steps > 255.0)
        steps = 255.0;
    return steps * kVoltsPerStep;
}

WORD CHw7000::RampTime(WORD rpm)
{
    if (rpm == 0)
        return 0;
    char text[256] = {};
    // The length passed is one less than the buffer, so the last byte stays zero and terminates a
    // text that fills it.
    HDWSETUP_GetSetupValueEx(kSetupDrumSpeedWaitTable, text, sizeof text - 1);
    WORD table[kWaitTableSize] = {};
    int count = 0;
    bool malformed = false;
    // Spaces, commas and semicolons all separate entries, and runs of them count as one. Reading
    // stops when the table is full, so surplus entries are neither used nor checked.
    for (char* piece = std::strtok(text, " ,;"); piece != nullptr && count < kWaitTableSize;
         piece = std::strtok(nullptr, " ,;")) {
        // Only whole numbers that fit the table's entries count; anything else spoils the text.
        char* end = nullptr;
        const long value = std::strtol(piece, &end, 10);
        // This rejects "12a" through the leftover character, and -5 and 70000 through the range.
        if (end == piece || *end != '\0' || value < 0 || value > 65535) {
            malformed = true;
            break;
        }
        table[count++] = static_cast<WORD>(value);
    }
    const WORD* use = table;
    // A partly valid text is never mixed with defaults: unless every entry was read, the whole
    // default table is used. A single valid number is replaced as well, only without the log line.
    if (malformed || count != kWaitTableSize) {
        if (malformed || count != 1)
            TRVERROR_WriteToLOGFile("String zu kurz\n");
        use = m_wDefaultDrumSpeedWaitTable;
        CString joined;
        for (int i = 0; i < kWaitTableSize; ++i) {
            CString number;
            number.Format(i == 0 ? "%u" : ",%u", static_cast<unsigned>(use[i]));
            joined += number;
        }
        // The joined text uses commas, which the parser above accepts, so the next call reads the
        // complete table back from the setup.
        HDWSETUP_SetSetupValueEx(kSetupDrumSpeedWaitTable, joined);
    }
    // The table ends at 1299 rpm; faster speeds take its last entry.
    const int index = rpm / 100 < kWaitTableSize ? rpm / 100 : kWaitTableSize - 1;
    // 850 rpm takes entry 8, 1 to 99 rpm take entry 0 and 1500 rpm take entry 12. The value is in
    // seconds, as WaitForDrumSpeed multiplies it by 1000 to get milliseconds.
    return use[index];
}

void CHw7000::ChangeOkOutputBits(std::initializer_list<int> bits, bool set)
{
    // The current word is read first so that bits not listed keep their state. All changes are
    // made on the local copy and reach the port in a single write.
    WORD output = RXA7000_GetOKOutput();
    for (int bit : bits) {
        if (set)
            ASM_SetBit(&output, bit);
        else
            ASM_ResetBit(&output, bit);
    }
    RXA7000_SetOKOutput(output);
}
