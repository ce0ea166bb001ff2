// CHw8000: the 8000-series controller commands.
#include "Station/trvdriver_pc/Hw8000.h"

#include <cstdint>
#include <cstring>

#include "Station/card7000/GVL7000.h"
#include "Station/card7000/PZE7000.h"
#include "Station/trverr32/Trverr32.h"
#include "Station/trvdriver_pc/Device.h"
#include "Station/trvdriver_pc/KommandoHelp.h"
#include "Station/trvdriver_pc/TrvDriver.h"
#include "Station/trvdriver_pc/detail/DriverState.h"
#include "platform/ports/Rtime32.h"
#include "platform/win32/crt.h"

namespace {

// The process-wide display focus.
WORD g_displayFokus = 0;

// The I/O board's longest answer and its terminator, with room to spare.
constexpr size_t kAnswerSize = 256;

constexpr int kXenonAttempts = 3;
constexpr DWORD kXenonDelayMs = 200;
// With 250 ms between polls the waiting adds up to about 310 seconds (1240 x 0.25) before the
// speed counts as not reached.
constexpr int kDrumSpeedPolls = 1240;
constexpr int kDrumSpeedHits = 3;
constexpr DWORD kDrumSpeedDelayMs = 250;
// Equals the length of "WDSI40", the revision that IsPlotPossible compares with; both have to
// change together.
constexpr size_t kRevisionLength = 6;

// One of the two emulated texts: an even random number gives the first.
const char* EmulatedText(const char* even, const char* odd) { return crt::rand() % 6 % 2 == 0 ? even : odd; }

// Copies the text when it is shorter than size; otherwise the buffer becomes empty. False when
// the text did not fit. The caller has checked text and size.
bool CopyWhenShorter(char* text, size_t size, const char* source)
{
    const size_t length = std::strlen(source);
    // An equal length is refused too, because the terminator needs a place: "654321" fits a buffer
    // of 7 but not one of 6.
    if (length >= size) {
        text[0] = '\0';
        return false;
    }
    std::memcpy(text, source, length + 1);
    return true;
}

// The decimal number at the start of the answer; 0 when it starts with no digit.
WORD DecimalValue(const char* answer)
{
    // The mask keeps 24 bits, so the next multiplication by ten cannot overflow 32 bits however
    // many digits arrive. The cast then keeps the low 16 bits: "1200" gives 1200, while "70000"
    // gives 4464.
    uint32_t value = 0;
    for (const char* at = answer; *at >= '0' && *at <= '9'; ++at)
        value = (value * 10 + static_cast<uint32_t>(*at - '0')) & 0xFFFFFFu;
    return static_cast<WORD>(value);
}

}  // namespace

CHw8000::CHw8000() { TRVERROR_WriteToLOGFile("Konstruktor CHw8000 \n"); }

CHw8000::~CHw8000() { TRVERROR_WriteToLOGFile("Destruktor CHw8000 \n"); }

// Without a machine the answer is false, so callers take the path for real hardware.
bool CHw8000::Emulated() const { return m_pDevice != nullptr && m_pDevice->IsEmulation() != 0; }

BOOL CHw8000::Send(WORD index)
{
    char word[8] = {};
    if (m_pDevice == nullptr || TRVDRIVER_GetKommando(word, index) == nullptr)
        return 0;
    // The word goes to the machine and not to this object's own SendKommando, so a machine that
    // overrides the sending keeps control of it.
    return m_pDevice->SendKommando(word);
}

BOOL CHw8000::Ask(WORD index, char* answer)
{
    // Clears the full kAnswerSize bytes, so each caller must pass a buffer of at least that size.
    // GetButtonLED relies on the zeros when an answer is short, and they also stand when no
    // command could be sent.
    std::memset(answer, 0, kAnswerSize);
    char word[8] = {};
    if (m_pDevice == nullptr || TRVDRIVER_GetKommando(word, index) == nullptr)
        return 0;
    return m_pDevice->SendKommandoWithAnswer(word, answer);
}

BOOL CHw8000::AskText(WORD index, char* text, WORD size, const char* even, const char* odd)
{
    char answer[kAnswerSize];
    if (Ask(index, answer) == 0)
        return 0;
    // Emulation replaces the text only after the command has gone through Ask, so a failed command
    // gives 0 in emulation as well.
    const char* source = Emulated() ? EmulatedText(even, odd) : answer;
    return CopyWhenShorter(text, size, source) ? 1 : 0;
}

BOOL CHw8000::IsXenonOn()
{
    const BOOL on = GVL7000_IsXenonOn();
    TRVERROR_WriteToLOGFile(on != 0 ? "GVL-Xenon is ON \n" : "GVL-Xenon is OFF \n");
    return on;
}

BOOL CHw8000::SetXenon(BOOL on)
{
    BOOL result = 0;
    // Switches the lamp and reads it back up to three times, leaving the loop at the first
    // confirmed state. An error is recorded just on the last attempt, so a lamp that follows on
    // the second try leaves no error behind.
    for (int attempt = 1; attempt <= kXenonAttempts && result == 0; ++attempt) {
        PZE7000_TurnXenonOn(on);
        if (!Emulated())
            REALTIME_Delay(kXenonDelayMs);
        if (on != 0) {
            result = IsXenonOn() == 1 ? 1 : 0;
            if (result == 0 && attempt == kXenonAttempts)
                TRVDRIVER_RECORD_ERROR(2112);
        } else {
            // Switching off counts as done in emulation whatever the lamp reading says; switching
            // on has no such exception and needs a reading of 1. IsXenonOn stands first so that
            // its state is logged in either case.
            result = IsXenonOn() == 0 || Emulated() ? 1 : 0;
            if (result == 0 && attempt == kXenonAttempts)
                TRVDRIVER_RECORD_ERROR(4505);
        }
    }
    TRVERROR_WriteToLOGFile("CHw8000::SetXenon(%u) with %u finished\n", static_cast<unsigned>(on),
                            static_cast<unsigned>(result));
    return result;
}

BOOL CHw8000::GetHour(char* text, WORD size)
{
    TRVERROR_WriteToLOGFile("CHw8000 GetHour \n");
    if (text == nullptr || size == 0)
        return 0;
    // Emptied before the error check, so a caller that ignores the result finds an empty text
    // instead of old content.
    text[0] = '\0';
    if (TRVERROR_IsError() != 0)
        return 0;
    return AskText(kommando::kGh, text, size, "654321", "123456");
}

BOOL CHw8000::DisplayFokus(WORD* value, BOOL store)
{
    if (value == nullptr)
        return 0;
    // Exactly 1 stores the caller's value; any other value of store reads the shared one back into
    // it.
    if (store == 1)
        g_displayFokus = *value;
    else
        *value = g_displayFokus;
    return 1;
}

BOOL CHw8000::GetButtonLED(DWORD* bits, WORD count)
{
    if (bits == nullptr)
        return 0;
    // Clears all count entries before asking, so after a failed command the caller sees clear bits
    // and no old state.
    std::memset(bits, 0, sizeof(DWORD) * count);
    char answer[kAnswerSize];
    const BOOL result = Ask(kommando::kSt, answer);
    // An array with fewer than 16 entries stays zeroed although the command was sent, and the send
    // result is still returned. Entries from 16 upward also stay 0.
    if (result != 1 || count < kStatusBits)
        return result;
    // The status word is two raw bytes: either may be 0x00, and a short answer leaves the
    // zeroed rest as clear bits.
    const unsigned word = static_cast<unsigned>(static_cast<uint8_t>(answer[0])) |
                          static_cast<unsigned>(static_cast<uint8_t>(answer[1])) << 8;
    // Entry n receives bit n, with the first answer byte as the low half. The bytes 0x05 and 0x01
    // form 0x0105, which sets entries 0, 2 and 8.
    for (WORD bit = 0; bit < kStatusBits; ++bit)
        bits[bit] = (word >> bit) & 1u;
    return result;
}

BOOL CHw8000::SetQuit()
{
    TRVERROR_WriteToLOGFile("CHw8000 SetQuit \n");
    return Send(kommando::kQu);
}

BOOL CHw8000::SetAbsaugOn(BOOL on)
{
    TRVERROR_WriteToLOGFile("CHw8000 SetAbsaugOn \n");
    // The switch methods compare with exactly 1, so any other nonzero value sends the "off" word.
    return Send(on == 1 ? kommando::kWn : kommando::kWo);
}

BOOL CHw8000::SetGegenlagerOben(BOOL up)
{
    TRVERROR_WriteToLOGFile("CHw8000 SetGegenlagerOben \n");
    return Send(up == 1 ? kommando::kCu : kommando::kCd);
}

BOOL CHw8000::SetSpannklammernAuf(BOOL open)
{
    TRVERROR_WriteToLOGFile("CHw8000 SetSpannklammernAuf \n");
    return Send(open == 1 ? kommando::kFn : kommando::kFc);
}

BOOL CHw8000::ReadStatus()
{
    DWORD status[kStatusEntries] = {};
    const BOOL result = GetButtonLED(status, kStatusEntries);
    // Decoding also runs after a failed read, then on an array of zeros. The returned value tells
    // whether the read worked, not whether the decoder found a cause.
    if (m_pDevice != nullptr)
        m_pDevice->DecodDevReady(status);
    return result;
}

BOOL CHw8000::GetDrumSpeed(WORD* rpm)
{
    if (rpm == nullptr)
        return 0;
    char answer[kAnswerSize];
    const BOOL result = Ask(kommando::kGs, answer);
    // On failure the caller's value stays untouched, so it should be preset, as WaitForDrumSpeed
    // does with 0. An answer without a leading digit gives 0 with success.
    if (result != 0)
        *rpm = DecimalValue(answer);
    return result;
}

BOOL CHw8000::GetDrumSpeedString(char* text, WORD size)
{
    if (text == nullptr || size == 0)
        return 0;
    text[0] = '\0';
    return AskText(kommando::kGs, text, size, "1234", "4321");
}

BOOL CHw8000::GetCutSpeed(char* text, WORD size)
{
    TRVERROR_WriteToLOGFile("CHw8000 GetCutSpeed \n");
    if (text == nullptr || size == 0)
        return 0;
    text[0] = '\0';
    char answer[kAnswerSize];
    if (Ask(kommando::kGc, answer) == 0)
        return 0;
    if (Emulated())
        return CopyWhenShorter(text, size, EmulatedText("12.3", "45.6")) ? 1 : 0;
    // The text is two digits, a point and one more: it needs five characters of the buffer
    // and three of the answer, or it would be written or read past the end.
    const size_t length = std::strlen(answer);
    // The whole answer must be shorter than the buffer even though three characters are used: with
    // size 5, "1234" becomes "12.3" and "12345" is refused.
    if (size < 5 || length < 3 || length >= size)
        return 0;
    text[0] = answer[0];
    text[1] = answer[1];
    text[2] = '.';
    text[3] = answer[2];
    text[4] = '\0';
    return 1;
}

BOOL CHw8000::WaitForDrumSpeed(WORD rpm, DWORD)
{
    if (m_pDevice == nullptr)
        return 0;
    unsigned low = 0;
    unsigned high = 0;
    // Above 50 rpm the window is 50 rpm to either side, below that 25 percent: 1000 rpm gives 950
    // to 1050, and 40 rpm gives 30 to 50. The threshold also keeps the unsigned subtraction from
    // wrapping.
    if (rpm > 50) {
        low = rpm - 50u;
        high = rpm + 50u;
    } else {
        low = static_cast<unsigned>(0.75 * rpm);
        high = static_cast<unsigned>(1.25 * rpm);
    }
    if (low < 3)
        low = 3;
    if (high < 5)
        high = 5;
    TRVERROR_WriteToLOGFile("CHw8000::WaitForDrumSpeed %u  range:%u - %u \n", static_cast<unsigned>(rpm), low,
                            high);
    int hits = 0;
    for (int poll = 0; poll < kDrumSpeedPolls; ++poll) {
        // Reset on each poll, so a failed reading counts as 0 and cannot be a hit, since low is at
        // least 3.
        WORD speed = 0;
        m_pDevice->GetDrumSpeed(&speed);
        TRVERROR_WriteToLOGFile("act Speed %d  \n", static_cast<int>(speed));
        // Both limits are exclusive: for 1000 rpm, 951 counts and 950 does not. Hits add up over
        // the whole wait and are not reset by a reading outside the window, so the three need not
        // follow each other.
        if (speed > low && speed < high && ++hits == kDrumSpeedHits)
            return 1;
        if (!Emulated())
            REALTIME_Delay(kDrumSpeedDelayMs);
        // Checked after each unsuccessful poll, in this order; the first 0 ends the wait and skips
        // the remaining checks. No error is recorded here for such a break, unlike the timeout
        // below.
        if (m_pDevice->QdxHitzeTest() == 0 || m_pDevice->GetDeviceReady() == 0 || m_pDevice->CheckKeyboard() == 0 ||
            TRVDRIVER_FilmTakeOffMode(static_cast<DWORD>(poll)) == 0)
            return 0;
        // Emulation succeeds after a single poll whatever speed was read, but still passes the
        // checks above, which can end the wait with 0.
        if (Emulated())
            return 1;
    }
    TRVERROR_WriteToLOGFile("Speed not reached \n");
    TRVDRIVER_RECORD_ERROR(2105);
    return 0;
}

BOOL CHw8000::SendKommando(const char* command)
{
    // This is the lower end of the path that Send starts through the machine. Calling Send or the
    // machine's SendKommando from here would lead back into this method on machines that forward
    // to it.
    const BOOL result = GVL8000_RepSendTxt(command);
    if (result == 0)
        TRVERROR_WriteToLOGFile("CHw8000::Fehler bei SendKommando '%s' \n", command != nullptr ? command : "");
    return result;
}

BOOL CHw8000::SendKommandoWithAnswer(const char* command, char* answer)
{
    return GVL8000_RepReceiveTxt(command, answer);
}

BOOL CHw8000::IsPlotPossible()
{
    char answer[kAnswerSize];
    if (Ask(kommando::kRn, answer) == 0)
        return 0;
    // Cuts the answer to six characters, so a longer text that begins with "WDSI40" also matches.
    // Any other answer, even an empty one, counts as plot possible once the command succeeded.
    answer[kRevisionLength] = '\0';
    TRVERROR_WriteToLOGFile("RevNr ");
    TRVERROR_WriteToLOGFile("%s", answer);
    TRVERROR_WriteToLOGFile("\n");
    TRVERROR_WriteToLOGFile("IsPlotPossible() -> ");
    if (std::strcmp(answer, "WDSI40") == 0) {
        TRVERROR_WriteToLOGFile("FALSE \n");
        TRVDRIVER_RECORD_ERROR(2008);
        return 0;
    }
    TRVERROR_WriteToLOGFile("TRUE \n");
    return 1;
}

BOOL CHw8000::SetScreenPressureOn(BOOL on)
{
    TRVERROR_WriteToLOGFile("CHw8000 SetScreenPressureOn  \n");
    if (m_pDevice == nullptr)
        return 0;
    // Passes the table index, not the word, and leaves the sending to the machine. A machine can
    // therefore answer in its own way, as CHwFlexoKOR does by returning 1 without sending.
    return m_pDevice->SetFixrolScreenPressureOn(static_cast<DWORD>(on == 1 ? kommando::kBs : kommando::kDs), on);
}

BOOL CHw8000::SetFixrolPressure(BOOL on)
{
    TRVERROR_WriteToLOGFile("CHw8000 SetFixrolPressure  \n");
    return Send(on == 1 ? kommando::kBf : kommando::kDf);
}
