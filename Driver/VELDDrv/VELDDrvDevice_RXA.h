// VELDDrvDevice_RXA: the RXA unit's filter device. As yet it acts on no code and passes every
// request down the stack.
#pragma once

#include "Driver/VELDDrv/VELDDrvUnitDevice.h"

namespace velddrv {

class VELDDrvDevice_RXA : public VELDDrvUnitDevice {
public:
    VELDDrvDevice_RXA(kernel::PhysicalDevice& physical, uint32_t boardNumber, bool busInterface,
                    kernel::RegistryKey& key);
};

}  // namespace velddrv
