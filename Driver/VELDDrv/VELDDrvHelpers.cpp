/*
 * Gives the driver its trace lines, event-log packets, synchronous device-control calls and table
 * interpolation. Everything here is a free function without state of its own, so no call has to
 * precede another. Trace text runs through VTrace, which the larger functions use to report
 * failures, while LOG_ERROR packs an event id, a status and a source position into a fixed-size
 * log entry. CallDriverWait and GetLinearInterpolatedValue hand results back through pointers and
 * return an NTSTATUS.
 */
#include <cstdio>
#include <cstring>
#include <string>

#include "Driver/VELDDrv/VELDDrv.h"
#include "platform/kernel/ErrorLog.h"
#include "platform/kernel/Kernel.h"
#include "platform/kernel/Trace.h"
#include "platform/win32/ByteOrder.h"

namespace velddrv {

void VTrace(const std::string& text) { kernel::Trace("VELDDrv: " + text); }

void VTraceStatus(const std::string& text, NTSTATUS status)
{
    char code[16];
    // The cast prints the status as an unsigned code, such as 0xC000000D for
    // STATUS_INVALID_PARAMETER; with its terminator that takes 11 of the 16 bytes.
    std::snprintf(code, sizeof code, "0x%08X", static_cast<uint32_t>(status));
    VTrace(text + " Status: " + code);
}

}  // namespace velddrv

// Returns a pointer into `path`, just past its last slash or backslash, so the result lives no
// longer than the argument. A path without a separator comes back whole, and one ending in a
// separator gives an empty string. `path` must not be null.
const char* VelddrvFileName(const char* path)
{
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\')
            name = p + 1;
    return name;
}

void LOG_ERROR(kernel::Device* device, uint32_t id, kernel::NTSTATUS status, const char* file, int line,
               uint8_t major, uint32_t ioctl)
{
    using namespace kernel;
    if (!device) {
        velddrv::VTrace("Error LOG_ERROR(): Invalid device object!");
        return;
    }
    ErrorLogEntry* entry = AllocateErrorLogEntry(device, kErrorLogPacketSize);
    if (!entry) {
        velddrv::VTrace("Error LOG_ERROR(): Cannot allocate logpacket!");
        return;
    }
    uint8_t* p = entry->bytes;
    p[packet::MajorFunction] = major;
    p[packet::RetryCount] = 0;
    win32::WriteLittleEndian<uint16_t>(p + packet::DumpDataSize, 0);
    win32::WriteLittleEndian<uint16_t>(p + packet::NumberOfStrings, 2);
    win32::WriteLittleEndian<uint16_t>(p + packet::StringOffset, kErrorLogStringOffset);
    win32::WriteLittleEndian<uint32_t>(p + packet::ErrorCode, id);
    win32::WriteLittleEndian<uint32_t>(p + packet::FinalStatus, static_cast<uint32_t>(status));
    // The control code has a meaning only for device-control requests; entries for other major
    // functions carry zero.
    win32::WriteLittleEndian<uint32_t>(p + packet::IoControlCode, major == IRP_MJ_DEVICE_CONTROL ? ioctl : 0);
    // The two insertion strings, cut so that both with their terminators fit the 112 bytes.
    const std::string strings[2] = {VelddrvFileName(file ? file : ""), std::to_string(line)};
    uint32_t offset = kErrorLogStringOffset;
    for (int s = 0; s < 2; ++s) {
        // 56 UTF-16 units: at most 43 for the file name and 11 for the line, each with its zero.
        const uint32_t room = s == 0 ? 43 : 11;
        const std::string& text = strings[s];
        // Each byte is widened to one UTF-16 unit, hence the step of two; the uint8_t cast keeps
        // bytes above 0x7F from being sign-extended.
        for (size_t i = 0; i < text.size() && i < room; ++i, offset += 2)
            win32::WriteLittleEndian<uint16_t>(p + offset, static_cast<uint8_t>(text[i]));
        win32::WriteLittleEndian<uint16_t>(p + offset, 0);
        offset += 2;
    }
    WriteErrorLogEntry(entry);
}

kernel::NTSTATUS CallDriverWait(kernel::Device* device, uint32_t code, const void* input, uint32_t inputLength,
                                void* output, uint32_t outputLength, bool internal, uint32_t* returned,
                                kernel::Event* event)
{
    using namespace kernel;
    if (returned)
        *returned = 0;
    Kernel* k = Kernel::Current();
    if (!device || !k)
        return STATUS_INVALID_PARAMETER;
    Event local(EventType::Notification, false, "CallDriverWait");
    if (!event)
        event = &local;
    // The request goes to the top of the caller's own stack: the first device of the driver's
    // list would be another board's newest device when there are several boards.
    Device* target = device->StackTop();
    auto request = k->BuildDeviceControlRequest(*target, code, internal, input, inputLength, outputLength);
    if (!request) {
        velddrv::VTrace("Error ::CallDriverWait(): Invalid IRP");
        return STATUS_INSUFFICIENT_RESOURCES;
    }
    NTSTATUS status = k->CallDriver(*target, *request);
    if (status == STATUS_PENDING) {
        event->Wait();
        status = request->Status();
    }
    if (!NT_SUCCESS(status))
        velddrv::VTraceStatus("Error ::CallDriverWait(): Cannot IoCallDriver()", status);
    // The reported count is capped at the caller's buffer: 40 bytes reported with room for 16
    // copies and returns 16. This happens under a failing status too.
    const uint32_t count = std::min(request->Information(), outputLength);
    if (output && count)
        std::memcpy(output, request->SystemBuffer(), count);
    if (returned)
        *returned = count;
    return status;
}

kernel::NTSTATUS GetLinearInterpolatedValue(const uint32_t* x, const uint32_t* y, uint32_t count, uint32_t value,
                                            uint32_t* result)
{
    if (!x || !y || !result || count == 0) {
        velddrv::VTrace("Error ::GetLinearInterpolatedValue(): Invalid Arguments");
        return kernel::STATUS_INVALID_PARAMETER;
    }
    if (count == 1) {
        *result = y[0];
        return kernel::STATUS_SUCCESS;
    }
    for (uint32_t i = 0; i + 1 < count; ++i) {
        if (value == x[i]) {
            *result = y[i];
            return kernel::STATUS_SUCCESS;
        }
        if (value == x[i + 1]) {
            *result = y[i + 1];
            return kernel::STATUS_SUCCESS;
        }
        const bool xRises = x[i + 1] > x[i];
        const uint32_t lo = xRises ? x[i] : x[i + 1];
        const uint32_t hi = xRises ? x[i + 1] : x[i];
        // Equal neighbours in x make lo equal hi and are skipped here, so dx below is never zero.
        if (value <= lo || value >= hi)
            continue;
        const uint32_t dx = hi - lo;
        const bool yRises = y[i + 1] > y[i];
        const uint32_t dy = yRises ? y[i + 1] - y[i] : y[i] - y[i + 1];
        // With x {10,20}, y {100,200} and value 15, the first branch gives 1500/10 - 1000/10 + 100
        // = 150.
        if (xRises == yRises || dy == 0) {
            // x and y move the same way along the pair: the table's own formula, in 32-bit
            // modular arithmetic with each quotient truncated.
            *result = static_cast<uint32_t>((dy * value) / dx - (x[i] * dy) / dx + y[i]);
        } else {
            // x and y move opposite ways: that formula would step outside the pair (150 for
            // {0,100}->{100,0} at 50), so the distance from x[i] is taken along the slope.
            const uint64_t distance = value > x[i] ? value - x[i] : x[i] - value;
            // The 64-bit product cannot wrap, and the step stays below dy, so the result remains
            // between the two y values. At 25 in the falling example the step is 25 and the result
            // 75.
            const uint64_t step = uint64_t{dy} * distance / dx;
            *result = static_cast<uint32_t>(yRises ? y[i] + step : y[i] - step);
        }
        return kernel::STATUS_SUCCESS;
    }
    // Reached when the value lies outside the whole x range: the nearest x decides, which clamps
    // to an end of the table. With x {10,20}, 25 takes y[1]; the first of equal distances wins.
    uint32_t best = 0;
    uint32_t bestDistance = UINT32_MAX;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t d = value > x[i] ? value - x[i] : x[i] - value;
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    *result = y[best];
    return kernel::STATUS_SUCCESS;
}
