// Devices and the driver object of the framework.
//
// A Device is one layer of a board's stack. Its handlers pass the request down by default, so a
// device overrides only what it acts on. AttachTo puts the device on top of a stack (attaching to
// the physical device or, as a filter, to whatever is on top). Devices are created by a driver's
// AddDevice and owned by the driver object (newest first in its list); the kernel deletes them
// when it removes the stack. Handlers may run on any thread; a device guards its own state.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>

#include "platform/com/Guid.h"
#include "platform/kernel/Request.h"

namespace kernel {

class DriverObject;
class Kernel;
class PhysicalDevice;

class Device {
public:
    // `logName` names the device in the event log ("VELDDrvDevice1").
    explicit Device(std::string logName);
    virtual ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    const std::string& LogName() const { return logName_; }
    void SetLogName(std::string name) { logName_ = std::move(name); }
    bool Initializing() const { return initializing_; }
    // The outcome of the derived constructor; AddDevice deletes a device whose status failed.
    NTSTATUS ConstructorStatus() const { return m_ConstructorStatus; }
    void ClearInitializing() { initializing_ = false; }

    // Routes by major function to the handlers below.
    NTSTATUS Dispatch(Request& request);
    // Sends the request to the device below; without one, completes it as it stands.
    NTSTATUS PassDown(Request& request);

    // Attaches this device on top of the stack that `lower` belongs to. STATUS_NO_SUCH_DEVICE
    // without a stack, or when the attach fault fires.
    NTSTATUS AttachTo(Device* lower);
    // Splices this device in directly above `device` (a test's filter in the middle of a stack).
    void InsertAbove(Device* device);
    Device* Lower() const { return lower_; }
    Device* Upper() const { return upper_; }
    // The top of this device's stack, and its bottom (the physical device).
    Device* StackTop();
    PhysicalDevice* Physical();

protected:
    NTSTATUS m_ConstructorStatus = STATUS_SUCCESS;

    virtual NTSTATUS Create(Request& r) { return PassDown(r); }
    virtual NTSTATUS Cleanup(Request& r) { return PassDown(r); }
    virtual NTSTATUS Close(Request& r) { return PassDown(r); }
    virtual NTSTATUS Read(Request& r) { return PassDown(r); }
    virtual NTSTATUS Write(Request& r) { return PassDown(r); }
    virtual NTSTATUS DeviceControl(Request& r) { return PassDown(r); }
    virtual NTSTATUS InternalDeviceControl(Request& r) { return PassDown(r); }
    virtual NTSTATUS Power(Request& r) { return PassDown(r); }
    virtual NTSTATUS SystemControl(Request& r) { return PassDown(r); }
    virtual NTSTATUS OnStartDevice(Request& r) { return PassDown(r); }
    virtual NTSTATUS OnStopDevice(Request& r) { return PassDown(r); }
    virtual NTSTATUS OnRemoveDevice(Request& r) { return PassDown(r); }
    virtual NTSTATUS OtherPnp(Request& r) { return PassDown(r); }

private:
    friend class Kernel;
    std::string logName_;
    bool initializing_ = true;
    Device* lower_ = nullptr;
    Device* upper_ = nullptr;
};

// The bus's physical device of one board ("PCI\SIMBOARD\<n>"), the bottom of its stack: it
// completes what reaches it with the status it holds.
class PhysicalDevice : public Device {
public:
    PhysicalDevice(Kernel& kernel, uint32_t boardIndex, uint32_t instance);
    uint32_t BoardIndex() const { return boardIndex_; }
    const std::string& InstanceId() const { return instanceId_; }
    // The device's hardware key path below HKEY_LOCAL_MACHINE.
    std::string HardwareKeyPath() const;
    Kernel& OwnerKernel() { return kernel_; }

private:
    Kernel& kernel_;
    uint32_t boardIndex_;
    std::string instanceId_;
};

// A driver's AddDevice: called once per board with its physical device.
using AddDeviceRoutine = std::function<NTSTATUS(DriverObject& driver, PhysicalDevice& physical)>;

class DriverObject {
public:
    explicit DriverObject(Kernel& kernel, std::string name) : kernel_(kernel), name_(std::move(name)) {}
    const std::string& Name() const { return name_; }
    Kernel& OwnerKernel() { return kernel_; }

    AddDeviceRoutine AddDevice;
    // Called when the kernel lets the driver go, after every stack is removed.
    std::function<void()> Unload;
    // Optional context the driver's entry leaves for its AddDevice.
    void* DriverExtension = nullptr;

    // Takes ownership of a device (it goes to the front of the list).
    Device* Adopt(std::unique_ptr<Device> device);
    // Deletes a device the driver owns (a failed construction).
    void Delete(Device* device);
    // Devices, newest first.
    std::list<Device*> Devices() const;

private:
    friend class Kernel;
    Kernel& kernel_;
    std::string name_;
    std::list<std::unique_ptr<Device>> devices_;
};

// An open file on a device stack; cleanup and close go to the stack it was opened on.
class FileObject {
public:
    FileObject(uint32_t id, PhysicalDevice* stack, uint64_t generation) : id_(id), stack_(stack), generation_(generation) {}
    uint32_t Id() const { return id_; }
    // Per-file state a device keeps (the armed write, say).
    std::atomic<uint32_t> flags{0};

private:
    friend class Kernel;
    uint32_t id_;
    PhysicalDevice* stack_;
    uint64_t generation_;
    bool closed_ = false;
};

}  // namespace kernel
