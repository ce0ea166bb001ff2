/*
 * Maps the helper port when the device starts, proves by writing and reading back that the
 * interface is there, and unmaps the port at stop and remove. A failed check makes the start
 * request fail, although that request still travels down the stack first.
 */
#include "Driver/VELDDrv/VELDDrvDevice_PZJ.h"

#include "Driver/VELDDrv/VELDDrv.h"
#include "Driver/VELDDrv/VELDDrvProtocol.h"

namespace velddrv {

using namespace kernel;

namespace {

constexpr uint32_t kEventPzjNotPresent = 0xE0070027;

}  // namespace

VELDDrvDevice_PZJ::VELDDrvDevice_PZJ(PhysicalDevice& physical, uint32_t boardNumber, bool busInterface,
                                     RegistryKey& key)
    : VELDDrvUnitDevice("VELDDrvDevice_PZJ", physical, boardNumber, busInterface, key)
{
}

NTSTATUS VELDDrvDevice_PZJ::CheckInterface(Request& r)
{
    NTSTATUS status = r.TranslatedResources() ? m_IoPort_W_HELPER.Map(*r.TranslatedResources(), false)
                                              : STATUS_INSUFFICIENT_RESOURCES;
    if (NT_SUCCESS(status) && !m_IoPort_W_HELPER.IsMapped())
        status = STATUS_UNSUCCESSFUL;
    if (!NT_SUCCESS(status)) {
        m_IoPort_W_HELPER.Unmap();
        LOG_ERROR(this, EVENT_ERROR_INITIALIZING_PORT, status, __FILE__, __LINE__, IRP_MJ_PNP);
        VTrace("Error VELDDrvDevice_PZJ::OnStartDevice(): m_IoPort_W_HELPER NOT initialized!");
        return status;
    }
    // Only the low byte is compared, so the upper eight bits may read back as anything. The first
    // mismatch ends the test; the mapping then stays until stop or remove.
    for (uint32_t v = 0; v <= 0xFF; ++v) {
        m_IoPort_W_HELPER.outw(0, static_cast<uint16_t>(v));
        if ((m_IoPort_W_HELPER.inw(0) & 0xFF) != v) {
            LOG_ERROR(this, kEventPzjNotPresent, STATUS_UNSUCCESSFUL, __FILE__, __LINE__, IRP_MJ_PNP);
            return STATUS_UNSUCCESSFUL;
        }
    }
    m_IoPort_W_HELPER.outw(0, 0);
    return STATUS_SUCCESS;
}

NTSTATUS VELDDrvDevice_PZJ::OnStartDevice(Request& r)
{
    // The check result is kept until the lower devices have handled the request, since setting it
    // earlier would let them overwrite it.
    const NTSTATUS status = CheckInterface(r);
    const NTSTATUS lower = PassDown(r);
    if (!NT_SUCCESS(status)) {
        r.SetStatus(status);
        return status;
    }
    return lower;
}

NTSTATUS VELDDrvDevice_PZJ::OnStopDevice(Request& r)
{
    m_IoPort_W_HELPER.Unmap();
    return PassDown(r);
}

NTSTATUS VELDDrvDevice_PZJ::OnRemoveDevice(Request& r)
{
    m_IoPort_W_HELPER.Unmap();
    return PassDown(r);
}

}  // namespace velddrv
