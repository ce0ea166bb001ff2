// CSmartPort: one board register as a device uses it, and the board's interrupt path.
//
// A bus port reaches unit registers through the board's bus interface (memory range, or the I/O
// range when the memory range cannot be mapped): each access runs under the board's named
// port-synchronisation event "\eventVELDDrv0<board>", and fast and burst writes also hold the
// port's spin lock. A plain port (the PZJ interface) reads and writes I/O ports of the board's
// range directly. Every port connects its own routine to the board's shared interrupt; the
// routine queues the port's DPC, which sets the notification event "\eventVELDDrv1<board>" and
// notifies the callback object "\callbackVELDDrv<board>". Flags are interlocked; accesses are
// safe from any thread at passive level.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/kernel/Dispatcher.h"
#include "platform/kernel/Interrupt.h"
#include "platform/kernel/Resources.h"

namespace kernel {
class Device;
}

namespace velddrv {

using kernel::NTSTATUS;

// Board register offsets of the bus interface.
namespace reg {
inline constexpr uint32_t Dummy = 240, BusControl = 248, IrqControl = 249, IrqStatus = 250, Wide = 252,
                          Strobe = 253, Data = 254;
}

inline constexpr uintptr_t kDpcArgument1 = 0x7AF01357;
inline constexpr uintptr_t kDpcArgument2 = 0x75310FA7;
inline constexpr uint16_t kBurstSwitch = 0xA700;

class CSmartPort {
public:
    CSmartPort();
    virtual ~CSmartPort();
    CSmartPort(const CSmartPort&) = delete;
    CSmartPort& operator=(const CSmartPort&) = delete;

    // Operation 0: the board's interrupt reached this port through the callback object.
    virtual void OnInterruptNotification() {}

    // The device whose name event-log entries carry.
    void SetOwner(kernel::Device* owner) { owner_ = owner; }

    NTSTATUS Initialize(const kernel::ResourceList* raw, const kernel::ResourceList* translated, uint16_t address,
                        uint32_t boardNumber, bool useBusInterface, bool fastWrites, bool registerCallback);
    // Re-points an initialised bus port at `address` (a plain port re-maps its range instead).
    NTSTATUS Retarget(const kernel::ResourceList* raw, const kernel::ResourceList* translated, uint16_t address,
                      bool fastWrites);

    uint16_t inw(uint16_t portOffset = 0);
    void outw(uint16_t value, uint32_t count = 1, uint64_t* sum = nullptr, bool burst = false,
              uint16_t portOffset = 0);
    void outwBuffer(const uint16_t* words, uint32_t count, uint64_t* sum = nullptr, bool burst = false,
                    uint16_t portOffset = 0);

    bool IsInitialized();
    bool CheckBus();
    NTSTATUS InitializeBoard();
    bool WaitForInterrupt(kernel::Timeout timeout);
    void ClearInterruptEvent();
    void SetInterruptEvent();
    void Cleanup();

    uint16_t BusAddress() const { return static_cast<uint16_t>(busAddress_.load()); }
    bool UsesBusInterface() const { return useBus_; }
    // The plain range (plain ports), for bounds of port numbers.
    const kernel::RegisterRange& PlainRange() const { return plainRange_; }
    // Settle intervals in the kernel's 100-ns form (0 skips the wait); a tuning point.
    static int64_t settleInterval;

private:
    const kernel::RegisterRange* BusRange() const;
    // The range a bus cycle runs on; null (traced with the cycle's name) without an address or
    // a mapped range.
    const kernel::RegisterRange* CycleRange(const char* cycle, uint16_t address) const;
    void Settle() const;
    void TakePortLock();
    void ReleasePortLock();
    bool inwInternal(uint16_t address, uint16_t* value);
    bool outwInternal(uint16_t address, const uint16_t* words, uint16_t value, uint32_t count, uint64_t* sum);
    bool outwFastInternal(uint16_t address, const uint16_t* words, uint16_t value, uint32_t count, uint64_t* sum);
    bool outwBurstInternal(uint16_t address, const uint16_t* words, uint16_t value, uint32_t count, uint64_t* sum);
    bool ServiceInterrupt();
    void RunDpc(void* argument1, void* argument2);
    void Write(uint16_t address, const uint16_t* words, uint16_t value, uint32_t count, uint64_t* sum, bool burst,
               uint16_t portOffset);

    kernel::SpinLock lock_;
    kernel::RegisterRange plainRange_;
    kernel::RegisterRange memoryRange_;
    kernel::RegisterRange ioRange_;
    kernel::InterruptObject interrupt_;
    kernel::InterruptLine* line_ = nullptr;
    std::shared_ptr<kernel::CallbackObject> callback_;
    kernel::Dpc dpc_;
    std::shared_ptr<kernel::Event> portEvent_;
    std::shared_ptr<kernel::Event> interruptEvent_;
    uint64_t callbackRegistration_ = 0;
    std::atomic<int32_t> busAddress_{0};
    std::atomic<int32_t> writeMode_{0};
    std::atomic<int32_t> interruptConnected_{0};
    bool useBus_ = false;
    uint32_t board_ = 0;
    std::string portEventName_, interruptEventName_, callbackName_;
    kernel::Device* owner_ = nullptr;
};

}  // namespace velddrv
