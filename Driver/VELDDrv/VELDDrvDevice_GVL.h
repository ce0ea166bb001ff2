// VELDDrvDevice_GVL: the filter device of the GVL unit, the I/O unit. It talks to the machine's
// controller through one register pair, byte by byte with a strobe and busy handshake, and turns
// its codes into framed command strings (two letters and binary values, most significant byte
// first) or requests whose answers it decodes. It also loads the X and Z axis profiles and, for
// the base device's internal re-issue of the axis requests, runs the moves itself while it
// watches the limits that the drive unit reports.
//
// Concurrency: the link mutex makes each string exchange atomic; the spin lock guards the output
// shadow and the output images (register writes happen outside it); command buffers come from a
// lookaside list, so concurrent requests never share one. One move per axis at a time, serialised
// by the axis semaphore; a stop from another thread sets the axis's stop flag, which the move reads
// at every poll. Each axis has its own start and move timers.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "Driver/VELDDrv/VELDDrvUnitDevice.h"
#include "platform/kernel/Dispatcher.h"
#include "platform/kernel/Pool.h"

namespace velddrv {

class VELDDrvDevice_GVL : public VELDDrvUnitDevice {
public:
    static constexpr uint32_t kMaxString = 253;
    static constexpr uint32_t kMaxRamp = 1024;

    VELDDrvDevice_GVL(kernel::PhysicalDevice& physical, uint32_t boardNumber, bool busInterface,
                      kernel::RegistryKey& key);

    // The link operations; each returns false after tracing its failure.
    bool SendChar8000(uint8_t ch);
    bool ReceiveChar8000(uint8_t* ch);
    bool SendString8000(const uint8_t* bytes, uint32_t n, bool waitForReply);
    // The answer's data length, or -1 on failure; `length` gives the buffer's room.
    int ReceiveString8000(const uint8_t* request, uint32_t requestLength, uint8_t* buffer, uint32_t length);

protected:
    kernel::NTSTATUS DeviceControl(kernel::Request& r) override;
    kernel::NTSTATUS InternalDeviceControl(kernel::Request& r) override;
    kernel::NTSTATUS OnStartDevice(kernel::Request& r) override;
    kernel::NTSTATUS OnStopDevice(kernel::Request& r) override;
    kernel::NTSTATUS OnRemoveDevice(kernel::Request& r) override;

private:
    struct AxisState {
        std::atomic<int32_t> stop{0};
        std::atomic<int32_t> moveRunning{0};
        kernel::Semaphore semaphore{1, 1, "GVL axis"};
        kernel::Timer startTimer{"GVL axis start"};
        kernel::Timer moveTimer{"GVL axis move"};
    };
    struct Status {
        int32_t position = 0;
        bool limits[4] = {};  // switch left, switch right, sensor left, sensor right
        bool moving = false;
    };

    // A send command (with wait for reply) and a request with its answer, each in a buffer of the
    // command list: STATUS_INSUFFICIENT_RESOURCES without one, STATUS_UNSUCCESSFUL when the link
    // fails.
    kernel::NTSTATUS Send(const std::vector<uint8_t>& command);
    kernel::NTSTATUS Request(const char* command, uint8_t* answer, uint32_t room, uint32_t* got = nullptr);
    // Completes a request whose exchange failed with `status`, with its event.
    kernel::NTSTATUS Failed(kernel::Request& r, kernel::NTSTATUS status, int line);

    kernel::NTSTATUS Simple(kernel::Request& r, uint32_t input, const char* on, const char* off, uint32_t limit);
    kernel::NTSTATUS SetError(kernel::Request& r);
    kernel::NTSTATUS OperatingHours(kernel::Request& r, bool set);
    kernel::NTSTATUS SetHardwareInfo(kernel::Request& r);
    kernel::NTSTATUS GetHardwareInfo(kernel::Request& r);
    kernel::NTSTATUS HardwareStatus(kernel::Request& r);
    kernel::NTSTATUS DigitalOutput(kernel::Request& r);
    kernel::NTSTATUS DigitalInput(kernel::Request& r);
    kernel::NTSTATUS AnalogOutput(kernel::Request& r);
    kernel::NTSTATUS AnalogInput(kernel::Request& r);
    kernel::NTSTATUS Drum(kernel::Request& r);
    kernel::NTSTATUS DrumStatus(kernel::Request& r);
    kernel::NTSTATUS SuctionValue(kernel::Request& r);
    kernel::NTSTATUS ChannelParams(kernel::Request& r);
    kernel::NTSTATUS ChannelStatus(kernel::Request& r);
    kernel::NTSTATUS FixingSystem(kernel::Request& r);
    kernel::NTSTATUS Transmit(kernel::Request& r);
    kernel::NTSTATUS Receive(kernel::Request& r);
    kernel::NTSTATUS AxisProfile(kernel::Request& r, int axis);
    kernel::NTSTATUS AxisStatus(kernel::Request& r, int axis, bool internal);
    kernel::NTSTATUS Move(kernel::Request& r, int axis);
    kernel::NTSTATUS Invalid(kernel::Request& r, int line);

    // One phase of a byte handshake: polls the input until `done` holds or 2 s pass.
    template <class Done>
    bool Poll(Done done, bool refreshShadow, uint16_t* input);
    uint16_t ChangeShadow(uint16_t clear, uint16_t set);
    // The internal axis status through the stack; false when the request fails.
    bool ReadStatus(int axis, Status& status);

    CSmartPort m_IoPortGVL_W_GVLWRITE, m_IoPortGVL_R_GVLREAD;
    std::vector<PortEntry> ports_;
    kernel::SpinLock lock_;
    kernel::Timer linkTimer_{"GVL link"};
    kernel::Mutex linkMutex_{"GVL link"};
    kernel::LookasideList communicationData_{260, 255, kernel::PoolType::Paged};
    kernel::LookasideList axisParams_{2072, 3, kernel::PoolType::Paged};
    bool channelControl_ = false;
    uint16_t shadow_ = 0x0300;
    std::array<uint8_t, 8> analog_{};
    std::array<uint8_t, 3> digital_{};  // bits 0-7, 8-15, 16-23
    std::array<AxisState, 2> axes_;
};

}  // namespace velddrv
