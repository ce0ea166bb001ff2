// The records of the laser electronics' serial line.
//
// Received, as text: nine unsigned decimal numbers w0..w8 of up to nine digits, separated by any
// non-digit byte, ended by a line feed; each number is kept as a 16-bit word. The record is valid
// when the 16-bit sum w0 + ... + w7 + 0x1EA9 equals w8. w0 is the power set point / 2 (the echo
// of the last power word sent), w1 the power / 2, w2 the laser set value, w3..w5 the laser, AOM
// inflow and AOM outflow temperatures, w6 the AOM set value, w7 the status code (low byte) and
// the echo of the flag byte last sent (high byte).
//
// Sent, binary, 6 bytes of little-endian words: w0 = power / 2; w1 = bit 8 not regulated, bit 9
// error acknowledge, bits 10..12 power increment, bits 13..15 power decrement; w2 = w0 + w1 +
// 0x1EA9.
//
// SerialStatusParser takes the received bytes one at a time; it belongs to one thread.
#pragma once

#include <array>
#include <cstdint>

#include "Driver/VELDDrv/VELDDrvProtocol.h"

namespace velddrv::detail {

inline constexpr uint16_t kSerialCheckOffset = 0x1EA9;
inline constexpr uint32_t kSerialWords = 9;
inline constexpr uint32_t kSerialMaxDigits = 9;
inline constexpr uint32_t kSerialSendRecordSize = 6;

using SerialWords = std::array<uint16_t, kSerialWords>;

bool SerialRecordValid(const SerialWords& w);

class SerialStatusParser {
public:
    enum class Result { None, Invalid, Valid };
    // A receive phase starts at word 0; the words themselves stay.
    void BeginPhase() { index_ = 0; }
    // Takes one byte; the result of the record check it caused, if any.
    Result Feed(uint8_t byte);
    const SerialWords& Words() const { return words_; }
    void ClearWords() { words_ = {}; }
    uint32_t Index() const { return index_; }

private:
    SerialWords words_{};
    uint32_t index_ = 0;
    uint32_t value_ = 0;
    uint32_t digits_ = 0;
};

// The serial status of a status code: 1..3 bit 14, 4 bit 18, 5 bit 12, 6..8 bit 4, else 0.
uint32_t SerialStatusFromCode(uint8_t code);
// Stores a valid record's meaning into `status`, leaving its `on` byte.
void StoreSerialStatus(const SerialWords& w, _ChannelStatus& status);

// Words 0 and 1 of the record that sends channel record `params` (the check word comes with
// CompleteSendRecord).
std::array<uint16_t, 2> BuildSendWords(const _ChannelParams& params, bool errorAcknowledge);
std::array<uint8_t, kSerialSendRecordSize> CompleteSendRecord(const std::array<uint16_t, 2>& words);

}  // namespace velddrv::detail
