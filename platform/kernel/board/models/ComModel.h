// ComModel: the laser electronics on the serial line, the peer of port "\DosDevices\COM<n>"
// (board value `SerialLaserPort`, default 1), which it registers while it lives. It is fitted
// with DeviceMask bit 0x100 and decodes no bus address.
//
// While the port is open it sends a status line every 100 ms of project time, built from its
// state (nine decimal words, the last the check word; see the driver's serial record), and it
// takes 6-byte records: one with a valid check word sets the echoed power word (w0, and the power
// w1 follows it) and the echoed flag byte (high byte of w7). Fault switches: a wrong check word,
// silence, ignoring records. Safe from any thread.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/kernel/SerialPort.h"
#include "platform/kernel/board/BusUnit.h"

namespace kernel::board {

class ComModel : public BusUnit {
public:
    struct State {
        uint16_t powerWord = 0;     // w0: the echo of the power word sent
        uint16_t power = 0;         // w1
        uint16_t laserSet = 100;    // w2
        uint16_t laserTemperature = 30, aomInflowTemperature = 25, aomOutflowTemperature = 26;  // w3..w5
        uint16_t aomSet = 80;       // w6
        uint8_t code = 9;           // low byte of w7
        uint8_t flags = 0;          // high byte of w7: the echo of the flag byte sent
    };
    struct Faults {
        bool badCheckWord = false;
        bool silent = false;
        bool ignoreRecords = false;
    };

    explicit ComModel(uint32_t comNumber = 1, uint8_t statusCode = 9);
    ~ComModel() override;

    bool Decodes(uint16_t) const override { return false; }
    uint16_t Read(uint16_t) override { return 0xFFFF; }
    void Write(uint16_t, uint16_t) override {}

    std::shared_ptr<SerialPort> Port() const;
    State CurrentState() const;
    void SetState(const State& state);
    void SetCode(uint8_t code);
    void SetFaults(const Faults& faults);
    // The next status line as it would be sent now.
    std::string StatusLine() const;
    // Every 6-byte record received (valid or not), in order.
    std::vector<std::array<uint8_t, 6>> Records() const;
    // Status lines sent so far.
    uint32_t LinesSent() const;

private:
    struct Core;
    std::shared_ptr<Core> core_;
};

}  // namespace kernel::board
