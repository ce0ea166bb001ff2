// VELDDrvDevice_RXA: the filter device of the engraving output unit. It feeds the rows of pixel
// words of write requests to the unit's data register, raw or run-length coded, and programs the
// unit's output timing, simmer generator, OK outputs, error lamp, two analog outputs and the
// control bits whose state the unit echoes back.
//
// The control word and OK-output shadows and the stored IPG record change under the unit spin
// lock (the register write comes after its release); the unit semaphore serialises the output
// parameters, the explicit pulse and the reset clean-up; the run buffer's event serialises the
// coding. The flags are interlocked: any poll may run the reset clean-up. Every poll reads
// without a pause and ends on its own one-shot timer.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "Driver/VELDDrv/detail/OutputUnitDevice.h"
#include "platform/kernel/Dispatcher.h"

namespace velddrv {

class VELDDrvDevice_RXA : public OutputUnitDevice {
public:
    VELDDrvDevice_RXA(kernel::PhysicalDevice& physical, uint32_t boardNumber, bool busInterface,
                      kernel::RegistryKey& key);

protected:
    kernel::NTSTATUS DeviceControl(kernel::Request& r) override;
    kernel::NTSTATUS Write(kernel::Request& r) override;
    void CheckReset() override { CheckForHardwareReset(); }

private:
    // One timer per wait operation.
    enum TimerId {
        kTimerOutputCompleted, kTimerSync, kTimerWriteAllowed, kTimerClearWriteAllowed, kTimerBankToggled,
        kTimerSetMemoryCounter, kTimerMemoryCounter, kTimerIpgStable, kTimerArm, kTimerEncoderReady,
        kTimerUseEncoder, kTimerInverted, kTimerShutter, kTimerAutoAdvance, kTimerCount
    };

    kernel::NTSTATUS SetError(kernel::Request& r);
    kernel::NTSTATUS HardwareInfo(kernel::Request& r);
    kernel::NTSTATUS DigitalOutput(kernel::Request& r);
    kernel::NTSTATUS DigitalInput(kernel::Request& r);
    kernel::NTSTATUS AnalogOutput(kernel::Request& r);
    kernel::NTSTATUS OutputParams(kernel::Request& r);
    kernel::NTSTATUS OutputStatus(kernel::Request& r);
    kernel::NTSTATUS Simmer(kernel::Request& r);
    kernel::NTSTATUS AxisX(kernel::Request& r);
    kernel::NTSTATUS PulseExplicit(kernel::Request& r);
    kernel::NTSTATUS Shutter(kernel::Request& r);
    // Sends IOCTL_SET_DIGITAL_OUTPUT {id, state} down the own stack; on success pauses 30 ms.
    kernel::NTSTATUS SendDigitalOutput(uint32_t id, uint8_t state);

    // The steps of the output parameters; each returns the event of its failure, 0 on success.
    uint32_t Reinitialise();
    uint32_t NewParameters(const uint8_t* record, uint32_t bank);

    bool GetBankId(uint32_t& bank);
    bool GetMemoryCounter(uint32_t bank, uint16_t& value);
    uint16_t CheckForHardwareReset();
    bool IsResetPending();
    // Changes control bits in the shadow, writes the word and polls the echo until the bits
    // equal the shadow's.
    bool SetControlBits(uint16_t bits, bool on, TimerId timer, int64_t ms, const char* operation);
    bool WaitForEcho(uint16_t bits, bool on, TimerId timer, int64_t ms);
    bool Arm();
    bool ClearWriteAllowed();
    bool UseEncoder(bool on);
    bool SetInverted(bool on);
    bool SetSoftwareShutter(bool on);
    bool SetAutoAdvance(bool on);
    bool SetMemoryCounter(uint32_t bank, uint16_t value);
    bool WaitForMemoryCounter(uint32_t bank, uint16_t value);
    bool WaitForWriteAllowed();
    bool WaitForEncoderReady();
    bool WaitForBankToggled(uint32_t oldBank);
    bool WaitForOutputCompleted();
    bool WaitForSync(uint32_t n);
    bool WaitForIPGStable();
    bool WaitForAllCompleted();
    // Polls the status until `done` holds; fails on the timer, a pending reset or a unit that
    // is not ready.
    template <class Done>
    bool PollStatus(TimerId timer, int64_t ms, Done done);
    kernel::NTSTATUS TakeSemaphore();
    void ReleaseSemaphore();
    void WriteControlWord();
    void ClearStoredParams();

    std::unique_ptr<kernel::Semaphore> semaphore_;
    std::atomic<std::thread::id> semaphoreOwner_{};
    std::array<kernel::Timer, kTimerCount> timers_;
    std::unique_ptr<kernel::Event> runEvent_;
    std::vector<uint8_t> runBuffer_;

    bool invertFastSlow_ = false;
    bool enableFastWrite_ = false;
    bool isPlotter_ = false;

    std::array<uint8_t, 31> stored_{};     // the last accepted output parameters, P5 converted
    uint16_t okShadow_ = 0;
    uint16_t control_ = 0;

    std::atomic<int32_t> simmerValid_{0};
    std::atomic<int32_t> initialised_{0};
    std::atomic<int32_t> bankState_{3};
    std::atomic<int32_t> contiguous_{0};
    std::atomic<int32_t> outputRunning_{0};
    std::atomic<int32_t> firstWrite_{1};
};

}  // namespace velddrv
