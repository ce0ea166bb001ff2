// The engraving board: preparation, row output in two banks, stepper divider, laser pulse,
// simmer registers, pulse counters and the general outputs.
#include "Station/card7000/RXACard.h"

#include <algorithm>
#include <initializer_list>
#include <cmath>

#include "Station/card7000/EmulationTiff.h"
#include "Station/trverr32/Trverr32.h"
#include "Station/card7000/detail/BoardBits.h"
#include "Station/card7000/detail/Library.h"
#include "Station/card7000/detail/Ports.h"
#include "Station/card7000/detail/Setup.h"
#include "platform/ports/Rtime32.h"
#include "platform/ports/Trvasm32.h"
#include "platform/win32/Clock.h"
#include "platform/win32/crt.h"

using namespace card7000;

namespace {

// Engraves raster rows. GravurVorbereiten stores the job and brings the board to a defined state;
// DoOneRow then positions each row and has LoadAndPlay feed it into one of two memories and start
// it. m_wBank names the memory to load next and flips only when a row gets through. Control bits
// live in a port shadow shared by the row code, the shutter, the stepper and the error LED, so
// each change keeps the other bits. Waits succeed at once in emulation; on hardware they give up
// after a limit and the row returns 0.
constexpr WORD kIdleWord = 0x0202;
// Also used for the cylindrical part of row modes 1 and 2, where the row's own divider is put
// aside.
constexpr WORD kDividerAtPreparation = 65500;
constexpr DWORD kNoResponseFromRack = 4868;
constexpr DWORD kPllNotInRange = 2101;
constexpr DWORD kInternalError = 2001;

// Status bits.
constexpr int kRunLengthBusy = 0;
constexpr int kWriteAllowed = 1;  // WRALLO
constexpr int kBankIndicator = 2; // WRPL1
// These are bit positions. TestBit and ASM_Bit take them as they are, but WaitWhileStatus needs a
// mask: position 3 becomes 1u << 3 = 0x0008.
constexpr int kAdvanceRunning = 3; // ENVORSCH
constexpr int kZeroPulse = 4;
constexpr int kLaserPulse = 5;
constexpr int kPllInRange = 6;
constexpr int kEncoderPulse = 7;
constexpr int kBoardBusy = 10;
constexpr int kBitDataBusy = 12;

// Control bits.
constexpr int kEndOfRow = 2;
// Control bits 0 and 1 have no name: LoadAndPlay pulses the one whose number equals the bank.
constexpr int kResetRowLogic = 3;
constexpr int kStartPlaying = 4;
constexpr int kBitData = 5;
constexpr int kShutterOpen = 6;
constexpr int kNegative = 7;
constexpr int kStepperAutomatic = 8;
constexpr int kStepperDirection = 9;
constexpr int kOutputKind = 10;
constexpr int kErrorLed = 11;

// The library-wide parts of the board.
WORD g_randomIndex = 0;
// Shadow of timing register 9: SetSWShutterOpen changes bit 1 and SetSMSpeed bit 3, and each write
// has to carry the other's bit along.
WORD g_timingRegister9 = 0;

void WritePort(CIOPort& port, WORD value)
{
    port.SetValue(value);
    port.Write();
}

// A voltage of the analog outputs as its 12-bit count: 0 to 10 V, NaN as 0 V, so that a bad
// value never wraps the register into a high output.
WORD DacCount(double& volts)
{
    // The limit is written back through the reference, so SetDAC0 and SetDAC1 log the voltage that
    // really goes out: 12 V becomes 10 V with count 4095.
    if (!(volts > 0))
        volts = 0;
    if (volts > 10)
        volts = 10;
    return static_cast<WORD>(volts * 409.5);
}

// x limited to 0..0xFFFF after truncation; not a number gives 0.
WORD ClampRegister(double x)
{
    if (!(x > 0))
        return 0;
    // Tested before the cast, because converting a double that doesn't fit a WORD is undefined.
    if (x >= 65535)
        return 0xFFFF;
    return static_cast<WORD>(x);
}

// The Wait value is used as an index without a range check, so the names have to stay in the order
// of that enumeration, and a new wait needs a name here.
const char* WaitName(int which)
{
    static const char* const kNames[] = {"advance", "board idle", "zero pulse", "data path", "FIFO", "write allowed"};
    return kNames[which];
}

}  // namespace

CRXACard::CRXACard() : m_tiff(std::make_unique<CEmulationTiff>()) {}

CRXACard::~CRXACard()
{
    if (m_directionChanges != 0)
        TRVERROR_WriteToLOGFile("CARD7032 RXA SetSMDirectionCnt %ld \n", m_directionChanges);
    // The emulation file is closed (and completed) by its destructor, so that no half-written
    // file is left behind.
}

void CRXACard::ResetLibraryState()
{
    // Both values are at file scope and outlive any single CRXACard object; only this call puts
    // them back to their start.
    g_randomIndex = 0;
    g_timingRegister9 = 0;
}

WORD CRXACard::StepperDivider(DWORD outputRowLength, int steps)
{
    if (steps <= 0)
        return 0xFFFE;
    const double f = outputRowLength;
    // The mean of the dividers for steps and steps + 1, rounded. With 10000 pulses and 8 steps:
    // 1250 and 1111.1 give 1181, and 10000 / 1181 = 8.47, so eight steps fit into the revolution
    // with room to spare and a ninth does not.
    const double divider = (f / steps + f / (steps + 1) + 1) / 2;
    return divider >= 0xFFFE ? WORD{0xFFFE} : static_cast<WORD>(divider);
}

WORD CRXACard::PulseValue(double pulseParameter, double speed)
{
    // A speed of 0 (or not a number) would divide by zero: the pulse is off then.
    if (!(speed > 0) || !std::isfinite(speed))
        return 0;
    // A parameter of 0.00011 at 2 m/s gives 82.5, so 82; 0.001 at the same speed gives 750 and is
    // held at 255.
    const double value = pulseParameter / speed * 1'500'000;
    if (!(value > 0))
        return 0;
    return value >= 255 ? WORD{255} : static_cast<WORD>(value);
}

// --- registers ---------------------------------------------------------------------------

void CRXACard::Split()
{
    // Only the low 16 bits of the row length count.
    const WORD period = static_cast<WORD>(m_dwRepeatRowLength);
    if (period == 0) {
        // No row length: nothing to split (and no modulo by zero).
        m_wFirstSegment = m_wSecondSegment = 0;
        return;
    }
    // With a period of 1000, offset 300 and reference 100 give segments of 800 and 200; offset 100
    // and reference 300 give 200 and 800. When both are equal the first segment is the whole
    // period and the second is 0.
    if (m_wOffset >= m_wReference) {
        m_wSecondSegment = static_cast<WORD>((m_wOffset - m_wReference) % period);
        m_wFirstSegment = static_cast<WORD>(period - m_wSecondSegment);
    } else {
        m_wFirstSegment = static_cast<WORD>(m_wReference - m_wOffset);
        m_wSecondSegment = static_cast<WORD>(period - m_wFirstSegment);
    }
}

void CRXACard::WriteRowRegisters()
{
    // The second segment is missing here on purpose: it has one register per memory, and
    // LoadAndPlay writes the one for its bank. DoOneRow waits for the advance to end and the board
    // to be idle before it calls this.
    WritePort(g_rxaFirstSegment, m_wFirstSegment);
    WritePort(g_rxaRowLength, static_cast<WORD>(m_dwRepeatRowLength));
    WritePort(g_rxaStartOffset, static_cast<WORD>(m_wStartposY + m_wOffset));
    WritePort(g_rxaRowParameter, static_cast<WORD>(m_dwRowParameter));
    WritePort(g_rxaSpiralRate, m_wSpiralRate);
}

WORD CRXACard::NextRandomOffset()
{
    // The index moves before the read and goes from 999 back to 0. It isn't reset by
    // GravurVorbereiten, so a new engraving goes on where the last one stopped, in a newly filled
    // table.
    if (++g_randomIndex >= 1000)
        g_randomIndex = 0;
    return m_randomOffsets[g_randomIndex];
}

void CRXACard::WriteTimingRegister9()
{
    TimingUnit(13, 16);
    TimingUnit(9, g_timingRegister9);
    if (!m_bEmulation)
        REALTIME_DelayUS(10);
}

// --- waits -------------------------------------------------------------------------------

bool CRXACard::TimedOut(Wait which)
{
    TRVERROR_WriteToLOGFile("CRXACard: no answer of the board for %lu ms (%s wait)\n",
                            static_cast<DWORD>(Patience::kLimitMs), WaitName(static_cast<int>(which)));
    // Recorded only if no error is pending, so the first cause isn't covered by the time-outs that
    // follow from it.
    if (m_bRecordTimeouts)
        CARD7000_RECORD_ERROR_IF_NONE(kNoResponseFromRack);
    // The fixed false lets a wait log and fail in one return statement; LoadAndPlay returns it as
    // its 0.
    return false;
}

bool CRXACard::WaitWhileStatus(WORD mask, Wait which)
{
    if (m_bEmulation)
        return true;
    Patience patience;
    // One set bit of the mask is enough to keep waiting, so a mask of two busy bits waits until
    // both are clear.
    while ((g_rxaStatus.Read() & mask) != 0)
        if (!patience.KeepWaiting())
            return TimedOut(which);
    return true;
}

bool CRXACard::WaitA()
{
    return WaitWhileStatus(1u << kAdvanceRunning, Wait::kAdvance);
}

bool CRXACard::WaitB()
{
    if (m_bEmulation)
        return true;
    Patience patience;
    // Ends after five reads with the busy bit clear. A busy read in between doesn't restart the
    // count, and only busy reads use up the patience.
    for (int seenIdle = 0; seenIdle < 5;) {
        g_rxaStatus.Read();
        if (!g_rxaStatus.TestBit(kBoardBusy))
            ++seenIdle;
        else if (!patience.KeepWaiting())
            return TimedOut(Wait::kBoardIdle);
    }
    return true;
}

bool CRXACard::WaitZeroPulse()
{
    if (m_bEmulation)
        return true;
    // Waits for high then low twice. If the call comes in the middle of a pulse, the first pass
    // ends with the rest of that pulse and the second needs a complete new one, so at least one
    // full drum revolution goes by. Each level gets its own time limit.
    for (int pass = 0; pass < 2; ++pass) {
        for (int level : {1, 0}) {
            Patience patience(Patience::kPulse);
            while (ASM_Bit(g_rxaStatus.Read(), kZeroPulse) != level)
                if (!patience.KeepWaiting())
                    return TimedOut(Wait::kZeroPulse);
        }
    }
    return true;
}

bool CRXACard::WaitForIdle()
{
    // A time-out in here is still logged but not recorded as an error. The flag has to be set
    // again before returning, or later rows would fail without an error number.
    m_bRecordTimeouts = false;
    const bool idle = WaitA() && WaitB();
    m_bRecordTimeouts = true;
    return idle;
}

// --- power-on and preparation -----------------------------------------------------------

int CRXACard::InitPowerOn(BYTE withEco)
{
    // Writing 0 first clears what an earlier job left in the control shadow, since the pulses
    // below work on that shadow.
    WritePort(g_rxaControl, 0);
    for (int bit : {0, 1, kStartPlaying, kResetRowLogic})
        g_rxaControl.LowPulse(bit);
    g_rxaControl.HighPulse(kEndOfRow);
    WritePort(g_rxaLaserPulse, 0);
    WritePort(g_rxaData, kIdleWord);
    SetSWShutterOpen(0);
    if (withEco)
        SetEcoDutyCycle(SetupValue(kEcoSimmerMainDuty));
    TimingUnit(13, 16);
    TimingUnit(9, 0);
    if (!m_bEmulation)
        Sleep(10);
    TimingUnit(5, 1);
    TimingUnit(1, 0x4A9E);
    if (!m_bEmulation)
        Sleep(10);
    return 1;
}

int CRXACard::GravurVorbereiten(const RXAEngraveParams& params)
{
    m_wOutputKind = params.outputKind;
    m_wRowCoding = params.rowCoding;
    m_wSpiral = params.spiral;
    m_wNegative = params.negative;
    m_dwOutputRowLength = params.outputRowLength;
    m_dwRepeatRowLength = params.repeatRowLength;
    m_dPulseParameter = params.pulseParameter;
    m_dSpeed = params.speed;
    m_dwRowParameter = params.rowParameter;
    m_wStartposY = static_cast<WORD>(params.StartposY);

    m_wSpiralRate = m_wOutputKind == 1 ? 0 : 1;
    // 5 % of the revolution, used for the spiral part in row mode 1: 20010 gives 1000. Going
    // through DWORD cuts a large value to its low 16 bits in a defined way.
    m_wSpiralRateDefault = static_cast<WORD>(static_cast<DWORD>(0.05 * m_dwOutputRowLength));
    if (m_wOutputKind == 1 && m_wStartposY != 0) {
        TRVERROR_WriteToLOGFile("m_wStartposY = %d\n", static_cast<int>(m_wStartposY));
        m_wStartposY = 0;
    }
    m_wOffset = 2;
    // A position other than 0xFFFF differs from this value, so the first such row makes DoOneRow
    // split the row and load the row registers.
    m_wReference = 0xFFFF;
    m_wFirstSegment = m_wSecondSegment = 5;
    m_wStepsPerRow = 8;
    m_wStepperDivider = kDividerAtPreparation;
    m_wBank = 0;
    // Keeps the first row from calling smMove, as there is no earlier row to step away from.
    m_bFirstRow = 1;
    // With a non-zero output kind, makes the first row wait for the zero pulse.
    m_bReloadPending = 1;
    m_wRowCount = 0;

    // 10000 pulses give offsets up to 8000; from 20000 pulses on the upper limit stays at 16000.
    // Small random values are raised to 2.
    const double scale = std::min(0.8 * m_dwOutputRowLength, 16000.0);
    for (WORD& entry : m_randomOffsets) {
        const double value = static_cast<double>(crt::rand()) / crt::kRandMax * scale;
        entry = std::max<WORD>(2, static_cast<WORD>(value));
    }

    // The action.
    WritePort(g_rxaControl, 0);
    SetSWShutterOpen(0);
    for (int bit : {0, 1, kStartPlaying, kResetRowLogic})
        g_rxaControl.LowPulse(bit);
    g_rxaControl.HighPulse(kEndOfRow);
    const WORD pulse = PulseValue(m_dPulseParameter, m_dSpeed);
    // Bit 15 accompanies every pulse value except 0: 82 goes out as 0x8052, while 0 clears the
    // whole register.
    WritePort(g_rxaLaserPulse, static_cast<WORD>(pulse != 0 ? pulse | 0x8000 : 0));
    WritePort(g_rxaData, kIdleWord);
    WriteRowRegisters();

    // From here to the Write only the shadow changes, so the board gets all the mode bits in one
    // step.
    SetBitTo(g_rxaControl, kStepperAutomatic, m_wSpiral != 0);
    g_rxaControl.SetBit(kStepperDirection);
    SetBitTo(g_rxaControl, kNegative, m_wNegative != 0);
    SetBitTo(g_rxaControl, kBitData, m_wRowCoding == 0);
    SetBitTo(g_rxaControl, kOutputKind, m_wOutputKind != 0);
    for (int bit : {kResetRowLogic, kStartPlaying, 0, 1})
        g_rxaControl.SetBit(bit);
    g_rxaControl.Write();
    g_rxaControl.LowPulse(kStartPlaying);
    WritePort(g_rxaStepperDivider, kDividerAtPreparation);

    bool bankSeen = false;
    // On hardware this can take five attempts of ten seconds each, so nearly a minute may pass
    // before a failure is known.
    for (int attempt = 0; attempt < 5 && !bankSeen; ++attempt) {
        g_rxaControl.HighPulse(kEndOfRow);
        // Machine timing: ten seconds for the board to settle after each end-of-row pulse.
        if (!m_bEmulation)
            Sleep(10000);
        g_rxaControl.LowPulse(kResetRowLogic);
        g_rxaStatus.Read();
        if (g_rxaStatus.TestBit(kBankIndicator)) {
            TRVERROR_WriteToLOGFile("WRPL1_BIT wurde als 1 erkannt\n");
            bankSeen = true;
        }
    }
    m_wBank = 0;
    // Emulation succeeds here whether or not the bank indicator was seen.
    if (m_bEmulation)
        return 1;

    int result = 1;
    if (!bankSeen) {
        TRVERROR_WriteToLOGFile("WRPL1_BIT wurde als 0 erkannt\n");
        // The polling below still runs after this failure, so the log also shows whether the other
        // two status bits were right.
        result = 0;
    }
    // Both conditions have to hold in the same read. Up to 2000 reads are made with 1 ms between
    // them.
    for (int check = 1;; ++check) {
        g_rxaStatus.Read();
        const bool writeAllowed = g_rxaStatus.TestBit(kWriteAllowed) != 0;
        const bool advanceRunning = g_rxaStatus.TestBit(kAdvanceRunning) != 0;
        if (writeAllowed && !advanceRunning)
            break;
        // Logs on reads 1, 51, 101 and so on, which keeps a long wait from flooding the log.
        if (check % 50 == 1) {
            if (!writeAllowed)
                TRVERROR_WriteToLOGFile("WRALLO_BIT wurde als 0 erkannt -> retrying\n");
            if (advanceRunning)
                TRVERROR_WriteToLOGFile("ENVORSCH_BIT wurde als 1 erkannt -> retrying\n");
        }
        if (check >= 2000) {
            TRVERROR_WriteToLOGFile("2000 Retries -> immer noch nicht ok\n");
            result = 0;
            break;
        }
        Sleep(1);
    }
    return result;
}

// --- rows --------------------------------------------------------------------------------

int CRXACard::LoadAndPlay(WORD* data, int count, SmMoveCallback smMove, bool& aborted)
{
    // Returns 0 in two ways. With aborted set, the board stopped answering and DoOneRow gives up
    // at once; without it, the PLL was out of range or the stepper callback failed, and DoOneRow
    // notes the error and goes on. After an abort the bank hasn't flipped, so the next row loads
    // the same memory.
    const WORD bank = m_wBank;
    WORD firstStatus = 0;
    if (!m_bEmulation) {
        // The PLL must be in range: after a miss, three more reads decide.
        Patience patience;
        for (;;) {
            firstStatus = g_rxaStatus.Read();
            bool lost = false;
            if (!g_rxaStatus.TestBit(kPllInRange)) {
                // The first miss counts as 1, so only two more misses in a row make the loss:
                // miss, miss, miss fails, while miss, hit, miss, miss reaches only 2 and passes. A
                // loss once seen isn't taken back by a later hit.
                int misses = 1;
                for (int i = 0; i < 3; ++i) {
                    firstStatus = g_rxaStatus.Read();
                    misses = g_rxaStatus.TestBit(kPllInRange) ? 0 : misses + 1;
                    lost = lost || misses >= 3;
                }
            }
            if (lost) {
                TRVERROR_WriteToLOGFile("in LaserOneRow PLL not in range \n");
                CARD7000_RECORD_ERROR(kPllNotInRange);
                return 0;
            }
            // Tests the latest read, which after a PLL miss is the last of the three extra ones.
            if (g_rxaStatus.TestBit(kWriteAllowed))
                break;
            if (!patience.KeepWaiting()) {
                aborted = true;
                return TimedOut(Wait::kWriteAllowed);
            }
        }
    }

    const WORD second = g_rxaStatus.Read();
    const WORD third = g_rxaStatus.Read();
    int onLoadedBank = 0;
    // All three reads have to show the memory about to be loaded before this counts as a wrong
    // bank. It is logged and lights the error LED, but the row still goes out.
    for (int i = 0; i < 3; ++i) {
        g_rxaStatus.Read();
        if (!m_bEmulation && g_rxaStatus.TestBit(kBankIndicator) == bank)
            ++onLoadedBank;
    }
    if (onLoadedBank == 3) {
        TRVERROR_WriteToLOGFile("Switched to wrong memory bank 0x%x 0x%x 0x%x \n", static_cast<unsigned>(firstStatus),
                                static_cast<unsigned>(second), static_cast<unsigned>(third));
        SetErrorLED(1);
    }

    WritePort(g_rxaData, kIdleWord);
    // The data path has to be empty before the bank's control bit is pulsed and the first word
    // follows.
    if (!WaitWhileStatus(1u << kRunLengthBusy | 1u << kBitDataBusy, Wait::kDataPath)) {
        aborted = true;
        return 0;
    }
    g_rxaControl.LowPulse(bank);

    if (!m_bEmulation) {
        constexpr WORD kFifoBusy = 1u << kRunLengthBusy | 1u << kBitDataBusy;
        // Byte access reaches both run lengths of a word. The replacement changes the caller's
        // buffer, so the second pass of modes 1 and 2 finds no zeros left. Emulation skips this
        // block and leaves the buffer as it is.
        BYTE* bytes = reinterpret_cast<BYTE*>(data);
        for (int i = 0; i < count; ++i) {
            WORD word;
            if (m_wRowCoding == 0) {
                // 0x1234 goes out as 0x3412; the cast drops the bits above 16.
                word = static_cast<WORD>(data[i] << 8 | data[i] >> 8);
            } else {
                // A run of 0 would stall the board: it goes out (and stays in the row) as 2.
                for (int b = 0; b < 2; ++b)
                    if (bytes[2 * i + b] == 0)
                        bytes[2 * i + b] = 2;
                word = data[i];
            }
            if (!WaitWhileStatus(kFifoBusy, Wait::kFifo)) {
                aborted = true;
                return 0;
            }
            WritePort(g_rxaData, word);
        }
        // The loop waits before each word and not after the last, so run lengths need this final
        // wait before playing starts.
        if (m_wRowCoding != 0 && !WaitWhileStatus(kFifoBusy, Wait::kFifo)) {
            aborted = true;
            return 0;
        }
    }

    (bank == 0 ? g_rxaMemoryCounter0 : g_rxaMemoryCounter1).Read();
    g_rxaControl.LowPulse(kStartPlaying);
    WritePort(g_rxaStepperDivider, m_wStepperDivider);
    CIOPort& secondSegment = bank == 0 ? g_rxaSecondSegment0 : g_rxaSecondSegment1;
    WritePort(secondSegment, m_wSecondSegment);

    int result = 1;
    // With spiral set the board feeds the stepper itself, so neither the wait for the advance nor
    // the callback is needed.
    if (m_wSpiral == 0) {
        if (!WaitA()) {
            aborted = true;
            return 0;
        }
        // From the second row on a missing callback counts as a failed step. The row is already
        // loaded by then, so the bank still flips and only the result turns 0.
        if (!m_bFirstRow && (smMove == nullptr || smMove(m_wStepsPerRow, 1, 0) == 0)) {
            TRVERROR_WriteToLOGFile("SM Error in LaserOneRow()\n");
            result = 0;
        }
        if (m_wOutputKind != 0) {
            ++m_wRowCount;
            // Rows 3, 6, 9 and so on get a new start offset. The second segment was already
            // written for the old offset, so it has to be written again after the split.
            if (m_wRowCount % 3 == 0) {
                m_wOffset = NextRandomOffset();
                m_bReloadPending = 1;
                Split();
                WriteRowRegisters();
                WritePort(secondSegment, m_wSecondSegment);
            }
            // Set by the preparation or by a new offset. It stays set if the zero pulse never
            // comes, so the next row waits again.
            if (m_bReloadPending) {
                if (!WaitZeroPulse()) {
                    aborted = true;
                    return 0;
                }
                m_bReloadPending = 0;
            }
        }
    }
    m_bFirstRow = 0;
    g_rxaControl.HighPulse(kEndOfRow);
    m_wBank = static_cast<WORD>(1 - bank);
    return result;
}

void CRXACard::TiffRow(WORD* data, int count, int steps)
{
    // A row with 0 steps doesn't advance the head and leaves no line in the file.
    if (!m_tiff->IsOpen() || data == nullptr || steps == 0)
        return;
    if (m_wRowCoding == 0)
        m_tiff->WriteBitRow(data, count, m_dwRepeatRowLength);
    else
        m_tiff->WriteRunLengthRow(data, count);
}

int CRXACard::DoOneRow(WORD* data, int count, int rowMode, int steps, WORD position, SmMoveCallback smMove)
{
    // An unknown mode would lose the row while it passed as engraved.
    if (rowMode < 0 || rowMode > 3) {
        TRVERROR_WriteToLOGFile("Illegal Rowmode %d\n", rowMode);
        CARD7000_RECORD_ERROR(kInternalError);
        return 0;
    }
    // Mode 3 only moves the head and may come without data. A count of 0 is accepted in the other
    // modes.
    if (rowMode != 3 && (data == nullptr || count < 0)) {
        TRVERROR_WriteToLOGFile("CRXACard::DoOneRow: no row data (count %d)\n", count);
        CARD7000_RECORD_ERROR(kInternalError);
        return 0;
    }

    int result = 1;
    bool aborted = false;
    // Rows at an unchanged position skip the waits and the register load. After a change the
    // registers are written while the board is idle, and the zero pulse is awaited before the row
    // is loaded.
    if (position != m_wReference) {
        m_wReference = position;
        Split();
        if (!WaitA() || !WaitB())
            return 0;
        WriteRowRegisters();
        if (!WaitZeroPulse())
            return 0;
    }
    // Mode 3 leaves the step count and divider of the last real row in place. Zero or negative
    // steps give a step count of 0 and the divider 0xFFFE.
    if (rowMode != 3) {
        m_wStepsPerRow = steps > 0 ? static_cast<WORD>(steps) : 0;
        m_wStepperDivider = StepperDivider(m_dwOutputRowLength, steps);
    }

    switch (rowMode) {
    case 0:
        if (!LoadAndPlay(data, count, smMove, aborted)) {
            TRVERROR_WriteToLOGFile("Error in LaserOneRow(),  Rowmode=0 \n");
            result = 0;
        }
        if (aborted)
            return 0;
        // Also reached when LoadAndPlay failed without an abort, so the file keeps its line count.
        TiffRow(data, count, steps);
        break;
    case 1:
    case 2: {
        // These modes play the same data twice: first the cylindrical part with a random offset
        // and the preparation divider, then the spiral part with the row's own offset and divider.
        // Both are kept here because the first part overwrites them.
        const WORD keptOffset = m_wOffset;
        const WORD keptDivider = m_wStepperDivider;
        m_wStepperDivider = kDividerAtPreparation;
        m_wOffset = NextRandomOffset();
        Split();
        if (!WaitA() || !WaitB() || !WaitZeroPulse())
            return 0;
        WriteRowRegisters();
        if (!WaitZeroPulse())
            return 0;
        if (!LoadAndPlay(data, count, smMove, aborted)) {
            TRVERROR_WriteToLOGFile("Error in LaserOneRow() cylindrical part\n");
            result = 0;
        }
        if (aborted)
            return 0;
        // Written once, although the row is played twice.
        TiffRow(data, count, steps);

        m_wStepperDivider = keptDivider;
        const WORD keptSpiralRate = m_wSpiralRate;
        // Mode 2 uses a fixed rate, mode 1 the 5 % value from the preparation; WriteRowRegisters
        // below sends it.
        m_wSpiralRate = rowMode == 2 ? WORD{65500} : m_wSpiralRateDefault;
        m_wOffset = keptOffset;
        Split();
        if (!WaitA() || !WaitB())
            return 0;
        WriteRowRegisters();
        if (!WaitZeroPulse())
            return 0;
        if (!LoadAndPlay(data, count, smMove, aborted)) {
            TRVERROR_WriteToLOGFile("Error in LaserOneRow() spiral part\n");
            result = 0;
        }
        if (aborted)
            return 0;
        m_wSpiralRate = keptSpiralRate;
        if (!WaitA() || !WaitB())
            return 0;
        // Puts the normal spiral rate back on the board. A following mode 0 row at the same
        // position doesn't write the row registers and would otherwise run with the special rate.
        WriteRowRegisters();
        break;
    }
    case 3:
        if (!WaitA() || !WaitB())
            return 0;
        if (m_tiff->IsOpen() && data != nullptr && steps != 0)
            m_tiff->WriteAdvance(steps);
        if (m_wSpiral == 0) {
            if (smMove == nullptr || smMove(steps, 1, 0) == 0) {
                TRVERROR_WriteToLOGFile("Fail in SmMove\n");
                return 0;
            }
        } else {
            // The automatic feed has to be off while the callback moves the head. It is switched
            // on again even when the callback fails, which is why that failure only sets the
            // result instead of returning.
            g_rxaControl.ResetBit(kStepperAutomatic);
            g_rxaControl.Write();
            if (smMove == nullptr || smMove(steps, 1, 0) == 0) {
                TRVERROR_WriteToLOGFile("Error in DoOneRow during SmMove\n");
                result = 0;
            }
            g_rxaControl.SetBit(kStepperAutomatic);
            g_rxaControl.SetBit(kStepperDirection);
            g_rxaControl.Write();
        }
        break;
    }
    return result;
}

// --- emulation output --------------------------------------------------------------------

void CRXACard::OpenTIFFFiles(int rows, int pixelsPerCopy, int copies, double resX, double resY)
{
    m_tiff->Open(rows, pixelsPerCopy, copies, resX, resY);
}

int CRXACard::CloseTIFFFiles(int resetNumber)
{
    return m_tiff->Close(resetNumber);
}

// --- outputs and inputs ------------------------------------------------------------------

void CRXACard::SetSWShutterOpen(int open)
{
    // The shutter has two controls, control bit 6 and bit 1 of timing register 9, and both are
    // changed together.
    SetBitTo(g_rxaControl, kShutterOpen, open != 0);
    g_rxaControl.Write();
    if (open)
        ASM_SetBit(&g_timingRegister9, 1);
    else
        ASM_ResetBit(&g_timingRegister9, 1);
    WriteTimingRegister9();
}

void CRXACard::SetLaserpulsExplizit(int on)
{
    // Only bit 14 changes; the pulse value in the rest of the shadow stays.
    SetBitTo(g_rxaLaserPulse, 14, on != 0);
    g_rxaLaserPulse.Write();
}

void CRXACard::TurnLaserdiodeOn(int on)
{
    SetBitTo(g_rxaOKOutputs, 1, on != 0);
    g_rxaOKOutputs.Write();
    // Replaces the whole register: 0x4000 is bit 14 alone. A pulse value set by GravurVorbereiten
    // is gone after this call, whether switching on or off.
    WritePort(g_rxaLaserPulse, on ? WORD{0x4000} : WORD{0});
}

void CRXACard::SetSMDirection(int direction)
{
    ++m_directionChanges;
    SetBitTo(g_rxaControl, kStepperDirection, direction != 0);
    // In emulation the new direction stays in the shadow and goes out with the next write of the
    // control register.
    if (m_bEmulation)
        return;
    Sleep(1);
    g_rxaControl.Write();
    Sleep(1);
}

void CRXACard::SetSMAutoMan(int automatic)
{
    SetBitTo(g_rxaControl, kStepperAutomatic, automatic != 0);
    g_rxaControl.Write();
}

void CRXACard::SetSMSpeed(int fast)
{
    // Inverted: fast clears bit 3 here and in timing register 9, slow sets both.
    SetBitTo(g_rxaOKOutputs, 3, !fast);
    g_rxaOKOutputs.Write();
    if (fast)
        ASM_ResetBit(&g_timingRegister9, 3);
    else
        ASM_SetBit(&g_timingRegister9, 3);
    WriteTimingRegister9();
}

void CRXACard::OneSMStep()
{
    // The write itself makes the step; no value is set first.
    g_rxaStepStrobe.Write();
}

WORD CRXACard::GetOKOutput() const
{
    return g_rxaOKOutputs.GetValue();
}

void CRXACard::SetOKOutput(WORD value)
{
    // Replaces every output bit, including bit 1 of TurnLaserdiodeOn and bit 3 of SetSMSpeed, so a
    // caller changing one output should start from GetOKOutput.
    WritePort(g_rxaOKOutputs, value);
}

WORD CRXACard::GetFINP()
{
    return g_rxaInputs.Read();
}

int CRXACard::IsPLLInRange()
{
    g_rxaStatus.Read();
    return g_rxaStatus.TestBit(kPllInRange);
}

int CRXACard::TestEncoder()
{
    g_rxaStatus.Read();
    return g_rxaStatus.TestBit(kEncoderPulse);
}

WORD CRXACard::CountPulses(int pulseBit, bool encoder)
{
    // The loops read the port by address and leave the status shadow alone.
    const WORD address = g_rxaStatus.GetAddress();
    const char* name = encoder ? "GetEncoderPulses" : "GetIPGPulses";
    auto zeroPulse = [&] { return ASM_Bit(ASM_Hin(address), kZeroPulse) != 0; };
    auto timedOut = [&] {
        TRVERROR_WriteToLOGFile("CRXACard::%s: no answer of the board for %lu ms\n", name,
                                static_cast<DWORD>(Patience::kLimitMs));
        return WORD{0};
    };
    // Each phase of the revolution waits at most the limit.
    {
        Patience patience(Patience::kPulse);
        while (!zeroPulse())
            if (!patience.KeepWaiting())
                return timedOut();
    }
    // The encoder count starts when the zero pulse falls, so the next rise marks one revolution.
    if (encoder) {
        Patience patience(Patience::kPulse);
        while (zeroPulse())
            if (!patience.KeepWaiting())
                return timedOut();
    }
    DWORD pulses = 0;
    bool high = false;
    Patience patience(Patience::kPulse);
    for (;;) {
        // One read serves both tests, so the zero pulse and the counted pulse come from the same
        // moment.
        const WORD status = ASM_Hin(address);
        // The encoder count ends at the next zero pulse; the laser count only after 100 pulses,
        // since its count starts while the zero pulse is still high.
        if (ASM_Bit(status, kZeroPulse) && (encoder || pulses >= 100))
            break;
        // A pulse counts when it falls: the levels 0, 1, 1, 0, 1, 0 make two. One still high at
        // the end isn't counted.
        if (ASM_Bit(status, pulseBit)) {
            high = true;
        } else if (high) {
            high = false;
            ++pulses;
        }
        if (!patience.KeepWaiting())
            return timedOut();
    }
    return static_cast<WORD>(pulses);
}

WORD CRXACard::GetEncoderPulses()
{
    if (m_bEmulation)
        return 0x15B3;
    return CountPulses(kEncoderPulse, true);
}

WORD CRXACard::GetIPGPulses()
{
    if (m_bEmulation)
        return 0x1E61;
    return CountPulses(kLaserPulse, false);
}

int CRXACard::SetDAC0(double volts)
{
    const WORD count = DacCount(volts);
    TRVERROR_WriteToLOGFile("CRXACard::SetDAC0 %3.2lf V \n", volts);
    WritePort(g_rxaDAC0, count);
    return 1;
}

int CRXACard::SetDAC1(double volts)
{
    const WORD count = DacCount(volts);
    TRVERROR_WriteToLOGFile("CRXACard::SetDAC1 %3.2lf V \n", volts);
    WritePort(g_rxaDAC1, count);
    return 1;
}

void CRXACard::SetErrorLED(int on)
{
    // Only 1 lights the LED; any other value, such as 2, turns it off.
    SetBitTo(g_rxaControl, kErrorLed, on == 1);
    g_rxaControl.Write();
}

int CRXACard::SetEcoDutyCycle(double duty)
{
    constexpr double kClock = 12e6;
    const double mainFrequency = SetupValue(kEcoSimmerMainFreq);
    const double delay = SetupValue(kEcoSimmerDelay);
    const double frequency = SetupValue(kEcoSimmerFreq);
    const double simmerDuty = SetupValue(kEcoSimmerDuty);
    const double offsync = SetupValue(kEcoSimmerOffsync);

    WORD r[6];
    // Frequencies are in kHz: 100 gives 12e6 / 100000 - 1 = 119. A frequency of 0 divides to
    // infinity and is held at 0xFFFF.
    r[0] = ClampRegister(kClock / (mainFrequency * 1000) - 1);
    // The duty is a percentage of the period, subtracted from its end: 26 % of 120 clocks is 31.2,
    // so 119 becomes 87.
    r[1] = ClampRegister(r[0] - duty * 0.01 / (mainFrequency * 1000) * kClock);
    // The delay is in microseconds: 10.3 is 123.6 clocks and gives 122.
    r[2] = ClampRegister(delay * 1e-6 * kClock - 1);
    r[3] = ClampRegister(kClock / (frequency * 1000) - 1);
    r[4] = ClampRegister(r[3] - simmerDuty * 0.01 / (frequency * 1000) * kClock);
    // trunc(s123) | 4, shifted into bits 13..15: only its three low bits reach the register.
    const int sync = std::isfinite(offsync) ? static_cast<int>(std::clamp(offsync, -1e9, 1e9)) : 0;
    // The 4 ends up as bit 15, so that bit is set for every setup value: 0 gives 0x8000, 2 gives
    // 0xC000 and 3 gives 0xE000.
    r[5] = static_cast<WORD>(((static_cast<unsigned>(sync) & 7u) | 4u) << 13);
    static const char* const kLines[6] = {"Register0: %x\n", "Register1: %x\n", "Register2: %x\n",
                                          "Register3: %x\n", "Register4: %x\n", "Register5: %x\n"};
    for (int i = 0; i < 6; ++i)
        TRVERROR_WriteToLOGFile(kLines[i], static_cast<unsigned>(r[i]));
    // All six values go to the same port with no index, so only their order tells them apart.
    for (WORD value : r)
        WritePort(g_rxaSimmer, value);
    return 1;
}
