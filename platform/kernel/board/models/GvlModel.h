// GvlModel: the machine controller behind the GVL unit's link register pair (bus address 0xC300,
// read and write), fitted with DeviceMask bit 0x08.
//
// Link words. Written by the driver: bits 0 to 7 a byte, bit 8 its strobe (active low), bit 9 the
// receive acknowledge (active low), bit 10 the echo of input bit 11. Read by the driver: bits 0 to
// 7 the controller's byte, bit 8 its strobe (active low), bit 9 busy (set: ready to take a byte),
// bit 11 a line the test sets.
//
// A frame to the controller is: length L = n + 2, n bytes, the 16-bit sum of the n bytes, low
// byte first. A command with an answer in the table (keyed by its first two bytes) is answered
// with a frame of the same form and then the reply byte; any other command only with the reply
// byte. The reply byte is the length byte of the frame it closes. Out of the box it answers the
// unit's requests ("Rn", "St", "Og", "Ig", "Ag", "Gh", "Gs", "Tv", "Gt", "Gf", "Ti") with zeros,
// device type 1 and fixing system 1; a test sets its own answers over them.
//
// Axes X and Z: "Xr"/"Zr" + N and "Xs"/"Zs" + index + value load a profile; "Hp" (X) and "Ro" (Z)
// + a 32-bit distance start a move that runs at the set speed over the project clock, the
// position counting from 0 at the start; 0 starts nothing and 0xFFFFFFFF is a reference run,
// backwards for the reference travel; "Xt"/"Zt" stop the axis. "Xm"/"Zm" answer flags (bit 0
// toggles at every move start, bit 1 moving) and the position, most significant byte first.
//
// Every access is answered at once; fault switches make the controller fail in the ways a real
// one can. Safe from any thread.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/kernel/board/BusUnit.h"

namespace kernel::board {

class GvlModel : public BusUnit {
public:
    struct Faults {
        bool noReply = false;          // no reply byte and no answer frame
        bool wrongSum = false;         // answer frames carry a wrong sum
        int busyAfterBytes = -1;       // busy stays clear after this many bytes (-1: never)
        int lengthByte = -1;           // answer frames carry this length byte (-1: the right one)
        bool axisNeverStops = false;   // "Xt" leaves the axis moving
    };

    GvlModel();

    bool Decodes(uint16_t busAddress) const override { return (busAddress >> 10) == 0x30; }
    uint16_t Read(uint16_t busAddress) override;
    void Write(uint16_t busAddress, uint16_t value) override;

    // The answer bytes of a request command (its first two bytes); with several, each request
    // takes the next and the last one stays.
    void SetAnswer(const std::string& command, const std::vector<uint8_t>& answer);
    void SetAnswers(const std::string& command, const std::vector<std::vector<uint8_t>>& answers);
    void SetFaults(const Faults& faults);
    void SetInputBit11(bool on);
    // Each command received with a right sum, as its bytes.
    std::vector<std::string> Commands();
    // The project-clock nanoseconds at which each of them arrived.
    std::vector<uint64_t> CommandTimes();
    // Frames received with a wrong sum.
    uint32_t BadFrames();
    // Words written by the driver (the most recent 65,536).
    std::vector<uint16_t> Writes();
    void ClearLogs();

    // Axis 0 is X, 1 is Z.
    void SetAxisSpeed(uint32_t unitsPerSecond);
    void SetReferenceTravel(uint32_t units);
    int32_t Position(int axis);
    bool Moving(int axis);
    std::vector<uint16_t> Profile(int axis);

private:
    struct Axis {
        std::vector<uint16_t> profile;
        bool moving = false;
        bool reference = false;
        uint8_t toggle = 0;
        int32_t distance = 0;      // the move's target distance
        int32_t stoppedAt = 0;     // position once stopped
        uint64_t start = 0;        // project-clock ns of the start
    };

    uint16_t InputWord() const;
    void TakeByte(uint8_t byte);
    void FrameDone();
    void Queue(const std::vector<uint8_t>& bytes);
    void Present();
    std::vector<uint8_t> Answer(const std::string& command);
    void Command(const std::string& command);
    void Update(Axis& axis);
    int32_t PositionLocked(Axis& axis);

    std::mutex mutex_;
    Faults faults_;
    uint16_t lastWrite_ = 0x0300;
    bool busy_ = true;
    bool strobeLow_ = false;
    uint8_t outByte_ = 0;
    bool bit11_ = false;
    int bytesTaken_ = 0;
    std::vector<uint8_t> frame_;
    std::deque<uint8_t> toSend_;
    std::map<std::string, std::deque<std::vector<uint8_t>>> answers_;
    std::vector<std::string> commands_;
    std::vector<uint64_t> commandTimes_;
    uint32_t badFrames_ = 0;
    std::deque<uint16_t> writes_;
    uint32_t speed_ = 10'000;
    uint32_t referenceTravel_ = 1000;
    std::array<Axis, 2> axes_;
};

}  // namespace kernel::board
