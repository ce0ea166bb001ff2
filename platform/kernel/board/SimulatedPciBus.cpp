/*
 * Builds the machine's boards from a configuration list and gives each one fixed resources
 * computed from its index. A driver-side RegisterRange finds its board by looking up the range's
 * base address on the current bus, then forwards accesses to it. The configurations can come from
 * the registry, and their fault switches decide which resources are listed or can be mapped.
 */
#include "platform/kernel/board/SimulatedPciBus.h"

#include <atomic>
#include <cstring>
#include <stdexcept>

#include "platform/kernel/Faults.h"
#include "platform/win32/Registry.h"
#include "platform/win32/WinError.h"

namespace kernel::board {
namespace {

constexpr uint64_t kMemoryBase = 0xFEB00000;
constexpr uint64_t kIoBase = 0xD000;
constexpr uint32_t kVectorBase = 16;
constexpr uint32_t kRangeLength = 256;

// A plain pointer without ownership: whoever sets the bus must clear it before destroying the bus.
std::atomic<SimulatedPciBus*> gBus{nullptr};

std::string Narrow(const std::vector<char>& name, DWORD length) { return std::string(name.data(), length); }

}  // namespace

SimulatedPciBus* CurrentBus() { return gBus.load(); }
void SetCurrentBus(SimulatedPciBus* bus) { gBus = bus; }

SimulatedPciBus::SimulatedPciBus(std::vector<BoardConfig> boards)
{
    for (size_t i = 0; i < boards.size(); ++i) {
        const uint32_t units = boards[i].units & 0x70u;
        // Subtracting one and masking clears the lowest set bit, so anything left means two or
        // more units: 0x30 & 0x2F = 0x20 is refused, while 0x20 & 0x1F = 0 and no unit at all
        // pass.
        if (units & (units - 1))
            throw std::invalid_argument("simulated board " + std::to_string(i) +
                                        ": at most one of the units 0x10, 0x20, 0x40");
        boards_.push_back(std::make_unique<SimulatedBoard>(static_cast<uint32_t>(i), std::move(boards[i])));
    }
}

std::vector<BoardConfig> SimulatedPciBus::ConfigsFromRegistry()
{
    std::vector<BoardConfig> configs;
    // The first missing number ends the list: with Board0 and Board2 present, only Board0 is read.
    for (int n = 0;; ++n) {
        const std::string path = std::string(kSimulatedPciKey) + "\\Board" + std::to_string(n);
        HKEY key = nullptr;
        if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
            break;
        BoardConfig config;
        for (DWORD index = 0;; ++index) {
            std::vector<char> name(256);
            // Both lengths are in-out arguments that RegEnumValue overwrites, so they are set
            // afresh for each value.
            DWORD nameLength = static_cast<DWORD>(name.size());
            DWORD type = 0;
            BYTE data[1024];
            DWORD size = sizeof data;
            if (RegEnumValue(key, index, name.data(), &nameLength, nullptr, &type, data, &size) != ERROR_SUCCESS)
                break;
            const std::string valueName = Narrow(name, nameLength);
            if (type == REG_SZ) {
                // Cut at the terminator; a value without one is not a string and is left out.
                const auto* begin = reinterpret_cast<const char*>(data);
                const auto* end = static_cast<const char*>(std::memchr(begin, 0, size));
                if (end)
                    config.strings[valueName] = std::string(begin, end);
            } else {
                // Takes at most the first four bytes, and starting from zero leaves the rest clear
                // when the data is shorter.
                uint32_t value = 0;
                std::memcpy(&value, data, size < 4 ? size : 4);
                if (valueName == "Units")
                    config.units = value;
                else
                    config.values[valueName] = value;
            }
        }
        RegCloseKey(key);
        configs.push_back(std::move(config));
    }
    if (configs.empty())
        configs.push_back(BoardConfig{});
    return configs;
}

ResourceList SimulatedPciBus::Resources(size_t index) const
{
    const BoardFaults& faults = boards_.at(index)->Config().faults;
    ResourceList list;
    // Board 1, for example, gets memory at 0xFEB01000, ports from 0xD100 and vector 17.
    list.memory = {true, kMemoryBase + index * 0x1000, kRangeLength};
    if (!faults.noIoRange)
        list.io = {true, kIoBase + index * 0x100, kRangeLength};
    if (!faults.noInterrupt && !boards_.at(index)->PlainInterface())
        list.interrupt = {true, kVectorBase + static_cast<uint32_t>(index), 5, true, true};
    return list;
}

SimulatedBoard* SimulatedPciBus::BoardAt(uint64_t base, bool memory)
{
    for (size_t i = 0; i < boards_.size(); ++i) {
        const ResourceList list = Resources(i);
        const ResourceList::Range& range = memory ? list.memory : list.io;
        // Only the exact start of a range matches; an address inside it finds no board.
        if (range.present && range.base == base) {
            // This fault leaves the range in the resource list, so it shows up only when the
            // driver tries to map it.
            if (memory && boards_[i]->Config().faults.noMemoryRange)
                return nullptr;
            return boards_[i].get();
        }
    }
    return nullptr;
}

SimulatedBoard* SimulatedPciBus::BoardWithVector(uint32_t vector)
{
    for (size_t i = 0; i < boards_.size(); ++i) {
        const ResourceList list = Resources(i);
        // The presence check keeps a board without an interrupt from being matched by its vector
        // field.
        if (list.interrupt.present && list.interrupt.vector == vector)
            return boards_[i].get();
    }
    return nullptr;
}

}  // namespace kernel

namespace kernel {

NTSTATUS RegisterRange::Map(const ResourceList& resources, bool memory)
{
    // Dropping the old mapping first means a failed Map leaves the range unmapped instead of
    // pointing at the earlier board.
    Unmap();
    const ResourceList::Range& range = memory ? resources.memory : resources.io;
    if (!range.present || FaultFires(Fault::RangeMapping))
        return STATUS_INSUFFICIENT_RESOURCES;
    board::SimulatedPciBus* bus = board::CurrentBus();
    board::SimulatedBoard* target = bus ? bus->BoardAt(range.base, memory) : nullptr;
    if (!target)
        return STATUS_INSUFFICIENT_RESOURCES;
    // The bus owns the board, so the mapping is usable only while that bus lives.
    board_ = target;
    base_ = range.base;
    length_ = range.length;
    return STATUS_SUCCESS;
}

void RegisterRange::Unmap()
{
    board_ = nullptr;
    base_ = 0;
    length_ = 0;
}

uint32_t RegisterRange::Read(uint32_t offset, uint8_t width) const
{
    // An unmapped range or an offset past its end reads as all ones in the given width, 0xFF for 8
    // bits, and Write drops such accesses.
    if (!board_ || offset >= length_)
        return 0xFFFFFFFFu >> (32 - width);
    return board_->Read(offset, width);
}

void RegisterRange::Write(uint32_t offset, uint8_t width, uint32_t value) const
{
    if (board_ && offset < length_)
        board_->Write(offset, width, value);
}

}  // namespace kernel
