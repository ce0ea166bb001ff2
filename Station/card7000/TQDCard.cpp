// The multi-beam memory board: card information, block writes, stepper dividers, triggers,
// zero shift, plot height and the OKS channel values.
#include "Station/card7000/TQDCard.h"

#include <cmath>
#include <string>

#include "Station/card7000/EmulationTiff.h"
#include "Station/card7000/GVL7000.h"
#include "Station/card7000/HardwareInfo.h"
#include "Station/card7000/PZJ7000.h"
#include "Station/hwconf32/Hwconf32.h"
#include "Station/trverr32/Trverr32.h"
#include "Station/card7000/detail/Library.h"
#include "Station/card7000/detail/Ports.h"
#include "platform/ports/Rtime32.h"
#include "platform/ports/Trvasm32.h"
#include "platform/win32/Clock.h"
#include "platform/win32/Format.h"

using namespace card7000;

namespace {

// Runs the multi-beam memory board through its port registers. WriteBlock checks a block, waits
// until the status shows the expected bank as writable and copies the words; TriggerBlock turns
// the block's steps into a stepper divider, sends the trigger command and waits until the board
// takes it. The two are tied together by the expected bank, which a trigger flips, so a block is
// written first and triggered next. Carried steps and the last zero shift also pass from one
// trigger to the next, and InitAction resets all three for a new job. SetCardInfo has to run
// before plot heights are set, because the advance type decides whether they reach the board.
constexpr DWORD kDividerOutOfRange = 4004;
constexpr DWORD kTriggerNotAccepted = 4694;
constexpr DWORD kWrongJumperId = 4830;
constexpr DWORD kValueOutOfRange = 2109;
constexpr DWORD kInternalError = 2001;

constexpr DWORD kStandard = 0;
constexpr DWORD kFractional = 1;
constexpr DWORD kTrim = 2;
constexpr int32_t kNoAdvanceType = -1;

constexpr DWORD kMaxPlotHeight = 16777215;
// The trigger wait, its stability reads included (500 000 waits of 10 us).
constexpr uint64_t kTriggerWaitNs = 5'000'000'000ull;
// One word holds 16 pixels, so 1 048 576 words stand for 16 777 216 pixels.
constexpr uint64_t kMemoryWords = CTQDCard::kMemoryPixels / 16;

// Status bits.
constexpr int kResetOccurred = 0;
constexpr int kAccessibleBank = 1;
constexpr int kPllInRange = 12;
constexpr WORD kTriggerAccepted = 0xE0;  // bits 5, 6, 7
// Leaves out bits 0 and 1, the reset flag and the accessible bank, which do not count as activity.
constexpr WORD kActivity = 0xFC;         // bits 2..7

struct CardKind {
    int32_t advanceType;
    int32_t possiblePixels;
};
// Indexed by the jumper ID, 0 to 6. Three jumper bits can also give 7, which has no entry, so the
// ID must be range-checked before the lookup.
constexpr CardKind kCardKinds[] = {
    {0, 8388608}, {0, 16777216}, {2, 8388608}, {2, 16777216}, {0, 8388608}, {2, 16777216}, {2, 16777216},
};

// The position in this list is the channel index sent to the board; changing the order would send
// values to the wrong channels.
const char* const kOksNames[12] = {
    "OKS_Channel_Floor_FirstStep",    "OKS_Channel_Floor_PowerMin",    "OKS_Channel_Floor_PowerMax",
    "OKS_Channel_Floor_ClockDivider", "OKS_Channel_Middle_FirstStep",  "OKS_Channel_Middle_PowerMin",
    "OKS_Channel_Middle_PowerMax",    "OKS_Channel_Middle_ClockDivider", "OKS_Channel_Contour_FirstStep",
    "OKS_Channel_Contour_PowerMin",   "OKS_Channel_Contour_PowerMax",  "OKS_Channel_Contour_ClockDivider",
};

// The value also stays in the port object, where SetSMDirection later changes a single bit of it
// and TriggerBlock reads it back.
void WritePort(CIOPort& port, WORD value)
{
    port.SetValue(value);
    port.Write();
}

// The low byte of a setup value cut to a whole number; not a number or a value beyond 64 bits
// gives 0 rather than an undefined conversion.
WORD LowByteOf(double value)
{
    if (!std::isfinite(value) || std::fabs(value) >= 9.2e18)
        return 0;
    // Cuts the fraction and keeps eight bits: 300.7 becomes 300 and then 44, and -1 becomes 255.
    return static_cast<WORD>(static_cast<int64_t>(value) & 0xFF);
}

uint64_t Now()
{
    return win32::CurrentClock().MonotonicNanoseconds();
}

}  // namespace

CTQDCard::~CTQDCard()
{
    if (m_directionCount != 0)
        TRVERROR_WriteToLOGFile("CARD7032 TQD SetSMDirectionCnt %ld \n", m_directionCount);
}

int CTQDCard::InitPowerOn()
{
    PZJ7000_InitPowerOn();
    GVL7000_InitPowerOn();
    const int result = SetCardInfo();
    SetSMDirection(0);
    m_dwCarry = 0;
    return result;
}

int CTQDCard::SetCardInfo()
{
    TRVERROR_WriteToLOGFile("CTQDCard::SetCardInfo \n");
    // Emulation poses as card 3, a TRIM card with 16 777 216 pixels.
    LONG id = 3;
    if (!m_bEmulation) {
        const WORD status = g_tqdStatus.Read();
        // Bits 13, 14 and 15 weigh 1, 2 and 4: a status of 0x6000 has bits 13 and 14 set and gives
        // ID 3.
        id = ((status >> 13) & 1) + 2 * ((status >> 14) & 1) + 4 * ((status >> 15) & 1);
    }
    TRVERROR_WriteToLOGFile("CTQDCard::GetCardID  jumper ID is %ld \n", id);
    m_cardInfo.jumperId = id;
    if (id >= 0 && id <= 6) {
        m_cardInfo.possiblePixels = kCardKinds[id].possiblePixels;
        m_cardInfo.advanceType = kCardKinds[id].advanceType;
    } else {
        TRVERROR_WriteToLOGFile("no valid card ID %ld \n", id);
        CARD7000_RECORD_ERROR(kWrongJumperId);
        m_cardInfo.possiblePixels = 0;
        m_cardInfo.advanceType = kNoAdvanceType;
    }
    const char* type = "no advance type defined ";
    if (m_cardInfo.advanceType == 0)
        type = "standard advance ";
    else if (m_cardInfo.advanceType == 2)
        type = " 'TRIM' advance ";
    else
        CARD7000_RECORD_ERROR(kWrongJumperId);
    TRVERROR_WriteToLOGFile("CTQDCard::SetCardInfo  jumper ID: %ld \n", static_cast<LONG>(m_cardInfo.jumperId));
    TRVERROR_WriteToLOGFile("CTQDCard::SetCardInfo  possible pixels: %ld \n", static_cast<LONG>(m_cardInfo.possiblePixels));
    TRVERROR_WriteToLOGFile("CTQDCard::SetCardInfo  advance type: %s \n", type);
    // Asks for any pending error, not just one recorded here, so an error left from before, or
    // from the two interfaces started in InitPowerOn, gives 0 as well.
    return TRVERROR_IsError() ? 0 : 1;
}

int CTQDCard::InitAction()
{
    Command(3);
    // A value that no admitted shift reaches, since WriteBlock lets through at most 255 segments.
    // The first non-zero shift of a job is therefore treated as a new one.
    m_wLastTriggerZeroShift = 0xFFFF;
    m_wExpectedBank = 0;
    m_dwCarry = 0;
    return 1;
}

int CTQDCard::Command(WORD code)
{
    WritePort(g_tqdCommand, code);
    return 1;
}

WORD CTQDCard::Status()
{
    return m_bEmulation ? g_tqdStatus.GetValue() : g_tqdStatus.Read();
}

// Reads until the masked bits have been equal four times running; a differing value starts the
// count again. Readings of 2, 2, 0, 0, 0, 0 return 0 after the sixth. After the time-out the last
// reading is returned and only the log tells that it was not stable.
WORD CTQDCard::StableStatus(WORD mask, const char* caller)
{
    WORD value = static_cast<WORD>(Status() & mask);
    if (m_bEmulation)
        return value;
    Patience patience;
    for (int same = 1; same < 4;) {
        REALTIME_DelayUS(10);
        const WORD next = static_cast<WORD>(Status() & mask);
        same = next == value ? same + 1 : 1;
        value = next;
        // The count is tested first, so a fourth equal reading at the very limit still passes as
        // stable and is not logged as a time-out.
        if (same < 4 && !patience.KeepWaiting()) {
            TRVERROR_WriteToLOGFile("CTQDCard::%s status not stable after %lu ms \n", caller,
                                    static_cast<DWORD>(Patience::kLimitMs));
            break;
        }
    }
    return value;
}

int CTQDCard::IstResetAufgetreten()
{
    return (Status() >> kResetOccurred) & 1;
}

WORD CTQDCard::GetAccessibleBank()
{
    // Masking down to the bank bit before the comparison keeps changes in other bits from
    // restarting the count.
    return static_cast<WORD>(StableStatus(1u << kAccessibleBank, "GetAccessibleBank") >> kAccessibleBank);
}

int CTQDCard::IsPLLInRange()
{
    return (Status() >> kPllInRange) & 1;
}

int CTQDCard::IsTurnOffPossible()
{
    // All eight low bits have to hold still, although only bits 2 to 7 decide the result.
    return (StableStatus(0xFF, "IsTurnOffPossible") & kActivity) == 0;
}

WORD CTQDCard::GetNullimpulsZaehler()
{
    const WORD value = m_bEmulation ? g_tqdZeroPulses.GetValue() : g_tqdZeroPulses.Read();
    return static_cast<WORD>((value >> 8) & 7);
}

int CTQDCard::WriteToBankPossible()
{
    if (m_bEmulation)
        return 1;
    // TriggerBlock flips the expected bank, so after a trigger this stays false until the board
    // itself has switched banks.
    return GetAccessibleBank() == m_wExpectedBank;
}

// A count beyond the board memory would not fit the port routine's count either and would be
// dropped while the call reported success.
static bool FitsTheMemory(DWORD count, const char* caller)
{
    if (count <= kMemoryWords)
        return true;
    TRVERROR_WriteToLOGFile("CTQDCard::%s %lu words exceed the board memory \n", caller, count);
    return false;
}

int CTQDCard::WriteMemory(const WORD* data, DWORD count)
{
    if (!FitsTheMemory(count, "WriteMemory"))
        return 0;
    ASM_WriteBlock(0xA300, data, static_cast<int>(count));
    return 1;
}

int CTQDCard::ReadMemory(WORD* data, DWORD count)
{
    if (!FitsTheMemory(count, "ReadMemory"))
        return 0;
    // Emulation has no memory to read: the caller's buffer is left as it was and the call still
    // reports success.
    if (m_bEmulation)
        return 1;
    for (DWORD i = 0; i < count; ++i)
        data[i] = g_tqdMemory.Read();
    return 1;
}

int CTQDCard::SetSMDirection(int direction)
{
    ++m_directionCount;
    // Only bit 15 changes, so the divider in the bits below goes out again unaltered. In emulation
    // the bit changes in the port object alone, where TriggerBlock picks it up.
    if (direction)
        g_tqdStepperDivider.SetBit(15);
    else
        g_tqdStepperDivider.ResetBit(15);
    if (m_bEmulation)
        return 1;
    Sleep(1);
    g_tqdStepperDivider.Write();
    Sleep(1);
    return 1;
}

int CTQDCard::SetNullverschiebungsWert(WORD value)
{
    if (value > 255) {
        TRVERROR_WriteToLOGFile("CTQDCard::SetNullverschiebungsWert %d greater then 255\n", static_cast<int>(value));
        ShowHardwareInfo(
            win32::Format("TQD Card: zero rotation %ld is greater than 255 segments \n", static_cast<LONG>(value)).c_str());
        CARD7000_RECORD_ERROR(kValueOutOfRange);
        return 0;
    }
    m_wZeroShift = value;
    WritePort(g_tqdZeroShift, value);
    if (!m_bEmulation)
        REALTIME_Delay(10);
    return 1;
}

int CTQDCard::SetPlotHeightPI(DWORD height)
{
    // CalcSMDivider divides this stored height for a TRIM advance. TriggerBlock works out the
    // divider before it makes its own call here, so the height has to be set ahead of the trigger.
    m_dwPlotHeight = height;
    if (m_cardInfo.advanceType != 2)
        return 1;
    if (height > kMaxPlotHeight) {
        TRVERROR_WriteToLOGFile("CTQDCard::SetPlotHeightPI Pixelcounter %ld to great \n", static_cast<LONG>(height));
        const std::string text = win32::Format("plot height %ld is greater than %ld pixel \n", static_cast<LONG>(height),
                                               static_cast<LONG>(kMaxPlotHeight));
        TRVERROR_WriteToLOGFile("%s", text.c_str());
        ShowHardwareInfo(text.c_str());
        CARD7000_RECORD_ERROR(kValueOutOfRange);
        return 0;
    }
    // The height is spread over three ports of eight bits, hence the limit of 0xFFFFFF. A height
    // of 100 000, 0x0186A0, goes out as 0xA0, 0x86 and 0x01.
    WritePort(g_tqdPlotHeightLow, static_cast<WORD>(height & 0xFF));
    WritePort(g_tqdPlotHeightMid, static_cast<WORD>((height >> 8) & 0xFF));
    WritePort(g_tqdPlotHeightHigh, static_cast<WORD>((height >> 16) & 0xFF));
    if (!m_bEmulation)
        REALTIME_Delay(10);
    return 1;
}

int CTQDCard::WriteOKSValues(int mode)
{
    TRVERROR_WriteToLOGFile("CTQDCard::WriteOKSValues()  Mode %ld \n", static_cast<LONG>(mode));
    for (WORD i = 0; i < 12; ++i) {
        const WORD value = LowByteOf(HDWSETUP_GetCustomValue(kOksNames[i]));
        // The index is written before its value, with a pause after each write, so that the value
        // meets its own channel. With a mode, channel 3 is addressed as 0x83.
        g_tqdChannelIndex.SetValue(static_cast<WORD>(mode ? (i | 0x80) : i));
        g_tqdChannelValue.SetValue(value);
        g_tqdChannelIndex.Write();
        if (!m_bEmulation)
            REALTIME_DelayUS(10);
        g_tqdChannelValue.Write();
        if (!m_bEmulation)
            REALTIME_DelayUS(10);
    }
    return 1;
}

int CTQDCard::WriteBlock(const TQDBlockParams& params)
{
    if (params.data == nullptr) {
        TRVERROR_WriteToLOGFile("CTQDCard::WriteBlock no block data \n");
        return 0;
    }
    // Multiplied in 64 bits: 65 536 pixels by 65 536 lines would wrap to 0 in 32 bits and slip
    // through the size check below.
    const uint64_t pixels = uint64_t{params.pixelsX} * params.lines;
    uint64_t words = 0;
    if (params.pixelsX == 4) {
        // Rounds up to whole bytes, then to whole words: 4 pixels by 5 lines are 20 pixels, 3
        // bytes and so 2 words.
        words = params.countFromPixels == 1 ? ((pixels + 7) / 8 + 1) / 2 : params.byteCount / 2;
    } else {
        if (params.pixelsX % 16 != 0) {
            TRVERROR_WriteToLOGFile("CTQDCard: Pixelzahl X muss Modulo 16 sein \n");
            return 0;
        }
        words = pixels / 16;
    }
    // A byte count beyond the board memory would write past it as well as past the block.
    if (pixels > kMemoryPixels || words > kMemoryWords) {
        TRVERROR_WriteToLOGFile("CTQDCard: dwBildBytezahl > TQD_MEMORY\n");
        return 0;
    }
    const bool trim = params.advanceMode == kTrim;
    // Both limits are 255 segments, of 512 pixels for TRIM and 256 otherwise, the most that
    // SetNullverschiebungsWert accepts.
    const DWORD limit = trim ? 0x1FE00 : 0xFF00;
    const DWORD unit = trim ? 512 : 256;
    if (params.zeroShift > limit) {
        TRVERROR_WriteToLOGFile("CTQDCard: dwZeroVerschPixel = %ld must be lower 256 !!\n", static_cast<LONG>(params.zeroShift));
        return 0;
    }
    // Only whole segments pass, so the shift right in TriggerBlock loses nothing: 768 pixels
    // become exactly 3 segments of 256.
    if (params.zeroShift % unit != 0) {
        TRVERROR_WriteToLOGFile(trim ? "CTQDCard: dwZeroVerschPixel %ld has at modulo 512 rest\n"
                                     : "CTQDCard: dwZeroVerschPixel %ld has at modulo 256 rest\n",
                                static_cast<LONG>(params.zeroShift));
        return 0;
    }
    // A bank that never becomes writable would hold the job for ever.
    Patience patience;
    while (!WriteToBankPossible()) {
        if (!patience.KeepWaiting()) {
            TRVERROR_WriteToLOGFile("CTQDCard::WriteBlock bank not writable \n");
            CARD7000_RECORD_ERROR_IF_NONE(kTriggerNotAccepted);
            return 0;
        }
    }
    if (!WriteMemory(params.data, static_cast<DWORD>(words)))
        return 0;
    // The emulation output keeps the bank's block for its trigger: the caller's data lives only
    // for this call.
    if (m_bEmulation && m_bOutputWanted) {
        // Filed under the bank now being written; TriggerBlock takes the same index before it
        // flips the expected bank, and so finds this block.
        KeptBlock& kept = m_kept[m_wExpectedBank & 1];
        kept.words.assign(params.data, params.data + words);
        // The copied record still holds the caller's data pointer, which is not to be followed
        // after this call; kept.words owns the copy of the words.
        kept.params = params;
        kept.filled = true;
    }
    return 1;
}

// Turns a block's steps into the divider for its advance mode. False means that an error has been
// recorded and the divider must not be used. Only the standard mode reads or changes the carried
// steps.
bool CTQDCard::CalcSMDivider(DWORD advanceMode, DWORD steps, WORD& divider)
{
    switch (advanceMode) {
    case kStandard: {
        // No advance at all: the carry is left alone for the next block that has steps.
        if (steps == 0) {
            divider = 0x1FFF;
            return true;
        }
        if (steps < m_dwCarry) {
            TRVERROR_WriteToLOGFile("CTQDCard::CalcSMDividerStandard less steps to do (%ld) than overflow steps (%ld)\n",
                                    static_cast<LONG>(steps), static_cast<LONG>(m_dwCarry));
            CARD7000_RECORD_ERROR(kDividerOutOfRange);
            return false;
        }
        // Steps that the previous block did too many are taken off this one, which keeps the
        // rounding error from adding up over a job.
        const DWORD s = steps - m_dwCarry;
        if (s == 0) {
            // The carried steps cover the block: the slowest divider, which does no step.
            divider = 0x1FFF;
            m_dwCarry = 0;
            return true;
        }
        // Rounding down gives a divider that does at least the wanted steps. For 300 steps d is
        // 16, which does 312, so 12 are carried; a second block of 300 then needs 288, gets d =
        // 17, does 294 and carries 6.
        const DWORD d = 5000 / s;
        // More than 5000 steps give a divider of 0, which would divide by zero below.
        const DWORD done = d != 0 ? 5000 / d : 0;
        // Rounding d down cannot bring done below s, so this catches just the case d = 0, a block
        // of more than 5000 steps.
        if (done < s) {
            TRVERROR_WriteToLOGFile("CTQDCard::CalcSMDividerStandard done steps (%ld) less than required steps (%ld)\n",
                                    static_cast<LONG>(done), static_cast<LONG>(s));
            CARD7000_RECORD_ERROR(kDividerOutOfRange);
            return false;
        }
        divider = static_cast<WORD>(d);
        m_dwCarry = done - s;
        return true;
    }
    case kFractional: {
        // No steps: the slowest divider, as the other modes give.
        if (steps == 0) {
            divider = 0xFFFF;
            return true;
        }
        // Below 20 steps the whole part reaches 256 and would wrap to a fast divider.
        if (steps < 20) {
            TRVERROR_WriteToLOGFile("CTQDCard::CalcSMDividerFractional %ld are more steps then possible \n",
                                    static_cast<LONG>(steps));
            CARD7000_RECORD_ERROR(kDividerOutOfRange);
            return false;
        }
        // The whole part goes into the high byte and the fraction, in 256ths, into the low byte.
        // For 300 steps q is 16.67, giving 16 and 171, or 0x10AB.
        const double q = 5001.0 / steps;
        const double whole = std::trunc(q);
        divider = static_cast<WORD>(((static_cast<unsigned>(whole) & 0xFF) << 8) |
                                    static_cast<unsigned>(std::trunc((q - whole) * 256)));
        return true;
    }
    case kTrim: {
        if (steps == 0) {
            divider = 0xFFFF;
            return true;
        }
        // TRIM carries no steps over, so the divider must give back the exact count. With a plot
        // height of 10 000, 400 steps give d = 25 and pass, while 300 give d = 33, which would do
        // 303 steps, and are refused.
        const DWORD d = m_dwPlotHeight / steps;
        // d = 0 (more steps than the plot height) would divide by zero in the check.
        if (d == 0 || m_dwPlotHeight / d != steps) {
            TRVERROR_WriteToLOGFile("CTQDCard::CalcSMDividerTRIM %ld are more steps then possible with this EPLD \n",
                                    static_cast<LONG>(steps));
            divider = 0xFFFF;
            CARD7000_RECORD_ERROR(kDividerOutOfRange);
            return false;
        }
        // Held at the largest 16-bit value, because a plain cast would wrap: 167 772 would turn
        // into the much faster 36 700.
        divider = static_cast<WORD>(d > 0xFFFF ? 0xFFFF : d);
        return true;
    }
    default:
        CARD7000_RECORD_ERROR(kInternalError);
        TRVERROR_WriteToLOGFile("CTQDCard::CalcSMDivider wrong advance mode \n");
        return false;
    }
}

int CTQDCard::TriggerBlock(const TQDBlockParams& params)
{
    // Comes before any port access, so a step count that cannot be done leaves the registers and
    // the expected bank as they were.
    if (!CalcSMDivider(params.advanceMode, params.steps, m_wDivider)) {
        TRVERROR_WriteToLOGFile("CTQDCard: Fehler in CalcSMTeilerwert\n");
        return 0;
    }
    // Has to precede the next read of the port value, which takes the direction from bit 15 and
    // keeps it when the divider is written.
    SetSMDirection(1);
    const bool trim = params.advanceMode == kTrim;
    const WORD kept = static_cast<WORD>(g_tqdStepperDivider.GetValue() & 0xE000);
    if (trim) {
        // The 16-bit TRIM divider is split: the lower 13 bits share this register with the three
        // kept bits and the upper three go to a second port. 0xABCD becomes 0x0BCD and 5.
        WritePort(g_tqdStepperDivider, static_cast<WORD>(kept | (m_wDivider & 0x1FFF)));
        WritePort(g_tqdDividerHigh, static_cast<WORD>(m_wDivider >> 13));
    } else {
        m_wDivider &= 0x1FFF;
        WritePort(g_tqdStepperDivider, static_cast<WORD>(kept | m_wDivider));
    }
    const DWORD z = params.zeroShift >> (trim ? 9 : 8);
    const int playedBank = m_wExpectedBank & 1;
    // Flipped before the command goes out, because WaitForTrigAccepted compares the board's bank
    // with the one expected after the switch.
    m_wExpectedBank = static_cast<WORD>(1 - m_wExpectedBank);
    if (trim) {
        // A plot height or zero shift the board refused would play the block wrongly.
        if (!SetPlotHeightPI(params.plotHeight) || !SetNullverschiebungsWert(static_cast<WORD>(z > 0xFFFF ? 0xFFFF : z)))
            return 0;
        // TRIM writes its shift to the board at each trigger, so one command serves whether or not
        // the shift has changed.
        Command(13);
    } else if (z == 0) {
        // Outside TRIM the command depends on the shift and the one before it. After InitAction,
        // shifts of 3, 3, 0 and 3 segments send 12, 10, 5 and 12; the 0 in between makes the last
        // 3 count as new.
        Command(5);
    } else if (z == m_wLastTriggerZeroShift) {
        Command(10);
    } else {
        Command(12);
    }
    m_wLastTriggerZeroShift = static_cast<WORD>(z);
    if (!WaitForTrigAccepted())
        return 0;
    if (m_bEmulation && m_bOutputWanted)
        PlayOut(playedBank);
    return 1;
}

// Waits until the board shows that it has taken the trigger; false, with an error recorded, once
// the time limit has passed. Emulation accepts at once.
bool CTQDCard::WaitForTrigAccepted()
{
    if (m_bEmulation)
        return true;
    const uint64_t start = Now();
    WORD value = static_cast<WORD>(g_tqdStatus.Read() & 0xFF);
    for (;;) {
        // The same low byte four times in a row; the last value of a round counts as the first
        // of the next.
        for (int same = 1; same < 4 && Now() - start < kTriggerWaitNs;) {
            REALTIME_DelayUS(10);
            const WORD next = static_cast<WORD>(g_tqdStatus.Read() & 0xFF);
            same = next == value ? same + 1 : 1;
            value = next;
        }
        const WORD bank = static_cast<WORD>((value >> kAccessibleBank) & 1);
        // Either sign is enough. After a trigger of bank 0 the expected bank is 1, so a status of
        // 0x02 counts as accepted although none of the three flags is set.
        if ((value & kTriggerAccepted) != 0 || bank == m_wExpectedBank)
            return true;
        // Tested after the status has been judged, so a trigger taken in the last moment still
        // counts.
        if (Now() - start >= kTriggerWaitNs)
            break;
        REALTIME_DelayUS(10);
    }
    TRVERROR_WriteToLOGFile(
        "CTQDCard::WaitForTrigAccepted()  trigger is not accepted on the TQD card and bank has not switched \n");
    CARD7000_RECORD_ERROR(kTriggerNotAccepted);
    return false;
}
