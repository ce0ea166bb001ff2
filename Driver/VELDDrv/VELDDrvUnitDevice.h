// VELDDrvUnitDevice: the base of every unit device, a filter on top of the board's stack. It
// holds the board number, the bus-interface flag and the hardware key, checks request sizes
// (failing with STATUS_INVALID_PARAMETER, no bytes, and the events 0xE0070005 and 0xE0070002 that
// name the code), and starts and cleans up a unit's ports from a table. A unit overrides the
// handlers of the codes it acts on; what it does not know passes down.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Driver/VELDDrv/SmartPort.h"
#include "platform/kernel/Device.h"
#include "platform/kernel/RegistryKey.h"

namespace velddrv {

class VELDDrvUnitDevice : public kernel::Device {
public:
    // `className` is the unit's class ("VELDDrvDevice_RXA"); the log name adds the board number.
    VELDDrvUnitDevice(const char* className, kernel::PhysicalDevice& physical, uint32_t boardNumber,
                      bool busInterface, kernel::RegistryKey& key);

    const std::string& ClassName() const { return className_; }
    uint32_t BoardNumber() const { return boardNumber_; }
    bool BusInterface() const { return busInterface_; }

protected:
    // One row of a unit's port table: the member's name (for the trace), the port, its bus
    // address and whether the port registers the interrupt callback.
    struct PortEntry {
        const char* member;
        CSmartPort* port;
        uint16_t address;
        bool fastWrites;
        bool registerCallback;
    };

    // Checks the request's sizes; on a mismatch completes it (STATUS_INVALID_PARAMETER, no
    // bytes, events 0xE0070005 and 0xE0070002) and returns false.
    bool CheckSizes(kernel::Request& r, uint32_t input, uint32_t output, int line);
    // The failure of a request this unit acted on: its event, then 0xE0070002 with the code.
    kernel::NTSTATUS FailRequest(kernel::Request& r, kernel::NTSTATUS status, uint32_t event, int line);
    // The drum speed of an axis-Y record (2068 / 0 bytes): at most 1000, 0 when the record's stop
    // byte is set. False after failing a request with other sizes or a higher speed.
    bool DrumSpeed(kernel::Request& r, uint32_t& speed, int line);
    // Initialises each port of the table with the start's resources; a failure cleans up every
    // port, traces "<member> NOT initialized!" and logs 0xE0070001.
    kernel::NTSTATUS StartPorts(kernel::Request& r, const std::vector<PortEntry>& ports);
    void CleanupPorts(const std::vector<PortEntry>& ports);
    // A unit's start: its ports, then the start goes down in every case; it carries the ports'
    // failure when there was one, else the status from below. Stop and remove clean up the ports
    // and pass down.
    kernel::NTSTATUS StartPortsAndPassDown(kernel::Request& r, const std::vector<PortEntry>& ports);
    kernel::NTSTATUS CleanupPortsAndPassDown(kernel::Request& r, const std::vector<PortEntry>& ports);

    kernel::RegistryKey& Key() { return key_; }

private:
    std::string className_;
    uint32_t boardNumber_;
    bool busInterface_;
    kernel::RegistryKey& key_;
};

}  // namespace velddrv
