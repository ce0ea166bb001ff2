/*
 * Links devices into a stack through upper_ and lower_ and moves requests down it. Dispatch picks
 * a virtual handler by request code; a handler that calls PassDown enters Dispatch again one layer
 * lower, until the bottom device completes the request. The driver object owns its devices, while
 * the links are plain pointers that the destructor mends.
 */
#include "platform/kernel/Device.h"

#include <algorithm>

#include "platform/kernel/Faults.h"
#include "platform/kernel/Kernel.h"

namespace kernel {

Device::Device(std::string logName) : logName_(std::move(logName)) {}

// Joins the two neighbours to each other, so a device can leave the middle of a stack: with T
// above this and P below, T and P become adjacent.
Device::~Device()
{
    if (upper_)
        upper_->lower_ = lower_;
    if (lower_)
        lower_->upper_ = upper_;
}

NTSTATUS Device::Dispatch(Request& request)
{
    switch (request.MajorFunction()) {
    case IRP_MJ_CREATE: return Create(request);
    case IRP_MJ_CLEANUP: return Cleanup(request);
    case IRP_MJ_CLOSE: return Close(request);
    case IRP_MJ_READ: return Read(request);
    case IRP_MJ_WRITE: return Write(request);
    case IRP_MJ_DEVICE_CONTROL: return DeviceControl(request);
    case IRP_MJ_INTERNAL_DEVICE_CONTROL: return InternalDeviceControl(request);
    case IRP_MJ_POWER: return Power(request);
    case IRP_MJ_SYSTEM_CONTROL: return SystemControl(request);
    case IRP_MJ_PNP:
        switch (request.MinorFunction()) {
        case IRP_MN_START_DEVICE: return OnStartDevice(request);
        case IRP_MN_STOP_DEVICE: return OnStopDevice(request);
        case IRP_MN_REMOVE_DEVICE: return OnRemoveDevice(request);
        default: return OtherPnp(request);
        }
    default: return PassDown(request);
    }
}

NTSTATUS Device::PassDown(Request& request)
{
    if (!lower_)
        return request.Complete();
    return lower_->Dispatch(request);
}

NTSTATUS Device::AttachTo(Device* lower)
{
    if (!lower || FaultFires(Fault::DeviceAttach))
        return STATUS_NO_SUCH_DEVICE;
    // The new neighbour is the current top, not always `lower`: attaching to P when F already sits
    // on P makes F the lower device.
    Device* top = lower->StackTop();
    top->upper_ = this;
    lower_ = top;
    return STATUS_SUCCESS;
}

void Device::InsertAbove(Device* device)
{
    // device->upper_ has to be read before it is overwritten below, or the layer above would be
    // lost.
    upper_ = device->upper_;
    if (upper_)
        upper_->lower_ = this;
    lower_ = device;
    device->upper_ = this;
}

Device* Device::StackTop()
{
    Device* d = this;
    while (d->upper_)
        d = d->upper_;
    return d;
}

PhysicalDevice* Device::Physical()
{
    Device* d = this;
    while (d->lower_)
        d = d->lower_;
    // Null when the bottom is not a PhysicalDevice, as for a device that is not attached yet.
    return dynamic_cast<PhysicalDevice*>(d);
}

PhysicalDevice::PhysicalDevice(Kernel& kernel, uint32_t boardIndex, uint32_t instance)
    : Device("PCI\\SIMBOARD\\" + std::to_string(instance)), kernel_(kernel), boardIndex_(boardIndex),
      instanceId_("PCI\\SIMBOARD\\" + std::to_string(instance))
{
}

std::string PhysicalDevice::HardwareKeyPath() const
{
    return "SYSTEM\\CurrentControlSet\\Enum\\" + instanceId_ + "\\Device Parameters";
}

Device* DriverObject::Adopt(std::unique_ptr<Device> device)
{
    // The move below empties `device`, so the pointer is taken first.
    Device* raw = device.get();
    devices_.push_front(std::move(device));
    return raw;
}

void DriverObject::Delete(Device* device)
{
    // Erasing the entry destroys the device, whose destructor unlinks it from its stack.
    devices_.remove_if([&](const std::unique_ptr<Device>& d) { return d.get() == device; });
}

std::list<Device*> DriverObject::Devices() const
{
    std::list<Device*> list;
    for (auto& d : devices_)
        list.push_back(d.get());
    return list;
}

}  // namespace kernel
