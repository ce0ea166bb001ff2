// VELDDrvDevice: the base function device of one board, attached to the board's physical device
// at the bottom of the stack. It registers the device interface, answers every control code that
// reaches it, serves the port-access requests through its own CSmartPort and the armed word write.
// Handlers run on any thread at passive level; its flags are interlocked and the port semaphore
// serialises the port requests (from an arming write-port request to its write).
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "Driver/VELDDrv/SmartPort.h"
#include "platform/kernel/Device.h"
#include "platform/kernel/RegistryKey.h"

namespace velddrv {

class VELDDrvDevice : public kernel::Device {
public:
    VELDDrvDevice(kernel::PhysicalDevice& physical, uint32_t boardNumber, bool busInterface, kernel::RegistryKey& key);
    ~VELDDrvDevice() override;

    uint32_t BoardNumber() const { return boardNumber_; }
    bool BusInterface() const { return busInterface_; }
    uint32_t DeviceMaskValue() const { return deviceMask_; }
    const std::string& InterfacePath() const { return interfacePath_; }

protected:
    kernel::NTSTATUS Create(kernel::Request& r) override;
    kernel::NTSTATUS Cleanup(kernel::Request& r) override;
    kernel::NTSTATUS Close(kernel::Request& r) override;
    kernel::NTSTATUS Write(kernel::Request& r) override;
    kernel::NTSTATUS DeviceControl(kernel::Request& r) override;
    kernel::NTSTATUS InternalDeviceControl(kernel::Request& r) override;
    kernel::NTSTATUS OnStartDevice(kernel::Request& r) override;
    kernel::NTSTATUS OnStopDevice(kernel::Request& r) override;
    kernel::NTSTATUS OnRemoveDevice(kernel::Request& r) override;

private:
    kernel::NTSTATUS Control(kernel::Request& r, bool internal);
    kernel::NTSTATUS Fail(kernel::Request& r, kernel::NTSTATUS status, uint32_t event, int line);
    kernel::NTSTATUS PortRequest(kernel::Request& r, bool write);
    kernel::NTSTATUS PlainPortRequest(kernel::Request& r, bool write);
    void ReleasePort();

    std::unique_ptr<kernel::Semaphore> portSemaphore_;
    CSmartPort m_IoPortDummy;
    uint32_t boardNumber_;
    bool busInterface_;
    uint32_t deviceMask_ = 0;
    bool fastWrite_ = false;
    std::atomic<int32_t> errorFlag_{0};
    // The file whose write-port request armed the next write (null: not armed). The arming
    // belongs to that file, so its cleanup frees the port even when the write never comes.
    std::atomic<kernel::FileObject*> armedFile_{nullptr};
    std::string interfacePath_;
    kernel::ResourceList resources_;
    bool started_ = false;
};

}  // namespace velddrv
