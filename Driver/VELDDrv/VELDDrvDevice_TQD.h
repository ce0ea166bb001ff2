// VELDDrvDevice_TQD: the filter device of the two-bank output memory unit. While the unit outputs
// one bank, write requests fill the other; a trigger starts the output and the banks toggle. The
// device checks each fill against the unit's 48-bit output sum, resets the unit, tests its
// memory, programs the stepper factor (the feed per revolution, with its carried rounding
// remainder), the synchronisation delay sector and phase bytes, and the four OKS channels.
//
// The status mutex serialises status reads against the reset; the output-parameter mutex the
// parameter changes and the clearing of the stored parameters; the copy's event the memory-test
// copy; the spin lock the stored IPG record. The counters, sums and flags are interlocked: writes,
// status reads and parameter changes run on different threads. With `EnableInterrupt` each wait
// sleeps once on the board's interrupt, which a bank toggle raises.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "Driver/VELDDrv/detail/OutputUnitDevice.h"
#include "platform/kernel/Dispatcher.h"

namespace velddrv {

class VELDDrvDevice_TQD : public OutputUnitDevice {
public:
    VELDDrvDevice_TQD(kernel::PhysicalDevice& physical, uint32_t boardNumber, bool busInterface,
                      kernel::RegistryKey& key);

protected:
    kernel::NTSTATUS Create(kernel::Request& r) override;
    kernel::NTSTATUS DeviceControl(kernel::Request& r) override;
    kernel::NTSTATUS Write(kernel::Request& r) override;
    void CheckReset() override { ReadStatus(); }

private:
    enum TimerId {
        kTimerReset, kTimerBankToggled, kTimerTriggerDone, kTimerOutputFinished, kTimerTriggerAccepted,
        kTimerSmFactor, kTimerSyncSector, kTimerSync, kTimerCount
    };

    kernel::NTSTATUS ResetRequest(kernel::Request& r);
    kernel::NTSTATUS HardwareInfo(kernel::Request& r);
    kernel::NTSTATUS OutputParams(kernel::Request& r);
    kernel::NTSTATUS OutputStatus(kernel::Request& r);
    kernel::NTSTATUS Oks(kernel::Request& r);
    kernel::NTSTATUS AxisX(kernel::Request& r);
    kernel::NTSTATUS PulseExplicit(kernel::Request& r);

    // The steps of the output parameters: the event of the failure (0 on success) and its status.
    struct Outcome {
        uint32_t event = 0;
        kernel::NTSTATUS status = kernel::STATUS_SUCCESS;
    };
    Outcome Reinitialise();
    Outcome NewParameters(const uint8_t* record);

    uint16_t ReadStatus();
    uint32_t GetBankId();
    bool IsTriggerAccepted();
    bool IsOutputActive();
    bool IsResetPending();
    bool IsTrimMode();
    bool Reset();
    bool SetSMFactor(uint32_t factor);
    bool SetSyncDelaySector(uint32_t sector);
    // The shared wait: until `done(status)`; with `useInterrupt` (and `EnableInterrupt`) it
    // sleeps once on the board interrupt. Fails on the timer, a pending reset and, with
    // `needsReady`, a unit that is not ready.
    template <class Done>
    bool WaitFor(TimerId timer, bool useInterrupt, bool needsReady, Done done);
    bool WaitForBankToggled(uint32_t bank, bool useInterrupt);
    bool WaitForTriggerDone(bool useInterrupt);
    bool WaitForOutputFinished(bool useInterrupt);
    bool WaitForTriggerAccepted(uint32_t bank);
    bool WaitForSync();
    bool Trigger(uint32_t mode);
    bool ReadBack(uint32_t bank);
    bool SetMemory(uint16_t value);
    bool TestMemory(uint16_t pattern);
    bool CompareBank(uint16_t pattern, const char* which);

    // The bank's capacity in bytes.
    uint32_t Capacity();
    uint32_t SyncUnit() { return IsTrimMode() ? 512 : 256; }

    std::array<kernel::Timer, kTimerCount> timers_;
    kernel::Mutex outputMutex_{"VELDDrvDevice_TQD output parameters"};
    kernel::Mutex statusMutex_{"VELDDrvDevice_TQD status"};
    std::unique_ptr<kernel::Event> copyEvent_;
    std::vector<uint16_t> copy_;

    bool enableInterrupt_ = false;
    bool enableTrimMode_ = false;
    bool enableMemoryTest_ = false;

    std::array<uint8_t, 31> stored_{};

    std::atomic<int32_t> storedFactor_{0};
    std::atomic<int32_t> carry_{0};
    std::atomic<int32_t> initialised_{0};
    std::atomic<int32_t> outputRunning_{0};
    std::atomic<int32_t> contiguous_{0};
    std::atomic<int32_t> oksSet_{0};
    std::atomic<int32_t> trimCapable_{0};
    std::atomic<int32_t> memoryMode_{0};
    std::atomic<int32_t> fillFlag_{0};
    std::atomic<int32_t> written_{0};
    std::atomic<int32_t> bankState_{3};
    std::atomic<uint64_t> sum1_{0};
    std::atomic<uint64_t> sum2_{0};
};

}  // namespace velddrv
