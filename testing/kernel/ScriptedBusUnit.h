// ScriptedBusUnit: a unit model for tests. It decodes a set of bus addresses (or plain offsets),
// answers reads from per-address queues or functions (0xFFFF when neither has an answer), records
// every write, and requests the interrupt when told to, until the board acknowledges it.
// Scripting and reading the record may happen from any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <vector>

#include "platform/kernel/board/BusUnit.h"

namespace testing_support {

class ScriptedBusUnit : public kernel::board::BusUnit {
public:
    struct WriteRecord {
        uint16_t address;
        uint16_t value;
        bool operator==(const WriteRecord&) const = default;
    };

    // Decodes the bus addresses whose bits 10..15 equal those of one of `addresses`.
    explicit ScriptedBusUnit(std::set<uint16_t> addresses, std::set<uint16_t> offsets = {});

    void QueueRead(uint16_t address, uint16_t value);
    void SetReader(uint16_t address, std::function<uint16_t()> reader);
    std::vector<WriteRecord> Writes();
    void ClearWrites();
    // Requests the interrupt and tells the board at once.
    void RaiseInterrupt();
    int Acknowledgements() const { return acknowledgements_; }

    bool Decodes(uint16_t busAddress) const override;
    uint16_t Read(uint16_t busAddress) override;
    void Write(uint16_t busAddress, uint16_t value) override;
    bool DecodesOffset(uint16_t offset) const override { return offsets_.count(offset) != 0; }
    uint16_t ReadOffset(uint16_t offset) override { return Read(offset); }
    void WriteOffset(uint16_t offset, uint16_t value) override { Write(offset, value); }
    bool InterruptRequested() const override { return requested_; }
    void AcknowledgeInterrupt() override;

private:
    static uint16_t Key(uint16_t address) { return static_cast<uint16_t>(address & 0xFC00); }
    std::set<uint16_t> addresses_;
    std::set<uint16_t> offsets_;
    std::mutex mutex_;
    std::map<uint16_t, std::deque<uint16_t>> queues_;
    std::map<uint16_t, std::function<uint16_t()>> readers_;
    std::vector<WriteRecord> writes_;
    std::atomic<bool> requested_{false};
    std::atomic<int> acknowledgements_{0};
};

}  // namespace testing_support
