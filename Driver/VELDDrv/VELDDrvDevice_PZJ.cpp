#include "Driver/VELDDrv/VELDDrvDevice_PZJ.h"

namespace velddrv {

VELDDrvDevice_PZJ::VELDDrvDevice_PZJ(kernel::PhysicalDevice& physical, uint32_t boardNumber, bool busInterface,
                                 kernel::RegistryKey& key)
    : VELDDrvUnitDevice("VELDDrvDevice_PZJ", physical, boardNumber, busInterface, key)
{
}

}  // namespace velddrv
