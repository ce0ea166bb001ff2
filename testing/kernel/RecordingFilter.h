// RecordingFilter: a filter device a test inserts above any device of a stack. It records every
// request that passes (major function, code, lengths, input bytes) and can script an answer or a
// failure for a code; unscripted requests pass down. Safe from any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

#include "platform/kernel/Device.h"

namespace testing_support {

class RecordingFilter : public kernel::Device {
public:
    struct Seen {
        uint8_t major;
        uint32_t code;
        uint32_t inputLength;
        uint32_t outputLength;
        std::vector<uint8_t> input;
    };
    // Fills the request (buffer, status, information) and returns true to complete it here;
    // false passes it down.
    using Script = std::function<bool(kernel::Request&)>;

    RecordingFilter() : Device("RecordingFilter") {}
    void SetScript(uint8_t major, uint32_t code, Script script);
    std::vector<Seen> Requests();

protected:
    kernel::NTSTATUS DeviceControl(kernel::Request& r) override { return Handle(r); }
    kernel::NTSTATUS InternalDeviceControl(kernel::Request& r) override { return Handle(r); }
    kernel::NTSTATUS Write(kernel::Request& r) override { return Handle(r); }
    kernel::NTSTATUS Create(kernel::Request& r) override { return Handle(r); }

private:
    kernel::NTSTATUS Handle(kernel::Request& r);
    std::mutex mutex_;
    std::vector<Seen> seen_;
    std::map<std::pair<uint8_t, uint32_t>, std::function<bool(kernel::Request&)>> scripts_;
};

}  // namespace testing_support
