#include "Driver/VELDDrv/VELDDrvDevice_TQD.h"

namespace velddrv {

VELDDrvDevice_TQD::VELDDrvDevice_TQD(kernel::PhysicalDevice& physical, uint32_t boardNumber, bool busInterface,
                                 kernel::RegistryKey& key)
    : VELDDrvUnitDevice("VELDDrvDevice_TQD", physical, boardNumber, busInterface, key)
{
}

}  // namespace velddrv
