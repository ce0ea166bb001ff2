// YkfModel: the YKF unit's board, fitted with DeviceMask bit 0x80: the NIOS processor behind its
// byte link, the control register, the indexed registers of the pulse generator and the drum
// measurement, and the interface to an IFY board.
//
// Registers (bus address bits 10 to 15): 0x31, 0x32 drive unit outputs; 0x33, 0x34 prescalers;
// 0x35 control (echoes bits 0 and 3); 0x36 index, 0x37 data of the indexed registers (0/1 pulse
// count, 2/3 drum period 3,000,000,000 / rpm of the drum, 4 measurement status, 5 to 7 encoder
// counters; writes to 0, 1 and 7 are kept); 0x38 link address, 0x39 link word written, 0x3A link
// status read, 0x3B condition, 0x3F revision (`YkfRevision`, default 2); 0x18 to 0x1C the IFY
// latches A and B, status A (bits 4 to 11 set while `IfyAttached`), status B and serial data.
//
// Link: the driver writes 0x400 to open a string, each byte as word | 0x300 (byte in bits 0 to 7,
// its check nibble in bits 12 to 15) until status bit 9 acknowledges it, 0x100 to end the byte,
// and 0 after the last one (a check byte), upon which status bit 8 reports the string taken; a
// wrong nibble or check byte sets status bit 10 instead. To read the answer it writes 0x200 until
// status bit 9 shows a byte (bit 8 while more follow) and 0 to take it.
//
// Strings: S-records while the condition asks for a download (1, then 2 between lines, 4 after a
// termination record); "R" (the status text); "Ln" c on and "Lv" c high low (channel on flags and
// values); datagrams of 24 to 104 bytes, answered by message id. Safe from any thread.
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

inline constexpr uint32_t kYkfWatermark = 0x77FF00AA;

// The check nibble of a link byte: 2, 3, 4, 5, 6 or 7 by the first of 9, 7, 5, 3, 2 that divides
// it (7 for none), plus its number of set bits; 2 for 0.
uint8_t YkfCheckNibble(uint8_t b);

class YkfModel : public BusUnit {
public:
    struct Faults {
        bool badNibble = false;         // answer bytes carry a wrong check nibble
        bool badChecksum = false;       // datagram answers: wrong checksum
        bool badWatermark = false;
        bool badId = false;             // an id out of range
        bool otherId = false;           // a valid id other than the request's
        bool badSize = false;           // a data size that does not fit the data type
        int resetAfterLines = -1;       // the condition falls back to 1 after this many lines
        bool noEcho = false;            // the control register does not echo
        bool wrongRestoreSum = false;   // message 24 answers a sum one too high
    };
    struct Datagram {
        uint32_t id, type;
        std::vector<uint8_t> data;
    };

    YkfModel(uint32_t revision = 2, bool ifyAttached = false);

    bool Decodes(uint16_t busAddress) const override;
    uint16_t Read(uint16_t busAddress) override;
    void Write(uint16_t busAddress, uint16_t value) override;

    void SetFaults(const Faults& faults);
    void SetRevision(uint32_t revision);
    void SetCondition(uint16_t condition);
    uint16_t Condition();
    void SetIfyAttached(bool attached);
    void SetStatusText(const std::string& text);
    void SetErrorFlags(uint32_t flags);
    // The answer value of messages 14 to 18 (for channel c of 14 to 16).
    void SetValue(uint32_t message, uint32_t channel, uint32_t value);
    void SetIndexed(uint16_t index, uint16_t value);
    void SetNonVolatile(const std::vector<uint8_t>& data);

    // What arrived: every string taken, the download lines, datagrams, channel strings.
    std::vector<std::string> Strings();
    std::vector<std::string> Lines();
    std::vector<Datagram> Datagrams();
    std::vector<uint16_t> LinkWrites();  // words written to the link word register
    std::vector<std::pair<uint16_t, uint16_t>> Heartbeats();  // (address, data) pairs
    std::map<uint32_t, uint32_t> ChannelOn();
    std::map<uint32_t, uint32_t> ChannelValue();
    std::vector<uint8_t> FlashImage();   // the image once its checksum matched
    std::vector<uint8_t> NonVolatile();
    uint16_t LastWrite(uint16_t busAddress);
    uint16_t Control();
    // Control writes with the reset bit.
    uint32_t Resets();
    void ClearLogs();

private:
    uint16_t ReadKey(uint16_t key);
    void WriteKey(uint16_t key, uint16_t value);
    void LinkWord(uint16_t value);
    void StringDone();
    std::vector<uint8_t> Answer(const std::vector<uint8_t>& s);
    std::vector<uint8_t> DatagramAnswer(const std::vector<uint8_t>& s);
    uint16_t Indexed(uint16_t index);
    uint16_t PresentedWord() const;

    std::mutex mutex_;
    Faults faults_;
    uint32_t revision_;
    bool ify_;
    uint16_t condition_ = 1;
    uint16_t control_ = 0;
    uint32_t resets_ = 0;
    uint16_t linkAddress_ = 0;
    uint16_t status_ = 0;
    std::vector<uint8_t> incoming_;
    bool acked_ = false;
    std::deque<uint8_t> answer_;
    bool presenting_ = false;
    uint16_t index_ = 0;
    std::map<uint16_t, uint16_t> indexed_;
    std::map<uint16_t, uint16_t> last_;
    std::string statusText_ = "YKF ready";
    uint32_t errorFlags_ = 0;
    std::map<std::pair<uint32_t, uint32_t>, uint32_t> values_;
    std::vector<std::string> strings_;
    std::vector<std::string> lines_;
    std::vector<Datagram> datagrams_;
    std::deque<uint16_t> linkWrites_;
    std::vector<std::pair<uint16_t, uint16_t>> heartbeats_;
    std::map<uint32_t, uint32_t> channelOn_, channelValue_;
    std::vector<uint8_t> flashBuffer_, flashImage_;
    uint32_t flashSize_ = 0;
    std::vector<uint8_t> storeBuffer_, nonVolatile_;
    uint32_t storeSize_ = 0;
    size_t restoreAt_ = 0;
};

}  // namespace kernel::board
