// What the two output units (RXA and TQD) share: a table of registers, each reached by its bus
// address or, on the plain interface, by its port offset; the stored IPG and encoder record
// under the unit spin lock, sent down the stack again for a new circumference; the reset-pending
// flag; the start, stop and removal of the ports; and the measurement of one revolution's laser
// and encoder pulses (IOCTL_GET_IPG_ENCODER_PULSES).
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "Driver/VELDDrv/VELDDrvUnitDevice.h"
#include "Driver/VELDDrv/detail/PulseMeasurement.h"
#include "platform/kernel/Dispatcher.h"

namespace velddrv {

class OutputUnitDevice : public VELDDrvUnitDevice {
public:
    struct PortRow {
        const char* member;
        uint16_t address;
        uint16_t offset;
    };

protected:
    // `rows` in index order; `startOrder` the indices in the order the ports start; the port at
    // `fastWritePort` (if any) starts with fast writes when `fastWrites` is set.
    OutputUnitDevice(const char* className, kernel::PhysicalDevice& physical, uint32_t boardNumber, bool busInterface,
                     kernel::RegistryKey& key, const PortRow* rows, size_t count, const int* startOrder,
                     int fastWritePort, bool fastWrites);

    kernel::NTSTATUS OnStartDevice(kernel::Request& r) override { return StartPortsAndPassDown(r, portTable_); }
    kernel::NTSTATUS OnStopDevice(kernel::Request& r) override { return CleanupPortsAndPassDown(r, portTable_); }
    kernel::NTSTATUS OnRemoveDevice(kernel::Request& r) override { return CleanupPortsAndPassDown(r, portTable_); }

    CSmartPort& Port(int index) { return ports_[static_cast<size_t>(index)]; }
    uint16_t PortOffset(int index) const { return BusInterface() ? 0 : rows_[index].offset; }
    uint16_t In(int index) { return Port(index).inw(PortOffset(index)); }
    void Out(int index, uint32_t value, uint32_t count = 1)
    {
        Port(index).outw(static_cast<uint16_t>(value), count, nullptr, false, PortOffset(index));
    }

    // IOCTL_SET_IPG_ENCODER_PULSES: the record is kept under the spin lock.
    kernel::NTSTATUS SetIpgRecord(kernel::Request& r);
    // Sends IOCTL_SET_IPG_ENCODER_PULSES down the own stack with the stored record, its pulse
    // count replaced by `pulses` and its prescaler by 0; logs 0xE0070003 on failure.
    kernel::NTSTATUS ProgramIpg(uint32_t pulses);
    // IOCTL_GET_IPG_ENCODER_PULSES over the status port: the reset check, the reset-pending flag
    // cleared, then one revolution; 0xE0070042 on failure.
    kernel::NTSTATUS MeasurePulses(kernel::Request& r, int statusPort, const PulseBits& bits);
    // The unit's own look at its reset indication (which may set the reset-pending flag).
    virtual void CheckReset() = 0;

    kernel::SpinLock lock_;
    std::atomic<int32_t> resetPending_{0};

private:
    const PortRow* rows_;
    std::unique_ptr<CSmartPort[]> ports_;
    std::vector<PortEntry> portTable_;
    std::array<uint8_t, 21> ipgRecord_{};
};

}  // namespace velddrv
