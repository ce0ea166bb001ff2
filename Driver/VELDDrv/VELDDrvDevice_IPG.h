// VELDDrvDevice_IPG: the filter device of the pulse generator that clocks the laser. It programs
// the generator's divider chain so that the fixed 640,000 base rate is divided down to the
// requested pulse count, and reports the accepted range of pulse counts in the hardware
// information. Programming runs under the unit's semaphore; everything passes down afterwards.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "Driver/VELDDrv/VELDDrvUnitDevice.h"
#include "platform/kernel/Dispatcher.h"

namespace velddrv {

inline constexpr uint32_t kIpgLowestPulses = 2500;
inline constexpr uint32_t kIpgHighestPulses = 128000;

// The divider chain for one pulse count: the main divider q, the correction dividers placed
// right-aligned into three slots, the remainder left after them, and the five data words for
// selects 0 to 4.
struct IpgDividers {
    uint32_t q = 0;
    std::array<uint32_t, 3> slots{};
    uint32_t remainder = 0;
    std::array<uint16_t, 5> data{};
};
IpgDividers ComputeIpgDividers(uint32_t pulses);

class VELDDrvDevice_IPG : public VELDDrvUnitDevice {
public:
    VELDDrvDevice_IPG(kernel::PhysicalDevice& physical, uint32_t boardNumber, bool busInterface,
                      kernel::RegistryKey& key);

protected:
    kernel::NTSTATUS DeviceControl(kernel::Request& r) override;
    kernel::NTSTATUS OnStartDevice(kernel::Request& r) override;
    kernel::NTSTATUS OnStopDevice(kernel::Request& r) override;
    kernel::NTSTATUS OnRemoveDevice(kernel::Request& r) override;

private:
    kernel::NTSTATUS SetPulses(kernel::Request& r);
    void Program(uint32_t pulses);

    CSmartPort m_IoPortIPG_R_IPGSTROBE;
    CSmartPort m_IoPortIPG_W_IPGBASE;
    CSmartPort m_IoPortIPG_W_IPGDATA;
    std::vector<PortEntry> ports_;
    std::unique_ptr<kernel::Semaphore> semaphore_;
};

}  // namespace velddrv
