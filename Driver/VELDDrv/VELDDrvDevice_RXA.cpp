#include "Driver/VELDDrv/VELDDrvDevice_RXA.h"

namespace velddrv {

VELDDrvDevice_RXA::VELDDrvDevice_RXA(kernel::PhysicalDevice& physical, uint32_t boardNumber, bool busInterface,
                                 kernel::RegistryKey& key)
    : VELDDrvUnitDevice("VELDDrvDevice_RXA", physical, boardNumber, busInterface, key)
{
}

}  // namespace velddrv
