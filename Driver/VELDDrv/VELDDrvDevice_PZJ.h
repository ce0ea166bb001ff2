// VELDDrvDevice_PZJ: the filter device of the PZJ interface, the board variant whose registers
// are plain processor I/O ports. At start it checks that the interface answers, by a loopback of
// the values 0 to 255 through the first port of the board's I/O range; it acts on no code and
// passes every request down.
#pragma once

#include "Driver/VELDDrv/VELDDrvUnitDevice.h"
#include "platform/kernel/Resources.h"

namespace velddrv {

class VELDDrvDevice_PZJ : public VELDDrvUnitDevice {
public:
    VELDDrvDevice_PZJ(kernel::PhysicalDevice& physical, uint32_t boardNumber, bool busInterface,
                      kernel::RegistryKey& key);

protected:
    kernel::NTSTATUS OnStartDevice(kernel::Request& r) override;
    kernel::NTSTATUS OnStopDevice(kernel::Request& r) override;
    kernel::NTSTATUS OnRemoveDevice(kernel::Request& r) override;

private:
    kernel::NTSTATUS CheckInterface(kernel::Request& r);

    kernel::RegisterRange m_IoPort_W_HELPER;
};

}  // namespace velddrv
