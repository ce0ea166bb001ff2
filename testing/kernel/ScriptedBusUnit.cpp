/*
 * Answers bus reads from scripted values and records writes under one mutex. A read takes the
 * oldest queued value first, then asks the reader function, then falls back to 0xFFFF. The
 * interrupt request is an atomic flag outside that mutex.
 */
#include "testing/kernel/ScriptedBusUnit.h"

namespace testing_support {

ScriptedBusUnit::ScriptedBusUnit(std::set<uint16_t> addresses, std::set<uint16_t> offsets)
    : offsets_(std::move(offsets))
{
    // Only the upper six bits count: 0x1234 becomes 0x1000, which covers 0x1000 to 0x13FF, and
    // those addresses share one queue and one reader.
    for (uint16_t a : addresses)
        addresses_.insert(Key(a));
}

void ScriptedBusUnit::QueueRead(uint16_t address, uint16_t value)
{
    std::lock_guard lock(mutex_);
    queues_[Key(address)].push_back(value);
}

void ScriptedBusUnit::SetReader(uint16_t address, std::function<uint16_t()> reader)
{
    std::lock_guard lock(mutex_);
    readers_[Key(address)] = std::move(reader);
}

std::vector<ScriptedBusUnit::WriteRecord> ScriptedBusUnit::Writes()
{
    std::lock_guard lock(mutex_);
    return writes_;
}

void ScriptedBusUnit::ClearWrites()
{
    std::lock_guard lock(mutex_);
    writes_.clear();
}

void ScriptedBusUnit::RaiseInterrupt()
{
    // The flag is set before the host is told, so a host that checks it during the call sees the
    // request.
    requested_ = true;
    if (Host())
        Host()->InterruptRequestChanged();
}

bool ScriptedBusUnit::Decodes(uint16_t busAddress) const { return addresses_.count(Key(busAddress)) != 0; }

uint16_t ScriptedBusUnit::Read(uint16_t busAddress)
{
    std::lock_guard lock(mutex_);
    auto q = queues_.find(Key(busAddress));
    if (q != queues_.end() && !q->second.empty()) {
        const uint16_t v = q->second.front();
        q->second.pop_front();
        return v;
    }
    auto r = readers_.find(Key(busAddress));
    // The reader runs with mutex_ held, so it must not call this unit's locking methods, such as
    // QueueRead or Writes.
    return r != readers_.end() ? r->second() : 0xFFFF;
}

void ScriptedBusUnit::Write(uint16_t busAddress, uint16_t value)
{
    std::lock_guard lock(mutex_);
    writes_.push_back({busAddress, value});
}

void ScriptedBusUnit::AcknowledgeInterrupt()
{
    // Testing and clearing in one step counts a request once even if two threads acknowledge it
    // together.
    if (requested_.exchange(false))
        ++acknowledgements_;
}

}  // namespace testing_support
