// What the driver's tests share: a test bed with the driver loaded on boards of given masks, and
// the event-log entries written since a record number.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Driver/VELDDrv/VELDDrvProtocol.h"
#include "platform/kernel/ErrorLog.h"
#include "platform/win32/ByteOrder.h"
#include "platform/win32/Sqlite.h"
#include "testing/kernel/KernelTestBed.h"

// Puts the boards a test describes into a kernel test bed, loads the driver through DriverEntry,
// and reads back the events it logged. MaskBoard describes a board, Start replaces the bed with
// one holding the given boards, and Bed then gives access to it, so Start has to come first.
// EventsAfter reads the log from its SQLite file: a test notes the newest record number, makes its
// request, and asks for what came after. PortWrite and PortRead encode the inputs of port
// requests.
extern "C" kernel::NTSTATUS DriverEntry(kernel::DriverObject* driver, const char* registryPath);

namespace velddrv_test {

struct LoggedEvent {
    int64_t record;
    uint32_t id;
    std::string device;
    std::string text;
    std::vector<uint8_t> packet;
    // The offset is not checked, so the four bytes from it on must lie inside the packet.
    uint32_t Field32(uint32_t offset) const { return win32::ReadLittleEndian<uint32_t>(packet.data() + offset); }
};

inline std::vector<LoggedEvent> EventsAfter(int64_t record)
{
    // Declared outside the try so that a SqliteError still returns what was gathered before it,
    // which is nothing when the log cannot be opened.
    std::vector<LoggedEvent> events;
    win32::SqliteOptions options;
    options.create = false;
    try {
        win32::SqliteDatabase db(kernel::EventLogFile(), options);
        // Strictly greater, so the caller's baseline entry stays out; ascending, so back() is the
        // newest entry and can serve as the next baseline.
        auto st = db.Prepare("SELECT record, event_id, device, text, packet FROM events WHERE record > ? ORDER BY record");
        st.Bind(1, record);
        while (st.Step()) {
            auto blob = st.ColumnBlob(4);
            events.push_back({st.ColumnInt64(0), static_cast<uint32_t>(st.ColumnInt64(1)), std::string(st.ColumnText(2)),
                              std::string(st.ColumnText(3)), std::vector<uint8_t>(blob.begin(), blob.end())});
        }
    } catch (const win32::SqliteError&) {
    }
    return events;
}

inline std::vector<uint32_t> EventIds(const std::vector<LoggedEvent>& events)
{
    std::vector<uint32_t> ids;
    for (auto& e : events)
        ids.push_back(e.id);
    return ids;
}

// A board whose key holds `mask` (and whose configuration fits the units the mask names).
inline testing_support::TestBoard MaskBoard(uint32_t mask)
{
    testing_support::TestBoard board;
    board.config.units = mask;
    board.key["DeviceMask"] = mask;
    return board;
}

class DriverTest : public ::testing::Test {
public:
    // Starts one bus-interface board of mask 0 carrying `unit` besides its models.
    template <class Unit>
    void StartWithUnit(std::shared_ptr<Unit> unit)
    {
        auto board = MaskBoard(0);
        board.config.extraUnits.push_back(std::move(unit));
        Start({board});
    }

protected:
    void Start(std::vector<testing_support::TestBoard> boards)
    {
        // The old bed goes before the next is built; the assignment alone would build the new one
        // while the old still existed. References taken from Bed() end here.
        bed_.reset();
        bed_ = std::make_unique<testing_support::KernelTestBed>(std::move(boards));
        ASSERT_EQ(bed_->Load(&DriverEntry), kernel::STATUS_SUCCESS);
    }
    void StartOne(uint32_t mask) { Start({MaskBoard(mask)}); }
    testing_support::KernelTestBed& Bed() { return *bed_; }
    std::unique_ptr<testing_support::KernelTestBed> bed_;
};

inline std::vector<uint8_t> Bytes(std::initializer_list<uint8_t> list) { return std::vector<uint8_t>(list); }

inline std::vector<uint8_t> PortWrite(uint16_t port, uint16_t value, uint8_t arm)
{
    std::vector<uint8_t> b(5);
    velddrv::codec::Encode(velddrv::_PortWrite{port, value, arm}, b.data());
    return b;
}

inline std::vector<uint8_t> PortRead(uint16_t port)
{
    std::vector<uint8_t> b(2);
    velddrv::codec::EncodeU16(port, b.data());
    return b;
}

}  // namespace velddrv_test
