/*
 * Drives one board register through strobed bus cycles or plain port I/O, and turns the board's
 * interrupt into an event and a callback. Initialize maps the ranges, opens the board's named
 * objects and connects the interrupt; InitializeBoard then tests the interface and enables the
 * interrupt, and Retarget can change the address later. Bus reads and writes take the port event,
 * run a cycle routine and release the event. An interrupt passes from ServiceInterrupt through the
 * DPC to RunDpc, which wakes waiters and notifies registered ports. Cleanup takes the setup down
 * again, also after several of the failed setup steps.
 */
#include "Driver/VELDDrv/SmartPort.h"

#include "Driver/VELDDrv/VELDDrv.h"
#include "Driver/VELDDrv/VELDDrvProtocol.h"
#include "platform/kernel/Kernel.h"

namespace velddrv {
namespace {

// Write only compares the mode with 0, so a nonzero mode selects the fast or burst cycles.
constexpr int32_t kFastWriteMode = 2;

// Keeps the top six address bits and leaves bits 6 and 7 of the strobe byte for the state of the
// cycle. For 0xA700 this gives 0x29, so the strobe is 0xE9 at rest, 0x69 in a write and 0xA9 in a
// read.
uint8_t High(uint16_t address) { return static_cast<uint8_t>(address >> 10); }

}  // namespace

// The shipped settle interval: the 64-bit 0x00000000FFFFFFFF, an absolute time long past.
int64_t CSmartPort::settleInterval = 0x00000000FFFFFFFFll;

// The DPC routine holds a pointer to this object, so the port has to stay where it was
// constructed.
CSmartPort::CSmartPort() : dpc_([this](void* a1, void* a2) { RunDpc(a1, a2); }) {}

CSmartPort::~CSmartPort() { Cleanup(); }

// Memory wins over I/O ports. Null means that neither is mapped, which the callers treat as an
// unusable port.
const kernel::RegisterRange* CSmartPort::BusRange() const
{
    if (memoryRange_.IsMapped())
        return &memoryRange_;
    if (ioRange_.IsMapped())
        return &ioRange_;
    return nullptr;
}

const kernel::RegisterRange* CSmartPort::CycleRange(const char* cycle, uint16_t address) const
{
    if (address == 0) {
        VTrace(std::string("Error CSmartPort::") + cycle + "(): Invalid physical address");
        return nullptr;
    }
    const kernel::RegisterRange* r = BusRange();
    if (!r)
        VTrace(std::string("Error CSmartPort::") + cycle + "(): Invalid port");
    return r;
}

void CSmartPort::Settle() const
{
    if (settleInterval != 0)
        kernel::DelayExecution(kernel::Timeout{false, settleInterval});
}

// The synchronisation event lets one waiter through per Set, which makes it a lock shared by name
// between ports of a board. It knows no owner: taking it twice on one thread would wait for ever.
// Without an event, taking and releasing do nothing.
void CSmartPort::TakePortLock()
{
    // Waited for without a limit, again until it succeeds.
    while (portEvent_ && portEvent_->Wait() != kernel::STATUS_SUCCESS) {
    }
}

void CSmartPort::ReleasePortLock()
{
    if (portEvent_)
        portEvent_->Set();
}

NTSTATUS CSmartPort::Initialize(const kernel::ResourceList* raw, const kernel::ResourceList* translated,
                                uint16_t address, uint32_t boardNumber, bool useBusInterface, bool fastWrites,
                                bool registerCallback)
{
    using namespace kernel;
    if (!raw || !translated) {
        VTrace("Error CSmartPort::Initialize(): Invalid params");
        return STATUS_INVALID_PARAMETER;
    }
    // A port that is already usable keeps its address and write mode, whatever is passed here;
    // Retarget is the call that changes them.
    if (IsInitialized())
        return STATUS_SUCCESS;
    useBus_ = useBusInterface;
    board_ = boardNumber;
    // A plain port needs only its mapped range and ends here, without events, callback or
    // interrupt.
    if (!useBusInterface) {
        plainRange_.Unmap();
        return plainRange_.Map(*translated, false);
    }
    if (address == 0) {
        VTrace("Error CSmartPort::Initialize(): Invalid params");
        return STATUS_INVALID_PARAMETER;
    }
    writeMode_ = fastWrites ? kFastWriteMode : 0;
    busAddress_ = address;
    Kernel* k = Kernel::Current();
    if (!k)
        return STATUS_UNSUCCESSFUL;
    if (!portEvent_) {
        // The name ends in 0 and the board number, so board 3 gets "\eventVELDDrv03"; the
        // interrupt event has 1 in place of the 0.
        portEventName_ = "\\eventVELDDrv0" + std::to_string(boardNumber);
        NTSTATUS status;
        portEvent_ = k->OpenOrCreateEvent(portEventName_, EventType::Synchronization, &status);
        if (!portEvent_) {
            VTrace("Error CSmartPort::Initialize(): No portsynchronisation event");
            return STATUS_SUCCESS;  // unusable; IsInitialized tells the caller
        }
    }
    if (!interruptEvent_) {
        interruptEventName_ = "\\eventVELDDrv1" + std::to_string(boardNumber);
        NTSTATUS status;
        // A notification event stays set after a wait, so one interrupt can wake several waiters;
        // ClearInterruptEvent resets it.
        interruptEvent_ = k->OpenOrCreateEvent(interruptEventName_, EventType::Notification, &status);
        if (!interruptEvent_) {
            VTrace("Error CSmartPort::Initialize(): No interrupt event");
            return STATUS_SUCCESS;
        }
    }
    if (!memoryRange_.IsMapped()) {
        // The flag asks for the memory range first; the I/O range is tried only when that mapping
        // fails.
        if (!NT_SUCCESS(memoryRange_.Map(*translated, true))) {
            VTrace("Warning CSmartPort::Initialize(): Cannot initialize memory port! Try to map io port");
            memoryRange_.Unmap();
            if (!NT_SUCCESS(ioRange_.Map(*translated, false))) {
                Cleanup();
                VTrace("Error CSmartPort::Initialize(): Cannot initialize io port");
                return STATUS_UNSUCCESSFUL;
            }
        }
    }
    line_ = k->InterruptLineFor(*translated);
    if (!line_) {
        Cleanup();
        VTrace("Error CSmartPort::Initialize(): Cannot initialize irq");
        return STATUS_UNSUCCESSFUL;
    }
    if (!callback_) {
        callbackName_ = "\\callbackVELDDrv" + std::to_string(boardNumber);
        NTSTATUS status;
        callback_ = k->OpenOrCreateCallback(callbackName_, true, &status);
        if (!callback_) {
            VTrace("Error CSmartPort::Initialize(): Cannot create callback");
            return STATUS_UNSUCCESSFUL;
        }
        if (registerCallback) {
            callbackRegistration_ = callback_->Register(
                [](void* context, void* a1, void* a2) {
                    // The callback object hands on whatever it is notified with, so only the pair
                    // of arguments that ServiceInterrupt queues counts as an interrupt.
                    if (context && reinterpret_cast<uintptr_t>(a1) == kDpcArgument1 &&
                        reinterpret_cast<uintptr_t>(a2) == kDpcArgument2)
                        static_cast<CSmartPort*>(context)->OnInterruptNotification();
                },
                this);
            if (callbackRegistration_ == 0) {
                VTrace("Error CSmartPort::Initialize(): Callbackname cannot be attached");
                return STATUS_UNSUCCESSFUL;
            }
        }
    }
    if (!interruptConnected_) {
        // Connected last, because ServiceInterrupt may run as soon as this succeeds and then
        // relies on the mapped range, the event and the callback.
        if (!NT_SUCCESS(interrupt_.Connect(line_, [this] { return ServiceInterrupt(); }))) {
            VTrace("Error CSmartPort::Initialize(): Cannot initialize irq");
            return STATUS_UNSUCCESSFUL;
        }
        interruptConnected_ = 1;
        LOG_ERROR(owner_, EVENT_INFO_INITIALIZED_IRQ, STATUS_SUCCESS, __FILE__, __LINE__, IRP_MJ_PNP);
    }
    return STATUS_SUCCESS;
}

NTSTATUS CSmartPort::Retarget(const kernel::ResourceList* raw, const kernel::ResourceList* translated,
                              uint16_t address, bool fastWrites)
{
    using namespace kernel;
    if (!useBus_) {
        // A plain port called without resources keeps its present mapping and only reports whether
        // there is one.
        if (!raw || !translated)
            return plainRange_.IsMapped() ? STATUS_SUCCESS : STATUS_UNSUCCESSFUL;
        plainRange_.Unmap();
        return plainRange_.Map(*translated, false);
    }
    if (!IsInitialized()) {
        VTrace("Error CSmartPort::Initialize(): Needs to be initialized proper previously");
        return STATUS_UNSUCCESSFUL;
    }
    if (address == 0)
        return STATUS_INVALID_PARAMETER;
    // Only the address and the write mode change; events, ranges and interrupt stay. Accesses read
    // the address when they start, so the next one goes to the new register.
    busAddress_ = address;
    writeMode_ = fastWrites ? kFastWriteMode : 0;
    return STATUS_SUCCESS;
}

bool CSmartPort::IsInitialized()
{
    if (!useBus_)
        return plainRange_.IsMapped();
    if (!BusRange())
        return false;
    // Address 0 stands for "no address", which is why Initialize and Retarget refuse it on a bus
    // port.
    return busAddress_ != 0 && portEvent_ && interruptEvent_;
}

// Runs one read cycle; the caller holds the port event. On failure *value is left as it was, so
// inw returns its preset 0xFFFF.
bool CSmartPort::inwInternal(uint16_t address, uint16_t* value)
{
    const kernel::RegisterRange* r = CycleRange("inwInternal", address);
    if (!r)
        return false;
    const uint8_t h = High(address);
    r->outb(reg::BusControl, 2);
    r->outb(reg::Strobe, h | 0xC0);
    r->inb(reg::Dummy);
    Settle();
    // Dropping bit 6 starts the read. The data word is fetched after the settle and before the
    // strobe returns to rest.
    r->outb(reg::Strobe, h | 0x80);
    r->inb(reg::Dummy);
    Settle();
    *value = r->inw(reg::Data);
    r->outb(reg::Strobe, h | 0xC0);
    // Puts back the control value that InitializeBoard leaves, since the write cycles do not set
    // BusControl themselves.
    r->outb(reg::BusControl, 0x0E);
    r->inb(reg::Dummy);
    return true;
}

// Gives each word a full strobe cycle with settle waits. With words null, value is sent count
// times. The sum is added to and not reset here; Write clears it first.
bool CSmartPort::outwInternal(uint16_t address, const uint16_t* words, uint16_t value, uint32_t count,
                              uint64_t* sum)
{
    const kernel::RegisterRange* r = CycleRange("outwInternal", address);
    if (!r)
        return false;
    const uint8_t h = High(address);
    for (uint32_t i = 0; i < count; ++i) {
        const uint16_t word = words ? words[i] : value;
        r->outb(reg::Strobe, h | 0xC0);
        // The word is put on the data register while the strobe rests, so it is in place before
        // bit 7 drops.
        r->outw(reg::Data, word);
        r->inb(reg::Dummy);
        Settle();
        r->outb(reg::Strobe, h | 0x40);
        r->inb(reg::Dummy);
        Settle();
        r->outb(reg::Strobe, h | 0xC0);
        r->inb(reg::Dummy);
        if (sum)
            *sum += word;
    }
    return true;
}

bool CSmartPort::outwFastInternal(uint16_t address, const uint16_t* words, uint16_t value, uint32_t count,
                                  uint64_t* sum)
{
    const kernel::RegisterRange* r = CycleRange("outwFastInternal", address);
    if (!r)
        return false;
    const uint8_t h = High(address);
    r->outb(reg::Strobe, h | 0xC0);
    r->inb(reg::Dummy);
    // The wait comes before the spin lock is taken, because a thread must not sleep while it holds
    // one.
    Settle();
    kernel::SpinLockGuard guard(lock_);
    // A 32-bit write at Wide (252) also covers Strobe (253) and Data (254), so one access sets
    // word and strobe together. Address 0xA700 with word 1 gives 0x00016900.
    const uint32_t strobe = uint32_t{static_cast<uint8_t>(h | 0x40)} << 8;
    for (uint32_t i = 0; i < count; ++i) {
        const uint16_t word = words ? words[i] : value;
        r->outd(reg::Wide, (uint32_t{word} << 16) | strobe);
        r->outb(reg::Strobe, h | 0xC0);
        if (sum)
            *sum += word;
    }
    r->inb(reg::Dummy);
    return true;
}

bool CSmartPort::outwBurstInternal(uint16_t address, const uint16_t* words, uint16_t value, uint32_t count,
                                   uint64_t* sum)
{
    const kernel::RegisterRange* r = CycleRange("outwBurstInternal", address);
    if (!r)
        return false;
    const uint16_t on = 1;
    // Burst mode is switched on and off by writing 1 and 0 to the register kBurstSwitch, using the
    // fast cycle. Both calls take lock_ themselves, so they stay outside the locked block below.
    outwFastInternal(kBurstSwitch, &on, 0, 1, nullptr);
    const uint8_t h = High(address);
    r->outb(reg::Strobe, h | 0xC0);
    r->inb(reg::Dummy);
    Settle();
    {
        kernel::SpinLockGuard guard(lock_);
        const uint32_t active = uint32_t{static_cast<uint8_t>(h | 0x40)} << 8;
        const uint32_t rest = uint32_t{static_cast<uint8_t>(h | 0xC0)} << 8;
        for (uint32_t i = 0; i < count; ++i) {
            const uint16_t word = words ? words[i] : value;
            // Each word costs one access, as the strobe changes state from word to word instead of
            // returning to rest. Three words go out as active, rest, active.
            r->outd(reg::Wide, (uint32_t{word} << 16) | ((i & 1) ? rest : active));
            if (sum)
                *sum += word;
        }
        // Brings the strobe back to rest after an odd count, where the last word left it active.
        r->outd(reg::Wide, rest);
        r->inb(reg::Dummy);
    }
    const uint16_t off = 0;
    outwFastInternal(kBurstSwitch, &off, 0, 1, nullptr);
    return true;
}

uint16_t CSmartPort::inw(uint16_t portOffset)
{
    if (!useBus_) {
        if (!plainRange_.IsMapped())
            return 0xFFFF;
        return plainRange_.inw(portOffset);
    }
    if (!BusRange())
        return 0xFFFF;
    // The preset value is also the answer when the port has no address. A register that really
    // holds 0xFFFF looks the same to the caller.
    uint16_t value = 0xFFFF;
    TakePortLock();
    inwInternal(BusAddress(), &value);
    ReleasePortLock();
    return value;
}

// Common path of both write calls. A plain port uses portOffset and ignores address and burst; a
// bus port does the reverse. The 64-bit sum cannot overflow, as 2^32 words of 16 bits stay below
// 2^48.
void CSmartPort::Write(uint16_t address, const uint16_t* words, uint16_t value, uint32_t count, uint64_t* sum,
                       bool burst, uint16_t portOffset)
{
    if (sum)
        *sum = 0;
    if (!useBus_) {
        if (!plainRange_.IsMapped())
            return;
        for (uint32_t i = 0; i < count; ++i) {
            const uint16_t word = words ? words[i] : value;
            plainRange_.outw(portOffset, word);
            if (sum)
                *sum += word;
        }
        return;
    }
    if (!BusRange())
        return;
    TakePortLock();
    // A single word takes the slow cycle in either mode, so burst matters only for two or more
    // words on a port set up for fast writes.
    if (count == 1 || writeMode_ == 0)
        outwInternal(address, words, value, count, sum);
    else if (burst)
        outwBurstInternal(address, words, value, count, sum);
    else
        outwFastInternal(address, words, value, count, sum);
    ReleasePortLock();
}

void CSmartPort::outw(uint16_t value, uint32_t count, uint64_t* sum, bool burst, uint16_t portOffset)
{
    // A count of 0 still writes once here, whereas outwBuffer writes nothing for it.
    Write(BusAddress(), nullptr, value, count == 0 ? 1 : count, sum, burst, portOffset);
}

void CSmartPort::outwBuffer(const uint16_t* words, uint32_t count, uint64_t* sum, bool burst, uint16_t portOffset)
{
    if (!words || count == 0) {
        if (sum)
            *sum = 0;
        return;
    }
    Write(BusAddress(), words, 0, count, sum, burst, portOffset);
}

bool CSmartPort::CheckBus()
{
    if (busAddress_ == 0)
        return IsInitialized();
    const kernel::RegisterRange* r = BusRange();
    if (!r)
        return false;
    bool ok = true;
    TakePortLock();
    // Writes each pattern to the strobe register and reads it back. Bits 6 and 7 are set in all
    // four, so the strobe stays at rest and only the address bits vary.
    for (uint8_t pattern : {uint8_t{0xF7}, uint8_t{0xC0}, uint8_t{0xFF}, uint8_t{0xEA}}) {
        r->outb(reg::Strobe, pattern);
        if (r->inb(reg::Strobe) != pattern)
            ok = false;
    }
    ReleasePortLock();
    return ok && IsInitialized();
}

NTSTATUS CSmartPort::InitializeBoard()
{
    using namespace kernel;
    // Nothing to set up without a bus address, as on a plain port, so this counts as success.
    if (busAddress_ == 0)
        return STATUS_SUCCESS;
    if (!IsInitialized()) {
        VTrace("Error CSmartPort::Initialize(): Needs to be initialized proper previously");
        return STATUS_UNSUCCESSFUL;
    }
    const RegisterRange* r = BusRange();
    TakePortLock();
    r->outb(reg::BusControl, 0x0F);
    // The second-lowest byte lands on the strobe register and is 0xF7, 0xC0, 0xFF and 0xEA in
    // turn, so the test of all 32 bits starts no cycle.
    for (uint32_t pattern : {0x7777F777u, 0x0000C000u, 0xFFFFFFFFu, 0xAAAAEAAAu}) {
        r->outd(reg::Wide, pattern);
        if (r->ind(reg::Wide) != pattern) {
            // Released before Cleanup, which drops portEvent_. In the other order the release
            // would do nothing and ports waiting on the same named event would stay blocked.
            ReleasePortLock();
            Cleanup();
            VTrace("Error CSmartPort::Initialize() pcilogio32 card not initialized properly");
            return STATUS_UNSUCCESSFUL;
        }
    }
    r->outb(reg::BusControl, 0x0E);
    r->outb(reg::Strobe, 0xFF);
    r->outw(reg::Data, 0xFFFF);
    r->inb(reg::Dummy);
    if (interruptConnected_) {
        // Runs in step with the interrupt routine, which writes the same control register.
        const bool enabled = interrupt_.SynchronizeExecution([r] {
            r->outb(reg::IrqControl, 1);
            r->inb(reg::Dummy);
            return true;
        });
        if (!enabled) {
            ReleasePortLock();
            Cleanup();
            VTrace("Error CSmartPort::Initialize() cannot enable irq");
            return STATUS_UNSUCCESSFUL;
        }
    }
    ReleasePortLock();
    return STATUS_SUCCESS;
}

// Returns false when this board's status bit is clear, so the shared line can be offered to other
// routines.
bool CSmartPort::ServiceInterrupt()
{
    const kernel::RegisterRange* r = BusRange();
    if (!r)
        return false;
    bool seen = false;
    // A status bit that never clears must not hold the routine for ever.
    for (int pass = 0; pass < 64 && (r->inb(reg::IrqStatus) & 1); ++pass) {
        // The DPC is queued once per call, however many passes the status bit needs to clear.
        if (!seen)
            dpc_.Queue(reinterpret_cast<void*>(kDpcArgument1), reinterpret_cast<void*>(kDpcArgument2));
        seen = true;
        r->outb(reg::IrqControl, 1);
    }
    return seen;
}

void CSmartPort::RunDpc(void* argument1, void* argument2)
{
    if (reinterpret_cast<uintptr_t>(argument1) != kDpcArgument1 ||
        reinterpret_cast<uintptr_t>(argument2) != kDpcArgument2)
        return;
    // The event is set before the callbacks run, so waiters are released without depending on the
    // handlers.
    if (interruptEvent_)
        interruptEvent_->Set();
    if (callback_)
        callback_->Notify(argument1, argument2);
}

// The wait leaves the event set. Call ClearInterruptEvent before starting the operation to be
// waited for, or an earlier interrupt satisfies the wait at once.
bool CSmartPort::WaitForInterrupt(kernel::Timeout timeout)
{
    return interruptEvent_ && interruptEvent_->Wait(timeout) == kernel::STATUS_SUCCESS;
}

void CSmartPort::ClearInterruptEvent()
{
    if (interruptEvent_)
        interruptEvent_->Clear();
}

void CSmartPort::SetInterruptEvent()
{
    if (interruptEvent_)
        interruptEvent_->Set();
}

void CSmartPort::Cleanup()
{
    // Cleared first, so IsInitialized already reports a bus port as unusable while the rest is
    // taken down.
    busAddress_ = 0;
    writeMode_ = 0;
    // The exchange lets only one caller disconnect, even when Cleanup runs twice. The board's
    // interrupt is turned off while a range is still mapped, then the routine is disconnected.
    if (interruptConnected_.exchange(0)) {
        if (const kernel::RegisterRange* r = BusRange())
            interrupt_.SynchronizeExecution([r] {
                r->outb(reg::IrqControl, 0);
                r->inb(reg::Dummy);
                return true;
            });
        interrupt_.Disconnect();
    }
    kernel::Kernel* k = kernel::Kernel::Current();
    if (portEvent_) {
        portEvent_.reset();
        if (k)
            k->ReleaseObject(portEventName_);
    }
    if (interruptEvent_) {
        interruptEvent_.reset();
        if (k)
            k->ReleaseObject(interruptEventName_);
    }
    if (callback_) {
        // Unregistered before the reference is dropped, because the registration holds a pointer
        // to this port.
        if (callbackRegistration_)
            callback_->Unregister(callbackRegistration_);
        callbackRegistration_ = 0;
        callback_.reset();
        if (k)
            k->ReleaseObject(callbackName_);
    }
    line_ = nullptr;
    // The ranges go last, since turning the interrupt off above and ServiceInterrupt both reach
    // the board through them.
    memoryRange_.Unmap();
    ioRange_.Unmap();
    plainRange_.Unmap();
}

}  // namespace velddrv
