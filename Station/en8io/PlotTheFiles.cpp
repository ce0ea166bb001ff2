/*
 * Supplies the plotter's own steps of an engraving job: file parameters, start moves, row lengths,
 * focus and laser power, and two ring test patterns. The inputs come from the job's member fields
 * and from the shared library state, which holds the job record, the current drum speed and the
 * output row. Circumference and speed go through DrumRpm before a file's plot power is set, so
 * unusable values end there with an error. Both ring tests first run StartRingTest, which brings
 * up the drive and sets the output pointers their loops use. Once past the record check, each test
 * closes the shutter and stops the drive, whatever happened before.
 */
#include "Station/en8io/PlotTheFiles.h"

#include <cmath>

#include "Station/TrvDevice/TrvDev32.h"
#include "Station/TrvFle32/TrvFle32.h"
#include "Station/TrvFle32/buffer/Buffer.h"
#include "Station/en8io/detail/LibraryState.h"
#include "Station/hwconf32/Hwconf32.h"
#include "Station/trverr32/Trverr32.h"
#include "platform/ports/Trvasm32.h"
#include "platform/win32/Format.h"

using en8io::State;

namespace {

constexpr int kSetupDistanceHomeStart = 10;
constexpr int kSetupDistanceXenonLaser = 11;
constexpr int kSetupFocusTableStartVoltage = 99;

// Plot power of the focus steps: 380, 342, ... 0.
constexpr double kPowerStep = 38.0;
// The power rings: bands of rows, each band one plot-power voltage.
constexpr int kPowerBands = 12;
constexpr int kRowsPerBand = 50;
constexpr double kPowerRingsFocusVolts = 2.631578947368421;
// A full ring row: 1250 words of set pixels.
constexpr int kRingRowWords = 1250;
// 1250 words of 16 bits hold 20000 pixels, so this must change together with kRingRowWords.
constexpr DWORD kRingRowPixels = 20000;

// Whole millimetres below 2^32 as the facade's focus display takes them.
DWORD DisplayValue(double focus)
{
    // The range is tested before the cast because converting a double that does not fit a DWORD is
    // undefined in C++. NaN, infinity, zero and negative values give 0, and 79.9 gives 79.
    return std::isfinite(focus) && focus > 0.0 && focus < 4294967296.0 ? static_cast<DWORD>(focus) : 0;
}

// trunc(value) as a row length; 0 for a value that is none.
DWORD TruncatedLength(double value)
{
    return std::isfinite(value) && value > 0.0 && value < 4294967296.0 ? static_cast<DWORD>(value) : 0;
}

}  // namespace

CPlotTheFiles::CPlotTheFiles() { TRVERROR_WriteToLOGFile("Konstruktor CPlotTheFiles  \n"); }

CPlotTheFiles::~CPlotTheFiles() { TRVERROR_WriteToLOGFile("Destruktor CPlotTheFiles  \n"); }

WORD CPlotTheFiles::GetRowMode() { return 0; }

void CPlotTheFiles::CalcVersatzOnScreen() {}

// Stores the current drum speed of the shared state, not m_dbSpeed.
int CPlotTheFiles::WriteSpeedToFile()
{
    const WORD valid = 1;
    const double speed = State().currentDrumSpeed;
    return TRVFILE_SetParameter(m_hFile, 46, speed, valid) ? 1 : 0;
}

int CPlotTheFiles::IsJumpOverDue(DWORD, double) { return 0; }

int CPlotTheFiles::ScreenPressureOn() { return 1; }

int CPlotTheFiles::MoveToFileStartXPosition()
{
    return MoveToStartX(m_dbStartXMove);
}

int CPlotTheFiles::MoveToEngStartXPosition()
{
    // The first setup distance counts only when Is8000 returns exactly 1. A spindle in front adds
    // the second, except on machine types 7 and 8. With setup values of 30 and 12 and both
    // conditions met, the head moves 42.
    double distance = TRVDEVIC_Is8000() == 1 ? HDWSETUP_GetSetupValue(kSetupDistanceHomeStart) : 0.0;
    const WORD type = TRVDEVIC_GetMaschinenType();
    if (TRVDEVIC_IstSpindelVorne() == 1 && type != 7 && type != 8)
        distance += HDWSETUP_GetSetupValue(kSetupDistanceXenonLaser);
    en8io::ShowStatus(3002);
    return TRVDEVIC_GoDefinedDirection(1, distance, 1) ? 1 : 0;
}

int CPlotTheFiles::IncrementOutputCounter()
{
    WORD counter = 0;
    TRVFILE_GetParameter(m_hFile, 50, counter);
    // The sum is cut back to 16 bits, so 65535 is followed by 0. If the read leaves counter
    // untouched, 1 is written.
    const WORD next = static_cast<WORD>(counter + 1);
    const WORD valid = 1;
    return TRVFILE_SetParameter(m_hFile, 50, next, valid) ? 1 : 0;
}

int CPlotTheFiles::WriteResolutionToFile()
{
    const WORD valid = 1;
    // Both resolutions are written even when the first write fails, but success needs both.
    const int x = TRVFILE_SetParameter(m_hFile, 37, m_dbResX, valid);
    const int y = TRVFILE_SetParameter(m_hFile, 38, m_dbResY, valid);
    return x && y ? 1 : 0;
}

// Needs a setup record in the shared state. Fractions of a pixel are dropped: a circumference of
// 640.25 at a resolution of 10 gives 6402.5 and so a row length of 6402. A product that is not
// finite or not positive gives a length of 0.
void CPlotTheFiles::CalcPLLPulses()
{
    const double circumference = State().setup->dbUmfang;
    m_dwOutputRowLength = TruncatedLength(circumference * m_dbResY);
    m_dwThirdRowLength = TruncatedLength(m_dbResY * m_dbPlotHeight);
}

void CPlotTheFiles::SetRowLength() { CalcPLLPulses(); }

int CPlotTheFiles::DrumRpm(double circumference, double speed, WORD* rpm)
{
    // 60000 combines 60 seconds a minute with 1000 mm a metre: 600 mm at 2 m/s gives 100 * 2 = 200
    // rpm. Dividing before the check is harmless with IEEE doubles, since a zero circumference is
    // rejected on the next line. On failure *rpm is not written; on success it is clamped to
    // 0..65535.
    const double value = std::trunc(60000.0 / circumference * speed);
    if (!std::isfinite(circumference) || circumference <= 0.0 || !std::isfinite(speed) || !std::isfinite(value)) {
        TRVERROR_WriteToLOGFile("CPlotTheFiles: circumference %3.2lf or speed %3.2lf not valid \n", circumference,
                                speed);
        EN8IO_RECORD_ERROR(2109);
        return 0;
    }
    *rpm = value <= 0.0 ? WORD{0} : value >= 65535.0 ? WORD{65535} : static_cast<WORD>(value);
    return 1;
}

int CPlotTheFiles::SetLaserPower()
{
    WORD rpm = 0;
    if (!DrumRpm(State().setup->dbUmfang, State().currentDrumSpeed, &rpm))
        return 0;
    return TRVDEVIC_SetPlotPower(m_dbPlotPower, m_dbFocus, rpm) ? 1 : 0;
}

int CPlotTheFiles::SetFokus(double focus)
{
    const CEngraveSetup& setup = *State().setup;
    // An invalid record has no usable focus table, so the call ends with error 2003 before the
    // device is touched.
    if (!setup.IsValid()) {
        EN8IO_RECORD_ERROR(2003);
        return 0;
    }
    // The working tables are fixed arrays: they cannot fail to be had.
    double values[kFokusSteps];
    double voltages[kFokusSteps] = {};
    for (int i = 0; i < kFokusSteps; ++i)
        values[i] = setup.FokusTab[i][0];
    TRVDEVIC_GetSpgTabForFokus(voltages, kFokusSteps, HDWSETUP_GetSetupValue(kSetupFocusTableStartVoltage));
    const BOOL result = TRVDEVIC_SetPlotFokus(focus, values, voltages, kFokusSteps, 0.0);
    // The display takes the requested focus even when SetPlotFokus failed; only the return value
    // reports that failure.
    TRVDEVIC_SetDisplayFokus(DisplayValue(focus));
    return result ? 1 : 0;
}

// Gives no result: when DrumRpm refuses the values, its recorded error is the only sign, and the
// device keeps the power it had.
void CPlotTheFiles::PlotSetup()
{
    const CEngraveSetup& setup = *State().setup;
    WORD rpm = 0;
    if (!DrumRpm(setup.dbUmfang, State().currentDrumSpeed, &rpm))
        return;
    double values[kFokusSteps];
    double powers[kFokusSteps];
    double voltages[kFokusSteps] = {};
    for (int k = 0; k < kFokusSteps; ++k) {
        values[k] = setup.FokusTab[k][0];
        // Falls from 380 at step 0 to 0 at step 10, in the same order as the focus values and
        // voltages, because the three arrays are matched by index.
        powers[k] = 380.0 - kPowerStep * k;
    }
    TRVDEVIC_GetSpgTabForFokus(voltages, kFokusSteps, HDWSETUP_GetSetupValue(kSetupFocusTableStartVoltage));
    // The voltage links the two tables. A focus equal to FokusTab[3][0] leads to voltages[3], and
    // that voltage leads to powers[3] = 380 - 114 = 266; values in between are interpolated
    // linearly.
    const double voltage = ASM_GetLinearInterpoliertenWert(values, voltages, kFokusSteps, m_dbFocus);
    const double power = ASM_GetLinearInterpoliertenWert(voltages, powers, kFokusSteps, voltage);
    TRVDEVIC_SetPlotPower(m_dbPlotPower, power, rpm);
}

int CPlotTheFiles::MoveAfterEngraving() { return 1; }

int CPlotTheFiles::GetFilmTakeOffFlag() { return static_cast<int>(State().setup->dwFilmTakeOff); }

// Stops at the first check that fails, so the later ones are then not run.
int CPlotTheFiles::RingDeviceChecks()
{
    return CheckKeyboard() && TRVDEVIC_GetDeviceReady() && TRVDEVIC_QdxHitzeTest() && TRVDEVIC_CheckAllSensors();
}

void CPlotTheFiles::StopDrive()
{
    TRVDEVIC_MotorOff();
    TRVDEVIC_SetSMAutoMan(0);
}

// The caller must have checked that the shared output row exists and is valid. Old errors are
// cleared first, because ShotPowerringe judges its run by the error state alone. After a 0 the
// caller still has to close the shutter, stop the drive and set the job state.
int CPlotTheFiles::StartRingTest(const TRVRingTestRecord& record, const char* beginLine)
{
    en8io::LibraryState& state = State();
    m_pOutput = state.outputRow;
    m_pOutputData = m_pOutput->GetData();

    // 1.
    TRVERROR_ClearError();
    TRVERROR_WriteToLOGFile(beginLine);
    if (!CheckMaschinenType())
        return 0;
    const double circumference = record.dbUmfang;
    // Inverse of DrumRpm: 200 rpm on 600 mm gives 2.0 m/s. The rpm computed below is not used
    // further; the call is there to reject an unusable circumference or speed.
    m_dbSpeed = record.wRPM * circumference / 60000.0;
    WORD rpm = 0;
    if (!DrumRpm(circumference, m_dbSpeed, &rpm) || !CheckSpeed(circumference, 0))
        return 0;

    // 2.
    if (!TRVDEVIC_GetDeviceReady() || !TRVDEVIC_SetIPGPulses(kRingRowPixels))
        return 0;
    // While the state is Preparing, an operator's pause ends the job with error 2002 instead of
    // pausing it.
    en8io::SetJobState(en8io::kJobPreparing);
    const int started = TRVDEVIC_StartingUp(state.currentDrumSpeed, 0.0, circumference);
    en8io::SetJobState(en8io::kJobRunning);
    if (!started || !CheckKeyboard())
        return 0;
    if (!TRVDEVIC_GravurVorbereiten(m_wOutputKind, 0, 0, 0, kRingRowPixels, kRingRowPixels, 0.0, 1.0, kRingRowPixels,
                                    0, 0))
        return 0;
    m_dwPixy = kRingRowPixels;
    return InitHardwareCounter(0, 0);
}

int CPlotTheFiles::ShotFokusringe(TRVRingTestRecord* record)
{
    if (record == nullptr || State().outputRow == nullptr || !State().outputRow->IsValid()) {
        TRVERROR_WriteToLOGFile("ShotFokusringe: no ring-test record \n");
        return 0;
    }
    int result = StartRingTest(*record, "ShotFokusringe begin \n");
    if (result) {
        // 3.
        en8io::HideStatus();
        // Every bit set makes every pixel of the row exposed; the same buffer serves all rings.
        m_pOutput->Fill(kRowBufferBytes, 255);
        double voltages[kFokusSteps] = {};
        TRVDEVIC_GetSpgTabForFokus(voltages, kFokusSteps, record->dbStartVoltage);
        TRVDEVIC_SetShutterOpen(1);

        // 4.
        for (int k = 0; k < kFokusSteps && result; ++k) {
            result = RingDeviceChecks();
            if (!result)
                break;
            // Same falling scale as in PlotSetup: 380 for the first ring, 342 for the second, 0
            // for the eleventh.
            TRVDEVIC_SetPlotPower(record->dbPlotPower, (190.0 - 19.0 * k) * 2.0, record->wRPM);
            TRVDEVIC_SetFokusSpannung(voltages[k]);
            const std::string ring =
                win32::Format("%u -> %u ", static_cast<unsigned>(k + 1), static_cast<unsigned>(kFokusSteps));
            en8io::ShowStatus(3019, ring.c_str());
            if (!TRVDEVIC_RXA_DoOneRow(reinterpret_cast<WORD*>(m_pOutputData), kRingRowWords, 0, 1, 0)) {
                StopDrive();
                TRVERROR_WriteToLOGFile("Fehler in leere RXA_DoOneRow volle Reihe \n");
                result = 0;
                break;
            }
            TRVDEVIC_WaitForTurnOffPossible();
            // Each ring moves the head on by 1.0, so the next one lies beside it. With the closing
            // 5.0, a complete run of 11 rings travels 16.0.
            result = TRVDEVIC_GoDefinedDirection(1, 1.0, 1);
        }
        // 5.
        if (result)
            result = TRVDEVIC_GoDefinedDirection(1, 5.0, 1);
    }
    // Reached after a failed start too, so no path past the record check leaves the shutter open
    // or the drive on.
    TRVDEVIC_SetShutterOpen(0);
    StopDrive();
    en8io::HideStatus();
    en8io::SetJobState(en8io::kJobStopped);
    TRVERROR_WriteToLOGFile("ShotFokusringe finished \n");
    return result ? 1 : 0;
}

int CPlotTheFiles::ShotPowerringe(TRVRingTestRecord* record)
{
    if (record == nullptr || State().outputRow == nullptr || !State().outputRow->IsValid()) {
        TRVERROR_WriteToLOGFile("ShotPowerringe: no ring-test record \n");
        return 0;
    }
    if (StartRingTest(*record, "ShotPowerringe begin \n")) {
        en8io::HideStatus();
        m_pOutput->Fill(kRowBufferBytes, 255);
        TRVDEVIC_SetFokusSpannung(kPowerRingsFocusVolts);
        TRVDEVIC_SetShutterOpen(1);
        // The outer loop ends early through the recorded error, not through a result variable; a
        // break inside leaves only the current band.
        for (int band = 1; band <= kPowerBands && !TRVERROR_IsError(); ++band) {
            // Each band adds 0.8 V: 0.8 for band 1, 9.6 for band 12.
            TRVDEVIC_SetPlotPowerVoltage(20.0 * band * 0.04);
            for (int row = 1; row <= kRowsPerBand && RingDeviceChecks(); ++row) {
                if (!TRVDEVIC_RXA_DoOneRow(reinterpret_cast<WORD*>(m_pOutputData), kRingRowWords, 0, 1, 0)) {
                    StopDrive();
                    TRVERROR_WriteToLOGFile("Fehler in leere RXA_DoOneRow volle Reihe \n");
                    break;
                }
                TRVDEVIC_WaitForTurnOffPossible();
                TRVDEVIC_GoDefinedDirection(1, 0.1, 1);
                // 50 rows of 0.1 make a band 5.0 wide, and the extra 1.0 after its last row
                // separates it from the next.
                if (row == kRowsPerBand)
                    TRVDEVIC_GoDefinedDirection(1, 1.0, 1);
            }
        }
    }
    TRVDEVIC_SetShutterOpen(0);
    StopDrive();
    en8io::SetJobState(en8io::kJobStopped);
    en8io::HideStatus();
    TRVERROR_WriteToLOGFile("ShotPowerringe finished \n");
    return TRVERROR_IsError() ? 0 : 1;
}
