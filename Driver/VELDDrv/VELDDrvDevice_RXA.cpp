/*
 * Runs an output unit through its register ports: it serves control requests and row writes, then
 * passes each successful one down the stack. Control bits are kept in a shadow word, written whole
 * and confirmed by polling an echo register, and the polls also look for a unit reset. A reset
 * latches and makes parameter and row requests fail until a parameter request with byte 29 set
 * runs the start-up sequence; simmer parameters must then be sent again too. Each accepted
 * parameter record arms the current bank, and the next row waits until the unit has left that
 * bank. A semaphore guards the stored record, an event the run buffer.
 */
#include "Driver/VELDDrv/VELDDrvDevice_RXA.h"

#include <algorithm>
#include <cstring>
#include <thread>

#include "Driver/VELDDrv/VELDDrv.h"
#include "Driver/VELDDrv/VELDDrvProtocol.h"
#include "Driver/VELDDrv/detail/RunLengthCoder.h"
#include "Driver/VELDDrv/detail/UnitArithmetic.h"
#include "platform/kernel/Faults.h"
#include "platform/win32/ByteOrder.h"

namespace velddrv {

using namespace kernel;

namespace {

constexpr NTSTATUS kMembersNotInitialized = Status(0xC0000287);

constexpr uint32_t kEventReset = 0xE007000A;
constexpr uint32_t kEventUninitialised = 0xE007000C;
constexpr uint32_t kEventBankToggle = 0xE0070011;
constexpr uint32_t kEventOutputCompletion = 0xE0070012;
constexpr uint32_t kEventBank = 0xE0070014;
constexpr uint32_t kEventIpg = 0xE0070019;
constexpr uint32_t kEventUseEncoder = 0xE007002C;
constexpr uint32_t kEventInversion = 0xE007002D;
constexpr uint32_t kEventEncoderReady = 0xE007002E;
constexpr uint32_t kEventMemoryCounter = 0xE007002F;
constexpr uint32_t kEventWriteAllowedFlag = 0xE0070030;
constexpr uint32_t kEventArming = 0xE0070031;
constexpr uint32_t kEventShutter = 0xE0070032;
constexpr uint32_t kEventAutoAdvance = 0xE0070033;
constexpr uint32_t kEventOutputParams = 0xE0070034;
constexpr uint32_t kEventWriteAllowed = 0xE0070036;
constexpr uint32_t kEventCounterRead = 0xE0070038;
constexpr uint32_t kEventSimmer = 0xE0070040;
constexpr uint32_t kEventSemaphore = 0xE0070052;

// Port indices.
enum : int {
    // The values index kPorts, so both lists must keep the same order. REXTENDED0 stands for the
    // first of six consecutive read rows; Simmer reaches the following ones by adding to it.
    WREXPA, WRPORT, LDMC1, LDMC2, LDVH, LDRH, LDPLDH, LDSMOT, LDMRVC, STAKTE, WROKOUT, WRDA1, WRDA2, LDPLBEG, LDPV,
    EXTENDED, RDPORT, RFINP, RDID, RDBANK0, RDBANK1, SONDER, REXTENDED0
};

// Write and read ports share number pairs: the first write row and the first read row both carry
// 0x8300 and 0x0C, so the direction decides which register is meant.
constexpr OutputUnitDevice::PortRow kPorts[28] = {
    {"m_IoPortRXA_W_WREXPA", 0x8300, 0x0C},     {"m_IoPortRXA_W_WRPORT", 0x8700, 0x0D},
    {"m_IoPortRXA_W_LDMC1", 0x8B00, 0x0E},      {"m_IoPortRXA_W_LDMC2", 0x8F00, 0x0F},
    {"m_IoPortRXA_W_LDVH", 0x9300, 0x10},       {"m_IoPortRXA_W_LDRH", 0x9700, 0x11},
    {"m_IoPortRXA_W_LDPLDH", 0x9B00, 0x12},     {"m_IoPortRXA_W_LDSMOT", 0x9F00, 0x13},
    {"m_IoPortRXA_W_LDMRVC", 0xA300, 0x14},     {"m_IoPortRXA_W_STAKTE", 0xA700, 0x15},
    {"m_IoPortRXA_W_WROKOUT", 0xAB00, 0x16},    {"m_IoPortRXA_W_WRDA1", 0xAF00, 0x17},
    {"m_IoPortRXA_W_WRDA2", 0xB300, 0x18},      {"m_IoPortRXA_W_LDPLBEG", 0xB700, 0x19},
    {"m_IoPortRXA_W_LDPV", 0xBB00, 0x1A},       {"m_IoPortRXA_W_EXTENDED", 0xBF00, 0x1B},
    {"m_IoPortRXA_R_RDPORT", 0x8300, 0x0C},     {"m_IoPortRXA_R_RFINP", 0x8700, 0x0D},
    {"m_IoPortRXA_R_RDID", 0x8B00, 0x0E},       {"m_IoPortRXA_R_RDBANK0", 0x8F00, 0x0F},
    {"m_IoPortRXA_R_RDBANK1", 0x9300, 0x10},    {"m_IoPortRXA_R_SONDER", 0x9700, 0x11},
    {"m_IoPortRXA_R_EXTENDED0", 0xAB00, 0x16},  {"m_IoPortRXA_R_EXTENDED1", 0xAF00, 0x17},
    {"m_IoPortRXA_R_EXTENDED2", 0xB300, 0x18},  {"m_IoPortRXA_R_EXTENDED3", 0xB700, 0x19},
    {"m_IoPortRXA_R_EXTENDED4", 0xBB00, 0x1A},  {"m_IoPortRXA_R_EXTENDED5", 0xBF00, 0x1B},
};

// Status word bits.
constexpr uint16_t kBusy = 0x0001, kWriteAllowed = 0x0002, kBank1 = 0x0004, kOutputActive = 0x0008,
                   kSync = 0x0010, kEncoderPulse = 0x0020, kUnitReady = 0x0040, kLaserPulse = 0x0080,
                   kRepeatActive = 0x0400, kBusy2 = 0x1000;
// Echo bits that report a unit reset.
constexpr uint16_t kResetBits = 0x8000 | 0x0200 | 0x0800 | 0x1000 | 0x2000 | 0x4000;
// Control word bits.
constexpr uint16_t kCounter1 = 0x0001, kCounter2 = 0x0002, kArm = 0x0004, kWriteAck = 0x0010, kUseEncoder = 0x0020,
                   kShutter = 0x0040, kInverted = 0x0080, kAutoAdvance = 0x0100, kEngraver = 0x0400,
                   kErrorLamp = 0x0800;

// Limits in milliseconds for one wait. A method that chains several waits can take the sum of
// their limits.
constexpr int64_t kLongWaitMs = 30'000;
constexpr int64_t kWaitMs = 10'000;
constexpr int64_t kBitWaitMs = 1'000;

uint32_t U32(const uint8_t* p, uint32_t offset) { return win32::ReadLittleEndian<uint32_t>(p + offset); }
void Put32(uint8_t* p, uint32_t offset, uint32_t v) { win32::WriteLittleEndian<uint32_t>(p + offset, v); }

// The bank's memory counter enable bits: bank 1, 2 or 3 (both).
uint16_t CounterBits(uint32_t bank)
{
    // Bank 1 gives 0x0001, bank 2 gives 0x0002 and bank 3 gives 0x0003, so one call can pulse both
    // counters together.
    return static_cast<uint16_t>(((bank & 1) ? kCounter1 : 0) | ((bank & 2) ? kCounter2 : 0));
}

}  // namespace

VELDDrvDevice_RXA::VELDDrvDevice_RXA(PhysicalDevice& physical, uint32_t boardNumber, bool busInterface,
                                     RegistryKey& key)
    : OutputUnitDevice("VELDDrvDevice_RXA", physical, boardNumber, busInterface, key, kPorts, 28, nullptr, -1, false)
{
    // When the base class has failed, its status is kept and no member is set up here.
    if (!NT_SUCCESS(m_ConstructorStatus))
        return;
    // The value is zeroed before each query so that one setting's result cannot carry over into
    // the next. A query that fails leaves the member at its default.
    uint32_t value = 0;
    if (NT_SUCCESS(Key().QueryValue("InvertFastSlow", value)))
        invertFastSlow_ = (value & 1) != 0;
    value = 0;
    if (NT_SUCCESS(Key().QueryValue("EnableFastWrite", value)))
        enableFastWrite_ = (value & 1) != 0;
    value = 0;
    // The value is read as signed, so 0x80000000 and above count as not being a plotter.
    if (NT_SUCCESS(Key().QueryValue("IsPlotter", value)))
        isPlotter_ = static_cast<int32_t>(value) > 0;
    // The start word has both counter enables and the write acknowledge set, because those bits
    // rest high and are pulsed low. Without a plotter the word is 0x041B, with one 0x001B.
    control_ = static_cast<uint16_t>(0x001B | (isPlotter_ ? 0 : kEngraver));
    // Count and limit are both 1, so one thread at a time can hold the semaphore.
    semaphore_ = CreateSemaphore(1, 1, "VELDDrvDevice_RXA semaphore");
    // The event starts signalled and lets one waiter through per Set, so it works as a lock on the
    // run buffer: Write waits for it and sets it again when done.
    runEvent_ = CreateEvent(EventType::Synchronization, true, "VELDDrvDevice_RXA run buffer");
    if (!semaphore_ || !runEvent_) {
        m_ConstructorStatus = kMembersNotInitialized;
        VTraceStatus("Error VELDDrvDevice_RXA::VELDDrvDevice_RXA(constructor): Members not initialized properly!",
                     m_ConstructorStatus);
    }
}

// ---- register access ----

NTSTATUS VELDDrvDevice_RXA::TakeSemaphore()
{
    // The owner is noted only on STATUS_SUCCESS, so callers must compare with exactly that status
    // before they rely on holding the semaphore.
    const NTSTATUS status = semaphore_->Wait();
    if (status == STATUS_SUCCESS)
        semaphoreOwner_ = std::this_thread::get_id();
    return status;
}

// The owner is cleared before the release. The other way round, the next holder could already have
// entered its own id, and this line would wipe it.
void VELDDrvDevice_RXA::ReleaseSemaphore()
{
    semaphoreOwner_ = std::thread::id();
    semaphore_->Release();
}

// The spin lock covers just the copy of the shadow; the register write comes after it is released.
void VELDDrvDevice_RXA::WriteControlWord()
{
    uint16_t word;
    {
        SpinLockGuard guard(lock_);
        word = control_;
    }
    Out(WRPORT, word);
}

// Zeroing the record forces the registers to be programmed again: an accepted record has a nonzero
// first word, so NewParameters will find it changed. On a thread that does not hold the semaphore,
// such as one polling for Write, this waits until the holder lets go.
void VELDDrvDevice_RXA::ClearStoredParams()
{
    // A reset seen by a poll of the output-parameter change itself comes on the thread that holds
    // the semaphore already: waiting for it there would never end.
    if (semaphoreOwner_.load() == std::this_thread::get_id()) {
        stored_.fill(0);
        return;
    }
    TakeSemaphore();
    stored_.fill(0);
    ReleaseSemaphore();
}

// ---- internal operations ----

bool VELDDrvDevice_RXA::GetBankId(uint32_t& bank)
{
    if (!Port(RDPORT).IsInitialized()) {
        VTrace("VELDDrvDevice_RXA::GetBankId: Wrong params");
        return false;
    }
    // The result is 1 or 2, never 3. That makes 3 usable in bankState_ as a value that differs
    // from whatever bank the unit reports.
    bank = (In(RDPORT) & kBank1) ? 1 : 2;
    return true;
}

// Banks count from 1 and the registers from 0, so bank 1 is read from RDBANK0. Bank 3, which
// SetMemoryCounter takes for both, is refused here.
bool VELDDrvDevice_RXA::GetMemoryCounter(uint32_t bank, uint16_t& value)
{
    if (bank != 1 && bank != 2) {
        VTrace("VELDDrvDevice_RXA::GetMemoryCounter(): Invalid params");
        return false;
    }
    const int port = bank == 1 ? RDBANK0 : RDBANK1;
    if (!Port(port).IsInitialized())
        return false;
    value = In(port);
    return true;
}

// Reads the echo word and, if a reset bit is set, drops everything known about the unit's state.
// The echo is returned in either case so that WaitForEcho can test the same reading.
uint16_t VELDDrvDevice_RXA::CheckForHardwareReset()
{
    const uint16_t echo = In(SONDER);
    if ((echo & kResetBits) == 0)
        return echo;
    simmerValid_ = 0;
    initialised_ = 0;
    contiguous_ = 0;
    // The flag stays set after the reset bits have gone; Reinitialise is what clears it. It is set
    // before ClearStoredParams, which may have to wait, so other threads see the reset meanwhile.
    resetPending_ = 1;
    firstWrite_ = 1;
    bankState_ = 3;
    ClearStoredParams();
    LOG_ERROR(this, kEventReset, STATUS_UNSUCCESSFUL, __FILE__, __LINE__);
    return echo;
}

// True for a reset seen now or earlier, as long as the unit has not been started up again since.
bool VELDDrvDevice_RXA::IsResetPending()
{
    CheckForHardwareReset();
    return resetPending_.load() != 0;
}

// Polls the status word without a pause until done accepts a reading. The time limit is tested
// last, so at least one reading is judged however short the limit. False can mean a timeout, a
// reset or a unit that is not ready; callers cannot tell which. Nested waits need different
// timers, because Set restarts the one given.
template <class Done>
bool VELDDrvDevice_RXA::PollStatus(TimerId timer, int64_t ms, Done done)
{
    Timer& t = timers_[timer];
    t.Set(Timeout::RelativeMs(ms));
    for (;;) {
        if (IsResetPending())
            break;
        const uint16_t status = In(RDPORT);
        // A unit that is not ready ends the wait at once instead of using up the time limit.
        if ((status & kUnitReady) == 0)
            break;
        if (done(status)) {
            t.Cancel();
            return true;
        }
        if (t.Expired())
            break;
    }
    t.Cancel();
    return false;
}

// Waits until all the given bits are set in the echo, or all are clear. With bits 0x0003 and on
// true, an echo of 0x0001 is not enough.
bool VELDDrvDevice_RXA::WaitForEcho(uint16_t bits, bool on, TimerId timer, int64_t ms)
{
    Timer& t = timers_[timer];
    t.Set(Timeout::RelativeMs(ms));
    const uint16_t want = on ? bits : 0;
    for (;;) {
        const uint16_t echo = CheckForHardwareReset();
        if (resetPending_.load() != 0)
            break;
        if ((echo & bits) == want) {
            t.Cancel();
            return true;
        }
        if (t.Expired())
            break;
    }
    t.Cancel();
    return false;
}

// Changes the shadow, writes the whole word and waits for the unit to echo the bits. On failure
// the shadow keeps the change, so the next write of the control word sends it again.
bool VELDDrvDevice_RXA::SetControlBits(uint16_t bits, bool on, TimerId timer, int64_t ms, const char* operation)
{
    {
        SpinLockGuard guard(lock_);
        control_ = static_cast<uint16_t>(on ? (control_ | bits) : (control_ & ~bits));
    }
    WriteControlWord();
    if (WaitForEcho(bits, on, timer, ms))
        return true;
    VTrace(std::string("VELDDrvDevice_RXA::") + operation + (on ? "(): Cannot set Hardwarebits"
                                                                : "(): Cannot reset Hardwarebits"));
    return false;
}

// Gives one pulse on the arm bit. Each edge is confirmed by the echo before the next step, so the
// unit has seen the bit high before it goes low.
bool VELDDrvDevice_RXA::Arm()
{
    return SetControlBits(kArm, true, kTimerArm, kBitWaitMs, "Arm") &&
           SetControlBits(kArm, false, kTimerArm, kBitWaitMs, "Arm");
}

// Pulses the acknowledge bit low, since it rests high, and then waits for the status word to show
// that writing is no longer allowed. The echo alone proves just that the control bit arrived.
bool VELDDrvDevice_RXA::ClearWriteAllowed()
{
    if (!SetControlBits(kWriteAck, false, kTimerClearWriteAllowed, kWaitMs, "ClearWriteAllowed") ||
        !SetControlBits(kWriteAck, true, kTimerClearWriteAllowed, kWaitMs, "ClearWriteAllowed"))
        return false;
    return PollStatus(kTimerClearWriteAllowed, kWaitMs, [](uint16_t s) { return (s & kWriteAllowed) == 0; });
}

// The encoder must be idle before the switch and again after it, so no word is in work while the
// mode changes.
bool VELDDrvDevice_RXA::UseEncoder(bool on)
{
    return WaitForEncoderReady() && SetControlBits(kUseEncoder, on, kTimerUseEncoder, kBitWaitMs, "UseEncoder") &&
           WaitForEncoderReady();
}

bool VELDDrvDevice_RXA::SetInverted(bool on)
{
    return SetControlBits(kInverted, on, kTimerInverted, kBitWaitMs, "SetInverted");
}

bool VELDDrvDevice_RXA::SetSoftwareShutter(bool on)
{
    return SetControlBits(kShutter, on, kTimerShutter, kBitWaitMs, "SetSoftwareShutter");
}

bool VELDDrvDevice_RXA::SetAutoAdvance(bool on)
{
    return SetControlBits(kAutoAdvance, on, kTimerAutoAdvance, kBitWaitMs, "SetAutoAdvance");
}

// Zero is the one value that can be forced: the enable bits go low and high again and the counters
// must then read 0. With another value nothing is written, and the call just waits for the
// counters to reach it.
bool VELDDrvDevice_RXA::SetMemoryCounter(uint32_t bank, uint16_t value)
{
    if (bank < 1 || bank > 3) {
        VTrace("VELDDrvDevice_RXA::SetMemoryCounter(): Invalid params");
        return false;
    }
    if (value == 0) {
        const uint16_t bits = CounterBits(bank);
        if (!SetControlBits(bits, false, kTimerSetMemoryCounter, kWaitMs, "SetMemoryCounter") ||
            !SetControlBits(bits, true, kTimerSetMemoryCounter, kWaitMs, "SetMemoryCounter"))
            return false;
    }
    return WaitForMemoryCounter(bank, value);
}

bool VELDDrvDevice_RXA::WaitForMemoryCounter(uint32_t bank, uint16_t value)
{
    Timer& t = timers_[kTimerMemoryCounter];
    t.Set(Timeout::RelativeMs(kWaitMs));
    uint16_t c0 = 0, c1 = 0;
    for (;;) {
        if (IsResetPending())
            break;
        bool ok = true;
        if (bank & 1)
            ok = GetMemoryCounter(1, c0) && c0 == value;
        // The second counter is read once the first one matches, so in the trace below a Counter1
        // of 0 may mean that it was not read.
        if (ok && (bank & 2))
            ok = GetMemoryCounter(2, c1) && c1 == value;
        if (ok) {
            t.Cancel();
            return true;
        }
        if (t.Expired())
            break;
    }
    t.Cancel();
    VTrace("VELDDrvDevice_RXA::WaitForMemoryCounter(): Counter0: " + std::to_string(c0) +
           " Counter1: " + std::to_string(c1));
    return false;
}

bool VELDDrvDevice_RXA::WaitForWriteAllowed()
{
    return PollStatus(kTimerWriteAllowed, kWaitMs, [](uint16_t s) { return (s & kWriteAllowed) != 0; });
}

// Both busy bits must be clear; either one alone keeps the wait going.
bool VELDDrvDevice_RXA::WaitForEncoderReady()
{
    return PollStatus(kTimerEncoderReady, kBitWaitMs, [](uint16_t s) { return (s & (kBusy | kBusy2)) == 0; });
}

// Waits until the unit reports a bank other than oldBank. With 3, the state after a reset or
// start-up, the first good reading ends the wait; with 1 it lasts until the bank bit is clear.
bool VELDDrvDevice_RXA::WaitForBankToggled(uint32_t oldBank)
{
    if (!Port(RDPORT).IsInitialized()) {
        VTrace("VELDDrvDevice_RXA::WaitForBankToggled(): Error on GetBankId()");
        return false;
    }
    const bool ok = PollStatus(kTimerBankToggled, kWaitMs,
                               [oldBank](uint16_t s) { return ((s & kBank1) ? 1u : 2u) != oldBank; });
    if (!ok)
        VTrace("VELDDrvDevice_RXA::WaitForBankToggled(): failed!");
    return ok;
}

bool VELDDrvDevice_RXA::WaitForOutputCompleted()
{
    uint16_t before = 0;
    for (int round = 0; round < 5; ++round) {
        // A round ends at the first reading that is idle or differs from the one before.
        // PollStatus hands over readings with the ready bit set, so none equals the initial 0 and
        // the first round ends on its first reading. With 0x0048 read again and again, round two
        // waits until the word changes or 30 seconds pass.
        const bool ok = PollStatus(kTimerOutputCompleted, kLongWaitMs, [&before](uint16_t s) {
            const bool idle = (s & (kOutputActive | kRepeatActive)) == 0;
            const bool changed = s != before;
            before = s;
            return idle || changed;
        });
        if (!ok) {
            VTrace("VELDDrvDevice_RXA::WaitForOutputCompleted(): Output active!");
            return false;
        }
    }
    return true;
}

// Counts n pulses, each as a high phase followed by a low one, with up to 30 seconds for each
// phase. If the bit is already high at the start, the rest of that pulse counts as the first; n of
// 0 succeeds at once.
bool VELDDrvDevice_RXA::WaitForSync(uint32_t n)
{
    for (uint32_t i = 0; i < n; ++i) {
        if (!PollStatus(kTimerSync, kLongWaitMs, [](uint16_t s) { return (s & kSync) != 0; })) {
            VTrace("VELDDrvDevice_RXA::WaitForSync(): PLL0 impuls never set");
            return false;
        }
        if (!PollStatus(kTimerSync, kLongWaitMs, [](uint16_t s) { return (s & kSync) == 0; })) {
            VTrace("VELDDrvDevice_RXA::WaitForSync(): PLL0 impuls never reset");
            return false;
        }
    }
    return true;
}

// The 10 second limit is tested only after a failed try, and a single try may last longer than
// that. Further tries therefore follow quick failures, such as a unit that is not ready.
bool VELDDrvDevice_RXA::WaitForIPGStable()
{
    Timer& t = timers_[kTimerIpgStable];
    t.Set(Timeout::RelativeMs(kWaitMs));
    for (;;) {
        if (WaitForSync(1)) {
            t.Cancel();
            return true;
        }
        if (t.Expired())
            break;
    }
    t.Cancel();
    VTrace("VELDDrvDevice_RXA::WaitForIPGStable(): IPG not stable");
    return false;
}

// Waits in the order of the unit's own work: the armed bank is taken over, writing is allowed, the
// encoder is idle, the output has finished. The first failing step ends the sequence and is
// traced.
bool VELDDrvDevice_RXA::WaitForAllCompleted()
{
    if (!WaitForBankToggled(static_cast<uint32_t>(bankState_.load()))) {
        VTrace("VELDDrvDevice_RXA::WaitForAllCompleted(): Error on WaitForBankToggled()");
        return false;
    }
    if (!WaitForWriteAllowed()) {
        VTrace("VELDDrvDevice_RXA::WaitForAllCompleted(): Error on WaitForWriteAllowed()");
        return false;
    }
    if (!WaitForEncoderReady()) {
        VTrace("VELDDrvDevice_RXA::WaitForAllCompleted(): Error on WaitForEncoderReady()");
        return false;
    }
    if (!WaitForOutputCompleted()) {
        VTrace("VELDDrvDevice_RXA::WaitForAllCompleted(): Error on WaitForOutputCompleted()");
        return false;
    }
    return true;
}

// ---- requests ----

NTSTATUS VELDDrvDevice_RXA::DeviceControl(Request& r)
{
    // Handlers check sizes first, do this unit's part and then pass the request down, so other
    // devices in the stack can do theirs. Unknown codes go down untouched.
    switch (r.IoctlCode()) {
    case IOCTL_SET_ERROR: return SetError(r);
    case IOCTL_GET_HARDWARE_INFO: return HardwareInfo(r);
    case IOCTL_SET_DIGITAL_OUTPUT: return DigitalOutput(r);
    case IOCTL_GET_DIGITAL_INPUT: return DigitalInput(r);
    case IOCTL_SET_ANALOG_OUTPUT: return AnalogOutput(r);
    case IOCTL_SET_IPG_ENCODER_PULSES: return SetIpgRecord(r);
    case IOCTL_GET_IPG_ENCODER_PULSES:
        return MeasurePulses(r, RDPORT, PulseBits{kSync, kLaserPulse, kEncoderPulse, kUnitReady});
    case IOCTL_SET_OUTPUT_PARAMS: return OutputParams(r);
    case IOCTL_GET_OUTPUT_STATUS: return OutputStatus(r);
    case IOCTL_SET_SIMMER_PARAMS: return Simmer(r);
    case IOCTL_SET_AXIS_X_PARAMS: return AxisX(r);
    case IOCTL_SET_PULSE_EXPLICIT: return PulseExplicit(r);
    case IOCTL_SET_SHUTTER_OPEN: return Shutter(r);
    default: return PassDown(r);
    }
}

NTSTATUS VELDDrvDevice_RXA::SetError(Request& r)
{
    if (r.InputLength() > 1 || r.OutputLength() != 0)
        return FailRequest(r, STATUS_INVALID_PARAMETER, EVENT_ERROR_INVALID_ARGUMENTS, __LINE__);
    // An empty input means on; otherwise the first byte decides.
    const bool on = r.InputLength() == 0 || r.OriginalInput()[0] != 0;
    {
        SpinLockGuard guard(lock_);
        control_ = static_cast<uint16_t>(on ? (control_ | kErrorLamp) : (control_ & ~kErrorLamp));
    }
    WriteControlWord();
    r.SetInformation(0);
    return PassDown(r);
}

NTSTATUS VELDDrvDevice_RXA::HardwareInfo(Request& r)
{
    if (!CheckSizes(r, 0, sizeof(_HardwareInfo), __LINE__))
        return r.Status();
    uint8_t* out = r.SystemBuffer();
    // Just the fields set here are written. The other bytes of the shared buffer keep what they
    // held.
    Put32(out, 0, In(RDID));
    Put32(out, 16, 1);
    out[20] = 0;
    out[21] = out[22] = out[23] = 1;
    out[24] = 0;
    Put32(out, 34, 0xFFFF);
    r.SetInformation(sizeof(_HardwareInfo));
    return PassDown(r);
}

NTSTATUS VELDDrvDevice_RXA::DigitalOutput(Request& r)
{
    if (!CheckSizes(r, sizeof(_DigitalOutput), 0, __LINE__))
        return r.Status();
    const uint32_t id = U32(r.OriginalInput(), 0);
    const bool on = r.OriginalInput()[4] != 0;
    // An id outside this range is not an error: the request goes down unchanged for another
    // device. Inside it, the distance from the first id is the bit number, so the fourth output is
    // 0x0008.
    if (id >= DigitalOutputID_RXA_OKOUT1 && id <= DigitalOutputID_RXA_RELAIS4) {
        const uint16_t bit = static_cast<uint16_t>(1u << (id - DigitalOutputID_RXA_OKOUT1));
        uint16_t word;
        {
            SpinLockGuard guard(lock_);
            okShadow_ = static_cast<uint16_t>(on ? (okShadow_ | bit) : (okShadow_ & ~bit));
            word = okShadow_;
        }
        Out(WROKOUT, word);
    }
    r.SetInformation(0);
    return PassDown(r);
}

NTSTATUS VELDDrvDevice_RXA::DigitalInput(Request& r)
{
    const uint32_t n = r.OutputLength();
    if (n == 0)
        return FailRequest(r, STATUS_INVALID_PARAMETER, EVENT_ERROR_INVALID_ARGUMENTS, __LINE__);
    // Each output byte needs a four-byte id in the input, so three states take 12 bytes in and 3
    // out.
    if (!CheckSizes(r, 4 * n, n, __LINE__))
        return r.Status();
    // One reading serves all ids, so the states returned together belong to the same moment.
    const uint16_t inputs = In(RFINP);
    // The ids come from the caller's unchanged input: a unit above may already have written its
    // states over the id bytes of the shared buffer.
    const uint8_t* ids = r.OriginalInput();
    uint8_t* out = r.SystemBuffer();
    for (uint32_t j = 0; j < n; ++j) {
        const uint32_t id = U32(ids, 4 * j);
        // For ids of other devices the output byte is left alone, which keeps a state that a unit
        // above has already written.
        if (id >= DigitalInputID_RXA_FINP0 && id <= DigitalInputID_RXA_FINP7)
            out[j] = (inputs >> (id - DigitalInputID_RXA_FINP0)) & 1;
    }
    r.SetInformation(n);
    return PassDown(r);
}

NTSTATUS VELDDrvDevice_RXA::AnalogOutput(Request& r)
{
    if (!CheckSizes(r, sizeof(_AnalogOutput), 0, __LINE__))
        return r.Status();
    const uint32_t id = U32(r.OriginalInput(), 0);
    const uint32_t value = U32(r.OriginalInput(), 4);
    // This test comes before the id is looked at, so a value above 1000 is refused for other
    // devices' outputs too.
    if (value > 1000)
        return FailRequest(r, STATUS_INVALID_PARAMETER, EVENT_ERROR_INVALID_ARGUMENTS, __LINE__);
    // Scales 0 to 1000 onto 0 to 4095, rounding down: 500 gives 2047 and 1000 gives 4095. The
    // limit above keeps the product within 32 bits.
    const uint16_t raw = static_cast<uint16_t>(value * 4095 / 1000);
    if (id == AnalogOutputID_RXA_DAC0)
        Out(WRDA1, raw);
    else if (id == AnalogOutputID_RXA_DAC1)
        Out(WRDA2, raw);
    r.SetInformation(0);
    return PassDown(r);
}

NTSTATUS VELDDrvDevice_RXA::OutputStatus(Request& r)
{
    if (!CheckSizes(r, 0, sizeof(_OutputStatus), __LINE__))
        return r.Status();
    uint8_t* out = r.SystemBuffer();
    const uint16_t s = In(RDPORT);
    out[0] = initialised_.load() != 0;
    out[18] = contiguous_.load() != 0;
    out[1] = (s & kWriteAllowed) != 0;
    // These four flags are inverted: 1 means that the encoder or output is idle.
    out[2] = (s & kBusy) == 0;
    out[3] = (s & kBusy2) == 0;
    out[4] = (s & kOutputActive) == 0;
    out[5] = (s & kRepeatActive) == 0;
    uint32_t bank = 0;
    // This reads the status register a second time, so the bank may be from a slightly later
    // moment than the flags.
    if (!GetBankId(bank))
        return FailRequest(r, STATUS_UNSUCCESSFUL, kEventBank, __LINE__);
    uint16_t c0 = 0, c1 = 0;
    if (!GetMemoryCounter(1, c0) || !GetMemoryCounter(2, c1))
        return FailRequest(r, STATUS_UNSUCCESSFUL, kEventCounterRead, __LINE__);
    Put32(out, 6, bank);
    Put32(out, 10, c0);
    Put32(out, 14, c1);
    r.SetInformation(sizeof(_OutputStatus));
    return PassDown(r);
}

NTSTATUS VELDDrvDevice_RXA::Simmer(Request& r)
{
    if (!CheckSizes(r, sizeof(_SimmerParams), 0, __LINE__))
        return r.Status();
    const uint8_t* in = r.OriginalInput();
    const auto words = SimmerWords(U32(in, 0), U32(in, 4), U32(in, 8), U32(in, 12), U32(in, 16), U32(in, 20));
    if (!words)
        return FailRequest(r, STATUS_INVALID_PARAMETER, EVENT_ERROR_INVALID_ARGUMENTS, __LINE__);
    // Cleared before the first write, so after a failed try parameter records are refused until a
    // later simmer request succeeds. Values refused above leave the earlier settings valid.
    simmerValid_ = 0;
    for (int attempt = 0; attempt < 5; ++attempt) {
        for (uint16_t w : *words)
            Out(EXTENDED, w);
        // All words go to a single write port but come back from five consecutive read ports, in
        // the same order. A mismatch writes 0 and starts over, up to five attempts.
        bool same = true;
        for (int k = 0; k < 5 && same; ++k)
            same = In(REXTENDED0 + k) == (*words)[static_cast<size_t>(k)];
        if (same) {
            simmerValid_ = 1;
            r.SetInformation(0);
            return PassDown(r);
        }
        Out(EXTENDED, 0);
    }
    VTrace("VELDDrvDevice_RXA::IOCTL_SET_SIMMER_PARAMS_Handler(): Error setting simmer params!");
    return FailRequest(r, STATUS_UNSUCCESSFUL, kEventSimmer, __LINE__);
}

NTSTATUS VELDDrvDevice_RXA::AxisX(Request& r)
{
    if (!CheckSizes(r, sizeof(_AxisParams), 4, __LINE__))
        return r.Status();
    const uint8_t* in = r.OriginalInput();
    if (in[9] == 0) {
        const bool fast = in[8] != 0;
        // The output is the exclusive-or of the request and the registry setting: fast with no
        // inversion gives 1, fast with inversion gives 0.
        const NTSTATUS status = SendDigitalOutput(DigitalOutputID_RXA_OKOUT4, fast != invertFastSlow_ ? 1 : 0);
        if (!NT_SUCCESS(status))
            return FailRequest(r, status, EVENT_ERROR_CALLING_IOCTL, __LINE__);
    }
    r.SetInformation(4);
    return PassDown(r);
}

NTSTATUS VELDDrvDevice_RXA::PulseExplicit(Request& r)
{
    if (!CheckSizes(r, 1, 0, __LINE__))
        return r.Status();
    // The stored record is read, changed and written back here, so the semaphore must be held
    // against a parameter change on another thread.
    if (TakeSemaphore() != STATUS_SUCCESS)
        return FailRequest(r, STATUS_UNSUCCESSFUL, kEventSemaphore, __LINE__);
    uint16_t pulse = win32::ReadLittleEndian<uint16_t>(stored_.data() + 20);
    pulse = static_cast<uint16_t>(r.OriginalInput()[0] ? (pulse | 0x4000) : (pulse & ~0x4000));
    // The stored pulse word must match the register. With 0x4000 set it differs from what
    // NewParameters computes, which clears that bit, so the next record counts as changed and
    // programs all registers again.
    win32::WriteLittleEndian<uint32_t>(stored_.data() + 20, pulse);
    Out(LDPV, pulse);
    ReleaseSemaphore();
    r.SetInformation(0);
    return PassDown(r);
}

NTSTATUS VELDDrvDevice_RXA::Shutter(Request& r)
{
    if (!CheckSizes(r, 1, 0, __LINE__))
        return r.Status();
    const NTSTATUS status = SendDigitalOutput(DigitalOutputID_RXA_RELAIS1, r.OriginalInput()[0]);
    if (!NT_SUCCESS(status))
        return FailRequest(r, status, EVENT_ERROR_CALLING_IOCTL, __LINE__);
    r.SetInformation(0);
    return PassDown(r);
}

// Sends a digital-output request of its own instead of writing the register, so the shadow in
// DigitalOutput stays right. After success it returns 30 ms later; callers must be able to wait.
NTSTATUS VELDDrvDevice_RXA::SendDigitalOutput(uint32_t id, uint8_t state)
{
    uint8_t output[sizeof(_DigitalOutput)];
    codec::Encode(_DigitalOutput{id, state}, output);
    uint32_t returned = 0;
    const NTSTATUS status =
        CallDriverWait(this, IOCTL_SET_DIGITAL_OUTPUT, output, sizeof output, nullptr, 0, false, &returned);
    if (NT_SUCCESS(status))
        DelayExecution(Timeout::RelativeMs(30));
    return status;
}

// ---- output parameters ----

uint32_t VELDDrvDevice_RXA::Reinitialise()
{
    // Stays 0 until the last step has succeeded, so a start-up that fails anywhere leaves
    // parameters and rows refused.
    initialised_ = 0;
    outputRunning_ = 0;
    contiguous_ = 1;
    // Must be cleared before the first wait, because a pending reset makes the polls below fail at
    // once. A new reset during the sequence sets it again and ends the sequence that way.
    resetPending_ = 0;
    firstWrite_ = 1;
    bankState_ = 3;
    stored_.fill(0);  // the caller holds the unit semaphore
    // The shutter bit is cleared before anything is programmed and set again as the last step.
    if (!SetSoftwareShutter(false))
        return kEventShutter;
    if (!NT_SUCCESS(ProgramIpg(5000)))
        return EVENT_ERROR_CALLING_IOCTL;
    if (!WaitForIPGStable())
        return kEventIpg;
    if (!SetAutoAdvance(false))
        return kEventAutoAdvance;
    if (!WaitForOutputCompleted())
        return kEventOutputCompletion;
    // If the unit does not yet allow writing, a zero word and an arm pulse are sent before the
    // waits below.
    if ((In(RDPORT) & kWriteAllowed) == 0) {
        Out(WREXPA, 0);
        if (!Arm())
            return kEventArming;
    }
    // bankState_ is 3 here, so the bank part of this wait passes at its first good reading.
    if (!WaitForSync(2) || !WaitForAllCompleted())
        return kEventOutputParams;
    if (!SetAutoAdvance(true))
        return kEventAutoAdvance;
    if (!SetMemoryCounter(3, 0))
        return kEventMemoryCounter;
    if (!SetSoftwareShutter(true))
        return kEventShutter;
    initialised_ = 1;
    return 0;
}

uint32_t VELDDrvDevice_RXA::NewParameters(const uint8_t* record, uint32_t bank)
{
    uint32_t p[7];
    for (uint32_t i = 0; i < 7; ++i)
        p[i] = U32(record, 4 * i);
    // Bit 0x4000 is left to PulseExplicit; a parameter record does not set it.
    const uint16_t pulse = static_cast<uint16_t>(RxaPulseWord(p[5]) & ~0x4000);
    uint32_t stored[7];
    for (uint32_t i = 0; i < 7; ++i)
        stored[i] = U32(stored_.data(), 4 * i);
    bool changed = pulse != stored[5];
    for (uint32_t i = 0; i < 5; ++i)
        changed = changed || p[i] != stored[i];
    // stored[6] holds the advance computed last time, not the seventh word of that record.
    if (p[6] == 0 || stored[6] == 0)
        outputRunning_ = 0;
    if (changed) {
        outputRunning_ = 0;
        // The earlier output must be finished before the timing registers change under it.
        if (!WaitForAllCompleted())
            return kEventOutputParams;
        if (!NT_SUCCESS(ProgramIpg(p[0])))
            return EVENT_ERROR_CALLING_IOCTL;
        if (!WaitForSync(1))
            return kEventIpg;
        Out(LDPLDH, p[2]);
        Out(LDRH, p[3]);
        Out(LDMRVC, p[4]);
        Out(LDPLBEG, p[1]);
        Out(LDPV, pulse);
        if (!SetInverted(record[28] != 0))
            return kEventInversion;
    }
    // Integer division: 10000 by 300 gives 33. A divisor of 0 gives 0 here, as does one larger
    // than p[2].
    const uint32_t advance = p[6] == 0 ? 0 : p[2] / p[6];
    Out(LDSMOT, advance);
    if (!ClearWriteAllowed())
        return kEventWriteAllowedFlag;
    if (!SetMemoryCounter(bank, 0))
        return kEventMemoryCounter;
    // With the repeat bit clear, the first record since a restart just marks the output as
    // running. If it was already marked, the output has stopped between two records, and
    // contiguous_ stays 0 until the next start-up.
    if ((In(RDPORT) & kRepeatActive) == 0) {
        if (outputRunning_.load() == 0) {
            outputRunning_ = 1;
        } else {
            outputRunning_ = 0;
            contiguous_ = 0;
        }
    }
    uint32_t now = 0;
    // The bank was read before the waits above. If the unit has switched since then, the wrong
    // bank's counter was cleared, so nothing is armed.
    if (!GetBankId(now) || now != bank)
        return kEventBank;
    if (!Arm())
        return kEventArming;
    // Remembers the armed bank: the next row waits until the unit reports the other one, and
    // firstWrite_ makes that row clear the new bank's counter.
    bankState_ = static_cast<int32_t>(bank);
    firstWrite_ = 1;
    if (record[30] != 0) {
        outputRunning_ = 0;
        if (!WaitForOutputCompleted())
            return kEventOutputCompletion;
    }
    // Kept for comparison with the next record. Words five and six are then replaced by the values
    // sent to the registers, which is the form the comparison expects.
    std::memcpy(stored_.data(), record, stored_.size());
    Put32(stored_.data(), 20, pulse);
    Put32(stored_.data(), 24, advance);
    return 0;
}

NTSTATUS VELDDrvDevice_RXA::OutputParams(Request& r)
{
    if (!CheckSizes(r, sizeof(_OutputParams), 0, __LINE__))
        return r.Status();
    const uint8_t* in = r.OriginalInput();
    if (in[29] == 0) {
        // The checks come before anything is taken or written.
        uint32_t p[7];
        for (uint32_t i = 0; i < 7; ++i)
            p[i] = U32(in, 4 * i);
        // These five words go to 16-bit fields or are divided into one; p[0] and p[5] have their
        // own conversions and are not limited here.
        const bool small = p[1] < 65536 && p[2] < 65536 && p[3] < 65536 && p[4] < 65536 && p[6] < 65536;
        // With p[2] at 4000, p[1] at 100 and p[4] at 200 pass, while 3900 and 200 add up to 4100
        // and are refused. The sum is taken in 64 bits because it is also formed when the words
        // are too large.
        const bool ordered = p[0] != 0 && p[2] != 0 && p[3] != 0 && p[0] >= p[2] && p[2] >= p[3] &&
                             uint64_t{p[2]} >= uint64_t{p[1]} + p[4];
        if (!small || !ordered)
            return FailRequest(r, STATUS_INVALID_PARAMETER, EVENT_ERROR_INVALID_ARGUMENTS, __LINE__);
    }
    if (TakeSemaphore() != STATUS_SUCCESS)
        return FailRequest(r, STATUS_UNSUCCESSFUL, kEventSemaphore, __LINE__);
    uint32_t bank = 0;
    if (!GetBankId(bank)) {
        ReleaseSemaphore();
        return FailRequest(r, STATUS_UNSUCCESSFUL, kEventBank, __LINE__);
    }
    CheckForHardwareReset();
    uint32_t event = 0;
    // The start-up request is tested before the pending reset, since it is the way out of that
    // state.
    if (in[29] != 0) {
        event = Reinitialise();
    } else if (IsResetPending()) {
        event = kEventReset;
    } else if (initialised_.load() == 0 || simmerValid_.load() == 0) {
        VTrace("VELDDrvDevice_RXA::IOCTL_SET_OUTPUT_PARAMS_Handler(): Error outputparameters uninitialized!");
        event = kEventUninitialised;
    } else {
        event = NewParameters(in, bank);
    }
    // Released before the request is completed or passed down, so the semaphore is not held while
    // lower devices work.
    ReleaseSemaphore();
    if (event != 0)
        return FailRequest(r, STATUS_UNSUCCESSFUL, event, __LINE__);
    r.SetInformation(0);
    return PassDown(r);
}

// ---- rows ----

NTSTATUS VELDDrvDevice_RXA::Write(Request& r)
{
    const uint32_t length = r.WriteLength();
    if (length == 0)
        return PassDown(r);
    // A row consists of whole 16-bit words, so an odd length is refused.
    if (!r.HasUserBuffer() || (length & 1) != 0)
        return FailRequest(r, STATUS_INVALID_PARAMETER, EVENT_ERROR_INVALID_ARGUMENTS, __LINE__);
    if (IsResetPending())
        return FailRequest(r, STATUS_UNSUCCESSFUL, kEventReset, __LINE__);
    if (initialised_.load() == 0) {
        VTrace("VELDDrvDevice_RXA::Write(): Error outputparameters uninitialized!");
        return FailRequest(r, STATUS_UNSUCCESSFUL, kEventUninitialised, __LINE__);
    }
    const auto* bytes = static_cast<const uint8_t*>(r.MapUserBuffer());
    if (!bytes)
        return FailRequest(r, STATUS_UNSUCCESSFUL, EVENT_ERROR_ALLOCATING_MEMORY, __LINE__);
    const uint32_t count = length / 2;
    std::vector<uint16_t> row(count);
    for (uint32_t i = 0; i < count; ++i)
        row[i] = win32::ReadLittleEndian<uint16_t>(bytes + 2 * i);

    // The row is coded into the run buffer and sent from there: the request's words stay as they
    // came, whatever the coding gives.
    bool raw = true;
    bool holdsRunBuffer = false;
    if (enableFastWrite_) {
        // From here each way out must set the event again, or the next row would wait forever. It
        // is held for a raw row too, as the coding has already used the buffer.
        runEvent_->Wait();
        holdsRunBuffer = true;
        const size_t needed = size_t{count} * 2 + 2;
        if (runBuffer_.capacity() < needed) {
            // The buffer grows geometrically; an allocation that fails leaves it as it was.
            if (FaultFires(Fault::PoolAllocation)) {
                runEvent_->Set();
                return FailRequest(r, STATUS_INSUFFICIENT_RESOURCES, EVENT_ERROR_ALLOCATING_MEMORY, __LINE__);
            }
            // For 100 words 202 bytes are needed: a capacity of 150 grows to 300, one of 90 to
            // 202.
            runBuffer_.reserve(std::max(needed, runBuffer_.capacity() * 2));
        }
        raw = !CodeRow(row.data(), row.size(), runBuffer_);
    }
    // A coded row counts in pairs of bytes, each pair making one bus word.
    const uint32_t sent = raw ? count : static_cast<uint32_t>(runBuffer_.size() / 2);
    auto release = [&] {
        if (holdsRunBuffer)
            runEvent_->Set();
    };
    // Gives the buffer back, reports the event and completes the request with its own information
    // value, which FailRequest does not take.
    auto fail = [&](uint32_t event, uint32_t information, int line) {
        release();
        FailRequest(r, STATUS_UNSUCCESSFUL, event, line);
        return r.Complete(STATUS_UNSUCCESSFUL, information);
    };
    if (!WaitForWriteAllowed())
        return fail(kEventWriteAllowed, 0, __LINE__);
    // The row belongs in the bank that was not armed last; before the switch it would reach the
    // wrong one.
    if (!WaitForBankToggled(static_cast<uint32_t>(bankState_.load())))
        return fail(kEventBankToggle, 0, __LINE__);
    // The exchange lets just one row after each arming clear the counter; later rows add to the
    // same bank.
    if (firstWrite_.exchange(0) != 0) {
        uint32_t bank = 0;
        if (!GetBankId(bank))
            return fail(kEventBank, 0, __LINE__);
        if (!SetMemoryCounter(bank, 0))
            return fail(kEventMemoryCounter, 1, __LINE__);
    }
    // Raw words go through the unit's encoder, and rows that are already coded bypass it.
    if (!UseEncoder(raw))
        return fail(kEventUseEncoder, 0, __LINE__);
    // Takes one turn more than there are words. For three words, turns 0 to 2 write and turn 3
    // waits for the last to be taken, then ends a coded row with its end word. On failure 2 * i is
    // twice the number of bus words written.
    for (uint32_t i = 0; i <= sent; ++i) {
        if (!WaitForEncoderReady())
            return fail(kEventEncoderReady, 2 * i, __LINE__);
        if (i == sent) {
            if (!raw)
                Out(WREXPA, kCodedRowEnd);
        } else if (raw) {
            Out(WREXPA, row[i]);
        } else {
            Out(WREXPA, CodedBusWord(runBuffer_[2 * i], runBuffer_[2 * i + 1]));
        }
    }
    release();
    // Reports the caller's full byte count, even when the coded row sent fewer words.
    r.SetInformation(length);
    return PassDown(r);
}

}  // namespace velddrv
