// The output units reprogram the pulse generator for a new circumference by sending the stored
// IPG and encoder record down their own stack again, with its pulse count replaced and its
// prescaler set to 0.
#pragma once

#include <array>
#include <cstdint>

#include "Driver/VELDDrv/VELDDrv.h"
#include "Driver/VELDDrv/VELDDrvProtocol.h"

namespace velddrv {

inline kernel::NTSTATUS SendIpgPulses(kernel::Device* device, std::array<uint8_t, 21> record, uint32_t pulses)
{
    win32::WriteLittleEndian<uint32_t>(record.data(), pulses);
    win32::WriteLittleEndian<uint32_t>(record.data() + 16, 0);
    uint32_t returned = 0;
    const kernel::NTSTATUS status = CallDriverWait(device, IOCTL_SET_IPG_ENCODER_PULSES, record.data(),
                                                   static_cast<uint32_t>(record.size()), nullptr, 0, false, &returned);
    if (!kernel::NT_SUCCESS(status))
        LOG_ERROR(device, EVENT_ERROR_CALLING_IOCTL, status, __FILE__, __LINE__);
    return status;
}

}  // namespace velddrv
