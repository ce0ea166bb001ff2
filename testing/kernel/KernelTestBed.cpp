/*
 * Assembles a simulated kernel for one test and dismantles it again. The constructor hooks traces,
 * bug checks and deadlock reports, makes the kernel, writes the hardware keys and then routes
 * setup calls to it in-process. A test next loads a driver, opens a board by its index and sends
 * requests to the file it got. The trace and deadlock hooks fill two lists guarded by mutex_,
 * which tests read as copies.
 */
#include "testing/kernel/KernelTestBed.h"

#include "platform/kernel/Trace.h"
#include "platform/kernel/setupapi/SetupApi.h"
#include "platform/win32/Registry.h"
#include "platform/win32/WinError.h"

namespace testing_support {
namespace {

// {813149B3-4494-45BB-9630-3FE6B7ED59E3}, the board's interface class.
DEFINE_GUID_TEXT(kInterfaceClass, "813149B3-4494-45BB-9630-3FE6B7ED59E3");

// A key that cannot be opened is skipped without a report, so a missing value shows up only in
// whatever reads it. For strings, size has to include the terminating null.
void WriteValue(const std::string& path, const std::string& name, DWORD type, const void* data, DWORD size)
{
    HKEY key = nullptr;
    if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return;
    RegSetValueEx(key, name.c_str(), 0, type, static_cast<const BYTE*>(data), size);
    RegCloseKey(key);
}

}  // namespace

// The path is relative to HKEY_LOCAL_MACHINE, and board is the position in the vector given to the
// constructor.
std::string HardwareKeyPath(size_t board)
{
    return "SYSTEM\\CurrentControlSet\\Enum\\PCI\\SIMBOARD\\" + std::to_string(board) + "\\Device Parameters";
}

KernelTestBed::KernelTestBed(std::vector<TestBoard> boards, bool virtualTime) : boards_(std::move(boards))
{
    kernel::SetTraceSink([this](const std::string& line) {
        std::lock_guard lock(mutex_);
        traces_.push_back(line);
    });
    // Throwing unwinds out of the code that raised the bug check, so a test can catch it. The
    // handler it replaces is kept for the destructor.
    previousBugCheck_ = kernel::SetBugCheckHandler([](const std::string& text) { throw kernel::BugCheckError(text); });
    previousDeadlock_ = kernel::SetDeadlockHandler([this](const std::string& text) {
        std::lock_guard lock(mutex_);
        deadlocks_.push_back(text);
    });
    kernel::KernelOptions options;
    options.virtualTime = virtualTime;
    std::vector<kernel::board::BoardConfig> configs;
    for (auto& b : boards_)
        configs.push_back(b.config);
    options.boards = configs;
    kernel_ = std::make_unique<kernel::Kernel>(options);
    for (size_t i = 0; i < boards_.size(); ++i) {
        for (auto& [name, value] : boards_[i].key)
            SetKeyValue(i, name, value);
        // REG_SZ data include the terminating null, so "abc" is written as four bytes.
        for (auto& [name, text] : boards_[i].keyStrings)
            WriteValue(HardwareKeyPath(i), name, REG_SZ, text.c_str(), static_cast<DWORD>(text.size() + 1));
    }
    participant_ = std::make_unique<kernel::ParticipantScope>();
    transport_ = std::make_unique<kernel::InProcessTransport>(*kernel_);
    previousTransport_ = setupapi::SetTransport(transport_.get());
}

KernelTestBed::~KernelTestBed()
{
    // The order matters: setup calls are pointed away from the transport before it is freed, and
    // the transport goes before the kernel it refers to. The test thread stays a participant while
    // the kernel shuts down. The hooks go last because two of them capture this object, and
    // shutdown may still report through them.
    setupapi::SetTransport(previousTransport_);
    transport_.reset();
    kernel_.reset();
    participant_.reset();
    kernel::SetDeadlockHandler(previousDeadlock_);
    kernel::SetBugCheckHandler(previousBugCheck_);
    kernel::SetTraceSink(nullptr);
}

void KernelTestBed::SetKeyValue(size_t index, const std::string& name, uint32_t value)
{
    WriteValue(HardwareKeyPath(index), name, REG_DWORD, &value, sizeof value);
}

kernel::NTSTATUS KernelTestBed::Load(kernel::DriverEntryRoutine entry) { return kernel_->LoadDriver(entry); }

std::shared_ptr<kernel::FileObject> KernelTestBed::Open(size_t board, kernel::NTSTATUS* status)
{
    std::shared_ptr<kernel::FileObject> file;
    // This status stands when no interface path matches the board; the returned file is then null.
    kernel::NTSTATUS result = kernel::STATUS_NO_SUCH_DEVICE;
    for (const std::string& path : kernel_->DeviceInterfaces(kInterfaceClass))
        if (path.find("#simboard#" + std::to_string(board) + "#") != std::string::npos)
            result = kernel_->Open(path, &file);
    if (status)
        *status = result;
    return file;
}

kernel::NTSTATUS KernelTestBed::Ioctl(kernel::FileObject& file, uint32_t code, const std::vector<uint8_t>& input,
                                      uint32_t outputLength, std::vector<uint8_t>* output)
{
    // The non-zero fill keeps an untouched output byte from passing for a returned zero.
    std::vector<uint8_t> out(outputLength, 0xCD);
    uint32_t returned = 0;
    const kernel::NTSTATUS status = kernel_->DeviceIoControl(file, code, input.empty() ? nullptr : input.data(),
                                                             static_cast<uint32_t>(input.size()), out.data(),
                                                             outputLength, &returned);
    // Only the reported bytes are kept: a 16-byte buffer with 4 returned gives a vector of 4, and
    // an untouched count gives an empty one.
    out.resize(returned);
    if (output)
        *output = std::move(out);
    return status;
}

std::vector<std::string> KernelTestBed::Traces()
{
    std::lock_guard lock(mutex_);
    return traces_;
}

void KernelTestBed::ClearTraces()
{
    std::lock_guard lock(mutex_);
    traces_.clear();
}

std::vector<std::string> KernelTestBed::Deadlocks()
{
    std::lock_guard lock(mutex_);
    return deadlocks_;
}

std::vector<std::string> KernelTestBed::StackNames(size_t index)
{
    std::vector<std::string> names;
    kernel::PhysicalDevice* physical = kernel_->Physical(index);
    // With nothing attached above the physical device, the list is empty.
    if (!physical || !physical->Upper())
        return names;
    // Walks down from the top and stops before the physical device, so its name is not listed.
    for (kernel::Device* d = physical->StackTop(); d && d != physical; d = d->Lower())
        names.push_back(d->LogName());
    return names;
}

}  // namespace testing_support
