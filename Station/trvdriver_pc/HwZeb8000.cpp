// The exposers of the ZEB family.
#include "Station/trvdriver_pc/HwZeb8000.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "Station/card7000/QDX7000.h"
#include "Station/hwconf32/Hwconf32.h"
#include "Station/trverr32/Trverr32.h"
#include "Station/trvdriver_pc/TrvDriver.h"
#include "Station/trvdriver_pc/detail/DriverState.h"

namespace zeb_hw {

// Runs the exposers by combining the inherited lens machinery with readings from the drive-control
// board and the controller's status bits. The lens code calls back into this class to learn
// whether a screen is mounted, whether the engraving position may be approached and how a step
// count is appended to a command. A setup entry read in the constructor can replace the head
// readings by fixed good ones. SetExpoLight keeps a flag that changes what TestFront looks at. The
// two derived classes set other spindle values and replace the screen pressure step.
constexpr WORD kGs = 34;  // get drum speed
constexpr WORD kRd = 56;  // lens forward
constexpr WORD kUn = 77;  // exposure light on
constexpr WORD kUo = 78;  // exposure light off
constexpr DWORD kOutOfRange = 2109;
constexpr LONG kZebMostSteps = 9999;
constexpr int kHeadStatusEmulateEntry = 45;
constexpr size_t kAnswerBytes = 256;

// The ZEB status table: the first element of 1 to 7 that is set gives its error.
constexpr DWORD kZebStatusErrors[] = {2150, 2154, 2130, 2152, 2126, 2124, 2125};

// Compares only the length of the table's word, so a command that already carries digits after the
// word still counts as forward.
bool IsForwardCommand(const char* command)
{
    char word[8] = {};
    return TRVDRIVER_GetKommando(word, kRd) != nullptr && std::strncmp(command, word, std::strlen(word)) == 0;
}

// Stops at the first character that is not a digit: "6000 x" gives 6000, and a text starting with
// a blank or a sign gives 0. Larger values stay at 0x7FFFFFFF; testing after each digit keeps the
// sum from overflowing.
LONG LeadingDecimal(const char* text)
{
    long long value = 0;
    for (const char* c = text; *c >= '0' && *c <= '9'; ++c) {
        value = value * 10 + (*c - '0');
        if (value > 0x7FFFFFFF)
            return 0x7FFFFFFF;
    }
    return static_cast<LONG>(value);
}

}  // namespace zeb_hw

CHwZeb8000::CHwZeb8000()
{
    TRVERROR_WriteToLOGFile("Konstruktor CHwZeb8000 \n");
    SetSpindleAscent(0.005, 0.025, 0.03175);
    m_dDefaultMaxDrumSpeed = 60.0;
    const double emulate = HDWSETUP_GetSetupValue(zeb_hw::kHeadStatusEmulateEntry);
    // The finite and range tests come before the cast because converting a double that does not
    // fit an integer is undefined. Fractions are cut, so 1.9 becomes 1, and only the value 1 turns
    // the emulation on.
    m_bHeadStatusEmulate = std::isfinite(emulate) && std::fabs(emulate) < 2147483647.0 ? static_cast<BOOL>(emulate) : 0;
    SetCheckMoveToEngPosPossible(1);
}

CHwZeb8000::~CHwZeb8000() { TRVERROR_WriteToLOGFile("Destruktor CHwZeb8000 \n"); }

BOOL CHwZeb8000::GetDrumSpeed(WORD* rpm)
{
    char word[8] = {};
    if (rpm == nullptr || TRVDRIVER_GetKommando(word, zeb_hw::kGs) == nullptr)
        return 0;
    char answer[zeb_hw::kAnswerBytes] = {};
    const BOOL r = SendKommandoWithAnswer(word, answer);
    // The caller's value is left alone unless the command succeeded. The division cuts: an answer
    // of 5999 gives 59.
    if (r == 1)
        *rpm = static_cast<WORD>(zeb_hw::LeadingDecimal(answer) / 100);
    return r;
}

void CHwZeb8000::DecodDevReady(const DWORD* status)
{
    if (status == nullptr)
        return;
    // The lowest set element wins: with 4 and 6 both set, 2152 is recorded and 2124 is not. The
    // caller's array must reach element 7.
    for (int element = 1; element <= 7; ++element) {
        if (status[element] == 1) {
            TRVDRIVER_RECORD_ERROR(zeb_hw::kZebStatusErrors[element - 1]);
            return;
        }
    }
}

BOOL CHwZeb8000::TestSensor(int side)
{
    // The left sensor's value is passed on as it is, while the right one is inverted.
    if (side == 0)
        return QDX7000_TestLeftSensor();
    return QDX7000_TestRightSensor() == 0 ? 1 : 0;
}

BOOL CHwZeb8000::TestFront()
{
    // The sensor takes part only while the exposure light is switched on; otherwise the switch
    // alone decides.
    if (m_bExpoLightOn == 1)
        return TestSchalter(1) == 1 || TestSensor(1) == 1 ? 1 : 0;
    return TestSchalter(1);
}

BOOL CHwZeb8000::IsAirPressureOn()
{
    DWORD status[CHw8000::kStatusEntries] = {};
    // The status is read before the emulation test, so the read also takes place in emulation,
    // although its content is then ignored.
    ReadStatusBits(status);
    if (m_bEmulation)
        return 1;
    return status[10] == 1 ? 1 : 0;
}

BOOL CHwZeb8000::IsFixingClampClosed() { return 1; }

void CHwZeb8000::SetCheckMoveToEngPosPossible(BOOL check)
{
    TRVERROR_WriteToLOGFile("CHwZeb8000::SetCheckMoveToEngPosPossible set to %s \n", check == 1 ? "TRUE" : "FALSE");
    m_bCheckMoveToEngPos = check;
}

BOOL CHwZeb8000::EnoughInk() { return m_bHeadStatusEmulate == 1 ? 1 : QDX7000_EnoughInk(); }

BOOL CHwZeb8000::HeadReady() { return m_bHeadStatusEmulate == 1 ? 1 : QDX7000_HeadReady(); }

BOOL CHwZeb8000::SetShutterOpen(BOOL) { return 1; }

void CHwZeb8000::SetFastSMRampPossibleZEB(BOOL possible) { m_bFastRampPossible = possible; }

// No switch is read here: the answer is the flag last given to SetFastSMRampPossibleZEB, and 0
// before the first call.
BOOL CHwZeb8000::IsZebFrontPos() { return m_bFastRampPossible; }

BOOL CHwZeb8000::SetLaserPowerOn(BOOL) { return 1; }

BOOL CHwZeb8000::SetExpoLight(BOOL on)
{
    if (on == 1) {
        TRVERROR_WriteToLOGFile("CHwZeb8000::SetExpoLight on \n");
        // The flag is set before the command goes out and is not changed by the command's result.
        m_bExpoLightOn = 1;
        return SendKommandoIndex(zeb_hw::kUn);
    }
    TRVERROR_WriteToLOGFile("CHwZeb8000::SetExpoLight off \n");
    m_bExpoLightOn = 0;
    return SendKommandoIndex(zeb_hw::kUo);
}

BOOL CHwZeb8000::IsScreenMountedForLenseMove()
{
    // The switch makes the head count as mounted without asking the controller.
    if (m_bHeadStatusEmulate == 1)
        return 1;
    DWORD status[CHw8000::kStatusEntries] = {};
    ReadStatusBits(status);
    if (m_bEmulation)
        return 1;
    // Element 5 works the other way round from the air pressure bit: 1 means that no screen is
    // mounted.
    return status[5] != 1 ? 1 : 0;
}

BOOL CHwZeb8000::MakeStepsForLenseMoveInRange(LONG* steps, char* command)
{
    // This test comes first so that a refused count leaves the command text untouched.
    if (steps == nullptr || command == nullptr || *steps < 0) {
        TRVDRIVER_RECORD_ERROR(zeb_hw::kOutOfRange);
        return 0;
    }
    const bool forward = zeb_hw::IsForwardCommand(command);
    // The controller would cut a longer move to 9999 steps while the position model counted
    // the steps asked for: a forward move it would cut, or one that would take the lens past
    // 9999 steps, is not sent at all, so the model never believes a position the lens did not
    // reach. A move back cut to 9999 still ends at the back end.
    const bool beyond = forward && (*steps > zeb_hw::kZebMostSteps || Lens().LensPosition() > zeb_hw::kZebMostSteps);
    // A move back of 12000 is changed to 9999 in the caller's variable too, so the caller can
    // count what was really sent. A move forward of 12000 records 2109 and appends nothing.
    if (*steps > zeb_hw::kZebMostSteps || beyond) {
        TRVERROR_WriteToLOGFile("CHwZeb8000::MakeStepsForLenseMoveInRange \n");
        TRVERROR_WriteToLOGFile("steps are reduced to 9999 for the ZEB-Eprom \n");
        if (forward) {
            TRVDRIVER_RECORD_ERROR(zeb_hw::kOutOfRange);
            return 0;
        }
        *steps = zeb_hw::kZebMostSteps;
    }
    // The format pads but does not cut; the limit above is what keeps the count to four digits.
    // "Rd" with 42 steps becomes "Rd0042", so the buffer needs room for four more characters and
    // the terminator.
    char digits[16] = {};
    std::snprintf(digits, sizeof(digits), "%04ld", static_cast<long>(*steps));
    std::strcat(command, digits);
    return 1;
}

BOOL CHwZeb8000::MoveToEngPosPossible()
{
    if (m_bCheckMoveToEngPos == 0) {
        TRVERROR_WriteToLOGFile("CHwZeb8000::MoveToEngPosPossible() x-position control switches not checked !! \n");
        return 1;
    }
    return QDX7000_MoveToEngPosPossible();
}

CHwCerFlexo::CHwCerFlexo()
{
    TRVERROR_WriteToLOGFile("Konstruktor CHwCerFlexo \n");
    // The base constructor has already run, so this replaces its spindle values, while its drum
    // speed limit and setup switch stay in force.
    SetSpindleAscent(0.0025, 0.0125, 0.03175);
}

CHwCerFlexo::~CHwCerFlexo() { TRVERROR_WriteToLOGFile("Destruktor CHwCerFlexo \n"); }

BOOL CHwCerFlexo::TestFront() { return TestSchalter(1) == 1 || TestSensor(1) == 1 ? 1 : 0; }

BOOL CHwCerFlexo::SetFixrolScreenPressureOn(DWORD kommandoIndex, BOOL on)
{
    if (on == 1) {
        // Old errors are cleared only when the pressure goes on. The voltage is set before the
        // command is looked up and stays set if the lookup fails.
        TRVERROR_ClearError();
        QDX7000_SetLDKFokusspannung(10.0);
    } else {
        QDX7000_SetLDKFokusspannung(0.0);
    }
    char word[8] = {};
    // The range is tested before narrowing: 65592 cut to a WORD would be 56 and would select a
    // different command.
    if (kommandoIndex > 0xFFFFu || TRVDRIVER_GetKommando(word, static_cast<WORD>(kommandoIndex)) == nullptr)
        return 0;
    const BOOL r = SendKommando(word);
    TRVERROR_WriteToLOGFile("CHwMultibeam SetFixrolScreenPressureOn finished \n");
    return r;
}

BOOL CHwCerFlexo::MakeStepsForLenseMoveInRange(LONG* steps, char* command)
{
    // The qualified call skips the four-digit version of CHwZeb8000, so the 9999 limit does not
    // apply here: 12000 steps are appended as 012000.
    return CHwMultibeam::MakeStepsForLenseMoveInRange(steps, command);
}

CHwCerzeb::CHwCerzeb()
{
    TRVERROR_WriteToLOGFile("Konstruktor CHwCerzeb \n");
    SetSpindleAscent(0.005, 0.025, 0.015875);
}

CHwCerzeb::~CHwCerzeb() { TRVERROR_WriteToLOGFile("Destruktor CHwCerzeb \n"); }

// The focus voltage and the error record are left alone as well.
BOOL CHwCerzeb::SetFixrolScreenPressureOn(DWORD, BOOL) { return 1; }
