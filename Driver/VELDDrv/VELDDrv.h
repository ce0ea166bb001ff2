// The driver object of VELDDrv and the helpers of the driver's own source that every device
// shares: the trace writer, the event-log writer (LOG_ERROR), the synchronous request to the top
// of a device's own stack (::CallDriverWait) and the linear interpolation over a table
// (::GetLinearInterpolatedValue). Helpers are safe from any thread at passive level (LOG_ERROR
// from any level).
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "platform/kernel/Device.h"
#include "platform/kernel/Dispatcher.h"

namespace velddrv {

using kernel::NTSTATUS;

// Writes "VELDDrv: <text>".
void VTrace(const std::string& text);
// Writes "VELDDrv: <text> Status: 0x%08X".
void VTraceStatus(const std::string& text, NTSTATUS status);

class VELDDrv {
public:
    explicit VELDDrv(kernel::DriverObject& driver) : driver_(driver) {}
    NTSTATUS DriverEntry();
    NTSTATUS AddDevice(kernel::PhysicalDevice& physical);
    kernel::DriverObject& Driver() { return driver_; }

private:
    kernel::DriverObject& driver_;
    std::atomic<int32_t> boardCounter_{0};
};

}  // namespace velddrv

// The file name part of a source path (after the last '/' or '\').
const char* VelddrvFileName(const char* path);

// Writes the 152-byte packet of event `id` for `device`; a missing device or a failed
// allocation is traced and the caller goes on. `major` and `ioctl` describe the request in hand.
void LOG_ERROR(kernel::Device* device, uint32_t id, kernel::NTSTATUS status, const char* file, int line,
               uint8_t major = 0, uint32_t ioctl = 0);

// Sends a synchronous device-control request (internal or not) to the top of `device`'s own
// stack, waits while it is pending, stores the returned byte count and returns its status.
kernel::NTSTATUS CallDriverWait(kernel::Device* device, uint32_t code, const void* input, uint32_t inputLength,
                                void* output, uint32_t outputLength, bool internal, uint32_t* returned,
                                kernel::Event* event = nullptr);

// The y of `x` over the table (x[i], y[i]), i < count: linear between the bracketing pair, y of
// the nearest point outside the table. STATUS_INVALID_PARAMETER for missing tables or no points.
kernel::NTSTATUS GetLinearInterpolatedValue(const uint32_t* x, const uint32_t* y, uint32_t count, uint32_t value,
                                            uint32_t* result);
