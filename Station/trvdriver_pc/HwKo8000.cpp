// CHwKo8000: the 8000-series engraver base.
#include "Station/trvdriver_pc/HwKo8000.h"

#include <cstring>
#include <iterator>

#include "Station/card7000/GVL7000.h"
#include "Station/trverr32/Trverr32.h"
#include "Station/trvdriver_pc/KommandoHelp.h"
#include "Station/trvdriver_pc/TrvDriver.h"
#include "Station/trvdriver_pc/detail/DriverState.h"
#include "platform/ports/Rtime32.h"
#include "platform/win32/crt.h"

namespace {

constexpr size_t kAnswerSize = 256;
constexpr DWORD kPositionStartDelayMs = 1000;
// With the delay below this gives up after about 90 s, on top of the start delay.
constexpr int kPositionPolls = 600;
constexpr DWORD kPositionPollDelayMs = 150;
constexpr DWORD kMessageRepeatPosition = 3017;
constexpr DWORD kMessageEngravingPosition = 3018;

// One cause of the status table: a bit that counts when set, or (second form) the pair "bit
// set or other bit clear".
struct StatusCause {
    int setBit;
    int clearBit;  // -1: none
    DWORD error;
};

// The order is the priority, as one error is recorded per call. {10, 11, 2131} holds when element
// 10 is 1 or element 11 is 0, so a status of all zeros records 2131. The array passed in must
// reach index 15.
constexpr StatusCause kStatusTable[] = {
    {1, -1, 2128},  {2, -1, 2122},  {3, -1, 2129},  {4, -1, 2130},  {5, -1, 2126},
    {6, -1, 2124},  {7, -1, 2125},  {10, 11, 2131}, {12, 13, 2127}, {14, 15, 2132},
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

CHwKo8000::CHwKo8000()
{
    // Ties the embedded controller object to this machine, whose commands all leave through it
    // (see SendKommando).
    m_Hw8000.SetDevice(this);
    TRVERROR_WriteToLOGFile("Konstruktor CHwKo8000 \n");
    SetSpindleAscent(0.0125);
}

CHwKo8000::~CHwKo8000()
{
    TRVERROR_WriteToLOGFile("Destruktor CHwKo8000 \n");
}

// The previous speed is not needed for a measured wait, so 0 is passed in its place.
BOOL CHwKo8000::WaitForDrumSpeed(WORD rpm, WORD) { return m_Hw8000.WaitForDrumSpeed(rpm, 0); }

BOOL CHwKo8000::GetDrumSpeed(WORD* rpm) { return m_Hw8000.GetDrumSpeed(rpm); }

BOOL CHwKo8000::GetAbsaugValue(WORD* value, WORD* level)
{
    TRVERROR_WriteToLOGFile("CHw8000 GetAbsaugValue \n");
    if (value == nullptr || level == nullptr)
        return 0;
    // With an error pending the controller is not asked, and both outputs are set to 0.
    if (TRVERROR_IsError() != 0) {
        *value = 0;
        return 0;
    }
    char answer[kAnswerSize] = {};
    char word[8] = {};
    TRVDRIVER_GetKommando(word, kommando::kPs);
    BOOL result = SendKommandoWithAnswer(word, answer);
    *value = 0;
    // The emulated value lies between 5 and 60, so emulation gives level 0 or 1 but not 2. The
    // result is still that of the command sent above.
    if (m_bEmulation) {
        *value = static_cast<WORD>(crt::rand() % 56 + 5);
    } else if (result != 0) {
        // Only two digits make a pressure; any other answer is no reading.
        if (IsDigit(answer[0]) && IsDigit(answer[1]))
            *value = static_cast<WORD>(((answer[0] - '0') * 10 + (answer[1] - '0')) * 6);
        else
            result = 0;
    }
    *level = 0;
    if (*value > 30)
        *level = 1;
    if (*value > 60)
        *level = 2;
    return result;
}

BOOL CHwKo8000::GetRappHeight(char* text, DWORD size)
{
    TRVERROR_WriteToLOGFile("CHwKo8000 GetRappHeight \n");
    if (text == nullptr || size == 0)
        return 0;
    // Emptied before anything can fail, so the caller finds a valid empty string after each later
    // failure.
    text[0] = '\0';
    if (TRVERROR_IsError() != 0)
        return 0;
    char answer[kAnswerSize] = {};
    char word[8] = {};
    TRVDRIVER_GetKommando(word, kommando::kRp);
    const BOOL result = SendKommandoWithAnswer(word, answer);
    if (result == 0)
        return 0;
    // Emulation replaces the text only; the command must still have succeeded.
    const char* source = m_bEmulation ? "1234" : answer;
    const size_t length = std::strlen(source);
    // The terminator needs room too: "1234" takes a size of 5. A text that does not fit is
    // refused, not cut.
    if (length >= size)
        return 0;
    std::memcpy(text, source, length + 1);
    return result;
}

BOOL CHwKo8000::SetRapportPos(DWORD position)
{
    TRVERROR_WriteToLOGFile("CHw8000 SetRapportPos \n");
    // Position 1 is the repeat position; any other number goes to the engraving position.
    const bool repeat = position == 1;
    trvdriver::ShowHardwareInfo(repeat ? kMessageRepeatPosition : kMessageEngravingPosition);
    const BOOL sent = SendKommandoIndex(repeat ? kommando::kRo : kommando::kEp);
    if (sent == 0)
        return sent;
    TRVERROR_WriteToLOGFile("wait for repeat front/back begin \n");
    TRVERROR_WriteToLOGFile("Delay \n");
    // Gives the head time to start, as the loop takes the first standstill it sees for the
    // arrival.
    if (!m_bEmulation)
        REALTIME_Delay(kPositionStartDelayMs);
    // The controller moves the head whatever the operator does, so the wait pumps messages
    // but does not end on an abort.
    for (int poll = 0; poll < kPositionPolls; ++poll) {
        if (!m_bEmulation && GVL7000_TestRapportStand() == 1) {
            TRVERROR_WriteToLOGFile("Head stand \n");
            TRVERROR_WriteToLOGFile("wait for repeat front/back correct finished \n");
            return 1;
        }
        // Comes before the emulation exit, so messages are pumped once in emulation as well.
        CheckKeyboard();
        if (m_bEmulation) {
            TRVERROR_WriteToLOGFile("Emulation: Head stand \n");
            TRVERROR_WriteToLOGFile("wait for repeat front/back correct finished \n");
            return 1;
        }
        REALTIME_Delay(kPositionPollDelayMs);
    }
    // All polls are used up without a standstill: 2114 is recorded and the caller gets 0.
    TRVERROR_WriteToLOGFile("repeat/engraving-position not reached \n");
    TRVDRIVER_RECORD_ERROR(2114);
    TRVERROR_WriteToLOGFile("wait for repeat front/back not correct finished \n");
    return 0;
}

void CHwKo8000::DecodDevReady(const DWORD* status)
{
    if (status == nullptr)
        return;
    for (const StatusCause& cause : kStatusTable) {
        // clearBit is tested for -1 before it serves as an index.
        const bool holds = status[cause.setBit] == 1 || (cause.clearBit >= 0 && status[cause.clearBit] == 0);
        if (holds) {
            TRVDRIVER_RECORD_ERROR(cause.error);
            return;
        }
    }
}

// A device that is ready passes its result straight on. Otherwise the last recorded error decides,
// through BlocksMove, which derived machines extend.
BOOL CHwKo8000::IsMovePossible()
{
    const BOOL ready = GetDeviceReady();
    if (ready != 0)
        return ready;
    // A blocking error stays recorded for the caller. Any other, 2128 for example, is cleared
    // below and the move is allowed, so the call can change the error state.
    if (BlocksMove(TRVERROR_GetLastError()))
        return 0;
    TRVERROR_WriteToLOGFile("ClearError() in CStepperMotor7000::IsMovePossible() \n");
    TRVERROR_ClearError();
    return 1;
}

bool CHwKo8000::BlocksMove(DWORD error) const { return error == 2124; }

CHw8000* CHwKo8000::GetCHw8000Ptr() { return &m_Hw8000; }

BOOL CHwKo8000::SendKommando(const char* command) { return m_Hw8000.SendKommando(command); }

BOOL CHwKo8000::SendKommandoWithAnswer(const char* command, char* answer)
{
    return m_Hw8000.SendKommandoWithAnswer(command, answer);
}

BOOL CHwKo8000::SetFixrolScreenPressureOn(BOOL on)
{
    // Just 1 selects kBu, everything else kDi. The two-argument form is virtual, so a machine that
    // overrides it also changes this call.
    return on == 1 ? SetFixrolScreenPressureOn(static_cast<DWORD>(kommando::kBu), on)
                   : SetFixrolScreenPressureOn(static_cast<DWORD>(kommando::kDi), on);
}

BOOL CHwKo8000::ReadStatusBits(DWORD (&status)[CHw8000::kStatusEntries])
{
    // The reference parameter keeps the array's length, so the count passed on is the real one.
    return m_Hw8000.GetButtonLED(status, static_cast<WORD>(std::size(status)));
}

BOOL CHwKo8000::IsAirPressureOn()
{
    DWORD status[CHw8000::kStatusEntries] = {};
    // The read's result is not used: if the read leaves the zeroed array as it is, the answer is
    // 0.
    ReadStatusBits(status);
    return status[5] == 1 ? 1 : 0;
}

BOOL CHwKo8000::IsFixingClampClosed()
{
    TRVERROR_WriteToLOGFile("CHwKo8000::IsFixingClampClosed \n");
    DWORD status[CHw8000::kStatusEntries] = {};
    ReadStatusBits(status);
    if (m_bEmulation)
        return 1;
    // The same condition as the last row of the status table, with the same error 2132. An array
    // still all zero counts as open clamps because element 15 must be non-zero.
    if (status[14] == 1 || status[15] == 0) {
        TRVERROR_WriteToLOGFile("CHwKo8000::IsFixingClampClosed  clamps are open !! \n");
        TRVDRIVER_RECORD_ERROR(2132);
        return 0;
    }
    return 1;
}
