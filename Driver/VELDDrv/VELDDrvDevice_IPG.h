// VELDDrvDevice_IPG: the IPG unit's filter device. As yet it acts on no code and passes every
// request down the stack.
#pragma once

#include "Driver/VELDDrv/VELDDrvUnitDevice.h"

namespace velddrv {

class VELDDrvDevice_IPG : public VELDDrvUnitDevice {
public:
    VELDDrvDevice_IPG(kernel::PhysicalDevice& physical, uint32_t boardNumber, bool busInterface,
                    kernel::RegistryKey& key);
};

}  // namespace velddrv
