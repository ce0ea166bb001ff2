#include "Driver/VELDDrv/VELDDrvDevice_IPG.h"

namespace velddrv {

VELDDrvDevice_IPG::VELDDrvDevice_IPG(kernel::PhysicalDevice& physical, uint32_t boardNumber, bool busInterface,
                                 kernel::RegistryKey& key)
    : VELDDrvUnitDevice("VELDDrvDevice_IPG", physical, boardNumber, busInterface, key)
{
}

}  // namespace velddrv
