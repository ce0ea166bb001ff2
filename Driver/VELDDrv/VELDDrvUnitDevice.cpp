/*
 * Runs the parts that unit devices share: attaching to the board's stack, refusing malformed
 * requests, and bringing ports up and down with the device. A handler calls the size or speed
 * check first and goes on only if it returns true, because on false the request has already been
 * completed. Start and stop work from the same port table, and both forward the request to the
 * lower device.
 */
#include "Driver/VELDDrv/VELDDrvUnitDevice.h"

#include "Driver/VELDDrv/VELDDrv.h"
#include "Driver/VELDDrv/VELDDrvProtocol.h"
#include "platform/win32/ByteOrder.h"

namespace velddrv {

using namespace kernel;

VELDDrvUnitDevice::VELDDrvUnitDevice(const char* className, PhysicalDevice& physical, uint32_t boardNumber,
                                     bool busInterface, RegistryKey& key)
    : Device(std::string(className) + std::to_string(boardNumber)), className_(className),
      boardNumber_(boardNumber), busInterface_(busInterface), key_(key)
{
    const std::string prefix = "Error " + className_ + "::" + className_ + "(constructor): ";
    // A constructor returns no status, so m_ConstructorStatus carries the outcome; if the base
    // already failed, nothing is attached and its status is kept.
    if (!NT_SUCCESS(m_ConstructorStatus)) {
        VTraceStatus(prefix + "Wrong m_ConstructorStatus!", m_ConstructorStatus);
        return;
    }
    const NTSTATUS attach = AttachTo(&physical);
    if (!NT_SUCCESS(attach)) {
        VTraceStatus(prefix + "Cannot attach as FilterDevice", attach);
        m_ConstructorStatus = attach;
    }
}

NTSTATUS VELDDrvUnitDevice::FailRequest(Request& r, NTSTATUS status, uint32_t event, int line)
{
    // The general event is logged below in any case, so this test keeps it from being logged
    // twice.
    if (event != EVENT_ERROR_TREATING_IOCTL)
        LOG_ERROR(this, event, status, __FILE__, line, r.MajorFunction(), r.IoctlCode());
    LOG_ERROR(this, EVENT_ERROR_TREATING_IOCTL, status, __FILE__, line, r.MajorFunction(), r.IoctlCode());
    return r.Complete(status, 0);
}

bool VELDDrvUnitDevice::CheckSizes(Request& r, uint32_t input, uint32_t output, int line)
{
    if (r.InputLength() == input && r.OutputLength() == output)
        return true;
    FailRequest(r, STATUS_INVALID_PARAMETER, EVENT_ERROR_INVALID_ARGUMENTS, line);
    return false;
}

// The exact size check comes first, which keeps the reads at offsets 9 and 12 inside the input.
// Use speed only on true: a refused value such as 1200 has already been stored in it.
bool VELDDrvUnitDevice::DrumSpeed(Request& r, uint32_t& speed, int line)
{
    if (!CheckSizes(r, sizeof(_AxisParams), 0, line))
        return false;
    speed = win32::ReadLittleEndian<uint32_t>(r.OriginalInput() + 12);
    if (speed > 1000) {
        FailRequest(r, STATUS_INVALID_PARAMETER, EVENT_ERROR_INVALID_ARGUMENTS, line);
        return false;
    }
    // The limit is tested before the stop byte, so with stop set 800 yields 0 but 1200 still
    // fails.
    if (r.OriginalInput()[9] != 0)
        speed = 0;
    return true;
}

NTSTATUS VELDDrvUnitDevice::StartPorts(Request& r, const std::vector<PortEntry>& ports)
{
    for (const PortEntry& entry : ports) {
        entry.port->SetOwner(this);
        NTSTATUS status = entry.port->Initialize(r.RawResources(), r.TranslatedResources(),
                                                 busInterface_ ? entry.address : 0, boardNumber_, busInterface_,
                                                 entry.fastWrites, entry.registerCallback);
        // A port can report success yet not be initialized; this turns that into a failure.
        if (NT_SUCCESS(status) && !entry.port->IsInitialized())
            status = STATUS_UNSUCCESSFUL;
        if (!NT_SUCCESS(status)) {
            // Cleanup runs over the whole table, including the failed port and later ones whose
            // Initialize was not called.
            CleanupPorts(ports);
            VTrace("Error " + className_ + "::OnStartDevice(): " + entry.member + " NOT initialized!");
            LOG_ERROR(this, EVENT_ERROR_INITIALIZING_PORT, status, __FILE__, __LINE__, IRP_MJ_PNP);
            return status;
        }
    }
    return STATUS_SUCCESS;
}

void VELDDrvUnitDevice::CleanupPorts(const std::vector<PortEntry>& ports)
{
    for (const PortEntry& entry : ports)
        entry.port->Cleanup();
}

NTSTATUS VELDDrvUnitDevice::StartPortsAndPassDown(Request& r, const std::vector<PortEntry>& ports)
{
    const NTSTATUS status = StartPorts(r, ports);
    const NTSTATUS lower = PassDown(r);
    if (NT_SUCCESS(status))
        return lower;
    // PassDown may have left another status in the request, so the port failure is written after
    // it.
    r.SetStatus(status);
    return status;
}

NTSTATUS VELDDrvUnitDevice::CleanupPortsAndPassDown(Request& r, const std::vector<PortEntry>& ports)
{
    CleanupPorts(ports);
    return PassDown(r);
}

}  // namespace velddrv
