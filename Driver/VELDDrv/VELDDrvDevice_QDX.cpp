#include "Driver/VELDDrv/VELDDrvDevice_QDX.h"

namespace velddrv {

VELDDrvDevice_QDX::VELDDrvDevice_QDX(kernel::PhysicalDevice& physical, uint32_t boardNumber, bool busInterface,
                                 kernel::RegistryKey& key)
    : VELDDrvUnitDevice("VELDDrvDevice_QDX", physical, boardNumber, busInterface, key)
{
}

}  // namespace velddrv
