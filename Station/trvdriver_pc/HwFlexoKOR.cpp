// The flexo exposer GFE8131.
#include "Station/trvdriver_pc/HwFlexoKOR.h"

#include <cstring>

#include "Station/card7000/TQD7000.h"
#include "Station/trverr32/Trverr32.h"
#include "Station/trvdriver_pc/TrvDriver.h"
#include "Station/trvdriver_pc/detail/DriverState.h"
#include "platform/ports/Rtime32.h"
#include "platform/win32/crt.h"

namespace flexokor_hw {

constexpr WORD kBc = 3;   // shutter close
constexpr WORD kBo = 6;   // shutter open
constexpr WORD kLg = 41;  // status lamp green
constexpr WORD kLr = 43;  // status lamp red
constexpr WORD kLy = 44;  // status lamp yellow
constexpr WORD kRv = 64;  // programmed suction value
constexpr WORD kTv = 76;  // measured suction value
constexpr DWORD kShutterOpenMs = 1000;
constexpr DWORD kLampTestMs = 1000;
constexpr int kEmulatedSetPoint = 120;
constexpr size_t kAnswerBytes = 256;

// One cause of the status table: a bit that counts when set, or the pair "bit set or other bit
// clear".
struct KorStatusCause {
    int setBit;
    int clearBit;  // -1: none
    DWORD error;
};

// The order is the priority, because DecodDevReady stops at the first match. Bit numbers must stay
// below the 16 that CHw8000::GetButtonLED fills.
constexpr KorStatusCause kKorStatusTable[] = {
    {1, -1, 2150}, {2, -1, 2122}, {5, -1, 2128},  {6, -1, 2124},  {7, -1, 2125},
    {8, -1, 4864}, {9, -1, 4865}, {10, 11, 2131}, {12, 13, 2127}, {14, 15, 2132},
};

// The states of the three status lamps, shared by every machine object.
DWORD g_lampStates[3] = {0, 0, 0};

// The first three characters of an answer as a decimal number (its leading digits).
int ThreeDigits(const char* answer)
{
    // Stops at the first character that is no digit: "087" gives 87, "12a" gives 12 and an empty
    // answer gives 0.
    int value = 0;
    for (int i = 0; i < 3 && answer[i] >= '0' && answer[i] <= '9'; ++i)
        value = value * 10 + (answer[i] - '0');
    return value;
}

int Clamp255(int value) { return value < 0 ? 0 : (value > 255 ? 255 : value); }

}  // namespace flexokor_hw

CHwFlexoKOR::CHwFlexoKOR()
{
    TRVERROR_WriteToLOGFile("Konstruktor CHwFlexoKOR \n");
    SetSpindleAscent(0.0025, 0.0125, 0.005);
}

CHwFlexoKOR::~CHwFlexoKOR() { TRVERROR_WriteToLOGFile("Destruktor CHwFlexoKOR \n"); }

void CHwFlexoKOR::ResetStatusLamps()
{
    // Resets the remembered states without sending a command. The next SetStatusLamp with on = 1
    // is then sent for each lamp, while one with 0 counts as already done.
    for (DWORD& state : flexokor_hw::g_lampStates)
        state = 0;
}

BOOL CHwFlexoKOR::GetAbsaugValue(WORD* value, WORD* level)
{
    TRVERROR_WriteToLOGFile("CHwFlexoKOR::GetAbsaugValue \n");
    if (value == nullptr || level == nullptr)
        return 0;
    if (TRVERROR_IsError() != 0) {
        *value = 0;
        return 0;
    }
    char word[8] = {};
    char answer[flexokor_hw::kAnswerBytes] = {};
    // The caller's value is input as well as output: it stands in for the measurement when that
    // query fails.
    int measured = *value;
    if (TRVDRIVER_GetKommando(word, flexokor_hw::kTv) != nullptr && SendKommandoWithAnswer(word, answer) == 1)
        measured = flexokor_hw::ThreeDigits(answer);
    std::memset(answer, 0, sizeof(answer));
    int setPoint = 0;
    // The set point query alone decides the return value; a failed measurement does not show in
    // it.
    const BOOL result =
        TRVDRIVER_GetKommando(word, flexokor_hw::kRv) != nullptr ? SendKommandoWithAnswer(word, answer) : 0;
    if (result == 1)
        setPoint = flexokor_hw::ThreeDigits(answer);
    // Replaces both values after the commands have run, so the result still comes from the
    // sending.
    if (m_bEmulation) {
        measured = crt::rand() % 256;
        setPoint = flexokor_hw::kEmulatedSetPoint;
    }
    // Three-digit answers reach 999: both values are kept within the vacuum's 0 to 255, so the
    // formulas below never divide by 0 (a set point of 0 with nothing measured shows 100).
    const double x = flexokor_hw::Clamp255(measured);
    const double s = flexokor_hw::Clamp255(setPoint);
    // A third of the way from the set point to 255 separates levels 0 and 1. With a set point of
    // 120 the limit is 165: a measured 200 gives level 0 and 36 (36.67 cut off), 150 gives level 1
    // and 70, and 60 gives level 2 and 95. A set point of 255 ends in the last branch, because x
    // cannot exceed it, so 255 - s is never a zero divisor.
    const double t1 = s + (255.0 - s) / 3.0;
    double shown = 100.0;
    if (x > t1) {
        *level = 0;
        shown = 90.0 - 90.0 * (x - s) / (255.0 - s);
    } else if (x > s) {
        *level = 1;
        shown = 90.0 - 90.0 * (x - s) / (255.0 - s);
    } else {
        *level = 2;
        shown = s > 0.0 ? 90.0 + 10.0 * (s - x) / s : 100.0;
    }
    *value = static_cast<WORD>(shown);
    return result;
}

void CHwFlexoKOR::DecodDevReady(const DWORD* status)
{
    if (status == nullptr)
        return;
    // Records at most one error per call: with bits 2 and 10 both set, only 2122 is reported. For
    // no error at all, bits 11, 13 and 15 must be set and the others in the table clear. The array
    // needs at least 16 entries.
    for (const flexokor_hw::KorStatusCause& cause : flexokor_hw::kKorStatusTable) {
        if (status[cause.setBit] == 1 || (cause.clearBit >= 0 && status[cause.clearBit] == 0)) {
            TRVDRIVER_RECORD_ERROR(cause.error);
            return;
        }
    }
}

BOOL CHwFlexoKOR::GravurVorbereiten(RXAEngraveParams params)
{
    TRVERROR_WriteToLOGFile("CHwFlexoKOR RXA_GravurVorbereiten \n");
    // All three steps run even when an earlier one fails; the result is 1 only if each returned 1.
    const int prepared = TQD7000_GravurVorbereiten();
    const int height = TQD7000_SetPlotHeightPI(params.rowParameter);
    const int oks = TQD7000_WriteOKSValues(static_cast<int>(params.lastValue));
    return prepared == 1 && height == 1 && oks == 1 ? 1 : 0;
}

BOOL CHwFlexoKOR::BlockSwabNecessary() { return 0; }

BOOL CHwFlexoKOR::TestFront()
{
    const BOOL r = TestSchalter(1) == 1 || TestSensor(1) == 1 ? 1 : 0;
    if (r == 1) {
        // Switch and sensor are asked again just for the log, since the test above skips the
        // sensor once the switch answers 1. The result stays that of the first test.
        if (TestSensor(1) == 1)
            TRVERROR_WriteToLOGFile("front sensor reached \n");
        if (TestSchalter(1) == 1)
            TRVERROR_WriteToLOGFile("front switch reached\n");
    }
    return r;
}

// Reports success without sending anything, so callers can treat this machine like one that has
// the function.
BOOL CHwFlexoKOR::SetFixrolScreenPressureOn(DWORD, BOOL) { return 1; }

BOOL CHwFlexoKOR::SetShutterOpen(BOOL open)
{
    // Only a repeated opening is skipped; closing is sent each time, whatever state is remembered.
    if (open == 1 && m_bShutterOpen == 1)
        return 1;
    char word[8] = {};
    if (TRVDRIVER_GetKommando(word, open == 1 ? flexokor_hw::kBo : flexokor_hw::kBc) == nullptr)
        return 0;
    TRVERROR_WriteToLOGFile("CHwFlexoKOR::SetShutterOpen '%s' \n", open == 1 ? "open" : "close");
    m_bShutterOpen = open == 1 ? 1 : 0;
    const BOOL r = SendKommando(word);
    // Holds the caller for a second after the open command; closing returns at once.
    if (open == 1)
        REALTIME_Delay(flexokor_hw::kShutterOpenMs);
    return r;
}

BOOL CHwFlexoKOR::SetStatusLamp(DWORD lamp, DWORD on)
{
    if (lamp > 2)
        return 1;
    const DWORD state = on == 1 ? 1u : 0u;
    // Commands go out just on a change of state, so repeated calls with the same value cost no
    // traffic.
    if (flexokor_hw::g_lampStates[lamp] == state)
        return 1;
    flexokor_hw::g_lampStates[lamp] = state;
    // The send result is dropped, so SetStatusLamp returns 1 even when a lamp command fails.
    const auto lampCommand = [this](WORD index, bool lit) { SendKommandoIndex(index, lit ? "1" : "0"); };
    if (lamp == 0) {
        lampCommand(flexokor_hw::kLy, state == 1);
    } else if (lamp == 1) {
        // Red and green work as a pair: state 1 shows green and state 0 shows red, with the old
        // colour sent before or after in this fixed order.
        lampCommand(flexokor_hw::kLr, state != 1);
        lampCommand(flexokor_hw::kLg, state == 1);
    } else {
        // Lamp 2 stands for all three: they light together for a second and then go dark. This
        // runs on either change of its state, so switching it off shows the same sequence.
        lampCommand(flexokor_hw::kLr, true);
        lampCommand(flexokor_hw::kLy, true);
        lampCommand(flexokor_hw::kLg, true);
        if (!m_bEmulation)
            REALTIME_Delay(flexokor_hw::kLampTestMs);
        lampCommand(flexokor_hw::kLr, false);
        lampCommand(flexokor_hw::kLy, false);
        lampCommand(flexokor_hw::kLg, false);
    }
    return 1;
}

BOOL CHwFlexoKOR::IsDefokusAdded() { return 1; }
