// The lens-focus laser engraver.
#include "Station/trvdriver_pc/HwKor91xxR.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "Station/StationUIBase/INIData.h"
#include "Station/trverr32/Trverr32.h"
#include "Station/trvdriver_pc/TrvDriver.h"
#include "Station/trvdriver_pc/detail/DriverState.h"

namespace kor91xxr_hw {

constexpr DWORD kOutOfRange = 2109;
constexpr DWORD kNotCalibrated = 2155;
// Largest count that "%05ld" still prints in five digits. 100000 would print six and lengthen the
// controller command.
constexpr LONG kMostFiveDigits = 99999;

// The converted-machine entry of the global settings, read only: a text that is not a number
// counts as 0.
bool ReadConvertedFlag()
{
    CINIData entry("Settings", "1GlobalSettings", "IsKOR7000R8000Upgr", "0", 0);
    entry.SetWriteBack(0);
    return entry.GetLong() != 0;
}

trvdriver::LensParameters Kor91xxRLens(bool converted)
{
    trvdriver::LensParameters p;
    p.className = "CHwKor91xxR";
    p.backlashApproach = false;
    p.checkEngPosSwitches = false;
    p.recordInvalidPosition = true;
    p.acceptManyMissing = false;
    p.skipWhenAtFocus = !converted;
    return p;
}

}  // namespace kor91xxr_hw

// m_bConverted has to stay declared before m_lens in the class: members are initialised in
// declaration order, and the lens parameters are built from the flag.
CHwKor91xxR::CHwKor91xxR()
    : m_bConverted(kor91xxr_hw::ReadConvertedFlag()), m_lens(*this, kor91xxr_hw::Kor91xxRLens(m_bConverted))
{
    TRVERROR_WriteToLOGFile("Konstruktor CHwKor91xxR \n");
    SetSpindleAscent(0.005, 0.025, 0.03175);
}

BOOL CHwKor91xxR::SetRapportPos(DWORD toBack) { return m_lens.SetRapportPos(toBack); }

BOOL CHwKor91xxR::SetCalibParam(double circumference, double calibCircumference, DWORD calibSteps)
{
    return m_lens.SetCalibParam(circumference, calibCircumference, static_cast<LONG>(calibSteps));
}

BOOL CHwKor91xxR::BLQ_ZEB_CalibrateHead(double, LONG* steps) { return m_lens.Calibrate(steps); }

BOOL CHwKor91xxR::BLQ_ZEB_MoveHeadMM(double mm, LONG front)
{
    if (RefuseValue("BLQ_ZEB_MoveHeadMM", mm))
        return 0;
    return m_lens.MoveMM(mm, front);
}

BOOL CHwKor91xxR::IsAOMVoltageValid() { return 1; }

BOOL CHwKor91xxR::SetEngrFokus(double focus, const double*, double*, DWORD)
{
    // Used for the log line only. Converting NaN, infinity or a value too large for LONG would be
    // undefined, so those are logged as 0. 12.7 is logged as 12, and the WORD cast wraps, so 70000
    // appears as 4464.
    const double whole = std::isfinite(focus) && std::fabs(focus) < 2147483647.0 ? std::trunc(focus) : 0.0;
    TRVERROR_WriteToLOGFile("CHwKor91xxR::SetEngrFokus %u um \n",
                            static_cast<unsigned>(static_cast<WORD>(static_cast<LONG>(whole))));
    TRVERROR_WriteToLOGFile("CHwKor91xxR::SetFokus %2.1f um\n", focus);
    // Without calibration steps there is no focus position to go to, so the call fails with 2155
    // before the lens is moved.
    if (m_lens.CalibrationSteps() == 0) {
        TRVDRIVER_RECORD_ERROR(kor91xxr_hw::kNotCalibrated);
        return 0;
    }
    return m_lens.SetDefokusPosition(0);
}

double CHwKor91xxR::GetSpindleAscentOnHead() { return m_dSpindleAscentHead; }

BOOL CHwKor91xxR::IsScreenMountedForLenseMove()
{
    DWORD status[CHw8000::kStatusEntries] = {};
    ReadStatusBits(status);
    if (m_bEmulation)
        return 1;
    // Only the value 1 in entry 5 counts as not mounted. The status is read on an emulated machine
    // too, but the answer there is 1 whatever the entry holds.
    return status[5] != 1 ? 1 : 0;
}

BOOL CHwKor91xxR::MakeStepsForLenseMoveInRange(LONG* steps, char* command)
{
    if (steps == nullptr || command == nullptr || *steps < 0 || *steps > kor91xxr_hw::kMostFiveDigits) {
        TRVERROR_WriteToLOGFile("CHwKor91xxR::MakeStepsForLenseMoveInRange steps out of range \n");
        TRVDRIVER_RECORD_ERROR(kor91xxr_hw::kOutOfRange);
        return 0;
    }
    // The range check above keeps the text to five digits and a terminator: 42 becomes "00042".
    // The command must already be a terminated string with room for five more characters, because
    // strcat does not check the size.
    char digits[16] = {};
    std::snprintf(digits, sizeof(digits), "%05ld", static_cast<long>(*steps));
    std::strcat(command, digits);
    return 1;
}

BOOL CHwKor91xxR::IsDefokusAdded() { return 0; }
