// VELDDrvDevice_COM: the filter device of the serial laser-channel control. When bit 1 (value 2)
// of `ChannelControlType` is set, its system thread talks to the laser electronics over the port
// "\DosDevices\COM<n>" (`ChannelControlUsedCOM`): it configures the port, takes the decimal
// status records, publishes them as channel 0's status and sends channel 0's power set point and
// flags until the electronics echo them. It acts on four codes and passes every request down
// afterwards; without the serial control it only checks their sizes.
//
// The two tables are shared by the handlers and the thread under the table semaphore; the flags
// are interlocked. Stop and remove wait for the thread, so the tables outlive it.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "Driver/VELDDrv/VELDDrvProtocol.h"
#include "Driver/VELDDrv/VELDDrvUnitDevice.h"
#include "platform/kernel/Dispatcher.h"
#include "platform/kernel/Pool.h"

namespace kernel {
class SerialPort;
}

namespace velddrv {

class VELDDrvDevice_COM : public VELDDrvUnitDevice {
public:
    static constexpr uint32_t kChannels = 255;

    VELDDrvDevice_COM(kernel::PhysicalDevice& physical, uint32_t boardNumber, bool busInterface,
                      kernel::RegistryKey& key);
    ~VELDDrvDevice_COM() override;

    uint32_t ComNumber() const { return comNumber_; }
    bool ComUsed() const { return comUsed_; }
    const std::string& PortName() const { return portName_; }

protected:
    kernel::NTSTATUS DeviceControl(kernel::Request& r) override;
    kernel::NTSTATUS OnStartDevice(kernel::Request& r) override;
    kernel::NTSTATUS OnStopDevice(kernel::Request& r) override;
    kernel::NTSTATUS OnRemoveDevice(kernel::Request& r) override;

private:
    kernel::NTSTATUS SetError(kernel::Request& r);
    kernel::NTSTATUS SetChannelParams(kernel::Request& r);
    kernel::NTSTATUS GetChannelStatus(kernel::Request& r);
    kernel::NTSTATUS GetHardwareStatus(kernel::Request& r);
    kernel::NTSTATUS Invalid(kernel::Request& r, int line);
    void StopThread();

    void ThreadSerialChannelControl();
    // Runs the six configuration requests on a freshly opened port; false when one fails.
    bool ConfigurePort(std::shared_ptr<kernel::SerialPort>& port);

    uint32_t comNumber_ = 1;
    bool comUsed_ = false;
    std::string portName_;
    _ChannelParams* params_ = nullptr;
    _ChannelStatus* status_ = nullptr;
    kernel::Semaphore tableSemaphore_{1, 1, "COM tables"};
    std::atomic<int32_t> pending_{0};
    std::atomic<int32_t> running_{0};
    std::atomic<int32_t> serialStatus_{0};
    std::atomic<int32_t> errorAcknowledge_{0};
    kernel::Event stopEvent_{kernel::EventType::Notification, false, "COM stop"};
    kernel::Timer watchdog_{"COM watchdog"};
    std::shared_ptr<kernel::SystemThread> thread_;
};

}  // namespace velddrv
