// What the library's tests share: the driver loaded on base-only boards in a test bed, a
// recording filter on top of a board's stack that also counts the files closed on it, and the
// reset of the process's open counter.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

#include "Driver/VELDDrv/VELDDrvProtocol.h"
#include "Driver/VELDDrvCoInstaller/detail/Requests.h"
#include "testing/kernel/KernelTestBed.h"
#include "testing/kernel/RecordingFilter.h"

extern "C" kernel::NTSTATUS DriverEntry(kernel::DriverObject* driver, const char* registryPath);

namespace velddrv_test {

class CountingFilter : public testing_support::RecordingFilter {
public:
    int Closes() const { return closes_.load(); }

protected:
    kernel::NTSTATUS Close(kernel::Request& r) override
    {
        ++closes_;
        return PassDown(r);
    }

private:
    std::atomic<int> closes_{0};
};

inline testing_support::TestBoard BaseBoard()
{
    testing_support::TestBoard board;
    board.config.units = 0;
    board.key["DeviceMask"] = 0;
    return board;
}

class ApiTest : public ::testing::Test {
protected:
    void Start(size_t boards = 1)
    {
        velddrv::detail::ResetOpenAttempts();
        filters_.clear();
        bed_.reset();
        bed_ = std::make_unique<testing_support::KernelTestBed>(std::vector<testing_support::TestBoard>(boards, BaseBoard()));
        ASSERT_EQ(bed_->Load(&DriverEntry), kernel::STATUS_SUCCESS);
    }
    // A new filter on top of board `board`'s stack (a restart drops it with the stack).
    CountingFilter& FilterOn(size_t board = 0)
    {
        filters_.push_back(std::make_unique<CountingFilter>());
        filters_.back()->InsertAbove(bed_->Kernel().StackTop(board));
        return *filters_.back();
    }
    testing_support::KernelTestBed& Bed() { return *bed_; }

    std::unique_ptr<testing_support::KernelTestBed> bed_;
    std::vector<std::unique_ptr<CountingFilter>> filters_;
};

}  // namespace velddrv_test
