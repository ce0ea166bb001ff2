/*
 * Runs one driver against a simulated PCI bus and acts as its I/O manager. LoadDriver calls the
 * driver's entry and builds a device stack per board; file calls become requests dispatched at the
 * stack's top. Each stack has a reader-writer lock, inFlight, shared by requests and taken
 * exclusively by removal, and a generation number that makes files from before a restart stale.
 * mutex_ guards the named objects, interfaces and file ids, and is taken after inFlight when both
 * are needed.
 */
#include "platform/kernel/Kernel.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "platform/kernel/Faults.h"
#include "platform/win32/Registry.h"
#include "platform/win32/WinError.h"

namespace kernel {
namespace {

std::atomic<Kernel*> gKernel{nullptr};

std::string Lower(std::string text)
{
    // The parameter is unsigned char because std::tolower is undefined for negative values other
    // than EOF.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

}  // namespace

Kernel* Kernel::Current() { return gKernel.load(); }

Kernel::Kernel(KernelOptions options) : options_(std::move(options))
{
    SetVirtualTime(options_.virtualTime, options_.registerCostNs);
    bus_ = std::make_unique<board::SimulatedPciBus>(options_.boards ? *options_.boards
                                                                     : board::SimulatedPciBus::ConfigsFromRegistry());
    board::SetCurrentBus(bus_.get());
    gKernel = this;
}

// The order matters: the stacks are removed while the driver can still handle the requests, then
// it is unloaded, and its object is freed last.
Kernel::~Kernel()
{
    Shutdown();
    if (driver_ && driver_->Unload)
        driver_->Unload();
    driver_.reset();
    // Only this kernel's own registrations are undone (a newer kernel may already be in place).
    Kernel* self = this;
    if (gKernel.compare_exchange_strong(self, nullptr)) {
        board::SetCurrentBus(nullptr);
        SetVirtualTime(false);
    }
}

// Succeeds once the driver's entry does, even if a board fails to start. The outcome for each
// board is kept for AddDeviceStatus and StartStatus.
NTSTATUS Kernel::LoadDriver(DriverEntryRoutine entry, const std::string& name)
{
    ParticipantScope participant;
    driverName_ = name;
    driver_ = std::make_unique<DriverObject>(*this, name);
    const NTSTATUS status = entry(driver_.get(), ("\\Registry\\Machine\\System\\CurrentControlSet\\Services\\" + name).c_str());
    if (!NT_SUCCESS(status))
        return status;
    for (size_t i = 0; i < bus_->BoardCount(); ++i) {
        // The slot must exist first, because BuildStack looks it up by board index.
        stacks_.push_back(std::make_unique<Stack>());
        BuildStack(i);
    }
    return STATUS_SUCCESS;
}

// Serves both the first load and a restart. It replaces the physical device, so RemoveStack must
// have taken down the old stack before.
NTSTATUS Kernel::BuildStack(size_t board)
{
    Stack& stack = *stacks_[board];
    stack.physical = std::make_unique<PhysicalDevice>(*this, static_cast<uint32_t>(board), static_cast<uint32_t>(board));
    ++stack.generation;
    HKEY key = nullptr;
    // Makes sure the hardware key exists before AddDevice runs. Only its presence matters here, so
    // the handle is closed at once and a failure is not reported.
    if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, stack.physical->HardwareKeyPath().c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                       nullptr, &key, nullptr) == ERROR_SUCCESS)
        RegCloseKey(key);
    stack.addStatus = driver_->AddDevice ? driver_->AddDevice(*driver_, *stack.physical) : STATUS_UNSUCCESSFUL;
    // Set even when AddDevice failed, so that RemoveStack still clears away whatever the driver
    // attached or registered.
    stack.live = true;
    // Without a device above the physical one there is nothing to start, and the start status
    // repeats the add status.
    if (!NT_SUCCESS(stack.addStatus) || stack.physical->Upper() == nullptr) {
        stack.startStatus = stack.addStatus;
        return stack.addStatus;
    }
    stack.startStatus = SendPnp(*stack.physical->StackTop(), IRP_MN_START_DEVICE, board);
    return stack.startStatus;
}

NTSTATUS Kernel::SendPnp(Device& top, uint8_t minor, size_t board)
{
    Request request(IRP_MJ_PNP, minor);
    if (minor == IRP_MN_START_DEVICE) {
        // Only a start request carries resources; the same list fills both arguments.
        const ResourceList resources = bus_->Resources(board);
        request.SetResources(resources, resources);
    }
    return top.Dispatch(request);
}

// Stops and removes the devices, forgets the board's interfaces and deletes the stack. A stack
// that is not live is skipped, so repeated calls do no harm.
void Kernel::RemoveStack(size_t board)
{
    Stack& stack = *stacks_[board];
    if (!stack.live)
        return;
    // Held to the end of the method, so requests that arrive meanwhile wait and then find the
    // stack no longer live.
    std::unique_lock wait(stack.inFlight);  // the requests in progress complete first
    if (Device* top = stack.physical->Upper() ? stack.physical->StackTop() : nullptr) {
        SendPnp(*top, IRP_MN_STOP_DEVICE, board);
        // The top is looked up again rather than reused from before the stop request.
        SendPnp(*stack.physical->StackTop(), IRP_MN_REMOVE_DEVICE, board);
    }
    {
        std::lock_guard lock(mutex_);
        // Dropping the interfaces makes new opens by path fail; a rebuilt stack has to register
        // them again.
        for (auto it = interfaces_.begin(); it != interfaces_.end();)
            it = it->second.first == board ? interfaces_.erase(it) : std::next(it);
    }
    // Delete the stack's devices from the top down.
    while (stack.physical->Upper()) {
        // The loop relies on Delete taking the device out of the stack; otherwise Upper would
        // never become null.
        Device* top = stack.physical->StackTop();
        driver_->Delete(top);
    }
    stack.live = false;
    // A file opened at generation 5 meets 6 after the removal and 7 after a rebuild, so it never
    // matches again.
    ++stack.generation;
}

void Kernel::Shutdown()
{
    if (!driver_)
        return;
    ParticipantScope participant;
    for (size_t i = 0; i < stacks_.size(); ++i)
        RemoveStack(i);
}

// Compares ids without regard to case and returns the status of the rebuild, not of the removal.
NTSTATUS Kernel::RestartInstance(const std::string& instanceId)
{
    ParticipantScope participant;
    for (size_t i = 0; i < stacks_.size(); ++i)
        if (stacks_[i]->physical && Lower(stacks_[i]->physical->InstanceId()) == Lower(instanceId)) {
            RemoveStack(i);
            return BuildStack(i);
        }
    return STATUS_NO_SUCH_DEVICE;
}

// An unknown board index throws std::out_of_range here, while StackTop and Physical return null
// for it.
NTSTATUS Kernel::AddDeviceStatus(size_t board) const { return stacks_.at(board)->addStatus; }
NTSTATUS Kernel::StartStatus(size_t board) const { return stacks_.at(board)->startStatus; }

Device* Kernel::StackTop(size_t board)
{
    if (board >= stacks_.size() || !stacks_[board]->live || !stacks_[board]->physical->Upper())
        return nullptr;
    return stacks_[board]->physical->StackTop();
}

PhysicalDevice* Kernel::Physical(size_t board)
{
    return board < stacks_.size() ? stacks_[board]->physical.get() : nullptr;
}

// ---- object namespace ----

std::shared_ptr<Event> Kernel::OpenOrCreateEvent(const std::string& name, EventType type, NTSTATUS* status)
{
    // The lock spans lookup and creation, so two threads opening one name share a single event.
    std::lock_guard lock(mutex_);
    auto it = objects_.find(Lower(name));
    if (it != objects_.end()) {
        ++it->second.references;
        *status = STATUS_SUCCESS;
        // Events and callbacks share one name table and the cast is unchecked, so a name must be
        // opened as the kind that created it.
        return std::static_pointer_cast<Event>(it->second.object);
    }
    // Only a creation counts towards the fault; opening an existing event does not.
    if (FaultFires(Fault::DispatcherCreation)) {
        *status = STATUS_INSUFFICIENT_RESOURCES;
        return nullptr;
    }
    // A new synchronisation event starts signalled (free), a notification event clear.
    auto event = std::make_shared<Event>(type, type == EventType::Synchronization, name);
    // Not permanent and held once: the entry goes with its last release.
    objects_[Lower(name)] = {event, false, 1};
    *status = STATUS_SUCCESS;
    return event;
}

std::shared_ptr<CallbackObject> Kernel::OpenOrCreateCallback(const std::string& name, bool create, NTSTATUS* status)
{
    std::lock_guard lock(mutex_);
    auto it = objects_.find(Lower(name));
    if (it != objects_.end()) {
        ++it->second.references;
        *status = STATUS_SUCCESS;
        return std::static_pointer_cast<CallbackObject>(it->second.object);
    }
    if (!create) {
        *status = STATUS_OBJECT_NAME_NOT_FOUND;
        return nullptr;
    }
    auto callback = std::make_shared<CallbackObject>();
    // Marked permanent, so the name stays in the table after its last release and later opens find
    // the same object.
    objects_[Lower(name)] = {callback, true, 1};
    *status = STATUS_SUCCESS;
    return callback;
}

bool Kernel::ObjectExists(const std::string& name)
{
    std::lock_guard lock(mutex_);
    return objects_.count(Lower(name)) != 0;
}

void Kernel::ReleaseObject(const std::string& name)
{
    std::lock_guard lock(mutex_);
    auto it = objects_.find(Lower(name));
    // Erasing removes only the name and the table's share; holders of the shared_ptr keep the
    // object alive.
    if (it != objects_.end() && --it->second.references <= 0 && !it->second.permanent)
        objects_.erase(it);
}

// ---- device interfaces ----

NTSTATUS Kernel::RegisterDeviceInterface(PhysicalDevice& physical, REFGUID guid, std::string* path)
{
    std::string instance = physical.InstanceId();
    // Backslashes become '#', so instance A\B\C gives \\?\A#B#C# followed by the GUID text.
    std::replace(instance.begin(), instance.end(), '\\', '#');
    const std::string name = "\\\\?\\" + instance + "#" + com::GuidToString(guid);
    std::lock_guard lock(mutex_);
    // An interface starts disabled. Registering it again leaves the existing entry, and so its
    // enabled state, unchanged. The key is lower case while the caller gets the original spelling.
    interfaces_.emplace(Lower(name), std::make_pair(static_cast<size_t>(physical.BoardIndex()), false));
    if (path)
        *path = name;
    return STATUS_SUCCESS;
}

NTSTATUS Kernel::SetDeviceInterfaceState(const std::string& path, bool enable)
{
    std::lock_guard lock(mutex_);
    auto it = interfaces_.find(Lower(path));
    if (it == interfaces_.end())
        return STATUS_OBJECT_NAME_NOT_FOUND;
    it->second.second = enable;
    return STATUS_SUCCESS;
}

std::vector<std::string> Kernel::DeviceInterfaces(REFGUID guid)
{
    const std::string suffix = Lower("#" + com::GuidToString(guid));
    std::vector<std::string> paths;
    std::lock_guard lock(mutex_);
    // The GUID ends each path, so a suffix match selects the class. Only enabled interfaces are
    // listed, in the lower case of their keys.
    for (auto& [path, entry] : interfaces_)
        if (entry.second && path.size() > suffix.size() && path.ends_with(suffix))
            paths.push_back(path);
    return paths;
}

std::string Kernel::InstanceOfInterface(const std::string& path)
{
    std::lock_guard lock(mutex_);
    auto it = interfaces_.find(Lower(path));
    if (it == interfaces_.end())
        return {};
    return stacks_.at(it->second.first)->physical->InstanceId();
}

InterruptLine* Kernel::InterruptLineFor(const ResourceList& resources)
{
    if (!resources.interrupt.present)
        return nullptr;
    // No board with this vector means no line, and InterruptObject::Connect answers that null with
    // STATUS_INVALID_PARAMETER.
    board::SimulatedBoard* board = bus_->BoardWithVector(resources.interrupt.vector);
    return board ? &board->Line() : nullptr;
}

// ---- I/O manager ----

Kernel::Stack* Kernel::StackOf(FileObject& file)
{
    // Compares addresses only. A later physical device could reuse one, so callers check the
    // generation as well.
    for (auto& stack : stacks_)
        if (stack->physical.get() == file.stack_)
            return stack.get();
    return nullptr;
}

NTSTATUS Kernel::Open(const std::string& path, std::shared_ptr<FileObject>* file)
{
    ParticipantScope participant;
    size_t board = 0;
    {
        // Released before inFlight is taken. RemoveStack takes mutex_ while holding inFlight, so
        // waiting here in the opposite order could deadlock.
        std::lock_guard lock(mutex_);
        auto it = interfaces_.find(Lower(path));
        if (it == interfaces_.end() || !it->second.second)
            return STATUS_OBJECT_NAME_NOT_FOUND;
        board = it->second.first;
    }
    Stack& stack = *stacks_[board];
    std::shared_lock inFlight(stack.inFlight);
    // Checked again under the lock, because the stack may have been removed since the path was
    // looked up.
    if (!stack.live || !stack.physical->Upper())
        return STATUS_NO_SUCH_DEVICE;
    uint32_t id;
    {
        std::lock_guard lock(mutex_);
        id = nextFile_++;
        // Id 0 is skipped when the counter wraps.
        if (nextFile_ == 0)
            nextFile_ = 1;
    }
    auto opened = std::make_shared<FileObject>(id, stack.physical.get(), stack.generation);
    Request request(IRP_MJ_CREATE);
    request.SetFile(opened.get());
    const NTSTATUS status = stack.physical->StackTop()->Dispatch(request);
    // A refused create leaves no open file: the object is dropped, *file stays untouched and
    // neither cleanup nor close is sent.
    if (!NT_SUCCESS(status))
        return status;
    *file = std::move(opened);
    return STATUS_SUCCESS;
}

NTSTATUS Kernel::SendOnFile(FileObject& file, Request& request)
{
    Stack* stack = StackOf(file);
    if (!stack)
        return STATUS_NO_SUCH_DEVICE;
    // The shared lock is held through the dispatch, so the stack cannot be removed under a running
    // request. The checks come after it because waiting for the lock may have spanned a removal.
    std::shared_lock inFlight(stack->inFlight);
    if (!stack->live || stack->generation != file.generation_ || file.closed_)
        return STATUS_NO_SUCH_DEVICE;
    request.SetFile(&file);
    return stack->physical->StackTop()->Dispatch(request);
}

NTSTATUS Kernel::DeviceIoControl(FileObject& file, uint32_t code, const void* input, uint32_t inputLength,
                                 void* output, uint32_t outputLength, uint32_t* returned)
{
    ParticipantScope participant;
    // Cleared first, so early failures report no bytes.
    if (returned)
        *returned = 0;
    auto request = Request::DeviceControl(code, false, input, inputLength, outputLength);
    if (!request)
        return STATUS_INSUFFICIENT_RESOURCES;
    const NTSTATUS status = SendOnFile(file, *request);
    // A device may report more bytes than the caller has room for; only what fits is copied, and
    // the count says so.
    const uint32_t count = std::min(request->Information(), outputLength);
    // Bytes are copied whatever the status, so a failing request can still return data.
    if (output && count)
        std::memcpy(output, request->SystemBuffer(), count);
    if (returned)
        *returned = count;
    return status;
}

NTSTATUS Kernel::WriteFile(FileObject& file, const void* bytes, uint32_t length, uint32_t* written)
{
    ParticipantScope participant;
    auto request = Request::Write(bytes, length);
    const NTSTATUS status = SendOnFile(file, *request);
    // Capped like the control path: a device that reports 20 bytes for a 12-byte write yields 12.
    if (written)
        *written = std::min(request->Information(), length);
    return status;
}

NTSTATUS Kernel::CloseFile(FileObject& file)
{
    ParticipantScope participant;
    Stack* stack = StackOf(file);
    // Closing twice, or after the stack was replaced, succeeds without sending anything, so
    // callers need not track the device's state.
    if (!stack || file.closed_)
        return STATUS_SUCCESS;
    // Set before waiting for the lock, so later requests on this file are refused even while the
    // close waits.
    file.closed_ = true;
    std::shared_lock inFlight(stack->inFlight);
    if (!stack->live || stack->generation != file.generation_)
        return STATUS_SUCCESS;
    Request cleanup(IRP_MJ_CLEANUP);
    cleanup.SetFile(&file);
    // Cleanup goes before close and its status is ignored; the caller gets the status of the
    // close.
    stack->physical->StackTop()->Dispatch(cleanup);
    Request close(IRP_MJ_CLOSE);
    close.SetFile(&file);
    return stack->physical->StackTop()->Dispatch(close);
}

// Dispatches to the given device itself, not to the top of its stack, so a driver can pass a
// request down.
NTSTATUS Kernel::CallDriver(Device& target, Request& request)
{
    ParticipantScope participant;
    return target.Dispatch(request);
}

// The request is not bound to a device here; its target is chosen when it is sent.
std::unique_ptr<Request> Kernel::BuildDeviceControlRequest(Device&, uint32_t code, bool internal, const void* input,
                                                           uint32_t inputLength, uint32_t outputLength)
{
    return Request::DeviceControl(code, internal, input, inputLength, outputLength);
}

}  // namespace kernel
