// VELDDrvDevice_QDX: the filter device of the drive-control unit: eight 8-bit analog outputs
// (the drum speed among them), a few digital outputs, the drum drive's digital inputs and two
// step-and-direction steppers (axes X and Z) that this device drives itself, one step pulse at a
// time with an acceleration ramp, while it watches the axis' sensors and switches.
//
// The write registers keep a shadow word each; the shadows and the whole step loop are under the
// device lock, a framework mutex (its register accesses wait for the board's bus event). The
// stop-request flags are interlocked: a preparation arriving on another thread ramps a running
// move down.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

#include "Driver/VELDDrv/VELDDrvUnitDevice.h"
#include "platform/kernel/Dispatcher.h"

namespace velddrv {

inline constexpr uint32_t kQdxRampEntries = 1024;
inline constexpr uint16_t kQdxDefaultRampValue = 63135;  // 2400 us a step

class VELDDrvDevice_QDX : public VELDDrvUnitDevice {
public:
    VELDDrvDevice_QDX(kernel::PhysicalDevice& physical, uint32_t boardNumber, bool busInterface,
                      kernel::RegistryKey& key);

    // The four axis inputs as the rules read them: after inversion, then disabling.
    struct AxisInputs {
        bool switchLeft = false, switchRight = false, sensorLeft = false, sensorRight = false;
        bool Any() const { return switchLeft || switchRight || sensorLeft || sensorRight; }
    };
    // Applies the two masks to input word 2 for axis 0 (X) or 1 (Z).
    static AxisInputs Axis(uint16_t word2, int axis, uint32_t invertMask, uint32_t disableMask);

protected:
    kernel::NTSTATUS DeviceControl(kernel::Request& r) override;
    kernel::NTSTATUS InternalDeviceControl(kernel::Request& r) override;
    kernel::NTSTATUS OnStartDevice(kernel::Request& r) override;
    kernel::NTSTATUS OnStopDevice(kernel::Request& r) override;
    kernel::NTSTATUS OnRemoveDevice(kernel::Request& r) override;

private:
    struct AxisState {
        std::atomic<int32_t> stopRequested{0};
        uint32_t rampLength = kQdxRampEntries;
        std::array<uint16_t, kQdxRampEntries> ramp{};
    };

    kernel::NTSTATUS AnalogOutput(kernel::Request& r);
    kernel::NTSTATUS DigitalOutput(kernel::Request& r);
    kernel::NTSTATUS DigitalInput(kernel::Request& r);
    kernel::NTSTATUS SyncImpulse(kernel::Request& r);
    kernel::NTSTATUS Readiness(kernel::Request& r);
    kernel::NTSTATUS AxisStatus(kernel::Request& r, int axis);
    kernel::NTSTATUS PrepareAxis(kernel::Request& r, int axis);
    kernel::NTSTATUS MoveAxis(kernel::Request& r, int axis);
    kernel::NTSTATUS Drum(kernel::Request& r);

    // Reads input word 2 and takes the axis' inputs from it; false when the register cannot be
    // read.
    bool ReadAxis(int axis, AxisInputs& inputs);
    // Changes a shadow word under the device lock and writes the whole word to its register.
    void UpdateShadow(uint16_t& shadow, CSmartPort& port, uint16_t clear, uint16_t set);

    CSmartPort m_IoPortQDX_W_WRDA0, m_IoPortQDX_W_WRDA1, m_IoPortQDX_W_WRDA2, m_IoPortQDX_W_WRDA3;
    CSmartPort m_IoPortQDX_W_PL_SC, m_IoPortQDX_W_CSETKT, m_IoPortQDX_W_CSEDIR;
    CSmartPort m_IoPortQDX_R_RDAN, m_IoPortQDX_R_RDDC;
    CSmartPort m_IoPortQDX_R_CLRSTEPCNTA, m_IoPortQDX_R_CLRSTEPCNTB;
    CSmartPort m_IoPortQDX_R_RDSTEPCNTALW, m_IoPortQDX_R_RDSTEPCNTAHW;
    CSmartPort m_IoPortQDX_R_RDSTEPCNTBLW, m_IoPortQDX_R_RDSTEPCNTBHW;
    std::vector<PortEntry> ports_;

    kernel::Mutex lock_{"VELDDrvDevice_QDX lock"};
    std::array<uint16_t, 4> analog_{};
    uint16_t wordA_ = 0, wordB_ = 0, wordC_ = 0;
    uint32_t invertMask_ = 0, disableMask_ = 0;
    std::array<AxisState, 2> axes_;
};

}  // namespace velddrv
