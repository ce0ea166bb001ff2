// KernelTestBed: a kernel with its boards for one test, on the virtual clock. It writes each
// board's hardware-key values, loads a driver, makes the test thread a participant of the
// virtual-time scheduler, collects the trace lines, turns bug checks into BugCheckError and
// records deadlock reports. User-mode calls (PlatformSetupApi) reach this kernel in-process. One per test, used from the test's threads.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/kernel/FrameServer.h"
#include "platform/kernel/Kernel.h"
#include "platform/kernel/board/BoardConfig.h"
#include "testing/clock/VirtualClock.h"

namespace testing_support {

struct TestBoard {
    kernel::board::BoardConfig config;
    // Values of the board's hardware key (DWORDs), and strings.
    std::map<std::string, uint32_t> key;
    std::map<std::string, std::string> keyStrings;
};

class KernelTestBed {
public:
    explicit KernelTestBed(std::vector<TestBoard> boards, bool virtualTime = true);
    ~KernelTestBed();

    kernel::Kernel& Kernel() { return *kernel_; }
    VirtualClock& Clock() { return clock_; }
    kernel::board::SimulatedBoard& Board(size_t index) { return kernel_->Bus().Board(index); }

    // Writes a value of board `index`'s hardware key (before Load, or before a restart).
    void SetKeyValue(size_t index, const std::string& name, uint32_t value);
    kernel::NTSTATUS Load(kernel::DriverEntryRoutine entry);

    // The interfaces of the class and an open file on the first (or the board's) interface.
    std::shared_ptr<kernel::FileObject> Open(size_t board = 0, kernel::NTSTATUS* status = nullptr);
    // A device-control request on `file`; the output is resized to what came back.
    kernel::NTSTATUS Ioctl(kernel::FileObject& file, uint32_t code, const std::vector<uint8_t>& input,
                           uint32_t outputLength, std::vector<uint8_t>* output = nullptr);

    std::vector<std::string> Traces();
    void ClearTraces();
    std::vector<std::string> Deadlocks();
    // The device names of board `index`'s stack, top to bottom (the physical device left out).
    std::vector<std::string> StackNames(size_t index);

private:
    ScopedVirtualClock clock_;
    std::unique_ptr<kernel::Kernel> kernel_;
    std::vector<TestBoard> boards_;
    std::mutex mutex_;
    std::vector<std::string> traces_;
    std::vector<std::string> deadlocks_;
    kernel::FatalHandler previousBugCheck_;
    kernel::FatalHandler previousDeadlock_;
    std::unique_ptr<kernel::ParticipantScope> participant_;
    std::unique_ptr<kernel::InProcessTransport> transport_;
    setupapi::Transport* previousTransport_ = nullptr;
};

// The interface class the tests open (the driver's; kept here so the bed needs no driver header).
std::string HardwareKeyPath(size_t board);

}  // namespace testing_support
