/*
 * Converts between the serial line's records and the driver's channel structures. Received bytes
 * go through the parser, which gathers words and checks the sum; its words are meant to be stored
 * as a status only after a valid result. For sending, the two data words are built first and the
 * check word is added in a second step.
 */
#include "Driver/VELDDrv/detail/SerialStatusRecord.h"

#include "platform/win32/ByteOrder.h"

namespace velddrv::detail {

bool SerialRecordValid(const SerialWords& w)
{
    uint16_t sum = kSerialCheckOffset;
    // The sum wraps at 16 bits. Eight zero words need 0x1EA9 as the ninth, so a record of nine
    // zeros is rejected.
    for (uint32_t i = 0; i < 8; ++i)
        sum = static_cast<uint16_t>(sum + w[i]);
    return sum == w[8];
}

SerialStatusParser::Result SerialStatusParser::Feed(uint8_t byte)
{
    const bool digit = byte >= '0' && byte <= '9';
    // Nine digits reach at most 999,999,999, which fits 32 bits.
    if (digit && digits_ < kSerialMaxDigits) {
        value_ = value_ * 10 + static_cast<uint32_t>(byte - '0');
        ++digits_;
        return Result::None;
    }
    // Any other byte, and a tenth digit, ends the number and is itself dropped.
    bool check = byte == '\n';
    // Separators in a row store nothing, since a word needs at least one digit. The stored number
    // keeps its low 16 bits: 65537 becomes 1.
    if (digits_ != 0) {
        words_[index_] = static_cast<uint16_t>(value_);
        value_ = 0;
        digits_ = 0;
        if (++index_ == kSerialWords) {
            index_ = 0;
            check = true;
        }
    }
    if (!check)
        return Result::None;
    return SerialRecordValid(words_) ? Result::Valid : Result::Invalid;
}

uint32_t SerialStatusFromCode(uint8_t code)
{
    if (code >= 1 && code <= 3)
        return 1u << 14;
    if (code == 4)
        return 1u << 18;
    if (code == 5)
        return 1u << 12;
    if (code >= 6 && code <= 8)
        return 1u << 4;
    return 0;
}

void StoreSerialStatus(const SerialWords& w, _ChannelStatus& s)
{
    // Widened before doubling, as a word above 32,767 would no longer fit 16 bits.
    s.power = uint32_t{w[1]} * 2;
    s.powerSet = uint32_t{w[0]} * 2;
    s.laserSet = w[2];
    s.aomSet = w[6];
    s.laserTemperature = w[3];
    s.aomInflowTemperature = w[4];
    s.aomOutflowTemperature = w[5];
    const uint8_t c = static_cast<uint8_t>(w[7] & 0xFF);
    s.laserWaterFlow = c != 5 ? 1 : 0;
    s.aomWaterFlow = c != 4 ? 1 : 0;
    s.stable = c == 9 ? 1 : 0;
    // These are the same codes for which SerialStatusFromCode returns a bit.
    s.criticalError = (c >= 1 && c <= 8) ? 1 : 0;
}

std::array<uint16_t, 2> BuildSendWords(const _ChannelParams& p, bool errorAcknowledge)
{
    // Halving drops an odd unit: a power of 301 is sent as 150 and its echo reads back as 300.
    const auto w0 = static_cast<uint16_t>(p.power / 2);
    uint16_t w1 = 0;
    if (p.regulated == 0)
        w1 |= 1u << 8;
    if (errorAcknowledge)
        w1 |= 1u << 9;
    // Each step keeps its low three bits, so it cannot spill into its neighbour. Increment 3 and
    // decrement 2 give 0x0C00 | 0x4000 = 0x4C00.
    w1 = static_cast<uint16_t>(w1 | ((p.powerIncrement & 7u) << 10) | ((p.powerDecrement & 7u) << 13));
    return {w0, w1};
}

std::array<uint8_t, kSerialSendRecordSize> CompleteSendRecord(const std::array<uint16_t, 2>& w)
{
    std::array<uint8_t, kSerialSendRecordSize> bytes{};
    win32::WriteLittleEndian<uint16_t>(bytes.data(), w[0]);
    win32::WriteLittleEndian<uint16_t>(bytes.data() + 2, w[1]);
    // For words 0x0096 and 0x4C00 the check word is 0x6B3F, sent as 3F 6B.
    win32::WriteLittleEndian<uint16_t>(bytes.data() + 4, static_cast<uint16_t>(w[0] + w[1] + kSerialCheckOffset));
    return bytes;
}

}  // namespace velddrv::detail
