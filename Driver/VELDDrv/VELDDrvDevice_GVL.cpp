#include "Driver/VELDDrv/VELDDrvDevice_GVL.h"

namespace velddrv {

VELDDrvDevice_GVL::VELDDrvDevice_GVL(kernel::PhysicalDevice& physical, uint32_t boardNumber, bool busInterface,
                                 kernel::RegistryKey& key)
    : VELDDrvUnitDevice("VELDDrvDevice_GVL", physical, boardNumber, busInterface, key)
{
}

}  // namespace velddrv
