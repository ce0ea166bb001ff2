// CEngTheFiles: setting the machine up for a file and moving it around the file: the focus
// from the job's focus table, the speed check, the laser power of the KOR machines (through the
// one laser-power rule), the moves to the start and after the job, screen pressure, the
// calibration repetitions, the parameters written back into the file and the focus-ring test.
#include <cmath>
#include <cstring>

#include "Station/TrvFle32/TrvFle32.h"
#include "Station/TrvFle32/buffer/Buffer.h"
#include "Station/en8io/EngTheFiles.h"
#include "Station/en8io/detail/LibraryState.h"
#include "Station/hwconf32/Hwconf32.h"
#include "Station/trvdriver_pc/include/KorLaserPower.h"
#include "Station/trverr32/Trverr32.h"
#include "platform/ports/Rtime32.h"
#include "platform/win32/Format.h"

using en8io::State;

namespace {

constexpr int kSetupHeadMoveDistance = 18;
constexpr int kSetupCalibrateRepCount = 34;
constexpr int kSetupCalibrateRepValue = 35;
constexpr int kSetupMoveLeftAfterEngraving = 43;
constexpr int kSetupPowerMaximal = 111;
constexpr int kSetupPowerReduction = 112;
constexpr int kSetupPowerRated = 113;
constexpr int kSetupPowerDays = 115;
constexpr int kSetupPowerDaysUntilFull = 130;

// Speeds closer than this (m/s) count as equal.
constexpr double kSpeedTolerance = 0.02;
constexpr DWORD kNoticeMs = 4000;

// Shows message 4870 with the name of the setup entry.
void ShowSetupEntryError(int entry)
{
    // One byte longer than the size passed on, so the last byte stays zero and the name ends
    // there.
    char name[256] = {};
    HDWSETUP_GetSetupEntry(entry, name, 255);
    TRVERROR_ShowErrorEx(4870, name);
}

}  // namespace

// Sets calibration, aperture and focus in that order and stops at the first step that fails. The
// aperture must be known before the focus table is copied, because it picks the table's column.
int CEngTheFiles::SetFokus(double focus)
{
    const CEngraveSetup& setup = *State().setup;
    if (!setup.IsValid()) {
        TRVERROR_WriteToLOGFile("CEngTheFiles::SetFokus() g_pCSetup pointer not defined \n");
        EN8IO_RECORD_ERROR(2003);
        return 0;
    }
    if (!TRVDEVIC_BLQ_ZEB_SetCalibParamNotForGUI(setup.dbUmfang, setup.dbCalibParameter,
                                                 static_cast<LONG>(setup.dwCalibValue)))
        return 0;
    // Doubles as the column index of FokusTab: a focus of 80.0 gives 1, a focus of 100.0 or more
    // gives 0.
    const DWORD aperture = focus < 100.0 ? 1 : 0;
    if (!TRVDEVIC_SetModenblende(aperture)) {
        EN8IO_RECORD_ERROR(2003);
        return 0;
    }
    // The two working tables live on the stack: they cannot fail to be had.
    double values[kFokusSteps];
    double voltages[kFokusSteps] = {};
    for (int i = 0; i < kFokusSteps; ++i)
        values[i] = setup.FokusTab[i][aperture];
    en8io::ShowStatus(3001);
    TRVDEVIC_GetSpgTabForFokus(voltages, kFokusSteps, 0.0);
    const BOOL result = TRVDEVIC_SetEngrFokus(focus, values, voltages, kFokusSteps);
    // Converting a double outside the DWORD range is undefined, so such a value, a negative one or
    // a NaN is displayed as 0. The fraction is cut: 250.7 shows as 250.
    const DWORD display = std::isfinite(focus) && focus > 0.0 && focus < 4294967296.0 ? static_cast<DWORD>(focus) : 0;
    TRVDEVIC_SetDisplayFokus(display);
    // The display has been updated by now whether or not the focus could be set; only the focus
    // move decides the result.
    return result ? 1 : 0;
}

// Leaves the speed the drum can really run in the shared state, where WriteSpeedToFile and
// ShotFokusringe pick it up. A reduced speed is only announced; the job is refused when the pulse
// check fails or the resulting speed is itself not attainable.
int CEngTheFiles::CheckSpeed(double circumference, DWORD)
{
    en8io::LibraryState& state = State();
    const double wanted = m_dbSpeed;
    const double possible = TRVDEVIC_GetPossibleSpeedMS(wanted, circumference);
    state.currentDrumSpeed = possible;
    // Written as a negated "within tolerance" so that a NaN takes the notice path too. Wanted 1.50
    // and possible 1.49 pass silently; 1.50 and 1.45 bring the notice.
    if (!(std::fabs(wanted - possible) <= kSpeedTolerance)) {
        // Asking for a very low and a very high speed yields the two ends of the attainable range.
        const std::string range = win32::Format("%2.1lf - %2.1lf m/s ", TRVDEVIC_GetPossibleSpeedMS(0.1, circumference),
                                                TRVDEVIC_GetPossibleSpeedMS(100.0, circumference));
        en8io::ShowStatus(3016, range.c_str());
        CheckKeyboard();
        REALTIME_Delay(kNoticeMs);
        en8io::CloseStatusWindow();
        TRVERROR_WriteToLOGFile("Speed reduced from %3.2lf to %3.2lf m/s \n", wanted, possible);
    }
    if (!CheckPLLPulseFrequence())
        return 0;
    // Read from the state again, not from the local value, so a speed changed during the pulse
    // check is the one tested.
    const double current = state.currentDrumSpeed;
    if (!(std::fabs(TRVDEVIC_GetPossibleSpeedMS(current, circumference) - current) <= kSpeedTolerance)) {
        // Speed is in m/s and the factor 60000 turns it into millimetres per minute: 2.0 m/s on a
        // circumference of 640 gives 187.5, logged as 187.
        const double rpm = current * 60000.0 / circumference;
        const DWORD wantedRpm =
            std::isfinite(rpm) && std::fabs(rpm) < 4294967296.0 ? static_cast<DWORD>(static_cast<LONG>(rpm)) & 0xFFFF : 0;
        const std::string text = win32::Format("Speed too slow, out of IPG-range, wanted RPM %ld necessary %ld RPM \n",
                                               static_cast<LONG>(wantedRpm),
                                               static_cast<LONG>(TRVDEVIC_GetPossibleSpeedRPM(1)));
        TRVERROR_WriteToLOGFile("%s", text.c_str());
        en8io::ShowStatus(3016, text.c_str());
        REALTIME_Delay(kNoticeMs);
        en8io::CloseStatusWindow();
        EN8IO_RECORD_ERROR(2109);
        return 0;
    }
    return 1;
}

// Machines outside the two tested families return 1 with nothing switched. For the others the
// shared power rule decides from setup, button state and file power, and its single output goes to
// one of two devices.
int CEngTheFiles::SetLaserPower()
{
    if (!TRVDEVIC_MaschineIstKOR91xx_EL8000() && !TRVDEVIC_MaschineIstKOR7000R8000Upgr())
        return 1;
    DWORD buttons[20] = {};
    TRVDEVIC_GetButtonLED(buttons, 20);
    const bool kor93xx = TRVDEVIC_MaschineIstKOR93xx_EL8000() != 0;
    const kor_laser_power::Result power = kor_laser_power::KorLaserPower(
        HDWSETUP_GetSetupValue(kSetupPowerMaximal), HDWSETUP_GetSetupValue(kSetupPowerRated),
        HDWSETUP_GetSetupValue(kSetupPowerDays), HDWSETUP_GetSetupValue(kSetupPowerDaysUntilFull), buttons[14] != 0,
        HDWSETUP_GetSetupValue(kSetupPowerReduction), m_dbLaserPower, kor93xx);
    // Comes before the refusal test, so the default number of days is stored even when the power
    // is then refused.
    if (power.writeBackFullPowerDays)
        HDWSETUP_SetSetupValue(kSetupPowerDaysUntilFull, kor_laser_power::kDefaultFullPowerDays);
    // A setup or file power that cannot be right is never taken as full power: the operator is
    // told what to correct and nothing is switched.
    if (power.Refused()) {
        // Entry 0 means that no setup entry is to blame but the power in the file; any other
        // number names the entry to show to the operator.
        const int entry = kor_laser_power::RefusalEntry(power.refusal);
        if (entry != 0) {
            ShowSetupEntryError(entry);
            EN8IO_RECORD_ERROR(4870);
        } else {
            TRVERROR_WriteToLOGFile("SetLaserPower: laser power of the file not valid \n");
            EN8IO_RECORD_ERROR(2109);
        }
        return 0;
    }
    // The meaning of the output depends on the same kor93xx flag that was passed to the rule: a
    // duty cycle here, a voltage otherwise. The two must stay in step.
    if (kor93xx)
        TRVDEVIC_SetEcoDutyCycle(power.output);
    else
        TRVDEVIC_SetPlotPowerVoltage(power.output);
    return 1;
}

int CEngTheFiles::MoveToEngStartXPosition()
{
    en8io::ShowStatus(3002);
    return TRVDEVIC_GoDefinedDirection(1, State().setup->dbScreenPosition, 1) ? 1 : 0;
}

// Reads one setup entry that is either a distance or a code. Zero or a non-finite value is
// refused, a negative one is replaced by 100.0 and stored, exactly 0.5 or 0.33 means half or a
// third of the head position, and the rest is taken as the distance itself. The size of the result
// then chooses between three kinds of move.
int CEngTheFiles::MoveAfterEngraving()
{
    double distance = HDWSETUP_GetSetupValue(kSetupMoveLeftAfterEngraving);
    if (distance == 0.0 || !std::isfinite(distance)) {
        ShowSetupEntryError(kSetupMoveLeftAfterEngraving);
        EN8IO_RECORD_ERROR(4870);
        return 0;
    }
    const double head = State().run.headPosition;
    if (distance < 0.0) {
        HDWSETUP_SetSetupValue(kSetupMoveLeftAfterEngraving, 100.0);
        distance = 100.0;
    } else if (distance == 0.5) {
        // A head at 900 gives 450 and so a single move; a head at 1200 gives 600 and so the
        // two-stage move below.
        distance = head / 2.0;
    } else if (distance == 0.33) {
        distance = head / 3.0;
    }

    BOOL result = 1;
    const bool type41 = TRVDEVIC_GetMaschinenType() == 41;
    // Still below 1 after the codes are resolved, for example an entry of 0.7: a move of length 0
    // is requested and the type 41 step is left out.
    if (distance < 1.0) {
        result = TRVDEVIC_GoDefinedDirection(0, 0.0, 1);
    } else if (distance >= 500.0) {
        // Done before the high speed is switched on, so this early return has no speed to put
        // back.
        if (type41 && !TRVDEVIC_SetRapportPos(1))
            return 0;
        en8io::ShowStatus(4518);
        TRVDEVIC_SetSMSpeedHigh(1);
        // Long distances start with a fixed stretch of 500; the rest follows only if this
        // succeeds.
        result = TRVDEVIC_GoDefinedDirection(0, 500.0, 1);
        TRVDEVIC_SetSMSpeedHigh(0);
        en8io::HideStatus();
        REALTIME_Delay(1000);
        if (result) {
            // With a distance of 700 and a head move distance of 1500 the second stage covers the
            // remaining 200. With a head move distance of 600 the target is not below that limit,
            // so the head goes home instead.
            if (HDWSETUP_GetSetupValue(kSetupHeadMoveDistance) > distance) {
                TRVDEVIC_SetSMSpeedHigh(1);
                result = TRVDEVIC_GoDefinedDirection(0, distance - 500.0, 1);
                TRVDEVIC_SetSMSpeedHigh(0);
            } else {
                en8io::ShowStatus(3000);
                result = TRVDEVIC_GoHome();
            }
        }
    } else {
        if (type41 && !TRVDEVIC_SetRapportPos(1))
            return 0;
        en8io::ShowStatus(4518);
        TRVDEVIC_SetSMSpeedHigh(1);
        result = TRVDEVIC_GoDefinedDirection(0, distance, 1);
        TRVDEVIC_SetSMSpeedHigh(0);
    }
    en8io::HideStatus();
    return result ? 1 : 0;
}

// Returns 1 when pressure is not needed as well as when it was switched on, so callers treat 0 as
// a real failure. In that case the job has already been ended through GravurBeenden.
int CEngTheFiles::ScreenPressureOn()
{
    if (!TRVDEVIC_MaschineIstBelichter())
        return 1;
    const CEngraveSetup& setup = *State().setup;
    // Pressure is skipped only for a valid setup that is not inverted on a machine without Fixrol;
    // an invalid setup falls through and switches it on.
    if (setup.IsValid() && setup.dwInvers == 0 && !TRVDEVIC_IsFixrol())
        return 1;
    if (!TRVDEVIC_SetFixrolScreenPressureOn(1)) {
        GravurBeenden();
        return 0;
    }
    return 1;
}

namespace {

// Only the whole part counts, so 1.9 is still a single repetition. Saving, advancing and restoring
// the calibration value all ask this, so with one repetition none of them touches the setup.
bool SingleRepetition() { return static_cast<int>(std::trunc(HDWSETUP_GetSetupValue(kSetupCalibrateRepCount))) == 1; }

}  // namespace

// The sign chooses the direction and the magnitude the length: -12.5 moves 12.5 in direction 0.
// Zero succeeds without any motion.
int CEngTheFiles::MoveToStartX(double startX)
{
    if (!std::isfinite(startX)) {
        TRVERROR_WriteToLOGFile("MoveToFileStartXPosition() start X not valid \n");
        EN8IO_RECORD_ERROR(2109);
        return 0;
    }
    if (startX == 0.0)
        return 1;
    en8io::ShowStatus(3003);
    TRVERROR_WriteToLOGFile("MoveToFileStartXPosition() %3.2lf mm \n", startX);
    return TRVDEVIC_GoDefinedDirection(startX > 0.0 ? 1 : 0, std::fabs(startX), 1) ? 1 : 0;
}

// A nonzero argument keeps the setup's value in the shared state, zero puts it back. A restore is
// meaningful only after a save, since it copies whatever was kept last.
void CEngTheFiles::SaveCalibrationValue(int save)
{
    if (SingleRepetition())
        return;
    en8io::LibraryState& state = State();
    if (save)
        state.savedCalibValue = state.setup->dwCalibValue;
    else
        state.setup->dwCalibValue = state.savedCalibValue;
}

// Shifts the calibration value in the shared setup for the next pass, so the change stays until
// RestoreCalibrationValue undoes it.
void CEngTheFiles::NextRepetition()
{
    if (SingleRepetition())
        return;
    const double step = HDWSETUP_GetSetupValue(kSetupCalibrateRepValue);
    // Going through LONG lets a negative step work by unsigned wrap-around: 100 with a step of -5
    // becomes 95. Fractions are cut, so 2.9 adds 2, and a step outside the LONG range adds
    // nothing.
    if (std::isfinite(step) && std::fabs(step) < 2147483648.0)
        State().setup->dwCalibValue += static_cast<DWORD>(static_cast<LONG>(step));
}

void CEngTheFiles::RestoreCalibrationValue() { SaveCalibrationValue(0); }

int CEngTheFiles::IncrementOutputCounter()
{
    WORD counter = 0;
    TRVFILE_GetParameter(m_hFile, 31, counter);
    // The counter is 16 bits wide, so 65535 is followed by 0.
    const WORD next = static_cast<WORD>(counter + 1);
    const WORD valid = 1;
    return TRVFILE_SetParameter(m_hFile, 31, next, valid) ? 1 : 0;
}

int CEngTheFiles::WriteResolutionToFile()
{
    const WORD valid = 1;
    // Both writes are made before their results are joined, so a failure on x does not keep y from
    // being written.
    const int x = TRVFILE_SetParameter(m_hFile, 20, m_dbResX, valid);
    const int y = TRVFILE_SetParameter(m_hFile, 21, m_dbResY, valid);
    return x && y ? 1 : 0;
}

int CEngTheFiles::WriteSpeedToFile()
{
    const WORD valid = 1;
    // This is the speed found possible by CheckSpeed, not the wanted m_dbSpeed, so CheckSpeed must
    // have run before.
    const double speed = State().currentDrumSpeed;
    return TRVFILE_SetParameter(m_hFile, 25, speed, valid) ? 1 : 0;
}

// Engraves a series of test rings, each at another focus setting, with a short head move between
// them. Failures in the first two steps return at once, before the drum is started; from the third
// step on they only clear the result, so that the shutdown at the end is reached.
int CEngTheFiles::ShotFokusringe(TRVRingTestRecord* record)
{
    en8io::LibraryState& state = State();
    if (record == nullptr || state.outputRow == nullptr || !state.outputRow->IsValid()) {
        TRVERROR_WriteToLOGFile("ShotFokusringe: no ring-test record \n");
        return 0;
    }
    // The job works in the library's own row buffer here; both pointers must be set before
    // InitHardwareCounter and the ring loop use them.
    m_pOutput = state.outputRow;
    m_pOutputData = m_pOutput->GetData();

    // 1.
    const WORD rowStep = TRVDEVIC_GetKoxFokusRowsStepDistance();
    TRVERROR_ClearError();
    TRVERROR_WriteToLOGFile("ShotFokusringe begin \n");
    if (!CheckMaschinenType())
        return 0;
    const bool exposer = TRVDEVIC_MaschineIstBelichter() != 0;

    // 2.
    const double circumference = record->dbUmfang;
    // The reverse of the RPM formula in CheckSpeed: 300 RPM on a circumference of 640 gives 3.2
    // m/s.
    m_dbSpeed = record->wRPM * circumference / 60000.0;
    if (!CheckSpeed(circumference, 0))
        return 0;
    const double speed = state.currentDrumSpeed;
    if (!TRVDEVIC_BLQ_ZEB_SetCalibParamNotForGUI(circumference, record->dbCalibParameter,
                                                 static_cast<LONG>(record->dwCalibValue)))
        return 0;

    // 3.
    int result = TRVDEVIC_GetDeviceReady() && TRVDEVIC_SetIPGPulses(20000);
    // Each stage below runs only if the one before succeeded. None of them returns, because the
    // motor may be turning by then.
    if (result) {
        en8io::SetJobState(en8io::kJobPreparing);
        result = ScreenPressureOn();
    }
    if (result) {
        result = TRVDEVIC_StartingUp(speed, 0.0, circumference);
        en8io::SetJobState(en8io::kJobRunning);
    }
    result = result && CheckKeyboard();
    result = result && TRVDEVIC_GravurVorbereiten(m_wOutputKind, 0, 0, 0, 20000, 20000, 0.0, 1.0, 20000, 0, 0);
    // Matches the 1250 words sent for each ring: 1250 words of 16 bits are 20000 pixels.
    m_dwPixy = 20000;
    result = result && InitHardwareCounter(0, 0);

    if (result) {
        // 4.
        if (!exposer)
            TRVDEVIC_SetShutterOpen(1);
        en8io::HideStatus();
        // Has to follow InitHardwareCounter, which writes its own pattern to the start of this
        // buffer.
        m_pOutput->Fill(kRowBufferBytes, 255);

        // 5.
        const int apertures = exposer ? 1 : 2;
        // An exposer shoots one series, other machines a second one with the other aperture, so
        // twice kFokusSteps rings.
        for (int d = 0; d < apertures && result; ++d) {
            TRVDEVIC_SetModenblende(static_cast<DWORD>(d));
            for (unsigned i = 0; i < kFokusSteps && result; ++i) {
                // Repeated before each ring; the chain stops at the first check that fails.
                // CheckCooling is virtual, so a machine class with its own cooling test is asked
                // here.
                result = CheckKeyboard() && TRVDEVIC_GetDeviceReady() && TRVDEVIC_QdxHitzeTest() &&
                         TRVDEVIC_CheckAllSensors() && CheckCooling();
                if (!result)
                    break;
                const std::string ring = win32::Format("%u -> %u ", i + 1, static_cast<unsigned>(kFokusSteps));
                en8io::ShowStatus(3019, ring.c_str());
                // An exposer changes the defocus position: with a row step of 20 the third ring
                // lies at 40. It opens the shutter for each ring, while the other machines had
                // theirs opened once before the loop and vary the focus voltage.
                if (exposer) {
                    TRVDEVIC_BLQ_SetDefokusPosition(static_cast<int>(i * rowStep));
                    TRVDEVIC_SetShutterOpen(1);
                } else {
                    TRVDEVIC_SetFokusSpannung(static_cast<double>(i));
                }
                if (!TRVDEVIC_RXA_DoOneRow(reinterpret_cast<WORD*>(m_pOutputData), 1250, 0, 1, 0)) {
                    TRVERROR_WriteToLOGFile("Error in RXA_DoOneRow by do a full row \n");
                    TRVDEVIC_MotorOff();
                    result = 0;
                    break;
                }
                // The beam must be allowed to go off before the shutter closes and the head moves
                // on.
                TRVDEVIC_WaitForTurnOffPossible();
                if (exposer)
                    TRVDEVIC_SetShutterOpen(0);
                result = TRVDEVIC_GoDefinedDirection(1, 1.0, 1);
            }
            // The extra gap sets the rings of one aperture apart from those of the next.
            if (result)
                result = TRVDEVIC_GoDefinedDirection(1, 5.0, 1);
        }
    }

    // 6.
    TRVDEVIC_SetShutterOpen(0);
    // Reached by good and failed runs alike from the third step on, which leaves the shutter
    // closed and the motor off in both cases.
    TRVDEVIC_MotorOff();
    TRVDEVIC_SetSMAutoMan(0);
    en8io::SetJobState(en8io::kJobStopped);
    SetHeadParkPosition(1);
    en8io::SetJobState(en8io::kJobStopped);
    en8io::HideStatus();
    TRVERROR_WriteToLOGFile("ShotFokusringe correct finished \n");
    return result ? 1 : 0;
}
