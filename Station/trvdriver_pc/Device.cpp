// CDevice: the defaults of the virtual operations and the procedures all machines share.
#include "Station/trvdriver_pc/Device.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "Station/card7000/BLQ7000.h"
#include "Station/card7000/NRV7000.h"
#include "Station/card7000/RXA7000.h"
#include "Station/hwconf32/Hwconf32.h"
#include "Station/trverr32/Trverr32.h"
#include "Station/trvdriver_pc/KommandoHelp.h"
#include "Station/trvdriver_pc/TrvDriver.h"
#include "Station/trvdriver_pc/detail/DriverState.h"
#include "platform/helpkit/HelpKit32.h"
#include "platform/mfc/Afx.h"
#include "platform/ports/Rtime32.h"
#include "platform/ports/Trvasm32.h"

namespace {

// Entry numbers for HDWSETUP_GetSetupValue, not limits in themselves: GetPossibleSpeedRPM reads
// entries 0 and 22 as the speed range, SyncSpindleAscentWithSetup exchanges 47 to 49.
constexpr int kSetupRpmMin = 0;
constexpr int kSetupRpmMax = 22;
constexpr int kSetupAscentSlow = 47;
constexpr int kSetupAscentFast = 48;
constexpr int kSetupAscentHead = 49;

// The whole part of a value already known to be finite and within the int range.
CString WholeNumber(double value)
{
    CString text;
    text.Format("%d", static_cast<int>(value));
    return text;
}

double Clamp(double value, double low, double high)
{
    // A NaN fails both comparisons and comes back unchanged, so a value that may not be finite has
    // to go through RefuseValue before it is limited here and cast to an integer.
    return value < low ? low : (value > high ? high : value);
}

// The integer profile value of the driver library's application object; the default when the
// process has none.
int ProfileInt(const char* section, const char* entry, int defaultValue)
{
    CWinApp* app = AfxGetApp();
    return app == nullptr ? defaultValue : static_cast<int>(app->GetProfileInt(section, entry, defaultValue));
}

}  // namespace

// The members get their start values from the initializers in the class, so a new device is
// emulated. The base SetEmulation only logs, so a derived class has to clear the flag before the
// waits really delay.
CDevice::CDevice()
{
    TRVERROR_WriteToLOGFile("Konstruktor CDevice \n");
}

CDevice::~CDevice()
{
    TRVERROR_WriteToLOGFile("Destruktor CDevice \n");
}

BOOL CDevice::IsPLLInRange() { return 1; }

BOOL CDevice::WaitForPLL()
{
    TRVERROR_WriteToLOGFile("CDevice WaitForPLL not defined \n");
    return 0;
}

// Runs as the second step of MaschineEin; a machine that must not be stopped after its
// initialisation overrides this and not MaschineEin.
BOOL CDevice::StopAfterInit() { return MotorOff(); }

BOOL CDevice::CreateCards()
{
    TRVERROR_WriteToLOGFile("CDevice CreateCards \n");
    return 0;
}

BOOL CDevice::InitElectronik()
{
    TRVERROR_WriteToLOGFile("CDevice InitElectronik not defined  \n ");
    return 0;
}

void CDevice::SetEmulation(BOOL) { TRVERROR_WriteToLOGFile("CDevice SetEmulation not defined \n "); }

BOOL CDevice::MaschineEin()
{
    // Each step runs only when the one before returned exactly 1, so a failed initialisation sends
    // no stop command and leaves the shutter alone.
    BOOL result = InitElectronik();
    if (result == 1)
        result = StopAfterInit();
    // Only the lowest bit of the shutter result counts.
    if (result == 1)
        result = SetShutterOpen(0) & 1;
    // 2100 is the general error, recorded only when the failing step left none of its own;
    // otherwise the more precise cause would be covered up.
    if (result == 0 && TRVERROR_IsError() == 0) {
        TRVERROR_WriteToLOGFile("Error in CDevice MaschineEin \n");
        TRVDRIVER_RECORD_ERROR(2100);
    }
    return result;
}

BOOL CDevice::MotorOn(WORD rpm)
{
    // The readiness check comes before any command. The base GetDeviceReady returns 0, so a
    // machine class has to override it before its motor can start.
    if (GetDeviceReady() == 0)
        return 0;
    // SetSpeed returns nothing, so its failure shows only in the error state. An error still
    // pending from earlier blocks the start command in the same way.
    SetSpeed(rpm);
    if (TRVERROR_IsError() != 0)
        return 0;
    return SendKommandoIndex(kommando::kSa);
}

BOOL CDevice::MotorOff()
{
    // Unlike MotorOn, nothing is checked between the two calls: the stop command goes out even
    // while an error is pending.
    SetSpeed(0);
    return SendKommandoIndex(kommando::kSo);
}

BOOL CDevice::OnlyDrumOn(WORD rpm)
{
    // Turns the drum without asking GetDeviceReady, which MotorOn does; a recorded error still
    // holds back the start command.
    SetSpeed(rpm);
    if (TRVERROR_IsError() != 0)
        return 0;
    return SendKommandoIndex(kommando::kDn);
}

BOOL CDevice::OnlyDrumOff()
{
    SetSpeed(0);
    return SendKommandoIndex(kommando::kDo);
}

BOOL CDevice::SetFokusValue(WORD)
{
    TRVERROR_WriteToLOGFile("CDevice SetFokusValue not defined \n");
    return 0;
}

BOOL CDevice::SetFokusSpannung(double)
{
    TRVERROR_WriteToLOGFile("CDevice SetFokusSpannung not defined \n");
    return 0;
}

void CDevice::SetSpeed(WORD) { TRVERROR_WriteToLOGFile("CDevice SetSpeed not defined \n"); }

void CDevice::GetPossibleSpeedRPM(WORD* rpm)
{
    // A speed of 0 means standstill and stays 0 instead of being raised to the minimum.
    if (rpm == nullptr || *rpm == 0)
        return;
    // The setup limits lose their fraction first. With a maximum of 300.8, a request of 350
    // becomes 300.
    const double maxRpm = std::trunc(HDWSETUP_GetSetupValue(kSetupRpmMax));
    const double minRpm = std::trunc(HDWSETUP_GetSetupValue(kSetupRpmMin));
    double speed = *rpm;
    if (speed > maxRpm)
        speed = maxRpm;
    // The minimum is applied last, so it wins if the setup holds a minimum above the maximum.
    if (speed < minRpm)
        speed = minRpm;
    *rpm = static_cast<WORD>(Clamp(speed, 0.0, 65535.0));
}

BOOL CDevice::StartingUp(WORD, WORD)
{
    TRVERROR_WriteToLOGFile("CDevice StartingUp(dword Drehzahl) not defined \n");
    return 0;
}

BOOL CDevice::StartingUp(double speed, double previousSpeed, double circumference)
{
    // A speed that is no number or negative, or a circumference of 0 or less, would turn into
    // an undefined drum speed.
    if (RefuseValue("StartingUp", speed) || RefuseValue("StartingUp", previousSpeed) ||
        RefuseValue("StartingUp", circumference))
        return 0;
    // Speeds of exactly 0 are accepted, so a start from standstill passes; a circumference of 0
    // would be a division by zero below.
    if (speed < 0.0 || previousSpeed < 0.0 || circumference <= 0.0) {
        TRVERROR_WriteToLOGFile("CDevice StartingUp wrong speed or circumference \n");
        TRVDRIVER_RECORD_ERROR(2109);
        return 0;
    }
    // Metres per second become revolutions per minute: 60000 joins 60 seconds and 1000 mm per
    // metre, so the circumference is in millimetres. 10 m/s at 600 mm gives 10 * 60000 / 600 =
    // 1000 rpm.
    auto toRpm = [circumference](double metresPerSecond) {
        const double rpm = std::trunc(metresPerSecond * 60000.0 / circumference);
        // The remainder brings the value below 65536 before the cast, so a larger result wraps as
        // a 16-bit number does: 65537 becomes 1.
        return static_cast<WORD>(static_cast<uint64_t>(std::fmod(rpm, 65536.0)));
    };
    TRVERROR_WriteToLOGFile("CDevice StartingUp %2.2lf m/s \n", speed);
    // Both arguments are WORD, which selects the rpm overload. A machine class overrides that one
    // and gets this conversion with it.
    return StartingUp(toRpm(speed), toRpm(previousSpeed));
}

BOOL CDevice::WaitForDrumSpeed(WORD, WORD)
{
    TRVERROR_WriteToLOGFile("CDevice WaitForDrumSpeed not defined \n");
    return 0;
}

BOOL CDevice::GetDeviceReady()
{
    TRVERROR_WriteToLOGFile("CDevice GetDeviceReady not defined \n");
    return 0;
}

BOOL CDevice::GetBWAlignementValid() { return 1; }

BOOL CDevice::GetDrumSpeed(DWORD, DWORD)
{
    TRVERROR_WriteToLOGFile("CDevice GetDrumSpeed not defined \n");
    return 0;
}

BOOL CDevice::GetDrumSpeed(WORD*)
{
    TRVERROR_WriteToLOGFile("CDevice GetDrumSpeed not defined \n");
    return 0;
}

BOOL CDevice::GetCutSpeed(char*, WORD)
{
    TRVERROR_WriteToLOGFile("CDevice GetCutSpeed not defined \n");
    return 0;
}

BOOL CDevice::GetAbsaugValue(WORD* value, WORD* secondValue)
{
    // Both pointers are required; when one is null the other target is not written either.
    if (value == nullptr || secondValue == nullptr)
        return 0;
    *value = 0;
    *secondValue = 0;
    return 1;
}

BOOL CDevice::GetRappHeight(char* text, DWORD size)
{
    TRVERROR_WriteToLOGFile(" CDevice GetRappHeight \n");
    if (text == nullptr)
        return 0;
    // The text "1234" needs a buffer of at least 5 bytes. With 4 the buffer stays as it was, and
    // the result is still 1.
    const char* height = m_bEmulation ? "1234" : "0";
    // Written only when it fits the caller's buffer with its terminator.
    if (std::strlen(height) < size)
        std::strcpy(text, height);
    return 1;
}

namespace {

BOOL WriteZero(double* value)
{
    if (value == nullptr)
        return 0;
    *value = 0.0;
    return 1;
}

}  // namespace

BOOL CDevice::GetCoolingWaterTemperature(double* value) { return WriteZero(value); }
BOOL CDevice::GetCoolingWaterFlow(double* value) { return WriteZero(value); }
BOOL CDevice::CheckCoolingWaterTemperature(double* value, DWORD) { return WriteZero(value); }
BOOL CDevice::CheckCoolingWaterFlow(double* value, DWORD) { return WriteZero(value); }
BOOL CDevice::HandleCoolingFault() { return 1; }
BOOL CDevice::CheckForPauseBecauseOfWaterORTemperature() { return 1; }
BOOL CDevice::SetEcoDutyCycle(double) { return 1; }
BOOL CDevice::SetRapportPos(DWORD) { return 1; }
void CDevice::DecodDevReady(const DWORD*) {}
BOOL CDevice::IsMovePossible() { return 1; }

CHw8000* CDevice::GetCHw8000Ptr()
{
    TRVERROR_WriteToLOGFile("CDevice GetCHw8000Ptr not defined \n");
    return nullptr;
}

WORD CDevice::GetSmStartFrequenz()
{
    TRVERROR_WriteToLOGFile("CDevice GetSmStartFrequenz not defined \n");
    return 0;
}

WORD CDevice::GetSmStopFrequenz()
{
    TRVERROR_WriteToLOGFile("CDevice GetSmStopFrequenz not defined \n");
    return 0;
}

WORD CDevice::GetSmDeltaF()
{
    TRVERROR_WriteToLOGFile("CDevice GetSmDeltaF not defined \n");
    return 0;
}

BOOL CDevice::EncoderUebergaenge()
{
    TRVERROR_WriteToLOGFile("CDevice EncoderUebergaenge not defined \n");
    return 0;
}

BOOL CDevice::SendKommando(const char*)
{
    TRVERROR_WriteToLOGFile("CDevice SendKommando not defined \n");
    return 0;
}

BOOL CDevice::SendKommandoWithAnswer(const char*, char*)
{
    TRVERROR_WriteToLOGFile("CDevice SendKommandoWithAnswer not defined \n");
    return 0;
}

BOOL CDevice::TestFokstat()
{
    TRVERROR_WriteToLOGFile("CDevice TestFokstat not defined \n");
    return 0;
}

BOOL CDevice::WaitFokstat()
{
    // On a real machine 600 polls of 50 ms make a limit of about 30 seconds, plus the time the
    // status queries take. In emulation the polls follow each other without a delay.
    for (int poll = 0; poll < 600; ++poll) {
        if (!m_bEmulation)
            REALTIME_Delay(50);
        // The status is asked after the delay, so a focus drive that was just commanded has 50 ms
        // before its first query.
        if (TestFokstat() == 1)
            return 1;
        // An error recorded meanwhile ends the wait here and stays the reported one; 2103 is
        // recorded only when all polls are used up.
        if (CheckKeyboard() == 0)
            return 0;
    }
    TRVERROR_WriteToLOGFile("CDevice::WaitFokstat  focus not standing \n");
    TRVDRIVER_RECORD_ERROR(2103);
    return 0;
}

BOOL CDevice::WaitForTurnOffPossible()
{
    TRVERROR_WriteToLOGFile("CDevice WaitForTurnOffPossible not defined \n");
    return 0;
}

BOOL CDevice::IsTurnOffPossible() { return 0; }

BOOL CDevice::RXA_Init()
{
    TRVERROR_WriteToLOGFile("CDevice RXA_Init not defined \n");
    return 0;
}

BOOL CDevice::GravurVorbereiten(RXAEngraveParams)
{
    TRVERROR_WriteToLOGFile("CDevice GravurVorbereiten not defined \n");
    return 0;
}

BOOL CDevice::RXA_DoOneRow(WORD*, int, int, int, WORD)
{
    TRVERROR_WriteToLOGFile("CDevice RXA_DoOneRow not defined \n");
    return 0;
}

// These defaults answer 0 without a log line, unlike the RXA defaults around them.
BOOL CDevice::BlockSwabNecessary() { return 0; }
BOOL CDevice::WriteBlock(TQDBlockParams) { return 0; }
BOOL CDevice::TriggerBlock(TQDBlockParams) { return 0; }
BOOL CDevice::RXA_WriteToBankPossible() { return 0; }

void CDevice::RXA_SetFirstRow() { TRVERROR_WriteToLOGFile("CDevice RXA_SetFirstRow not defined \n"); }
void CDevice::RXA_SetOkOutput(DWORD) { TRVERROR_WriteToLOGFile("CDevice RXA_SetOkOutput not defined \n"); }

WORD CDevice::RXA_GetOkOutput()
{
    TRVERROR_WriteToLOGFile("CDevice RXA_GetOkOutput not defined \n");
    return 0;
}

WORD CDevice::RXA_GetFINP()
{
    TRVERROR_WriteToLOGFile("CDevice RXA_GetFINP not defined \n");
    return 0;
}

BOOL CDevice::BLQ_SetDefokusPosition(int position) { return BLQ7000_SetDefokusPosition(position); }
BOOL CDevice::SetCalibParam(double, double, DWORD) { return 1; }
BOOL CDevice::BLQ_ZEB_CalibrateHead(double, LONG*) { return 1; }
BOOL CDevice::BLQ_ZEB_MoveHeadMM(double, LONG) { return 1; }
// The board call takes a WORD, so only the low 16 bits of the position arrive: 65536 would become
// 0.
BOOL CDevice::NRV_SetOpticPosition(DWORD position) { return NRV7000_SetOpticPosition(static_cast<WORD>(position)); }

BOOL CDevice::NRV_SetLinearSpannung(double volts)
{
    // Only finiteness is checked, not a voltage range. The result 1 says that the value was passed
    // on, not that the board confirmed it.
    if (RefuseValue("NRV_SetLinearSpannung", volts))
        return 0;
    NRV7000_SetLinearspannung(volts);
    return 1;
}

BOOL CDevice::QDX_Init()
{
    TRVERROR_WriteToLOGFile("CDevice QDX_Init not defined \n");
    return 0;
}

BOOL CDevice::GVL_Init()
{
    TRVERROR_WriteToLOGFile("CDevice GVL_Init not defined \n");
    return 0;
}

BOOL CDevice::IPG_Init()
{
    TRVERROR_WriteToLOGFile("CDevice IPG_Init not defined \n");
    return 0;
}

BOOL CDevice::SetIPGPulses(DWORD)
{
    TRVERROR_WriteToLOGFile("CDevice SetIPGPulses not defined \n");
    return 0;
}

BOOL CDevice::PZJ_Init()
{
    TRVERROR_WriteToLOGFile("CDevice PZJ_Init not defined \n");
    return 0;
}

BOOL CDevice::PZE_Init()
{
    TRVERROR_WriteToLOGFile("CDevice PZE_Init not defined \n");
    return 0;
}

// Unlike the other card initialisations of this class, this default does real work: the result is
// that of the board's power-on routine.
BOOL CDevice::NRV_Init()
{
    TRVERROR_WriteToLOGFile("CHw7000 NRV_Init \n");
    return NRV7000_InitPowerOn();
}

BOOL CDevice::OtherCardsInit()
{
    TRVERROR_WriteToLOGFile("CDevice OtherCardsInit not defined \n");
    return 0;
}

BOOL CDevice::SetBsZaehler(float)
{
    TRVERROR_WriteToLOGFile("CDevice SetBsZaehler not defined \n");
    return 0;
}

BOOL CDevice::QdxHitzeTest()
{
    TRVERROR_WriteToLOGFile("CDevice::QdxHitzeTest not defined \n");
    return 0;
}

BOOL CDevice::TestSensor(int)
{
    TRVERROR_WriteToLOGFile("CDevice  TestSensor not defined \n ");
    return 0;
}

BOOL CDevice::TestSchalter(int)
{
    TRVERROR_WriteToLOGFile("CDevice  TestSchalter not defined \n ");
    return 0;
}

BOOL CDevice::TestFront()
{
    TRVERROR_WriteToLOGFile("CDevice TestFront not defined \n ");
    return 0;
}

BOOL CDevice::SetFixrolScreenPressureOn(DWORD, BOOL) { return 1; }
BOOL CDevice::SetFixrolScreenPressureOn(BOOL) { return 1; }
BOOL CDevice::IsAirPressureOn() { return 0; }
BOOL CDevice::IsFixingClampClosed() { return 1; }
void CDevice::SetCheckMoveToEngPosPossible(BOOL) {}

TQDCardInfo CDevice::GetCardInfo()
{
    TRVERROR_WriteToLOGFile("BOOL CDevice::GetCardInfo()   not allowed to call this function \n");
    // The recorded error does more than the log line: CheckKeyboard reports it, so a running wait
    // ends as well.
    TRVDRIVER_RECORD_ERROR(2001);
    // The jumper identity has no meaning here: 0 rather than whatever memory held.
    return TQDCardInfo{0, 1 << 24, 2};
}

BOOL CDevice::SmMoveFrequence(DWORD, BOOL, WORD, DWORD) { return 1; }
BOOL CDevice::EnoughInk() { return 1; }
BOOL CDevice::HeadReady() { return 1; }
BOOL CDevice::SetModenblende(DWORD) { return 1; }

BOOL CDevice::SetShutterOpen(BOOL)
{
    TRVERROR_WriteToLOGFile("CDevice SetShutterOpen not defined \n ");
    // Success although nothing is moved: MaschineEin takes this result as its last step, and a 0
    // would keep a machine without a shutter from switching on.
    return 1;
}

void CDevice::SetSWShutterOpen(BOOL) { TRVERROR_WriteToLOGFile("CDevice SetSWShutterOpen not defined \n "); }

BOOL CDevice::IsAOMVoltageValid() { return 1; }

BOOL CDevice::IsFixrolChangeSpeed(WORD*)
{
    TRVERROR_WriteToLOGFile("CDevice IsFixrolChangeSpeed not defined \n ");
    return 0;
}

BOOL CDevice::IsFixrolMounted()
{
    TRVERROR_WriteToLOGFile("CDevice IsFixrolMounted not defined \n ");
    return 0;
}

BOOL CDevice::RechtesStuetzRadHinten() { return 0; }

BOOL CDevice::SetEngrFokus(double focus, const double* focusTable, double* valueTable, DWORD n)
{
    TRVERROR_WriteToLOGFile("CDevice::SetEngrFokus \n");
    // The engraving focus and the plot focus both use the table-based 7000 procedure; the plot
    // variant drops its offset argument.
    return SetEngrFokus7000(focus, focusTable, valueTable, n);
}

BOOL CDevice::SetPlotFokus(double focus, const double* focusTable, const double* valueTable, WORD n, double)
{
    TRVERROR_WriteToLOGFile("CDevice::SetPlotFokus \n");
    return SetEngrFokus7000(focus, focusTable, valueTable, n);
}

BOOL CDevice::SetScanFokus(double focus, const double*, const double*, WORD, double, DWORD lightSource,
                           BOOL clearFirst)
{
    TRVERROR_WriteToLOGFile("CDevice::SetScanFokus \n");
    // The two tables, their length and the extra value are not used: the 7000 scan focus computes
    // its voltage from a fixed range for each light source.
    return SetScanFokus7000(focus, lightSource, clearFirst);
}

void CDevice::SetSpgFokTabForFokus(double* table, WORD n, double startVoltage)
{
    // The checks only log and leave the table untouched. No error is recorded and nothing is
    // returned, so the caller learns of a refusal only from the log.
    if (table == nullptr || n == 0) {
        TRVERROR_WriteToLOGFile(
            "CDevice::SetSpgFokTabForFokus(): Tabledate wrong. Pointer to Table %d, tablelength %d \n",
            table == nullptr ? 0 : 1, static_cast<int>(n));
        return;
    }
    // Written as a negated range so that a NaN, for which both comparisons are false, is refused
    // too.
    if (!(startVoltage >= 0.0 && startVoltage <= 10.0)) {
        TRVERROR_WriteToLOGFile(
            "CDevice::SetSpgFokTabForFokus(): Wrong voltage given: endvoltage %f Volt, startvoltage %f Volt \n",
            10.0, startVoltage);
        return;
    }
    // Fills a straight line from the start voltage up to 10 V, so the caller's table must hold n
    // entries. With n = 5 and a start of 2 V the entries are 2, 4, 6, 8 and 10.
    for (int i = 0; i < n; ++i) {
        // One entry has no step to divide: it holds the start voltage.
        table[i] = n == 1 ? startVoltage : startVoltage + i * (10.0 - startVoltage) / (n - 1);
        TRVERROR_WriteToLOGFile("CDevice::SetSpgFokTabForFokus() table entry %d to %f Volt \n", i, table[i]);
    }
}

void CDevice::OneSmStep() { TRVERROR_WriteToLOGFile("CDevice::OneSmStep not defined \n"); }

WORD CDevice::GetSMStepAdresse()
{
    TRVERROR_WriteToLOGFile("CDevice::GetSMStepAdresse not defined \n");
    return 0;
}

void CDevice::SetSMDirection(int) { TRVERROR_WriteToLOGFile("CDevice::SetSMDirection() not defined \n"); }
void CDevice::SetSMAutoMan(int) { TRVERROR_WriteToLOGFile("CDevice: SetSMAutoMan() not defined \n"); }
void CDevice::SetSMSpeedHigh(BOOL) {}
void CDevice::SetFastSMRampPossibleZEB(BOOL) {}
BOOL CDevice::IsZebFrontPos() { return 0; }
void CDevice::SetLaserpulsExplizit(BOOL) { TRVERROR_WriteToLOGFile("SetLaserpulsExplizit not defined \n"); }

namespace {

// The test modes of the encoder and the pulse generator: 0 starts the drum and lets it settle,
// 1 reads the pulses, 2 stops the drum; another mode is returned as it came.
template <class Read>
BOOL PulsesMode(CDevice& device, bool emulated, WORD mode, DWORD* pulses, WORD testRpm, Read read)
{
    switch (mode) {
    case 0: {
        // The test speed is a wish: GetPossibleSpeedRPM moves it into the range of the setup
        // before the drum starts.
        WORD speed = testRpm;
        device.GetPossibleSpeedRPM(&speed);
        device.OnlyDrumOn(speed);
        // Ten passes of 500 ms give the drum about 5 seconds to settle; an emulated machine only
        // handles messages and checks for errors.
        for (int pass = 0; pass < 10; ++pass) {
            if (!emulated)
                REALTIME_Delay(500);
            // Also catches an error recorded while the drum was being started, whose own result is
            // not looked at. Leaving here sends no stop command; that is the task of mode 2.
            if (device.CheckKeyboard() == 0)
                return 0;
        }
        return 1;
    }
    case 1:
        if (pulses == nullptr)
            return 0;
        *pulses = read();
        return 1;
    case 2:
        return device.OnlyDrumOff();
    default:
        return mode;
    }
}

}  // namespace

BOOL CDevice::GetEncoderPulsesMode(WORD mode, DWORD* pulses)
{
    // The encoder is tested at 350 rpm. The lambda calls the virtual GetEncoderPulses, so a
    // machine class supplies only the reading and keeps this sequence.
    return PulsesMode(*this, m_bEmulation != 0, mode, pulses, 350, [this] { return GetEncoderPulses(); });
}

BOOL CDevice::GetIPGPulsesMode(WORD mode, DWORD* pulses)
{
    // The same sequence at 500 rpm, read through GetIPGPulses.
    return PulsesMode(*this, m_bEmulation != 0, mode, pulses, 500, [this] { return GetIPGPulses(); });
}

WORD CDevice::GetEncoderPulses()
{
    TRVERROR_WriteToLOGFile("GetEncoderPulses not defined \n");
    return 0;
}

WORD CDevice::GetIPGPulses()
{
    TRVERROR_WriteToLOGFile("GetIPGPulses not defined \n");
    return 0;
}

BOOL CDevice::CheckKeyboard()
{
    // Messages are handled before the error state is read, so an abort that a message handler
    // records is seen in the same call. Wait loops must call this often, or the caller's window
    // stops reacting.
    HELPER_CheckForMessage();
    if (TRVERROR_IsError() == 1) {
        TRVERROR_WriteToLOGFile("in CDevice CheckKeyboard aborted \n");
        return 0;
    }
    return 1;
}

BOOL CDevice::SetPlotPower(double power, double focus, WORD rpm)
{
    if (RefuseValue("SetPlotPower", power) || RefuseValue("SetPlotPower", focus))
        return 0;
    // The percentage scales with the focus: with a focus of 100 and an entry of 50 the factor is 1
    // + 0.004 * 100 * 50 / 100 = 1.2. The default 0 leaves the power unchanged.
    const int increase = ProfileInt("Settings", "IncreasePlotPower", 0);
    // The three constants are single-precision values.
    const double a = focus * static_cast<double>(0.18947368f) + 33.0;
    const double b = rpm * static_cast<double>(0.051428571f) + 84.0 - static_cast<double>(20.571428f);
    // With power 150, focus 0, 400 rpm and no increase, a is 33 and b is 84, so p = 150 + 27.72 -
    // 100 = 77.72.
    double p = (power + a * b / 100.0 - 100.0) * (1.0 + 0.004 * focus * increase / 100.0);
    // Finite arguments can still overflow in the products, so the result is checked again before
    // it is limited and cast.
    if (RefuseValue("SetPlotPower", p))
        return 0;
    // The limits keep the output between 0.4 V and 10 V and the number within three digits. The
    // 77.72 from above gives about 3.11 V and the text "077".
    p = Clamp(p, 10.0, 250.0);
    const double volts = p * 0.04;
    RXA7000_SetDAC0(volts);
    TRVERROR_WriteToLOGFile("SetPlotPower %3.2lf V \n", volts);
    CString digits;
    pMakeConstlenString(digits, 3, '0', WholeNumber(p));
    // The analog output is already set when the controller gets the number. Only the outcome of
    // this command decides the result; that of the output is not checked.
    const BOOL result = SendKommandoIndex(kommando::kPp, digits);
    if (result != 1)
        TRVDRIVER_RECORD_ERROR(2121);
    return result;
}

BOOL CDevice::SetPlotPowerVoltage(double volts)
{
    if (RefuseValue("SetPlotPowerVoltage", volts))
        return 0;
    TRVERROR_WriteToLOGFile("SetPlotPower fuer Test %3.2lf V \n", volts);
    // Sets the output directly for tests: no formula, no limits and no command to the controller,
    // only the check for a finite number.
    return RXA7000_SetDAC0(volts);
}

BOOL CDevice::SetScanmode(WORD, DWORD, DWORD)
{
    TRVERROR_WriteToLOGFile("CDevice SetScanmode not defined \n");
    return 0;
}

BOOL CDevice::GetRGBValue(DWORD*)
{
    TRVERROR_WriteToLOGFile("CDevice GetRGBValue not defined \n");
    return 0;
}

BOOL CDevice::DoSchwarzAbgleich(DWORD)
{
    TRVERROR_WriteToLOGFile("CDevice DoSchwarzAbgleich not defined \n");
    return 0;
}

BOOL CDevice::DoWeissAbgleich()
{
    TRVERROR_WriteToLOGFile("CDevice DoWeissAbgleich not defined \n");
    return 0;
}

BOOL CDevice::ClearBWAbgleich()
{
    TRVERROR_WriteToLOGFile("CDevice ClearBWAbgleich not defined \n");
    return 0;
}

BOOL CDevice::StartScanSequence()
{
    TRVERROR_WriteToLOGFile("CDevice StartScanSequence not defined \n");
    return 0;
}

BOOL CDevice::StopScanSequence()
{
    TRVERROR_WriteToLOGFile("CDevice StopScanSequence not defined \n");
    return 0;
}

BOOL CDevice::ScanOneRow(void*, DWORD, DWORD, DWORD, WORD)
{
    TRVERROR_WriteToLOGFile("CDevice ScanOneRow not defined \n");
    return 0;
}

void CDevice::SetLinework(DWORD) {}
BOOL CDevice::GetColorselect() { return 0; }

BOOL CDevice::IsXenonOn()
{
    TRVERROR_WriteToLOGFile("CDevice IsXenonOn not defined \n");
    return 0;
}

BOOL CDevice::SetXenon(BOOL)
{
    TRVERROR_WriteToLOGFile("CDevice SetXenon not defined \n");
    return 0;
}

void CDevice::SetLaserdiode(BOOL) { TRVERROR_WriteToLOGFile("CDevice SetLaserdiode not defined \n"); }
BOOL CDevice::SetLaserPowerOn(BOOL) { return 1; }

void CDevice::Set2LevelSensitivity(double, int)
{
    TRVERROR_WriteToLOGFile("CDevice Set2LevelSensitivity not defined \n");
}

BOOL CDevice::SetExpoLight(BOOL) { return 1; }
void CDevice::SetMaschinenType(TRVMachineType type) { m_MaschinenType = type; }
TRVMachineType CDevice::GetMaschinenType() { return m_MaschinenType; }
WORD CDevice::GetMaschinenGruppe() { return static_cast<WORD>(m_MaschinenType.group); }
double CDevice::GetSpindleAscentOnHead() { return 1.0; }
WORD CDevice::GetKoxFokusRowsStepDistance() { return 50; }
BOOL CDevice::SetStatusLamp(DWORD, DWORD) { return 1; }

void CDevice::SetSpindleAscent(double ascent) { SetSpindleAscent(ascent, ascent, 0.0); }

void CDevice::SetSpindleAscent(double slow, double fast, double head)
{
    m_dSpindleAscentSlow = slow;
    m_dSpindleAscentFast = fast;
    m_dSpindleAscentHead = head;
}

// Call this after SetSpindleAscent. With both the slow member and its setup entry at 0, the 0
// would simply be written back and the ascent would stay undefined.
void CDevice::SyncSpindleAscentWithSetup()
{
    auto sync = [](int index, double& member) {
        const double stored = HDWSETUP_GetSetupValue(index);
        // A stored 0 means that the entry is not set yet, so it receives the machine's value. Any
        // other stored value wins: with 0.01 in the setup, a member of 0.005 becomes 0.01.
        if (stored == 0.0)
            HDWSETUP_SetSetupValue(index, member);
        else
            member = stored;
    };
    sync(kSetupAscentSlow, m_dSpindleAscentSlow);
    sync(kSetupAscentFast, m_dSpindleAscentFast);
    // A head ascent of 0 marks a machine without one; its setup entry is neither read nor written.
    if (m_dSpindleAscentHead != 0.0)
        sync(kSetupAscentHead, m_dSpindleAscentHead);
}

double CDevice::GetSpindleAscent()
{
    // The missing ascent is only logged and the 0 is still returned, so a caller that divides by
    // it has to check first.
    if (m_dSpindleAscentSlow == 0.0)
        TRVERROR_WriteToLOGFile("interner Fehler: Spindelsteigung not defined \n");
    return m_dSpindleAscentSlow;
}

double CDevice::GetSMSpeedFaktor()
{
    // Without a slow ascent there is nothing to compare the fast one with.
    if (m_bSMSpeedHigh == 1 && m_dSpindleAscentSlow != 0.0)
        return m_dSpindleAscentFast / m_dSpindleAscentSlow;
    return 1.0;
}

BOOL CDevice::ShowFokusOnDisplay(double focus)
{
    if (RefuseValue("ShowFokusOnDisplay", focus))
        return 0;
    CString digits;
    // The limits keep the cast to int defined, and -99 is the lowest number that fits three
    // characters. The fraction is dropped: 87.9 is shown as "087".
    pMakeConstlenString(digits, 3, '0', WholeNumber(Clamp(focus, -99.0, 999999.0)));
    if (SendKommandoIndex(kommando::kFo, digits) != 1) {
        TRVDRIVER_RECORD_ERROR(2003);
        return 0;
    }
    return 1;
}

BOOL CDevice::ClearFokusAnzeige()
{
    TRVERROR_WriteToLOGFile("CDevice::ClearFokusAnzeige \n");
    return SendKommandoIndex(kommando::kFo, "000");
}

BOOL CDevice::SetEngrFokus7000(double focus, const double* focusTable, const double* voltageTable, DWORD n)
{
    TRVERROR_WriteToLOGFile("CDevice::SetEngrFokus7000 \n");
    if (RefuseValue("SetEngrFokus7000", focus))
        return 0;
    // Limited before the display call, so the controller shows the same focus that the voltage is
    // looked up for, and it fits three digits.
    focus = Clamp(focus, 0.0, 999.0);
    if (ShowFokusOnDisplay(focus) == 0)
        return 0;
    // The interpolation takes its count as an int; a larger DWORD would turn negative in the cast.
    const int count = n > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int>(n);
    double volts = ASM_GetLinearInterpoliertenWert(const_cast<double*>(focusTable),
                                                   const_cast<double*>(voltageTable), count, focus);
    // Table entries are not checked beforehand, so a value that is not finite could come out of
    // the interpolation; Clamp would let a NaN through to the focus drive.
    if (RefuseValue("SetEngrFokus7000", volts))
        return 0;
    volts = Clamp(volts, 0.0, 10.0);
    const BOOL result = SetFokusSpannung(volts);
    // On failure the display already shows the new focus although the voltage was not set.
    if (result == 0)
        return 0;
    TRVERROR_WriteToLOGFile("7000er-Focus: %3.2lf V   %2.0lf um\n", volts, focus);
    return result;
}

BOOL CDevice::SetScanFokus7000(double focus, DWORD lightSource, BOOL clearFirst)
{
    if (RefuseValue("SetScanFokus7000", focus))
        return 0;
    // Light source 1 has a wider focus range than the others; the same limits also set the slope
    // of the voltage below.
    const double low = lightSource == 1 ? 75.0 : 30.0;
    const double high = lightSource == 1 ? 2400.0 : 550.0;
    focus = Clamp(focus, low, high);
    TRVERROR_WriteToLOGFile("CDevice::SetScanFokus7000 %3.2lf \n", focus);
    // The voltage falls as the focus rises: 10 V at the lower limit, 0 V at the upper. For light
    // source 1 a focus of 1237.5 lies halfway and gives 5 V.
    const double volts = 10.0 - 10.0 * (focus - low) / (high - low);
    if (clearFirst == 1) {
        // Clearing must come before the new focus is sent, since it sets the display to "000". The
        // base ClearBWAbgleich returns 0, so clearing first needs a machine class that overrides
        // it.
        if (ClearBWAbgleich() == 0 || ClearFokusAnzeige() == 0)
            return 0;
    }
    // A focus of four digits keeps its first three.
    CString digits;
    pMakeConstlenString(digits, 3, '0', WholeNumber(focus));
    BOOL result = SendKommandoIndex(kommando::kFo, digits);
    // The voltage follows only after the controller took the display command. Unlike
    // ShowFokusOnDisplay, a failed send records no error 2003 here.
    if (result == 1)
        result = SetFokusSpannung(volts);
    TRVERROR_WriteToLOGFile("SetScanFokus fertig \n");
    return result;
}

BOOL CDevice::SetPlotFokusNRV(double focus, const double* values, const double* points, WORD n, double offset)
{
    if (RefuseValue("SetPlotFokusNRV", focus) || RefuseValue("SetPlotFokusNRV", offset))
        return 0;
    // Only makes the cast in the log line defined: a focus of 1500 is logged as 1500, and the next
    // limit then reduces it to 999.
    focus = Clamp(focus, -1.0, 1e6);
    TRVERROR_WriteToLOGFile("CDevice::SetPlotFokusNRV %u \n", static_cast<unsigned>(focus < 0 ? 0 : focus));
    focus = Clamp(focus, 0.0, 999.0);
    // The table goes to the board first, in emulation too; the focus itself is set only on a real
    // machine.
    NRV7000_SetLDPlotfokusTable(const_cast<double*>(values), const_cast<double*>(points), n);
    if (!m_bEmulation)
        NRV7000_SetLDPlotfokus(focus, offset);
    TRVERROR_WriteToLOGFile("NRV-Focus: %2.0f um\n", focus);
    return 1;
}

BOOL CDevice::SetEngrFokusBLQ(double focus, double* steps, double* table, WORD n)
{
    if (RefuseValue("SetEngrFokusBLQ", focus))
        return 0;
    TRVERROR_WriteToLOGFile("CDevice::SetEngrFokusBLQ %u \n",
                            static_cast<unsigned>(Clamp(focus, 0.0, 1e6)));
    // The caller's table is overwritten with evenly spaced focus points: at a distance of 50, four
    // entries become 0, 50, 100 and 150. It must therefore be writable and hold n entries.
    if (table != nullptr) {
        const WORD distance = TRVDRIVER_GetKoxFokusRowsStepDistance();
        for (WORD i = 0; i < n; ++i)
            table[i] = static_cast<double>(i) * distance;
    }
    focus = Clamp(focus, 0.0, 999.0);
    TRVERROR_WriteToLOGFile("SetFokusTable \n");
    // The board gets the table before the focus, and the result is that of the focus call alone.
    BLQ7000_SetFokusTable(steps, table, n);
    return BLQ7000_SetFokus(focus);
}

BOOL CDevice::SetScanFokusNRV(double focus, const double* values, const double* points, WORD n, double value,
                              DWORD lightSource, BOOL clearFirst)
{
    if (RefuseValue("SetScanFokusNRV", focus) || RefuseValue("SetScanFokusNRV", value))
        return 0;
    if (clearFirst == 1) {
        if (ClearBWAbgleich() == 0 || ClearFokusAnzeige() == 0)
            return 0;
    }
    // This limit serves the log only; the board receives the focus as the caller gave it.
    const unsigned whole = static_cast<unsigned>(Clamp(focus, 0.0, 1e6));
    // Xenon and laser diode have separate tables and focus calls on the board, so table and focus
    // must go to the same pair.
    if (lightSource == 1) {
        TRVERROR_WriteToLOGFile("CDevice::SetScanFokusNRV Xenon %u \n", whole);
        NRV7000_SetXenonScanfokusTable(const_cast<double*>(values), const_cast<double*>(points), n);
        NRV7000_SetXenonScanfokus(focus, value);
    } else {
        TRVERROR_WriteToLOGFile("CDevice::SetScanFokusNRV Laserdiode %u \n", whole);
        NRV7000_SetLDScanfokusTable(const_cast<double*>(values), const_cast<double*>(points), n);
        NRV7000_SetLDScanfokus(focus, value);
    }
    return 1;
}

CString& CDevice::pMakeConstlenString(CString& out, WORD length, char fill, const char* text)
{
    // The copy is taken before out is written, so the text may point into out itself.
    const CString source(text);
    if (length > 78) {
        out = source;
        return out;
    }
    // Text that is too long loses its end, not its front: "1234" at length 3 becomes "123", while
    // "75" is filled up to "075".
    if (source.GetLength() >= length) {
        out = source.Left(length);
        return out;
    }
    out = CString(fill, length - source.GetLength()) + source;
    return out;
}

void CDevice::DelStr(char* buffer, WORD size)
{
    // Clears all size bytes, not just the first character, so the buffer must really be that
    // large.
    if (buffer != nullptr)
        std::memset(buffer, 0, size);
}

BOOL CDevice::SendKommandoIndex(WORD index, const char* parameter)
{
    // The lookup is told no buffer size: a command word must fit these 8 bytes with its
    // terminator.
    char word[8] = {};
    // An index without a command word ends here with 0; nothing is sent and no error is recorded.
    if (TRVDRIVER_GetKommando(word, index) == nullptr)
        return 0;
    CString command(word);
    command += parameter;
    // Word and parameter are joined without a separator, so "Fo" and "087" go out as "Fo087". The
    // base SendKommando returns 0, so a machine class must override it for these commands to
    // succeed.
    return SendKommando(command);
}

bool CDevice::RefuseValue(const char* operation, double value)
{
    // Infinities are refused as well as NaN. The result is true for a refused value, so callers
    // leave at once when it is true.
    if (std::isfinite(value))
        return false;
    TRVERROR_WriteToLOGFile("CDevice::%s value is not a number \n", operation);
    TRVDRIVER_RECORD_ERROR(2109);
    return true;
}
