#include "Driver/VELDDrv/VELDDrvDevice_YKF.h"

namespace velddrv {

VELDDrvDevice_YKF::VELDDrvDevice_YKF(kernel::PhysicalDevice& physical, uint32_t boardNumber, bool busInterface,
                                 kernel::RegistryKey& key)
    : VELDDrvUnitDevice("VELDDrvDevice_YKF", physical, boardNumber, busInterface, key)
{
}

}  // namespace velddrv
