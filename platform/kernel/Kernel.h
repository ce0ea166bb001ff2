// The kernel of the driver framework: one per process (the host's or a test's). It holds the
// object namespace (named events and callback objects), the PnP manager (one stack per board of
// the simulated PCI bus), the I/O manager (files opened on device interfaces, requests sent down
// a stack), the event log and the bus.
//
// LoadDriver runs the driver's entry and then, for each board, makes its physical device
// "PCI\SIMBOARD\<n>" and its hardware key, calls AddDevice and starts the stack with the board's
// resources. RestartInstance and Shutdown send stop and remove down a stack once the requests in
// progress on it have completed; later requests on files opened before fail with
// STATUS_NO_SUCH_DEVICE. Every call is safe from any thread; requests complete in the caller's
// thread, which counts as a participant of the virtual-time scheduler for the call.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <vector>

#include "platform/com/Guid.h"
#include "platform/kernel/Device.h"
#include "platform/kernel/Dispatcher.h"
#include "platform/kernel/ErrorLog.h"
#include "platform/kernel/Interrupt.h"
#include "platform/kernel/board/SimulatedPciBus.h"

namespace kernel {

// The driver module's entry, exported with C linkage as "DriverEntry".
using DriverEntryRoutine = NTSTATUS (*)(DriverObject* driver, const char* registryPath);

struct KernelOptions {
    bool virtualTime = false;
    uint64_t registerCostNs = 1000;  // under virtual time
    // The boards; without, the registry's list (SimulatedPciBus::ConfigsFromRegistry).
    std::optional<std::vector<board::BoardConfig>> boards;
};

class Kernel {
public:
    explicit Kernel(KernelOptions options = {});
    // Shuts down what is loaded.
    ~Kernel();
    Kernel(const Kernel&) = delete;
    Kernel& operator=(const Kernel&) = delete;

    // The process's kernel; null when none lives.
    static Kernel* Current();

    board::SimulatedPciBus& Bus() { return *bus_; }
    EventLog& Log() { return log_; }

    // Runs the entry and builds each board's stack. The entry's status, else STATUS_SUCCESS
    // (a board whose AddDevice or start fails is left without a working stack).
    NTSTATUS LoadDriver(DriverEntryRoutine entry, const std::string& name = "VELDDrv");
    DriverObject* Driver() { return driver_.get(); }
    // Stops and removes every stack, newest board last.
    void Shutdown();
    // Stop, remove and build again the stack of an instance ("PCI\SIMBOARD\0").
    NTSTATUS RestartInstance(const std::string& instanceId);
    // Status of the last AddDevice and start of each board.
    NTSTATUS AddDeviceStatus(size_t board) const;
    NTSTATUS StartStatus(size_t board) const;
    // The top of a board's stack; null when it has none.
    Device* StackTop(size_t board);
    PhysicalDevice* Physical(size_t board);

    // Object namespace.
    std::shared_ptr<Event> OpenOrCreateEvent(const std::string& name, EventType type, NTSTATUS* status);
    std::shared_ptr<CallbackObject> OpenOrCreateCallback(const std::string& name, bool create, NTSTATUS* status);
    bool ObjectExists(const std::string& name);
    // Releases a named object reference; a non-permanent object leaves the namespace with its
    // last reference.
    void ReleaseObject(const std::string& name);

    // Device interfaces: "\\?\PCI#SIMBOARD#<n>#{guid}".
    NTSTATUS RegisterDeviceInterface(PhysicalDevice& physical, REFGUID guid, std::string* path);
    NTSTATUS SetDeviceInterfaceState(const std::string& path, bool enable);
    std::vector<std::string> DeviceInterfaces(REFGUID guid);
    // The instance id of the stack an interface belongs to; empty when none.
    std::string InstanceOfInterface(const std::string& path);

    // The interrupt line of the board that owns the resources' interrupt.
    InterruptLine* InterruptLineFor(const ResourceList& resources);

    // I/O manager. Open sends create down the stack; the file's id is never 0.
    NTSTATUS Open(const std::string& path, std::shared_ptr<FileObject>* file);
    NTSTATUS DeviceIoControl(FileObject& file, uint32_t code, const void* input, uint32_t inputLength,
                             void* output, uint32_t outputLength, uint32_t* returned);
    NTSTATUS WriteFile(FileObject& file, const void* bytes, uint32_t length, uint32_t* written);
    // Cleanup, then close (once).
    NTSTATUS CloseFile(FileObject& file);
    // Sends a request to a device (the top of a stack, as a rule).
    NTSTATUS CallDriver(Device& target, Request& request);
    // The device-control request for CallDriver; null when the building fault fires.
    std::unique_ptr<Request> BuildDeviceControlRequest(Device& target, uint32_t code, bool internal,
                                                       const void* input, uint32_t inputLength,
                                                       uint32_t outputLength);

    const std::string& DriverName() const { return driverName_; }

private:
    struct Stack {
        std::unique_ptr<PhysicalDevice> physical;
        uint64_t generation = 0;
        bool live = false;
        NTSTATUS addStatus = STATUS_SUCCESS;
        NTSTATUS startStatus = STATUS_SUCCESS;
        std::shared_mutex inFlight;  // requests hold it shared; removal exclusive
    };
    struct NamedObject {
        std::shared_ptr<void> object;
        bool permanent = false;
        int references = 0;
    };
    NTSTATUS BuildStack(size_t board);
    void RemoveStack(size_t board);
    NTSTATUS SendPnp(Device& top, uint8_t minor, size_t board);
    Stack* StackOf(FileObject& file);
    // Sends a request down the live stack the file was opened on; STATUS_NO_SUCH_DEVICE after a
    // restart or removal.
    NTSTATUS SendOnFile(FileObject& file, Request& request);

    KernelOptions options_;
    std::unique_ptr<board::SimulatedPciBus> bus_;
    EventLog log_;
    std::unique_ptr<DriverObject> driver_;
    std::string driverName_;
    std::vector<std::unique_ptr<Stack>> stacks_;
    uint32_t nextInstance_ = 0;
    std::mutex mutex_;  // namespace, interfaces, files
    std::map<std::string, NamedObject> objects_;
    std::map<std::string, std::pair<size_t, bool>> interfaces_;  // path -> board, enabled
    uint32_t nextFile_ = 1;
};

}  // namespace kernel
