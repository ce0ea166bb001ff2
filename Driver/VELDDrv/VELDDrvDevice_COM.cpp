#include "Driver/VELDDrv/VELDDrvDevice_COM.h"

namespace velddrv {

VELDDrvDevice_COM::VELDDrvDevice_COM(kernel::PhysicalDevice& physical, uint32_t boardNumber, bool busInterface,
                                 kernel::RegistryKey& key)
    : VELDDrvUnitDevice("VELDDrvDevice_COM", physical, boardNumber, busInterface, key)
{
}

}  // namespace velddrv
