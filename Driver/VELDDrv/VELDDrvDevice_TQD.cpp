/*
 * Drives an output unit with two memory banks: one bank is filled by write requests while the unit
 * puts out the other. A set-up request (output parameters with byte 29 set) resets the unit and
 * clears both banks. After that, writes fill a bank, and each further parameter request programs
 * the registers that changed and triggers the filled bank. Outside trim mode the OKS parameters
 * must be set before the first trigger. written_ and bankState_ carry the fill position and the
 * last triggered bank between the two paths. Almost every status read can find the unit reset and
 * then drops the set-up state. Handlers that succeed pass the request down.
 */
#include "Driver/VELDDrv/VELDDrvDevice_TQD.h"

#include <algorithm>
#include <cstring>

#include "Driver/VELDDrv/VELDDrv.h"
#include "Driver/VELDDrv/VELDDrvProtocol.h"
#include "Driver/VELDDrv/detail/UnitArithmetic.h"
#include "platform/kernel/Faults.h"
#include "platform/win32/ByteOrder.h"

namespace velddrv {

using namespace kernel;

namespace {

constexpr NTSTATUS kMembersNotInitialized = Status(0xC0000287);

// The top two bits of each code are the severity. 0xE... is an error, while 0xA... for the
// checksum is a warning, logged although the write itself succeeds.
constexpr uint32_t kEventReset = 0xE007000A;
constexpr uint32_t kEventUninitialised = 0xE007000C;
constexpr uint32_t kEventOksMode = 0xE007000F;
constexpr uint32_t kEventBankToggle = 0xE0070011;
constexpr uint32_t kEventOutputFinished = 0xE0070012;
constexpr uint32_t kEventClearMemory = 0xE0070013;
constexpr uint32_t kEventBank = 0xE0070014;
constexpr uint32_t kEventIpg = 0xE0070019;
constexpr uint32_t kEventArming = 0xE0070031;
constexpr uint32_t kEventOutputParams = 0xE0070034;
constexpr uint32_t kEventResetFailed = 0xE0070041;
constexpr uint32_t kEventSemaphore = 0xE0070052;
constexpr uint32_t kEventAdvance = 0xE0070059;
constexpr uint32_t kEventMemoryTest = 0xE007005D;
constexpr uint32_t kEventChecksum = 0xA007005F;

// The values are the row indexes of kPorts, so both lists must keep the same order.
enum : int {
    RAM_WR, SYNC_WR, TRIGGER, SM_WR, PH_LB_WR, PH_HB_WR, PH_HB2_WR, H_SM_WR, RAM_RD, STATUS_RD, SYNC_RD, SM_RD,
    SEKTOR_POS, OD_LW_RD, OD_MW_RD, OD_HW_RD
};

// A write and a read register can share one address pair, as RAM_WR and RAM_RD do at 0xA300 and
// 0x1C; the direction of the access tells them apart.
constexpr OutputUnitDevice::PortRow kPorts[16] = {
    {"m_IoPortTQD_W_RAM_WR", 0xA300, 0x1C},     {"m_IoPortTQD_W_SYNC_WR", 0xAB00, 0x1E},
    {"m_IoPortTQD_W_TRIGGER", 0xAF00, 0x1F},    {"m_IoPortTQD_W_SM_WR", 0xB300, 0x20},
    {"m_IoPortTQD_W_PH_LB_WR", 0xB700, 0x21},   {"m_IoPortTQD_W_PH_HB_WR", 0xBB00, 0x22},
    {"m_IoPortTQD_W_PH_HB2_WR", 0xA700, 0x1D},  {"m_IoPortTQD_W_H_SM_WR", 0xBF00, 0x23},
    {"m_IoPortTQD_R_RAM_RD", 0xA300, 0x1C},     {"m_IoPortTQD_R_STATUS_RD", 0xA700, 0x1D},
    {"m_IoPortTQD_R_SYNC_RD", 0xAB00, 0x1E},    {"m_IoPortTQD_R_SM_RD", 0xB300, 0x20},
    {"m_IoPortTQD_R_SEKTOR_POS", 0xAF00, 0x1F}, {"m_IoPortTQD_R_OD_LW_RD", 0xB700, 0x21},
    {"m_IoPortTQD_R_OD_MW_RD", 0xBB00, 0x22},   {"m_IoPortTQD_R_OD_HW_RD", 0xBF00, 0x23},
};
// The start order: SEKTOR_POS right after TRIGGER.
constexpr int kStartOrder[16] = {RAM_WR,   SYNC_WR,   TRIGGER, SEKTOR_POS, SM_WR,    PH_LB_WR, PH_HB_WR, PH_HB2_WR,
                                 H_SM_WR,  RAM_RD,    STATUS_RD, SYNC_RD,  SM_RD,    OD_LW_RD, OD_MW_RD, OD_HW_RD};

// Status word bits.
constexpr uint16_t kResetBit = 0x0001, kBank2 = 0x0002, kOutputActive = 0x001C, kTriggerAccepted = 0x00E0,
                   kSync = 0x0100, kLaserPulse = 0x0200, kEncoderPulse = 0x0800, kUnitReady = 0x1000;
// Trigger register codes.
constexpr uint16_t kIdle = 0, kResetCode = 3, kSwitchBank = 6, kReadBack = 9;
// Indexed by the mode given to Trigger(). Modes 1 to 4 are written from here; mode 0 takes the
// read-back branch instead.
constexpr uint16_t kTriggerCodes[5] = {9, 5, 10, 12, 13};

constexpr int64_t kWaitMs = 5'000;
constexpr int64_t kReadBackMs = 1'000;
constexpr int64_t kSyncMs = 30'000;
constexpr int64_t kOksPauseMs = 10;
constexpr uint16_t kMemoryTestPattern = 0xAF50;

uint32_t U32(const uint8_t* p, uint32_t offset) { return win32::ReadLittleEndian<uint32_t>(p + offset); }
void Put32(uint8_t* p, uint32_t offset, uint32_t v) { win32::WriteLittleEndian<uint32_t>(p + offset, v); }

// Only bit 0 counts: 1 and 3 read as true, 2 as false. A value that cannot be read is false.
bool RegistryFlag(RegistryKey& key, const char* name)
{
    uint32_t value = 0;
    return NT_SUCCESS(key.QueryValue(name, value)) && (value & 1) != 0;
}

}  // namespace

// EnableFastWrite is read in the initialiser list because the base constructor needs it. The other
// flags are read only once the base has succeeded.
VELDDrvDevice_TQD::VELDDrvDevice_TQD(PhysicalDevice& physical, uint32_t boardNumber, bool busInterface,
                                     RegistryKey& key)
    : OutputUnitDevice("VELDDrvDevice_TQD", physical, boardNumber, busInterface, key, kPorts, 16, kStartOrder, RAM_WR,
                       RegistryFlag(key, "EnableFastWrite"))
{
    if (!NT_SUCCESS(m_ConstructorStatus))
        return;
    enableInterrupt_ = RegistryFlag(key, "EnableInterrupt");
    enableTrimMode_ = RegistryFlag(key, "EnableTrimMode");
    enableMemoryTest_ = RegistryFlag(key, "EnableMemoryTest");
    // Created signalled and auto-resetting, so Wait() takes it like a lock and Set() gives it
    // back. Write() and ReadBack() guard copy_ this way.
    copyEvent_ = CreateEvent(EventType::Synchronization, true, "VELDDrvDevice_TQD memory-test copy");
    if (!copyEvent_) {
        m_ConstructorStatus = kMembersNotInitialized;
        VTraceStatus("Error VELDDrvDevice_TQD::VELDDrvDevice_TQD(constructor): Members not initialized properly!",
                     m_ConstructorStatus);
    }
}

// ---- register access ----

uint32_t VELDDrvDevice_TQD::Capacity() { return memoryMode_.load() != 0 || IsTrimMode() ? 0x1FFFFE : 0xFFFFE; }

// ---- internal operations ----

uint16_t VELDDrvDevice_TQD::ReadStatus()
{
    uint16_t status;
    {
        // Retried until the mutex is held. Reset() keeps the same mutex through its whole
        // sequence, so a poll on another thread does not mistake an intended reset for an
        // unexpected one.
        while (statusMutex_.Wait() != STATUS_SUCCESS) {
        }
        status = In(STATUS_RD);
        statusMutex_.Release();
    }
    if ((status & kResetBit) == 0)
        return status;
    // The reset bit was not expected here, so the set-up state is dropped: output parameters are
    // refused until the unit has been reinitialised. bankState_ 3 matches neither bank.
    // resetPending_ is a latch and stays set after the bit has gone, until Reset() succeeds or
    // Reinitialise() starts.
    resetPending_ = 1;
    initialised_ = 0;
    oksSet_ = 0;
    bankState_ = 3;
    // A zero timeout, because OutputParams() holds this mutex through waits of many seconds and a
    // status poll must not queue behind it. If the mutex is not free, the stored record is left as
    // it is.
    if (outputMutex_.Wait(Timeout::Relative100ns(0)) == STATUS_SUCCESS) {
        stored_.fill(0);
        outputMutex_.Release();
    }
    // Signals the event that WaitFor() may be waiting on, so that it polls again and finds
    // resetPending_ set.
    Port(TRIGGER).SetInterruptEvent();
    Out(H_SM_WR, 0);
    LOG_ERROR(this, kEventReset, STATUS_UNSUCCESSFUL, __FILE__, __LINE__);
    return status;
}

// Reads the register afresh, as the three helpers below do. Two calls in a row may therefore see
// different states, and each can run the reset clean-up.
uint32_t VELDDrvDevice_TQD::GetBankId() { return (ReadStatus() & kBank2) ? 2 : 1; }

bool VELDDrvDevice_TQD::IsTriggerAccepted() { return (ReadStatus() & kTriggerAccepted) != 0; }

bool VELDDrvDevice_TQD::IsOutputActive() { return (ReadStatus() & kOutputActive) != 0; }

// The read is made for its side effect on the latch. The answer can be true although the reset bit
// itself has already cleared.
bool VELDDrvDevice_TQD::IsResetPending()
{
    ReadStatus();
    return resetPending_.load() != 0;
}

// Needs both the registry flag and a variant that Create() found capable of trimming.
bool VELDDrvDevice_TQD::IsTrimMode()
{
    ReadStatus();
    return enableTrimMode_ && trimCapable_.load() != 0;
}

// Writes the reset code, waits for the reset bit to appear, writes idle and waits for the bit to
// clear. On success the unit is in bank 1, which SetMemory(), TestMemory() and Trigger() build on.
// Each wait may last 5 s, during which other status reads block on statusMutex_. initialised_,
// stored_ and bankState_ are left alone, so callers that need them cleared do it themselves.
bool VELDDrvDevice_TQD::Reset()
{
    if (statusMutex_.Wait() != STATUS_SUCCESS) {
        VTrace("Error VELDDrvDevice_TQD::Reset(): Error taking semaphore");
        return false;
    }
    // The status is read directly here: the unit's reset bit is expected now.
    auto poll = [this](bool set) {
        Timer& t = timers_[kTimerReset];
        t.Set(Timeout::RelativeMs(kWaitMs));
        for (;;) {
            if (((In(STATUS_RD) & kResetBit) != 0) == set) {
                t.Cancel();
                return true;
            }
            if (t.Expired())
                return false;
        }
    };
    bool ok = true;
    Out(TRIGGER, kResetCode);
    if (!poll(true)) {
        VTrace("Error: VELDDrvDevice_TQD::Reset(): Reset bit not recognized!");
        ok = false;
    }
    // Written even when the reset bit never came, so that the reset code does not stay in the
    // register.
    Out(TRIGGER, kIdle);
    if (ok && !poll(false)) {
        VTrace("Error: VELDDrvDevice_TQD::Reset(): Reset bit not cleared!");
        ok = false;
    }
    if (ok && (In(STATUS_RD) & kBank2) != 0) {
        VTrace("Error: VELDDrvDevice_TQD::Reset(): Wrong bank after reset!");
        ok = false;
    }
    // A failed reset counts as pending, which also ends the polls in WaitFor().
    resetPending_ = ok ? 0 : 1;
    Port(TRIGGER).SetInterruptEvent();
    Out(H_SM_WR, 0);
    statusMutex_.Release();
    return ok;
}

// Accepts 0 to 8191, the range of the 13-bit read-back mask; a larger value could never compare
// equal. 0 is replaced by 8191, and that replacement is what storedFactor_ keeps for AxisX(). The
// factor is stored before the unit confirms it, and the read-back may take up to 1 s.
bool VELDDrvDevice_TQD::SetSMFactor(uint32_t factor)
{
    if (factor >= 8192) {
        VTrace("Error VELDDrvDevice_TQD::SetSMFactor(): Invalid SM Factor");
        return false;
    }
    if (factor == 0)
        factor = 0x1FFF;
    storedFactor_ = static_cast<int32_t>(factor);
    Out(SM_WR, factor);
    Out(H_SM_WR, 0);
    Timer& t = timers_[kTimerSmFactor];
    t.Set(Timeout::RelativeMs(kReadBackMs));
    while ((In(SM_RD) & 0x1FFF) != factor)
        if (t.Expired())
            return false;
    t.Cancel();
    return true;
}

// The sector is one byte, 0 to 255, and counts as set only when the unit reads it back within 1 s.
bool VELDDrvDevice_TQD::SetSyncDelaySector(uint32_t sector)
{
    if (sector >= 256) {
        VTrace("Error VELDDrvDevice_TQD::SetSyncDelaySector(): Invalid Syncdelay sector");
        return false;
    }
    Out(SYNC_WR, sector);
    Timer& t = timers_[kTimerSyncSector];
    t.Set(Timeout::RelativeMs(kReadBackMs));
    while ((In(SYNC_RD) & 0xFF) != sector)
        if (t.Expired())
            return false;
    t.Cancel();
    return true;
}

// Polls the status until done accepts it. If interrupts are enabled and wanted, the first miss
// waits up to 5 s for the interrupt event; the timer then restarts, so polling still gets its full
// 5 s and the whole wait may last about 10 s. done is tested before the failure conditions, so a
// matching status succeeds even with a reset pending. needsReady also ends the wait when the unit
// drops its ready bit.
template <class Done>
bool VELDDrvDevice_TQD::WaitFor(TimerId timer, bool useInterrupt, bool needsReady, Done done)
{
    CSmartPort& trigger = Port(TRIGGER);
    // Cleared before the first status read: an interrupt that arrives between that read and the
    // wait below is then not lost.
    trigger.ClearInterruptEvent();
    Timer& t = timers_[timer];
    t.Set(Timeout::RelativeMs(kWaitMs));
    bool interruptWaited = false;
    for (;;) {
        const uint16_t status = ReadStatus();
        if (done(status)) {
            t.Cancel();
            return true;
        }
        if (useInterrupt && enableInterrupt_ && !interruptWaited) {
            interruptWaited = true;
            trigger.WaitForInterrupt(Timeout::RelativeMs(kWaitMs));
            t.Set(Timeout::RelativeMs(kWaitMs));
            continue;
        }
        if (t.Expired() || resetPending_.load() != 0 || (needsReady && (status & kUnitReady) == 0))
            break;
    }
    t.Cancel();
    return false;
}

// bank is the bank to leave, not the one to reach. With 3, the value of bankState_ after a reset,
// neither bank matches and the first poll succeeds at once.
bool VELDDrvDevice_TQD::WaitForBankToggled(uint32_t bank, bool useInterrupt)
{
    return WaitFor(kTimerBankToggled, useInterrupt, false,
                   [bank](uint16_t s) { return ((s & kBank2) ? 2u : 1u) != bank; });
}

bool VELDDrvDevice_TQD::WaitForTriggerDone(bool useInterrupt)
{
    return WaitFor(kTimerTriggerDone, useInterrupt, true, [](uint16_t s) { return (s & kTriggerAccepted) == 0; });
}

// Stricter than WaitForTriggerDone(): an accepted trigger may still start an output, so both
// groups of bits must be clear.
bool VELDDrvDevice_TQD::WaitForOutputFinished(bool useInterrupt)
{
    return WaitFor(kTimerOutputFinished, useInterrupt, true,
                   [](uint16_t s) { return (s & (kOutputActive | kTriggerAccepted)) == 0; });
}

// A short trigger can be accepted and finished between two polls. A bank that differs from the one
// before the trigger therefore counts as acceptance too.
bool VELDDrvDevice_TQD::WaitForTriggerAccepted(uint32_t bank)
{
    return WaitFor(kTimerTriggerAccepted, false, true, [bank](uint16_t s) {
        return (s & kTriggerAccepted) != 0 || ((s & kBank2) ? 2u : 1u) != bank;
    });
}

// Waits for one whole sync pulse, first set and then clear. Each edge has its own 30 s, so the
// call may last a minute; a pending reset or a unit that is not ready ends it early.
bool VELDDrvDevice_TQD::WaitForSync()
{
    auto poll = [this](bool set) {
        Timer& t = timers_[kTimerSync];
        t.Set(Timeout::RelativeMs(kSyncMs));
        for (;;) {
            if (IsResetPending())
                return false;
            const uint16_t s = ReadStatus();
            if ((s & kUnitReady) == 0)
                return false;
            if (((s & kSync) != 0) == set) {
                t.Cancel();
                return true;
            }
            if (t.Expired())
                return false;
        }
    };
    if (!poll(true)) {
        VTrace("Error VELDDrvDevice_TQD::WaitForSync(): PLL0 impuls never set");
        return false;
    }
    if (!poll(false)) {
        VTrace("Error VELDDrvDevice_TQD::WaitForSync(): PLL0 impuls never reset");
        return false;
    }
    return true;
}

// Compares the written_ words of the selected bank with copy_ and stops at the first difference.
// The caller must have selected the bank and written the read-back code. Having written nothing is
// a failure. Every path runs down to the Set() at the end, since returning earlier would leave the
// copy locked for the next Write().
bool VELDDrvDevice_TQD::ReadBack(uint32_t bank)
{
    copyEvent_->Wait();
    const uint32_t n = static_cast<uint32_t>(written_.load());
    bool ok = true;
    if (n == 0 || copy_.empty()) {
        VTrace("Error VELDDrvDevice_TQD::Trigger(): No data written!");
        ok = false;
    }
    for (uint32_t i = 0; ok && i < n; ++i) {
        if (i >= copy_.size()) {
            VTrace("Error VELDDrvDevice_TQD::Trigger(): Read Bank failed. Read data out of scope of write data. "
                   "Counter: " + std::to_string(i));
            ok = false;
            break;
        }
        const uint16_t read = In(RAM_RD);
        if (read != copy_[i]) {
            VTrace("Error VELDDrvDevice_TQD::Trigger(): Read Bank failed. Bank: " + std::to_string(bank) +
                   " Counter: " + std::to_string(i) + ", Data written: " + std::to_string(copy_[i]) +
                   ", Data read: " + std::to_string(read));
            ok = false;
        }
    }
    copyEvent_->Set();
    return ok;
}

// Starts the output of the filled bank, or in mode 0 verifies it. Refused while an earlier trigger
// is still accepted. NewParameters() picks the mode: 1 for sector 0, 2 for an unchanged and 3 for
// a changed sector, 4 for trim mode, 0 for the memory test.
bool VELDDrvDevice_TQD::Trigger(uint32_t mode)
{
    if (mode > 4) {
        VTrace("Error VELDDrvDevice_TQD::Trigger(): Invalid Triggermode: " + std::to_string(mode));
        return false;
    }
    if (IsTriggerAccepted()) {
        VTrace("Error VELDDrvDevice_TQD::Trigger(): Trigger must not be accepted!");
        return false;
    }
    // Taken before anything is written: the acceptance check compares against it, and the
    // read-back branch needs it after its resets have moved the unit to bank 1.
    const uint32_t bank = GetBankId();
    bool ok = true;
    if (mode != 0) {
        Out(TRIGGER, kTriggerCodes[mode]);
        ok = WaitForTriggerAccepted(bank);
        Out(TRIGGER, kIdle);
    } else {
        // Read back instead of output: the written bank is compared with the memory-test copy,
        // and the unit ends in the other bank, as after a real trigger.
        ok = Reset();
        // The reset left the unit in bank 1, so bank 2 has to be switched to before it can be
        // read.
        if (ok && bank == 2) {
            Out(TRIGGER, kSwitchBank);
            ok = WaitForBankToggled(1, enableInterrupt_);
            Out(TRIGGER, kIdle);
        }
        if (ok) {
            Out(TRIGGER, kReadBack);
            ok = ReadBack(bank);
            Out(TRIGGER, kIdle);
        }
        // Runs even after a failed comparison. The result is kept apart so that && cannot skip the
        // reset.
        const bool reset = Reset();
        ok = ok && reset;
        // If bank 1 was checked, the unit is switched on to bank 2; if bank 2 was checked, the
        // reset has already put it in bank 1.
        if (ok && bank == 1) {
            Out(TRIGGER, kSwitchBank);
            ok = WaitForBankToggled(1, enableInterrupt_);
            Out(TRIGGER, kIdle);
        }
    }
    Out(TRIGGER, kIdle);
    return ok;
}

// Fills both banks with one value: bank 1 after a reset, then bank 2 after a switch. The closing
// reset returns the unit to bank 1.
bool VELDDrvDevice_TQD::SetMemory(uint16_t value)
{
    // Capacity() is in bytes and the register takes words: 0xFFFFE bytes are 524,287 words, and
    // the large size of 0x1FFFFE bytes is 1,048,575.
    const uint32_t words = Capacity() / 2;
    if (!Reset()) {
        VTrace("VELDDrvDevice_TQD::SetMemory(): Cannot reset");
        return false;
    }
    if (GetBankId() != 1) {
        VTrace("Error: VELDDrvDevice_TQD::SetMemory(): Wrong BankId");
        return false;
    }
    Out(RAM_WR, value, words);
    Out(TRIGGER, kSwitchBank);
    const bool toggled = WaitForBankToggled(1, enableInterrupt_);
    Out(TRIGGER, kIdle);
    if (!toggled) {
        VTrace("Error: VELDDrvDevice_TQD::SetMemory(): WaitForBankToggled()");
        return false;
    }
    Out(RAM_WR, value, words);
    if (!Reset()) {
        VTrace("Error: VELDDrvDevice_TQD::SetMemory(): Cannot reset()");
        return false;
    }
    if (GetBankId() != 1) {
        VTrace("Error: VELDDrvDevice_TQD::SetMemory(): Wrong BankId()");
        return false;
    }
    return true;
}

// Reads the whole of the currently selected bank and stops at the first wrong word. The loop is
// left by break, not return, so that the trigger register goes back to idle.
bool VELDDrvDevice_TQD::CompareBank(uint16_t pattern, const char* which)
{
    const uint32_t words = Capacity() / 2;
    Out(TRIGGER, kReadBack);
    bool ok = true;
    for (uint32_t i = 0; i < words; ++i) {
        const uint16_t read = In(RAM_RD);
        if (read != pattern) {
            VTrace(std::string("Error VELDDrvDevice_TQD::TestMemory(): Read Bank ") + which +
                   " failed. Counter: " + std::to_string(i) + ", Data written: " + std::to_string(pattern) +
                   ", Data read: " + std::to_string(read));
            ok = false;
            break;
        }
    }
    Out(TRIGGER, kIdle);
    return ok;
}

// Overwrites both banks with the pattern, so it must run before any data is loaded; Reinitialise()
// clears the memory afterwards. SetMemory() ends in bank 1, which is why bank A is compared first
// without a switch.
bool VELDDrvDevice_TQD::TestMemory(uint16_t pattern)
{
    if (!SetMemory(pattern)) {
        VTrace("Error VELDDrvDevice_TQD::TestMemory(): Cannot set memory");
        return false;
    }
    if (!CompareBank(pattern, "A"))
        return false;
    if (!Reset()) {
        VTrace("Error VELDDrvDevice_TQD::TestMemory(): Cannot reset TQD");
        return false;
    }
    bool ok = GetBankId() == 1;
    if (ok) {
        Out(TRIGGER, kSwitchBank);
        ok = WaitForBankToggled(1, enableInterrupt_);
        Out(TRIGGER, kIdle);
    }
    if (!ok) {
        VTrace("Error VELDDrvDevice_TQD::TestMemory(): Cannot switch to Bank B");
        return false;
    }
    ok = CompareBank(pattern, "B");
    // Reset() stands first so that it runs even when bank B failed.
    return Reset() && ok;
}

// ---- requests ----

NTSTATUS VELDDrvDevice_TQD::Create(Request& r)
{
    // The top three status bits give the variant: a status of 0x9000 is variant 4. Variants 4 and
    // 7 set a memory mode, which doubles the capacity; mode 2 also changes how Write() calls
    // outwBuffer().
    const uint16_t variant = static_cast<uint16_t>(ReadStatus() >> 13);
    trimCapable_ = variant == 2 || variant == 3 || variant == 5 || variant == 6;
    memoryMode_ = variant == 4 ? 1 : variant == 7 ? 2 : 0;
    return PassDown(r);
}

NTSTATUS VELDDrvDevice_TQD::DeviceControl(Request& r)
{
    switch (r.IoctlCode()) {
    case IOCTL_RESET: return ResetRequest(r);
    case IOCTL_GET_HARDWARE_INFO: return HardwareInfo(r);
    case IOCTL_SET_IPG_ENCODER_PULSES: return SetIpgRecord(r);
    case IOCTL_GET_IPG_ENCODER_PULSES:
        return MeasurePulses(r, STATUS_RD, PulseBits{kSync, kLaserPulse, kEncoderPulse, kUnitReady});
    case IOCTL_SET_OUTPUT_PARAMS: return OutputParams(r);
    case IOCTL_GET_OUTPUT_STATUS: return OutputStatus(r);
    case IOCTL_SET_OKS_PARAMS: return Oks(r);
    case IOCTL_SET_AXIS_X_PARAMS: return AxisX(r);
    case IOCTL_SET_PULSE_EXPLICIT: return PulseExplicit(r);
    default: return PassDown(r);
    }
}

NTSTATUS VELDDrvDevice_TQD::ResetRequest(Request& r)
{
    if (!CheckSizes(r, 0, 0, __LINE__))
        return r.Status();
    const bool ok = Reset();
    // Whatever the reset gave, the unit must be set up again.
    resetPending_ = 1;
    // With bankState_ at 3 the next write does not wait for a bank change, and with storedFactor_
    // at 0 the next AxisX() programs 8191.
    initialised_ = 0;
    oksSet_ = 0;
    bankState_ = 3;
    storedFactor_ = 0;
    carry_ = 0;
    if (!ok)
        return FailRequest(r, STATUS_UNSUCCESSFUL, kEventReset, __LINE__);
    r.SetInformation(0);
    return PassDown(r);
}

NTSTATUS VELDDrvDevice_TQD::HardwareInfo(Request& r)
{
    if (!CheckSizes(r, 0, sizeof(_HardwareInfo), __LINE__))
        return r.Status();
    uint8_t* out = r.SystemBuffer();
    // The step that the fifth output parameter must be a multiple of, 512 in trim mode and 256
    // otherwise, as NewParameters() checks it. Just the bytes set here are written before the
    // record goes down.
    Put32(out, 16, IsTrimMode() ? 0x200 : 0x100);
    out[21] = out[22] = out[23] = 0;
    Put32(out, 34, 120000);
    r.SetInformation(sizeof(_HardwareInfo));
    return PassDown(r);
}

NTSTATUS VELDDrvDevice_TQD::OutputStatus(Request& r)
{
    if (!CheckSizes(r, 0, sizeof(_OutputStatus), __LINE__))
        return r.Status();
    uint8_t* out = r.SystemBuffer();
    const uint16_t s = ReadStatus();
    out[0] = initialised_.load() != 0;
    out[18] = contiguous_.load() != 0;
    out[2] = out[3] = 1;
    out[4] = out[5] = (s & kOutputActive) == 0;
    out[1] = (s & kTriggerAccepted) == 0;
    // GetBankId() reads the status again, so the bank can be newer than the flags taken from s.
    Put32(out, 6, GetBankId());
    r.SetInformation(sizeof(_OutputStatus));
    return PassDown(r);
}

NTSTATUS VELDDrvDevice_TQD::Oks(Request& r)
{
    const uint32_t in = r.InputLength();
    const uint32_t n = in / sizeof(_OKSParams);
    // One to four whole records, one for each channel.
    if (in % sizeof(_OKSParams) != 0 || n < 1 || n > 4 || r.OutputLength() != 0)
        return FailRequest(r, STATUS_INVALID_PARAMETER, EVENT_ERROR_INVALID_ARGUMENTS, __LINE__);
    if (IsTrimMode()) {
        VTrace("VELDDrvDevice_TQD::IOCTL_SET_OKS_PARAMS_Handler(): Error invalid OKS mode!");
        return FailRequest(r, STATUS_UNSUCCESSFUL, kEventOksMode, __LINE__);
    }
    const uint8_t* records = r.OriginalInput();
    const uint32_t mode = U32(records, 0);
    if (mode > 15)
        return FailRequest(r, STATUS_INVALID_PARAMETER, EVENT_ERROR_INVALID_ARGUMENTS, __LINE__);
    // The channels' register values, all checked before the first register is written.
    std::array<std::array<uint32_t, 4>, 4> values{};
    for (uint32_t c = 0; c < 4; ++c) {
        if (c >= n) {
            // A channel without a record gets the same values as one whose three parameters are
            // all 0.
            values[c] = {0, 255, 0, 0};
            continue;
        }
        const uint8_t* record = records + sizeof(_OKSParams) * c;
        const uint32_t a = U32(record, 4), b = U32(record, 8), k = U32(record, 12);
        // All records must carry the mode of the first one, since the mode selects the register
        // block for all channels.
        if (U32(record, 0) != mode || a > 1000 || b > 1000)
            return FailRequest(r, STATUS_INVALID_PARAMETER, EVENT_ERROR_INVALID_ARGUMENTS, __LINE__);
        // Scales thousandths to 0..255, rounding down: 500 gives 127. k has no earlier range
        // check, hence the 64-bit product. 1003 still gives 255 and passes; 1004 gives 256 and is
        // refused.
        const uint64_t scaled = uint64_t{k} * 255 / 1000;
        if (scaled > 255)
            return FailRequest(r, STATUS_INVALID_PARAMETER, EVENT_ERROR_INVALID_ARGUMENTS, __LINE__);
        values[c] = {a * 255 / 1000, 255 - a * 255 / 1000, b * 255 / 1000, static_cast<uint32_t>(scaled)};
    }
    // Cleared until all registers are written, so that outside trim mode no output is triggered on
    // half-set values.
    oksSet_ = 0;
    // The mode gives the high digit of the register number, the channel base plus the value index
    // the low one. Mode 1, first channel, third value: (8 + 2) | 0xA0 = 0xAA.
    const uint32_t modeBase = mode == 0 ? 0xB0 : mode == 1 ? 0xA0 : mode == 2 ? 0x10 : 0x00;
    constexpr uint32_t kBases[4] = {8, 4, 0, 12};
    // Selects a register, then writes its value, with 10 ms after each write. The 16 pairs of one
    // request thus take at least 320 ms, and 400 ms with the extra pairs of modes 3 and up.
    auto pair = [this](uint32_t reg, uint32_t value) {
        Out(PH_LB_WR, reg);
        DelayExecution(Timeout::RelativeMs(kOksPauseMs));
        Out(PH_HB_WR, value);
        DelayExecution(Timeout::RelativeMs(kOksPauseMs));
    };
    for (uint32_t c = 0; c < 4; ++c) {
        for (uint32_t j = 0; j < 4; ++j)
            pair((kBases[c] + j) | modeBase, values[c][j]);
        if (mode >= 3)
            pair(0x0F, mode - 3);
    }
    oksSet_ = 1;
    r.SetInformation(0);
    return PassDown(r);
}

NTSTATUS VELDDrvDevice_TQD::AxisX(Request& r)
{
    if (!CheckSizes(r, sizeof(_AxisParams), 4, __LINE__))
        return r.Status();
    const uint8_t* in = r.OriginalInput();
    // The stored factor is written again when byte 9 is 0; only then does byte 10 also clear the
    // carry of the advance calculation.
    if (in[9] == 0) {
        if (!SetSMFactor(static_cast<uint32_t>(storedFactor_.load())))
            return FailRequest(r, STATUS_UNSUCCESSFUL, kEventOutputParams, __LINE__);
        if (in[10] != 0)
            carry_ = 0;
    }
    r.SetInformation(4);
    return PassDown(r);
}

NTSTATUS VELDDrvDevice_TQD::PulseExplicit(Request& r)
{
    if (!CheckSizes(r, 1, 0, __LINE__))
        return r.Status();
    // 0 resets the unit but keeps initialised_ and the stored parameters. Any other value pulses
    // the trigger register without waiting for a reaction.
    if (r.OriginalInput()[0] == 0) {
        if (!Reset()) {
            VTrace("VELDDrvDevice_TQD::IOCTL_SET_PULSE_EXPLICIT_Handler(): Error during reset!");
            return FailRequest(r, STATUS_UNSUCCESSFUL, kEventResetFailed, __LINE__);
        }
    } else {
        Out(TRIGGER, 1);
        Out(TRIGGER, 0);
    }
    r.SetInformation(0);
    return PassDown(r);
}

// ---- output parameters ----

VELDDrvDevice_TQD::Outcome VELDDrvDevice_TQD::Reinitialise()
{
    initialised_ = 0;
    outputRunning_ = 0;
    contiguous_ = 1;
    resetPending_ = 0;
    fillFlag_ = 0;
    written_ = 0;
    storedFactor_ = 0;
    bankState_ = 3;
    stored_.fill(0);
    sum1_ = 0;
    sum2_ = 0;
    if (!Reset())
        return {kEventResetFailed, STATUS_UNSUCCESSFUL};
    if (enableMemoryTest_ && !TestMemory(kMemoryTestPattern))
        return {kEventMemoryTest, STATUS_UNSUCCESSFUL};
    // Must follow the memory test, which leaves its pattern in both banks.
    if (!SetMemory(0))
        return {kEventClearMemory, STATUS_UNSUCCESSFUL};
    if (!SetSyncDelaySector(0) || !SetSMFactor(0))
        return {kEventOutputParams, STATUS_UNSUCCESSFUL};
    initialised_ = 1;
    return {};
}

// Checks the record, programs what differs from stored_, then triggers the bank just filled. The
// caller holds outputMutex_. In stored_, the entries for P4 and P6 are the converted values, so
// they must be compared after conversion and not with the raw record.
VELDDrvDevice_TQD::Outcome VELDDrvDevice_TQD::NewParameters(const uint8_t* record)
{
    uint32_t p[7], stored[7];
    for (uint32_t i = 0; i < 7; ++i) {
        p[i] = U32(record, 4 * i);
        stored[i] = U32(stored_.data(), 4 * i);
    }
    const bool trim = IsTrimMode();
    const uint32_t unit = trim ? 512 : 256;
    // P1 + P4 in 64 bits: a sum that wraps in 32 would pass the check.
    const bool valid = p[0] != 0 && p[2] != 0 && p[3] != 0 && p[2] <= p[0] && p[3] <= p[2] &&
                       uint64_t{p[1]} + p[4] <= p[2] && p[4] % unit == 0 && p[4] / unit < 256 && p[4] < p[2] &&
                       record[28] == 0;
    if (!valid)
        return {EVENT_ERROR_INVALID_ARGUMENTS, STATUS_INVALID_PARAMETER};
    if (IsResetPending())
        return {kEventReset, STATUS_UNSUCCESSFUL};
    if (initialised_.load() == 0)
        return {kEventUninitialised, STATUS_UNSUCCESSFUL};
    if (oksSet_.load() == 0 && !trim)
        return {kEventOksMode, STATUS_UNSUCCESSFUL};
    if (!WaitForTriggerDone(enableInterrupt_))
        return {kEventBankToggle, STATUS_UNSUCCESSFUL};
    // Remembered here and compared again just before the trigger: if the bank changed in between,
    // the call fails instead of triggering the wrong one.
    const uint32_t bank = GetBankId();
    // A new pulse count is programmed only after the running output has ended, and a complete sync
    // pulse must follow before work goes on.
    if (p[0] != stored[0]) {
        outputRunning_ = 0;
        if (!WaitForOutputFinished(enableInterrupt_))
            return {kEventOutputFinished, STATUS_UNSUCCESSFUL};
        const NTSTATUS status = ProgramIpg(p[0]);
        if (!NT_SUCCESS(status))
            return {EVENT_ERROR_CALLING_IOCTL, status};
        if (!WaitForSync())
            return {kEventIpg, STATUS_UNSUCCESSFUL};
    }
    // A lowered output height clears the rest of the bank being filled.
    const bool lowered = p[2] < stored[2];
    // fillFlag_ carries the clearing over to the next call, so that after a lowered height the
    // other bank is cleared too.
    if (lowered || fillFlag_.load() != 0) {
        const uint64_t capacity = Capacity();
        const uint64_t used = 2 * uint64_t(static_cast<uint32_t>(written_.load()));
        // In bytes. With 1,000 words written and a capacity of 1,048,574, k is 1,046,574, or
        // 523,287 words, which fills the bank exactly. The comparison keeps the subtraction from
        // wrapping.
        const uint64_t k = used > capacity ? capacity : capacity - used;
        if (k != 0)
            Out(RAM_WR, 0, static_cast<uint32_t>((k + 1) / 2));
    }
    fillFlag_ = lowered ? 1 : 0;
    uint32_t p4 = p[4] / unit;
    uint32_t p6 = p[6];
    if (!trim && p6 != 0) {
        // The carry goes in from the previous call and out to the next one; it is stored only when
        // the calculation succeeds.
        uint32_t carry = static_cast<uint32_t>(carry_.load());
        uint32_t factor = 0;
        if (!TqdAdvanceFactor(p6, carry, factor)) {
            VTrace("VELDDrvDevice_TQD::IOCTL_SET_OUTPUT_PARAMS_Handler(): Error calculating advance factor!");
            return {kEventAdvance, STATUS_UNSUCCESSFUL};
        }
        carry_ = static_cast<int32_t>(carry);
        p6 = factor;
    }
    const bool p4Changed = p4 != stored[4];
    if (p6 != stored[6] && !SetSMFactor(p6))
        return {kEventOutputParams, STATUS_UNSUCCESSFUL};
    // The register counts from 0 while p4 counts units: P4 = 512 with a unit of 256 gives p4 = 2
    // and sector 1. Both 0 and 1 give sector 0, and the trigger mode tells them apart.
    if (p4Changed && !SetSyncDelaySector(p4 == 0 ? 0 : p4 - 1))
        return {kEventOutputParams, STATUS_UNSUCCESSFUL};
    if (GetBankId() != bank)
        return {kEventBank, STATUS_UNSUCCESSFUL};
    uint32_t mode;
    if (enableMemoryTest_) {
        mode = 0;
    } else if (trim) {
        // The height goes out in three bytes, lowest first: 0x012345 as 0x45, 0x23, 0x01.
        Out(PH_LB_WR, p[2] & 0xFF);
        Out(PH_HB_WR, (p[2] >> 8) & 0xFF);
        Out(PH_HB2_WR, (p[2] >> 16) & 0xFF);
        mode = 4;
    } else {
        mode = p4 == 0 ? 1 : p4Changed ? 3 : 2;
    }
    if (!Trigger(mode))
        return {kEventArming, STATUS_UNSUCCESSFUL};
    // The trigger was accepted, so counting starts again for the other bank. bankState_ names the
    // bank just triggered, and Write() waits until the unit has left it.
    written_ = 0;
    bankState_ = static_cast<int32_t>(bank);
    if (stored[6] == 0 && p6 != 0)
        outputRunning_ = 0;
    // Bits 8 to 10 of the position; 0x0200 gives 2. The first value above 1 only sets
    // outputRunning_. Another one while that is still set clears contiguous_, which OutputStatus()
    // reports and Reinitialise() sets again.
    if (((In(SEKTOR_POS) >> 8) & 7) > 1) {
        if (outputRunning_.load() == 0) {
            outputRunning_ = 1;
        } else {
            outputRunning_ = 0;
            contiguous_ = 0;
        }
    }
    if (stored[6] != 0 && p6 == 0)
        outputRunning_ = 0;
    if (record[30] != 0) {
        outputRunning_ = 0;
        if (!WaitForOutputFinished(enableInterrupt_))
            return {kEventOutputFinished, STATUS_UNSUCCESSFUL};
    }
    // Stored only after every step succeeded, so that after a failure the next call compares
    // against the last accepted record.
    std::memcpy(stored_.data(), record, stored_.size());
    Put32(stored_.data(), 16, p4);
    Put32(stored_.data(), 24, p6);
    return {};
}

// Holds outputMutex_ over the whole set-up or programming, which keeps two parameter requests
// apart, and releases it before the request is failed or passed down. Byte 29 chooses set-up over
// new parameters.
NTSTATUS VELDDrvDevice_TQD::OutputParams(Request& r)
{
    if (!CheckSizes(r, sizeof(_OutputParams), 0, __LINE__))
        return r.Status();
    const NTSTATUS taken = outputMutex_.Wait();
    if (taken != STATUS_SUCCESS)
        return FailRequest(r, taken, kEventSemaphore, __LINE__);
    // Lets a due reset clean-up run before either branch looks at the flags.
    ReadStatus();
    const uint8_t* in = r.OriginalInput();
    const Outcome outcome = in[29] != 0 ? Reinitialise() : NewParameters(in);
    outputMutex_.Release();
    if (outcome.event != 0)
        return FailRequest(r, outcome.status, outcome.event, __LINE__);
    r.SetInformation(0);
    return PassDown(r);
}

// ---- bank fill ----

NTSTATUS VELDDrvDevice_TQD::Write(Request& r)
{
    const uint32_t length = r.WriteLength();
    if (length == 0)
        return PassDown(r);
    // Lengths are in bytes and must make whole words. The limit is one bank for a single request;
    // several writes may fill a bank, each continuing at written_.
    if (!r.HasUserBuffer() || (length & 1) != 0 || length > Capacity())
        return FailRequest(r, STATUS_INVALID_PARAMETER, EVENT_ERROR_INVALID_ARGUMENTS, __LINE__);
    const auto* bytes = static_cast<const uint8_t*>(r.MapUserBuffer());
    if (!bytes)
        return FailRequest(r, STATUS_UNSUCCESSFUL, EVENT_ERROR_ALLOCATING_MEMORY, __LINE__);
    const uint32_t count = length / 2;
    std::vector<uint16_t> words(count);
    for (uint32_t i = 0; i < count; ++i)
        words[i] = win32::ReadLittleEndian<uint16_t>(bytes + 2 * i);
    // The bank triggered last must have been left first, or the words would go into the bank being
    // put out.
    if (!WaitForBankToggled(static_cast<uint32_t>(bankState_.load()), enableInterrupt_))
        return FailRequest(r, STATUS_UNSUCCESSFUL, kEventBankToggle, __LINE__);
    const uint32_t w = static_cast<uint32_t>(written_.load());
    if (enableMemoryTest_) {
        // The copy holds one bank at most: a fill that would pass the bank is refused before a
        // word goes out, so the copy cannot grow without bound.
        const uint64_t words_in_bank = Capacity() / 2;
        if (uint64_t{w} + count > words_in_bank)
            return FailRequest(r, STATUS_INVALID_PARAMETER, EVENT_ERROR_INVALID_ARGUMENTS, __LINE__);
    }
    uint64_t sum = 0;
    Port(RAM_WR).outwBuffer(words.data(), count, &sum, memoryMode_.load() == 2, PortOffset(RAM_WR));
    if (enableMemoryTest_) {
        copyEvent_->Wait();
        // Grown before the words are stored at position w, so that copy_ matches the bank word for
        // word when ReadBack() compares from 0.
        if (copy_.size() < size_t{w} + count) {
            // The copy grows geometrically; a failed allocation leaves it as it was.
            if (FaultFires(Fault::PoolAllocation)) {
                copyEvent_->Set();
                return FailRequest(r, STATUS_INSUFFICIENT_RESOURCES, EVENT_ERROR_ALLOCATING_MEMORY, __LINE__);
            }
            copy_.reserve(std::max(size_t{w} + count, copy_.capacity() * 2));
            copy_.resize(size_t{w} + count);
        }
        std::copy(words.begin(), words.end(), copy_.begin() + w);
        copyEvent_->Set();
    } else {
        // Three 16-bit registers form a 48-bit checksum: 0x5678, 0x1234 and 0x0001 give
        // 0x000112345678. Each is widened first, since the shifts exceed its own size.
        const uint64_t h = uint64_t{In(OD_LW_RD)} | uint64_t{In(OD_MW_RD)} << 16 | uint64_t{In(OD_HW_RD)} << 32;
        const uint32_t bank = GetBankId();
        std::atomic<uint64_t>& bankSum = bank == 1 ? sum1_ : sum2_;
        // On the first write to a bank, the unit's checksum is compared with the sum kept from
        // that bank's previous fill; 0 means there is none. A difference is only logged and the
        // write goes on. The sum then starts anew, and later writes add to it.
        if (w == 0) {
            const uint64_t previous = bankSum.load();
            if (previous != 0 && previous != h) {
                VTrace("Warning VELDDrvDevice_TQD::Write: Wrong checksum for Bank " + std::to_string(bank) + ": " +
                       std::to_string(h) + ", Should be: " + std::to_string(previous));
                LOG_ERROR(this, kEventChecksum, STATUS_SUCCESS, __FILE__, __LINE__, r.MajorFunction());
            }
            bankSum = sum;
        } else {
            bankSum += sum;
        }
    }
    // Counts words, while the request reports bytes: a write of 4,096 bytes adds 2,048.
    written_ += static_cast<int32_t>(count);
    r.SetInformation(length);
    return PassDown(r);
}

}  // namespace velddrv
