/*
 * Serves the control requests of a board processor over a word-by-word handshake link and keeps
 * that processor loaded with its software. A typical request is checked, packed by Transmit into a
 * numbered, checksummed datagram, sent, answered and then passed down; a few are completed here. A
 * background thread downloads the software, marks the unit running once the processor reports
 * condition 4, and polls status into buffers which the handlers read. linkMutex_ keeps link
 * exchanges whole, controlSemaphore_ covers the control register, registerSemaphore_ the indexed
 * registers, statusSemaphore_ the channel records, and lock_ short copies of shared words. The
 * thread uses the ports and the software image, so it has to end before either is released.
 */
#include "Driver/VELDDrv/VELDDrvDevice_YKF.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "Driver/VELDDrv/VELDDrv.h"
#include "Driver/VELDDrv/VELDDrvProtocol.h"
#include "Driver/VELDDrv/detail/Hold.h"
#include "Driver/VELDDrv/detail/LinkFiles.h"
#include "platform/kernel/KernelFile.h"
#include "platform/win32/ByteOrder.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/DataRoot.h"
#include "platform/win32/Path.h"

namespace velddrv {

using namespace kernel;

namespace {

// The leading hex digit gives the kind of event: E for an error, A for a warning, 6 for
// information. Logging an id does not end a request: EVENT_WARNING_IPG_INSTABLE and
// EVENT_INFO_PRESCALER are logged and the request still goes down.
constexpr uint32_t EVENT_ERROR_SENDING_COMMAND = 0xE0070009;
constexpr uint32_t EVENT_ERROR_NO_PULSES = 0xE0070042;
constexpr uint32_t EVENT_WARNING_IPG_INSTABLE = 0xA0070044;
constexpr uint32_t EVENT_ERROR_RXA_TQD_SWITCH = 0xE0070045;
constexpr uint32_t EVENT_ERROR_SEMAPHORE = 0xE0070052;
constexpr uint32_t EVENT_ERROR_DRUM_SPEED = 0xE0070054;
constexpr uint32_t EVENT_ERROR_HARDWARE_DESIGN = 0xE0070055;
constexpr uint32_t EVENT_ERROR_CREATING_THREAD = 0xE007005A;
constexpr uint32_t EVENT_INFO_DOWNLOADED = 0x6007005B;
constexpr uint32_t EVENT_ERROR_DOWNLOAD = 0xE007005C;
constexpr uint32_t EVENT_ERROR_PRESCALER = 0xE0070060;
constexpr uint32_t EVENT_INFO_PRESCALER = 0x60070061;
constexpr uint32_t EVENT_ERROR_IFY_SWITCH = 0xE0070062;
constexpr uint32_t EVENT_ERROR_FLASH_FILE = 0xE0070067;
constexpr uint32_t EVENT_ERROR_SREC_FILE = 0xE0070068;

// Bits 8 to 10 of the link's status word; on receiving, the low byte of the same word is the data
// and bits 12 to 15 are its check nibble. kStatusMore is read in two ways: SendOnce waits for it
// to rise after the last byte, while ReceiveString takes it as "another byte follows".
constexpr uint16_t kStatusMore = 1u << 8, kStatusAcknowledge = 1u << 9, kStatusError = 1u << 10;
constexpr int64_t kLinkTimeoutMs = 10'000;
constexpr int64_t kSwitchTimeoutMs = 1000;
constexpr int64_t kCycleMs = 1000;
constexpr int64_t kAfterDownloadMs = 5000;
// 16,777,216 bytes. At this bound a sum of byte values is at most 16,777,216 * 255 =
// 4,278,190,080, which still fits the 32-bit sums of SendPieces and Restore.
constexpr uint32_t kMaxFileBytes = 16u << 20;
// Counts bytes, so a path has at most 1024 UTF-16 units, a closing zero included.
constexpr uint32_t kMaxPathBytes = 2048;
// Data bytes per file message; it must stay within the 80 that SizeFits allows. A file of 200
// bytes goes out as 79, 79 and 42.
constexpr uint32_t kPiece = 79;
constexpr uint32_t kRecord = sizeof(_ChannelStatus);

const std::string kClass = "VELDDrvDevice_YKF::";

uint32_t U32(const uint8_t* p, uint32_t offset) { return win32::ReadLittleEndian<uint32_t>(p + offset); }
void PutU32(uint8_t* p, uint32_t offset, uint32_t v) { win32::WriteLittleEndian<uint32_t>(p + offset, v); }

using MutexHold = detail::Hold<Mutex>;
using SemaphoreHold = detail::Hold<Semaphore>;

}  // namespace

// Check value that travels in bits 12 to 15 beside a data byte: a base picked by the first divisor
// that fits, plus the number of set bits. 'R' is 0x52 = 82, which only the test by 2 divides, so
// base 6 plus 3 set bits gives 9.
uint8_t YkfCheckNibble(uint8_t b)
{
    if (b == 0)
        return 2;
    uint8_t base = 7;
    // The order of the tests is part of the protocol, since several divisors can fit. 45 is
    // divisible by 9, 5 and 3; the 9 wins, giving 2 plus 4 set bits = 6. Both directions of the
    // link use this same function.
    if (b % 9 == 0)
        base = 2;
    else if (b % 7 == 0)
        base = 3;
    else if (b % 5 == 0)
        base = 4;
    else if (b % 3 == 0)
        base = 5;
    else if (b % 2 == 0)
        base = 6;
    // The result fits four bits: the largest is 14, for 127 (base 7 plus 7 set bits), while 255
    // gives only 4 + 8 = 12. It is also never 0, so a received word with an empty top nibble fails
    // the comparison in ReceiveString.
    return static_cast<uint8_t>(base + __builtin_popcount(b));
}

// Data length that belongs to a datagram type. Two results are not lengths: -2 means that the
// length is free, -1 that the type is unknown. SizeFits has to sort both out before it compares
// with an unsigned size.
int YkfDataTypeSize(uint32_t type)
{
    switch (type) {
    case 1: return 0;
    case 2: case 7: case 8: case 9: case 10: case 13: case 14: case 18: return 4;
    case 3: case 4: case 16: return 1;
    case 5: case 6: case 17: return 2;
    case 15: return 8;
    case 19: return -2;
    default: return -1;
    }
}

// Adds the header words and then the data byte by byte, wrapping at 32 bits. The word at offset 8
// is left out because the checksum itself is kept there. Data bytes 0xFF and 0x7F add 255 + 127 =
// 382, not the value of a 16-bit word. The caller must have bounded size, as 24 + size bytes are
// read.
uint32_t YkfChecksum(const uint8_t* d, uint32_t size)
{
    uint32_t sum = U32(d, 0) + U32(d, 4) + U32(d, 12) + U32(d, 16) + U32(d, 20);
    for (uint32_t i = 0; i < size; ++i)
        sum += d[24 + i];
    return sum;
}

namespace {

bool SizeFits(uint32_t type, uint32_t size)
{
    const int fixed = YkfDataTypeSize(type);
    // -1 has to be turned away before the cast below, which would make it a huge unsigned length.
    // The limit of 80 also holds for the free-length type 19.
    if (size > 80 || fixed == -1)
        return false;
    return fixed == -2 || static_cast<uint32_t>(fixed) == size;
}

}  // namespace

// Fills one request datagram: id at 0, stamp at 4, checksum at 8, watermark at 12, type at 16,
// size at 20 and the data from 24. `out` must have room for kYkfDatagramSize bytes whatever the
// size, because all of it is cleared. On an error `out` is left untouched.
YkfDatagramError YkfBuildDatagram(uint32_t id, uint32_t type, const uint8_t* data, uint32_t size, uint32_t stamp,
                                  uint8_t* out)
{
    if (id < 1 || id > 25)
        return YkfDatagramError::MessageId;
    if (!SizeFits(type, size) || (size != 0 && !data))
        return YkfDatagramError::DataSize;
    std::memset(out, 0, kYkfDatagramSize);
    PutU32(out, 0, id);
    PutU32(out, 4, stamp);
    PutU32(out, 12, kYkfWatermark);
    PutU32(out, 16, type);
    PutU32(out, 20, size);
    if (size)
        std::memcpy(out + 24, data, size);
    // Computed last, because it covers the stamp, watermark, type, size and data written above.
    PutU32(out, 8, YkfChecksum(out, size));
    return YkfDatagramError::None;
}

// Checks an answer of `got` bytes in an order that matters: the lengths come first, since the
// checksum reads as many data bytes as the size field names. After success the data length is at
// most 80 and fits the type, and callers such as Restore rely on that without a test of their own.
// The stamp at offset 4 is not compared with the request.
YkfAnswerError YkfCheckAnswer(const uint8_t* answer, uint32_t got, uint32_t id)
{
    if (got < 24)
        return YkfAnswerError::DatagramSize;
    const uint32_t size = U32(answer, 20);
    // The test against 80 must come first, because it keeps the sum from wrapping: a size of
    // 0xFFFFFFF0 plus 24 would become 8 and pass the second test.
    if (size > 80 || 24 + size > got)
        return YkfAnswerError::DataSize;
    if (YkfChecksum(answer, size) != U32(answer, 8))
        return YkfAnswerError::Checksum;
    if (U32(answer, 12) != kYkfWatermark)
        return YkfAnswerError::Watermark;
    const uint32_t answerId = U32(answer, 0);
    if (answerId < 1 || answerId > 25)
        return YkfAnswerError::MessageId;
    // A well-formed answer to another message is told apart from an id outside 1 to 25; Transmit
    // repeats the request in both cases.
    if (answerId != id)
        return YkfAnswerError::OtherMessageId;
    if (!SizeFits(U32(answer, 16), size))
        return YkfAnswerError::DataSize;
    return YkfAnswerError::None;
}

VELDDrvDevice_YKF::VELDDrvDevice_YKF(PhysicalDevice& physical, uint32_t boardNumber, bool busInterface,
                                     RegistryKey& key)
    : VELDDrvUnitDevice("VELDDrvDevice_YKF", physical, boardNumber, busInterface, key)
{
    // One row for each port, giving its name, the member and its number. OnStartDevice hands this
    // table to StartPorts, and the stop and remove handlers hand it to CleanupPortsAndPassDown, so
    // a port added here takes part in both.
    ports_ = {
        {"m_IoPortYKF_QDX_W_1", &m_IoPortYKF_QDX_W_1, 0xC700, false, false},
        {"m_IoPortYKF_QDX_W_2", &m_IoPortYKF_QDX_W_2, 0xCB00, false, false},
        {"m_IoPortYKF_W_IPG_PRESCALER", &m_IoPortYKF_W_IPG_PRESCALER, 0xCF00, false, false},
        {"m_IoPortYKF_W_IPG_PRESCALER2", &m_IoPortYKF_W_IPG_PRESCALER2, 0xD300, false, false},
        {"m_IoPortYKF_RW_YKF_CONTROL_STATUS_REGISTER", &m_IoPortYKF_RW_YKF_CONTROL_STATUS_REGISTER, 0xD700, false,
         false},
        {"m_IoPortYKF_RW_ADDRESS_SELECT", &m_IoPortYKF_RW_ADDRESS_SELECT, 0xDB00, false, false},
        {"m_IoPortYKF_RW_DATA", &m_IoPortYKF_RW_DATA, 0xDF00, false, false},
        {"m_IoPortNIOS_RW_ADDRESS_SELECT", &m_IoPortNIOS_RW_ADDRESS_SELECT, 0xE300, false, false},
        {"m_IoPortNIOS_RW_DATA", &m_IoPortNIOS_RW_DATA, 0xE700, false, false},
        {"m_IoPortNIOS_R_DATA_LOW", &m_IoPortNIOS_R_DATA_LOW, 0xEB00, false, false},
        {"m_IoPortNIOS_R_DATA_HIGH", &m_IoPortNIOS_R_DATA_HIGH, 0xEF00, false, false},
        {"m_IoPortNIOS_R_REVISIONID", &m_IoPortNIOS_R_REVISIONID, 0xFF00, false, false},
        {"m_IoPortIFY_RW_CONTROL_LATCH_A", &m_IoPortIFY_RW_CONTROL_LATCH_A, 0x6300, false, false},
        {"m_IoPortIFY_RW_CONTROL_LATCH_B", &m_IoPortIFY_RW_CONTROL_LATCH_B, 0x6700, false, false},
        {"m_IoPortIFY_R_STATUS_A", &m_IoPortIFY_R_STATUS_A, 0x6B00, false, false},
        {"m_IoPortIFY_R_STATUS_B", &m_IoPortIFY_R_STATUS_B, 0x6F00, false, false},
        {"m_IoPortIFY_R_LVDS_DATA", &m_IoPortIFY_R_LVDS_DATA, 0x7300, false, false},
    };
    if (!NT_SUCCESS(m_ConstructorStatus))
        return;
    const std::string prefix = "Error " + kClass + "VELDDrvDevice_YKF(constructor): ";
    uint32_t value = 0;
    // The result is not looked at: DeviceMask and InvertFastSlow are optional, and only the file
    // name below is required for the device to be constructed.
    Key().QueryValue("DeviceMask", deviceMask_);
    if (NT_SUCCESS(Key().QueryValue("InvertFastSlow", value)))
        invertFastSlow_ = (value & 1u) != 0;
    // Cleared because the query before it shares this variable: without the reset, a missing
    // ChannelControlType could take over bit 3 of InvertFastSlow.
    value = 0;
    Key().QueryValue("ChannelControlType", value);
    channelControl_ = (value & 8u) != 0;
    std::string name;
    if (!NT_SUCCESS(Key().QueryString("NIOSSrecFile", name)) || name.empty()) {
        VTrace(prefix + "Invalid SREC file name in registry!");
        // The base class's status is the only way to report this failure, as a constructor returns
        // nothing. The file itself is first opened in OnStartDevice.
        m_ConstructorStatus = STATUS_INSUFFICIENT_RESOURCES;
        return;
    }
    filePath_ = "\\DosDevices\\" + name;
    // Sized once for all kChannels records and not resized afterwards, so that the thread and the
    // handlers can reach a record by its offset at any time.
    channels_.assign(size_t{kChannels} * kRecord, 0);
}

// The thread runs a lambda that holds `this`, so it has to be finished before the members go away.
VELDDrvDevice_YKF::~VELDDrvDevice_YKF() { StopThread(); }

// ---- link ----------------------------------------------------------------------------------

template <class Done>
bool VELDDrvDevice_YKF::LinkPhase(int32_t word, Done done, uint16_t* status, const char* text, bool errorEnds)
{
    // The time-out is armed at the first poll that does not find the phase done, so that a
    // phase ending at once costs no timer.
    bool armed = false;
    // One handshake step: write the word, read the status, and repeat until `done` accepts it. The
    // loop polls without sleeping, and it does not look at running_, so a thread that is being
    // stopped still finishes or times out its current phase.
    for (;;) {
        // A negative word means "only watch the status". Any other word is written again on each
        // poll, not just once.
        if (word >= 0)
            m_IoPortNIOS_RW_DATA.outw(static_cast<uint16_t>(word));
        const uint16_t s = m_IoPortNIOS_R_DATA_LOW.inw();
        // Tested before the error bit and the time-out, so a phase that completes on the very last
        // poll still counts as done.
        if (done(s)) {
            if (armed)
                linkTimer_.Cancel();
            if (status)
                *status = s;
            return true;
        }
        // Read before the timer is armed: on the first pass linkTimer_ may still hold the end of
        // an earlier phase, and `armed` masks it.
        const bool expired = armed && linkTimer_.Expired();
        if (!armed) {
            linkTimer_.Set(Timeout::RelativeMs(kLinkTimeoutMs));
            armed = true;
        }
        if ((errorEnds && (s & kStatusError)) || expired) {
            VTrace(std::string("Error ") + text);
            return false;
        }
    }
}

// Sends one string with its check byte, two phases per byte: the word is held until the
// acknowledge rises, then 0x100 until it falls. Waiting for both edges keeps one acknowledge from
// being counted for two bytes. The caller holds linkMutex_ and has selected address 0.
bool VELDDrvDevice_YKF::SendOnce(const uint8_t* bytes, uint32_t count)
{
    m_IoPortNIOS_RW_DATA.outw(0x400);
    // The error bit must not end this phase: it is one of the three bits waited for here, and one
    // left over from a failed transfer would otherwise make each new attempt fail at once.
    if (!LinkPhase(-1, [](uint16_t s) { return (s & 0x0700) == 0; }, nullptr, "waiting for ready to send", false))
        return false;
    uint8_t sum = 0;
    // Runs one step past the data. The extra byte is the check nibble of the 8-bit sum of all data
    // bytes: for the single byte 'R' the sum is 0x52, so a 9 follows.
    for (uint32_t i = 0; i <= count; ++i) {
        const uint8_t b = i < count ? bytes[i] : YkfCheckNibble(sum);
        if (i < count)
            sum = static_cast<uint8_t>(sum + b);
        // Data in the low byte, its check nibble on top and 0x300 between them. 'R' becomes 0x52 |
        // 0x9000 | 0x300 = 0x9352, and the 9 that follows it becomes 0x4309. The word is never
        // negative, so LinkPhase does write it.
        const auto word = static_cast<int32_t>(b | (YkfCheckNibble(b) << 12) | 0x300);
        if (!LinkPhase(word, [](uint16_t s) { return (s & kStatusAcknowledge) != 0; }, nullptr,
                       "waiting send data acknowledged"))
            return false;
        if (!LinkPhase(0x100, [](uint16_t s) { return (s & kStatusAcknowledge) == 0; }, nullptr,
                       "waiting send data acknowledged"))
            return false;
    }
    return LinkPhase(0, [](uint16_t s) { return (s & kStatusMore) != 0; }, nullptr, "waiting send data ready");
}

// Sends a string as one exchange under linkMutex_. With `single` there is one attempt, for callers
// that repeat on their own level; otherwise up to three, each starting again from the first byte.
bool VELDDrvDevice_YKF::SendString(const uint8_t* bytes, uint32_t count, bool single)
{
    if (!bytes || count == 0) {
        VTrace("Error " + kClass + "SendString(): Invalid arguments");
        return false;
    }
    MutexHold hold(linkMutex_);
    if (!hold.Held()) {
        VTrace("Error " + kClass + "SendString(): Error taking semaphore");
        return false;
    }
    // The heartbeat uses the same data port at address 2, so the address is set here rather than
    // assumed.
    m_IoPortNIOS_RW_ADDRESS_SELECT.outw(0);
    for (int attempt = 0; attempt < (single ? 1 : 3); ++attempt)
        if (SendOnce(bytes, count))
            return true;
    return false;
}

// Sends a request and collects the answer into `buffer`, returning the byte count or 0 on failure.
// Success cannot be 0, because a byte is stored before the end of the answer is tested. After a
// failure `buffer` may hold part of an answer.
uint32_t VELDDrvDevice_YKF::ReceiveString(const uint8_t* request, uint32_t requestCount, uint8_t* buffer,
                                          uint32_t size, bool single)
{
    const std::string prefix = "Error " + kClass + "ReceiveString(): ";
    if (!request || requestCount == 0 || !buffer || size == 0) {
        VTrace(prefix + "Invalid arguments");
        return 0;
    }
    // Held over sending and receiving, so that no other thread's string gets between a request and
    // its answer. SendString takes the mutex again on the same thread, which works because a
    // kernel mutex may be taken repeatedly by its owner.
    MutexHold hold(linkMutex_);
    if (!hold.Held()) {
        VTrace(prefix + "Error taking semaphore");
        return 0;
    }
    for (int attempt = 0; attempt < (single ? 1 : 3); ++attempt) {
        // A failed answer costs a whole new round with the request sent again. The send itself is
        // limited to one attempt, so the retries do not multiply to nine.
        if (!SendString(request, requestCount, true))
            continue;
        // Starts at 0 in each attempt, so bytes of a broken answer are overwritten and not
        // counted.
        uint32_t n = 0;
        bool ok = true;
        for (;;) {
            uint16_t s = 0;
            if (!LinkPhase(0x200, [](uint16_t w) { return (w & kStatusAcknowledge) != 0; }, &s,
                           "waiting receive data ready")) {
                ok = false;
                break;
            }
            const uint8_t b = static_cast<uint8_t>(s);
            const uint8_t nibble = static_cast<uint8_t>(s >> 12);
            // The nibble is checked before the byte is stored; one bad byte discards the whole
            // attempt, since there is no way here to ask for a single byte again.
            if (nibble != YkfCheckNibble(b)) {
                VTrace(prefix + "Wrong checksum: " + std::to_string(nibble) + ", Should be: " +
                       std::to_string(YkfCheckNibble(b)) + " at cycle: " + std::to_string(n) + ", Data: " +
                       std::to_string(b));
                ok = false;
                break;
            }
            // Nothing is stored past the caller's buffer.
            if (n >= size) {
                VTrace(prefix + "Received String too large: " + std::to_string(n + 1) + ", May be: " +
                       std::to_string(size));
                ok = false;
                break;
            }
            buffer[n++] = b;
            // Writing 0 takes back the request for this byte. The phase ends once acknowledge and
            // "more" are no longer both set, and its status tells whether another byte follows, so
            // `s` has to be the one from this phase and not the one that carried the data.
            if (!LinkPhase(0, [](uint16_t w) { return (w & 0x0300) != 0x0300; }, &s,
                           "waiting receive data acknowledged")) {
                ok = false;
                break;
            }
            if ((s & kStatusMore) == 0)
                break;
        }
        if (ok)
            return n;
    }
    return 0;
}

// One datagram exchange with up to three attempts. A request that cannot be built fails at once,
// as a repeat would not change it; a link error or a refused answer is tried again. `answer`, when
// given, must have room for kYkfDatagramSize bytes and is written only on success.
bool VELDDrvDevice_YKF::Transmit(uint32_t id, uint32_t type, const uint8_t* data, uint32_t size, uint8_t* answer)
{
    const std::string send = "Error " + kClass + "Transmit(): Send: ";
    const std::string receive = "Error " + kClass + "Transmit(): Receive: ";
    // The request and the answer are separate 104-byte buffers.
    uint8_t request[kYkfDatagramSize];
    uint8_t reply[kYkfDatagramSize];
    switch (YkfBuildDatagram(id, type, data, size, TickCount(), request)) {
    case YkfDatagramError::MessageId: VTrace(send + "Invalid message id!"); return false;
    case YkfDatagramError::DataSize: VTrace(send + "Invalid size of data!"); return false;
    case YkfDatagramError::None: break;
    }
    for (int attempt = 0; attempt < 3; ++attempt) {
        // Cleared for each attempt so that bytes past the received length read as 0. Callers that
        // take a word at offset 24 therefore get 0, not leftovers, when the answer carries no
        // data.
        std::memset(reply, 0, sizeof reply);
        // Only the used part goes over the link: 24 header bytes plus the data, so 26 bytes for a
        // two-byte value.
        const uint32_t got = ReceiveString(request, 24 + size, reply, sizeof reply, true);
        if (got == 0) {
            VTrace(send + "Transmission error!");
            continue;
        }
        switch (YkfCheckAnswer(reply, got, id)) {
        case YkfAnswerError::None:
            if (answer)
                std::memcpy(answer, reply, sizeof reply);
            return true;
        case YkfAnswerError::Checksum: VTrace(receive + "Invalid checksum!"); break;
        case YkfAnswerError::DatagramSize: VTrace(receive + "Invalid size of datagram!"); break;
        case YkfAnswerError::Watermark: VTrace(receive + "Invalid watermark!"); break;
        case YkfAnswerError::MessageId: VTrace(receive + "Invalid message id!"); break;
        case YkfAnswerError::OtherMessageId: VTrace(receive + "Send receive invalid message id!"); break;
        case YkfAnswerError::DataSize: VTrace(receive + "Invalid size of data!"); break;
        }
    }
    return false;
}

// ---- registers and switches ------------------------------------------------------------------

uint16_t VELDDrvDevice_YKF::ReadIndexed(uint16_t index)
{
    // Select and access are two port operations, and another thread's select in between would
    // redirect the second one. Callers therefore take registerSemaphore_ round their whole group
    // of accesses.
    m_IoPortYKF_RW_ADDRESS_SELECT.outw(index);
    return m_IoPortYKF_RW_DATA.inw();
}

void VELDDrvDevice_YKF::WriteIndexed(uint16_t index, uint16_t value)
{
    m_IoPortYKF_RW_ADDRESS_SELECT.outw(index);
    m_IoPortYKF_RW_DATA.outw(value);
}

// Registers 2 and 3 are the low and high halves: 0xC6C0 and 0x002D give 0x002DC6C0 = 3,000,000.
// The two reads may happen in either order, because each selects its own index.
uint32_t VELDDrvDevice_YKF::DrumPeriod() { return ReadIndexed(2) | (uint32_t{ReadIndexed(3)} << 16); }

// Tests bits 4 to 11 of the status port; one set bit is enough. The port is read on each call, so
// the answer can change between two requests.
bool VELDDrvDevice_YKF::IfyAttached() { return (m_IoPortIFY_R_STATUS_A.inw() & 0x0FF0) != 0; }

// Sets or clears one control bit and waits until the register reads back the same. The word is
// built from control_, not from the register, so the other bits keep their last chosen values:
// 0x0001 with bit 0x0008 switched on is written as 0x0009. False means that the semaphore was not
// obtained or that the bit did not follow within a second.
bool VELDDrvDevice_YKF::SwitchBit(uint16_t bit, bool on)
{
    SemaphoreHold hold(controlSemaphore_);
    if (!hold.Held())
        return false;
    uint16_t word = 0;
    {
        // The spin lock covers only the change of the shared word. The port write and the sleeping
        // poll come after it, since a thread must not sleep while it holds a spin lock; the
        // semaphore keeps other switches out for that time.
        SpinLockGuard guard(lock_);
        control_ = static_cast<uint16_t>(on ? (control_ | bit) : (control_ & ~bit));
        word = control_;
    }
    m_IoPortYKF_RW_YKF_CONTROL_STATUS_REGISTER.outw(word);
    switchTimer_.Set(Timeout::RelativeMs(kSwitchTimeoutMs));
    for (;;) {
        const bool now = (m_IoPortYKF_RW_YKF_CONTROL_STATUS_REGISTER.inw() & bit) != 0;
        if (now == on)
            return true;
        if (switchTimer_.Expired())
            return false;
        DelayExecution(Timeout::RelativeMs(1));
    }
}

bool VELDDrvDevice_YKF::SwitchOutputPath()
{
    // Bit 0 selects the path, set for RXA and clear otherwise, according to the DeviceMask value
    // from the registry.
    if (SwitchBit(0x0001, (deviceMask_ & DeviceMask_RXA) != 0))
        return true;
    VTrace("Error " + kClass + "SwitchRXATQD(): RXA/TQD switch not completed!");
    return false;
}

bool VELDDrvDevice_YKF::SwitchIfy()
{
    // Bit 3 follows what is attached at this moment, so Create, Reset and Download each decide it
    // anew.
    if (SwitchBit(0x0008, IfyAttached()))
        return true;
    VTrace("Error " + kClass + "SwitchIFY(): MVH2/IFY switch not completed!");
    return false;
}

// ---- requests --------------------------------------------------------------------------------

NTSTATUS VELDDrvDevice_YKF::Invalid(kernel::Request& r, int line)
{
    return FailRequest(r, STATUS_INVALID_PARAMETER, EVENT_ERROR_INVALID_ARGUMENTS, line);
}

// Opening the device goes down only when both switches have settled, so a handle is not given out
// with the output path still undecided. The revision is tested only if its port is initialised,
// and a reading of 0 refuses the open.
NTSTATUS VELDDrvDevice_YKF::Create(kernel::Request& r)
{
    if (m_IoPortNIOS_R_REVISIONID.IsInitialized() && m_IoPortNIOS_R_REVISIONID.inw() == 0) {
        VTrace("Error " + kClass + "Create(): Error wrong hardware design!");
        return FailRequest(r, STATUS_UNSUCCESSFUL, EVENT_ERROR_HARDWARE_DESIGN, __LINE__);
    }
    if (!SwitchOutputPath())
        return FailRequest(r, STATUS_UNSUCCESSFUL, EVENT_ERROR_RXA_TQD_SWITCH, __LINE__);
    if (!SwitchIfy())
        return FailRequest(r, STATUS_UNSUCCESSFUL, EVENT_ERROR_IFY_SWITCH, __LINE__);
    return PassDown(r);
}

NTSTATUS VELDDrvDevice_YKF::DeviceControl(kernel::Request& r)
{
    switch (r.IoctlCode()) {
    case IOCTL_RESET: return Reset(r);
    case IOCTL_SET_ERROR: return SetError(r);
    case IOCTL_GET_HARDWARE_INFO: return HardwareInfo(r);
    case IOCTL_GET_HARDWARE_STATUS: return HardwareStatus(r);
    case IOCTL_SET_IPG_ENCODER_PULSES: return SetPulses(r);
    case IOCTL_GET_IPG_ENCODER_PULSES: return GetPulses(r);
    case IOCTL_SET_HEARTBEAT: return Heartbeat(r);
    case IOCTL_SET_OUTPUT_PARAMS: return OutputParams(r);
    case IOCTL_SET_AXIS_X_PARAMS: return AxisSpeedSelect(r, 0);
    case IOCTL_SET_AXIS_Z_PARAMS: return AxisSpeedSelect(r, 1);
    case IOCTL_SET_AXIS_Y_PARAMS: return Drum(r);
    case IOCTL_GET_AXIS_Y_STATUS: return DrumStatus(r);
    // The suction and blow-up values share one handler and differ only in the message number.
    // Message 6 is also used by PulseExplicit, so those two requests set the same value in the
    // processor.
    case IOCTL_SET_SUCTION_VALUE: return Value16(r, 4, 6);
    case IOCTL_SET_BLOWUP_VALUE: return Value16(r, 4, 5);
    case IOCTL_SET_PULSE_EXPLICIT: return PulseExplicit(r);
    case IOCTL_SET_SHUTTER_OPEN: return Shutter(r);
    case IOCTL_SET_CHANNEL_PARAMS: return ChannelParams(r);
    case IOCTL_GET_CHANNEL_STATUS: return ChannelStatus(r);
    case IOCTL_FLASH_HARDWARE: return Flash(r);
    case IOCTL_STORE_NONVOLATILE: return Store(r);
    case IOCTL_RESTORE_NONVOLATILE: return Restore(r);
    default: return PassDown(r);
    }
}

// Common end of the handlers that send one message. While the unit is not running the request
// fails without touching the link. `line` is the caller's, so that the logged failure points at
// the handler and not at this helper.
NTSTATUS VELDDrvDevice_YKF::SendMessage(kernel::Request& r, uint32_t id, uint32_t type, const uint8_t* data,
                                        uint32_t size, int line)
{
    if (!Running() || !Transmit(id, type, data, size))
        return FailRequest(r, STATUS_UNSUCCESSFUL, EVENT_ERROR_TREATING_IOCTL, line);
    r.SetInformation(0);
    return PassDown(r);
}

NTSTATUS VELDDrvDevice_YKF::Reset(kernel::Request& r)
{
    if (!CheckSizes(r, 0, 0, __LINE__))
        return r.Status();
    {
        // The block closes before the switches below, because SwitchBit takes controlSemaphore_
        // itself, and a semaphore, unlike a mutex, does not know an owner that may take it twice.
        SemaphoreHold hold(controlSemaphore_);
        if (!hold.Held())
            return FailRequest(r, STATUS_UNSUCCESSFUL, EVENT_ERROR_SEMAPHORE, __LINE__);
        uint16_t control = 0, latch = 0;
        {
            SpinLockGuard guard(lock_);
            control = control_;
            latch = latchB_;
        }
        // Bit 15 is added to the written word only and not to control_, so the next SwitchBit,
        // called a few lines below, writes the register without it.
        m_IoPortYKF_RW_YKF_CONTROL_STATUS_REGISTER.outw(static_cast<uint16_t>(control | 0x8000));
        if (IfyAttached())
            m_IoPortIFY_RW_CONTROL_LATCH_B.outw(static_cast<uint16_t>(latch | 0x1000));
        DelayExecution(Timeout::RelativeMs(1000));
    }
    // The unit counts as not running from here, so handlers refuse messages until the thread has
    // seen condition 4 again. The wake makes the thread look now instead of at the end of its
    // one-second wait.
    InterlockedExchange(state_, 0);
    wakeEvent_.Set();
    if (!SwitchOutputPath())
        return FailRequest(r, STATUS_UNSUCCESSFUL, EVENT_ERROR_RXA_TQD_SWITCH, __LINE__);
    if (!SwitchIfy())
        return FailRequest(r, STATUS_UNSUCCESSFUL, EVENT_ERROR_IFY_SWITCH, __LINE__);
    return PassDown(r);
}

// Only a single zero byte sends message 3. A nonzero byte or an empty input is passed down without
// a message.
NTSTATUS VELDDrvDevice_YKF::SetError(kernel::Request& r)
{
    if (r.InputLength() > 1 || r.OutputLength() != 0)
        return Invalid(r, __LINE__);
    if (r.InputLength() == 1 && r.OriginalInput()[0] == 0)
        return SendMessage(r, 3, 1, nullptr, 0, __LINE__);
    return PassDown(r);
}

NTSTATUS VELDDrvDevice_YKF::HardwareInfo(kernel::Request& r)
{
    if (!CheckSizes(r, 0, sizeof(_HardwareInfo), __LINE__))
        return r.Status();
    uint8_t* out = r.SystemBuffer();
    // Bits 4 to 11 of the revision word: 0x0123 is reported as 0x12.
    PutU32(out, 26, (m_IoPortNIOS_R_REVISIONID.inw() >> 4) & 0xFF);
    if (Running()) {
        // The text stays zero-terminated within its 80 bytes.
        char text[80] = {};
        {
            // The text from the last poll serves as the fallback. It is copied out first so that
            // the spin lock is free again before the slow exchange below.
            SpinLockGuard guard(lock_);
            std::memcpy(text, statusText_.data(), 79);
        }
        uint8_t answer[79] = {};
        const uint8_t request = 'R';
        // The answer buffer is one byte shorter than the text, which leaves room for the zero. A
        // status text longer than 79 bytes makes ReceiveString fail, and the first 79 bytes of the
        // polled text are reported instead.
        const uint32_t got = ReceiveString(&request, 1, answer, sizeof answer, false);
        if (got > 0) {
            std::memset(text, 0, sizeof text);
            std::memcpy(text, answer, got);
        }
        std::memcpy(out + 55, text, sizeof text);
    }
    r.SetInformation(sizeof(_HardwareInfo));
    return PassDown(r);
}

NTSTATUS VELDDrvDevice_YKF::HardwareStatus(kernel::Request& r)
{
    if (!CheckSizes(r, 0, sizeof(_HardwareStatus), __LINE__))
        return r.Status();
    uint8_t* out = r.SystemBuffer();
    PutU32(out, 5, static_cast<uint32_t>(state_.load()));
    const uint32_t flags = errorFlags_.load();
    // With an error pending the request is completed here and lower devices do not see it; without
    // one it goes on down. Flags 0x06 give 0x280 | 0x8000 = 0x8280, stored as byte 0x80 at offset
    // 1 and 0x82 at offset 2.
    if (flags != 0) {
        uint32_t report = (flags & 0x0C) ? 0x280 : 0x80;
        if (flags & 0x02)
            report |= 0x8000;  // bit 7 of byte 2
        PutU32(out, 1, report);
        return r.Complete(STATUS_SUCCESS, sizeof(_HardwareStatus));
    }
    r.SetInformation(sizeof(_HardwareStatus));
    return PassDown(r);
}

// Writes the pulse settings and then picks the prescaler, either the caller's number 1 to 8 or,
// for 0, one derived from the drum's present frequency.
NTSTATUS VELDDrvDevice_YKF::SetPulses(kernel::Request& r)
{
    if (!CheckSizes(r, sizeof(_IPGAndEncoderPulses), 0, __LINE__))
        return r.Status();
    const uint8_t* in = r.OriginalInput();
    const uint16_t w0 = win32::ReadLittleEndian<uint16_t>(in);
    const uint16_t w1 = win32::ReadLittleEndian<uint16_t>(in + 2);
    const uint16_t w2 = win32::ReadLittleEndian<uint16_t>(in + 4);
    // The word at offset 4 overlaps w2, its low half. The limit of 5000 therefore also ensures
    // that w2 holds the whole value and that nothing is cut off when it goes to the 16-bit
    // register 7.
    if (w0 == 0 || U32(in, 4) > 5000)
        return Invalid(r, __LINE__);
    uint32_t selection = U32(in, 16);
    // Keeps the number as the caller gave it. After an automatic choice GetPulses still reports 0,
    // not the prescaler that was picked.
    prescaler_ = selection;
    uint32_t period = 0;
    {
        SemaphoreHold hold(registerSemaphore_);
        if (!hold.Held())
            return FailRequest(r, STATUS_UNSUCCESSFUL, EVENT_ERROR_SEMAPHORE, __LINE__);
        WriteIndexed(7, w2);
        WriteIndexed(0, w0);
        WriteIndexed(1, w1);
        // Read under the same hold as the writes; the arithmetic is left until after it. A caller
        // who names a prescaler needs no drum reading, so a stopped drum is no obstacle then.
        if (selection == 0)
            period = DrumPeriod();
    }
    if (selection == 0) {
        // A stopped drum reads period 0: it has no frequency, and no division is made by it.
        const uint32_t f = period == 0 ? 0 : 3'000'000'000u / period;
        if (f == 0 || f == 0xFFFFFFFFu)
            return FailRequest(r, STATUS_UNSUCCESSFUL, EVENT_ERROR_DRUM_SPEED, __LINE__);
        // A period of 3,000,000 gives f = 1000 and so prescaler 1. The limits 400, 1500 and 3000
        // belong to the lower step, 100 to the upper one: f = 100 gives 3. Numbers 2, 6 and 8 are
        // reached only by the caller's own choice.
        selection = f < 100 ? 4 : f <= 400 ? 3 : f <= 1500 ? 1 : f <= 3000 ? 7 : 5;
    }
    // The two ports share this table: 1 to 4 go to the first, 5 to 8 to the second. Prescaler 7
    // writes entry 7 - 5 = 2, which is 0x0842, to the second port.
    static constexpr uint16_t kValues[4] = {0x0000, 0x0421, 0x0842, 0x0C63};
    if (selection >= 1 && selection <= 4)
        m_IoPortYKF_W_IPG_PRESCALER.outw(kValues[selection - 1]);
    else if (selection >= 5 && selection <= 8)
        m_IoPortYKF_W_IPG_PRESCALER2.outw(kValues[selection - 5]);
    else
        return FailRequest(r, STATUS_UNSUCCESSFUL, EVENT_ERROR_PRESCALER, __LINE__);
    LOG_ERROR(this, EVENT_INFO_PRESCALER, STATUS_SUCCESS, __FILE__, __LINE__, r.MajorFunction(), r.IoctlCode());
    r.SetInformation(0);
    return PassDown(r);
}

NTSTATUS VELDDrvDevice_YKF::GetPulses(kernel::Request& r)
{
    if (!CheckSizes(r, 0, sizeof(_IPGAndEncoderPulses), __LINE__))
        return r.Status();
    alignas(4) _IPGAndEncoderPulses p;
    {
        SemaphoreHold hold(registerSemaphore_);
        if (!hold.Held())
            return FailRequest(r, STATUS_UNSUCCESSFUL, EVENT_ERROR_SEMAPHORE, __LINE__);
        // All registers are read under one hold, so that a SetPulses on another thread cannot
        // change them halfway through the record.
        p.ipgReady = (ReadIndexed(4) & 1) ? 1 : 0;
        p.ipgPulses = ReadIndexed(0) + uint32_t{ReadIndexed(1)} * 65536;
        p.encoderA = ReadIndexed(5);
        p.encoderB = ReadIndexed(6);
        p.syncDelay = ReadIndexed(7);
    }
    p.prescaler = prescaler_;
    // Fails only if all three counters are zero; one of them at zero is a valid reading. On
    // success the request is completed here and not passed down.
    if (p.ipgPulses == 0 && p.encoderA == 0 && p.encoderB == 0)
        return FailRequest(r, STATUS_UNSUCCESSFUL, EVENT_ERROR_NO_PULSES, __LINE__);
    codec::Encode(p, r.SystemBuffer());
    return r.Complete(STATUS_SUCCESS, sizeof(_IPGAndEncoderPulses));
}

NTSTATUS VELDDrvDevice_YKF::Heartbeat(kernel::Request& r)
{
    if (!CheckSizes(r, 4, 0, __LINE__))
        return r.Status();
    const uint32_t id = U32(r.OriginalInput(), 0);
    if (id > 1)
        return Invalid(r, __LINE__);
    // The two ids take different ways: 0 is an ordinary message that needs a running unit, while 1
    // writes a counter straight to the processor's port and works without one.
    if (id == 0) {
        const uint8_t zero[4] = {};
        return SendMessage(r, 25, 2, zero, 4, __LINE__);
    }
    {
        // Changing the address during a transfer would send that transfer's words to the wrong
        // place, so the mutex is needed although no string is sent. Address 0 is selected again
        // before it is released.
        MutexHold hold(linkMutex_);
        if (!hold.Held())
            return FailRequest(r, STATUS_UNSUCCESSFUL, EVENT_ERROR_SEMAPHORE, __LINE__);
        m_IoPortNIOS_RW_ADDRESS_SELECT.outw(2);
        m_IoPortNIOS_RW_DATA.outw(heartbeat_);
        ++heartbeat_;
        m_IoPortNIOS_RW_ADDRESS_SELECT.outw(0);
    }
    return PassDown(r);
}

NTSTATUS VELDDrvDevice_YKF::OutputParams(kernel::Request& r)
{
    if (!CheckSizes(r, sizeof(_OutputParams), 0, __LINE__))
        return r.Status();
    if (r.OriginalInput()[29] == 0) {
        uint16_t status = 0;
        {
            SemaphoreHold hold(registerSemaphore_);
            status = ReadIndexed(4);
        }
        // An unready IPG is only logged as a warning; the request is passed down either way.
        if ((status & 1) == 0)
            LOG_ERROR(this, EVENT_WARNING_IPG_INSTABLE, STATUS_SUCCESS, __FILE__, __LINE__, r.MajorFunction(),
                      r.IoctlCode());
    }
    return PassDown(r);
}

NTSTATUS VELDDrvDevice_YKF::AxisSpeedSelect(kernel::Request& r, int axis)
{
    if (!CheckSizes(r, sizeof(_AxisParams), 4, __LINE__))
        return r.Status();
    const uint8_t* in = r.OriginalInput();
    // A nonzero byte 9 skips the speed choice, so that such a request needs neither a running unit
    // nor the pause.
    if (in[9] == 0) {
        uint8_t fast[4] = {};
        // An exclusive or of the request and the registry setting: fast with inversion on sends 0,
        // slow with inversion on sends 1.
        PutU32(fast, 0, (in[8] != 0) != invertFastSlow_ ? 1 : 0);
        if (!Running() || !Transmit(axis == 0 ? 8 : 9, 2, fast, 4))
            return FailRequest(r, STATUS_UNSUCCESSFUL, EVENT_ERROR_TREATING_IOCTL, __LINE__);
        // The message is sent and the pause is over before the lower device gets the axis request,
        // so the speed choice comes ahead of the movement parameters.
        DelayExecution(Timeout::RelativeMs(30));
    }
    r.SetInformation(4);
    return PassDown(r);
}

NTSTATUS VELDDrvDevice_YKF::Drum(kernel::Request& r)
{
    uint32_t speed = 0;
    if (!DrumSpeed(r, speed, __LINE__))
        return r.Status();
    uint8_t value[2];
    // Scales thousandths to the full 16-bit range, rounding down: 500 gives 32767. Multiplying
    // before dividing keeps the precision.
    win32::WriteLittleEndian<uint16_t>(value, static_cast<uint16_t>(speed * 65535 / 1000));
    return SendMessage(r, 4, 6, value, 2, __LINE__);
}

NTSTATUS VELDDrvDevice_YKF::DrumStatus(kernel::Request& r)
{
    if (!CheckSizes(r, 0, sizeof(_AxisStatus), __LINE__))
        return r.Status();
    uint32_t period = 0;
    {
        SemaphoreHold hold(registerSemaphore_);
        period = DrumPeriod();
    }
    // The same frequency as in SetPulses; a period of 0 is reported as frequency 0 instead of
    // being divided by. The constant fits 32 bits unsigned but not signed, hence its suffix.
    PutU32(r.SystemBuffer(), 9, period == 0 ? 0 : 3'000'000'000u / period);
    r.SetInformation(sizeof(_AxisStatus));
    return PassDown(r);
}

NTSTATUS VELDDrvDevice_YKF::Value16(kernel::Request& r, uint32_t input, uint32_t message)
{
    if (!CheckSizes(r, input, 0, __LINE__))
        return r.Status();
    const uint32_t v = U32(r.OriginalInput(), 0);
    // The limit keeps the result within 16 bits: 1000 gives exactly 65535, and 1000 * 65535 =
    // 65,535,000 is far from overflowing. 250 gives 16383.
    if (v > 1000)
        return Invalid(r, __LINE__);
    uint8_t value[2];
    win32::WriteLittleEndian<uint16_t>(value, static_cast<uint16_t>(v * 65535 / 1000));
    return SendMessage(r, message, 6, value, 2, __LINE__);
}

NTSTATUS VELDDrvDevice_YKF::PulseExplicit(kernel::Request& r)
{
    if (!CheckSizes(r, 1, 0, __LINE__))
        return r.Status();
    uint8_t value[2];
    // Sends the end values of the scale that Value16 uses, 0xFFFF for on and 0 for off.
    win32::WriteLittleEndian<uint16_t>(value, r.OriginalInput()[0] != 0 ? 0xFFFF : 0);
    return SendMessage(r, 6, 6, value, 2, __LINE__);
}

NTSTATUS VELDDrvDevice_YKF::Shutter(kernel::Request& r)
{
    if (!CheckSizes(r, 1, 0, __LINE__))
        return r.Status();
    uint8_t value[4] = {};
    PutU32(value, 0, r.OriginalInput()[0] != 0 ? 1 : 0);
    if (!Running() || !Transmit(7, 2, value, 4))
        return FailRequest(r, STATUS_UNSUCCESSFUL, EVENT_ERROR_TREATING_IOCTL, __LINE__);
    // The pause lies between the message and the pass down, so lower devices handle the request 30
    // ms after the processor has answered.
    DelayExecution(Timeout::RelativeMs(30));
    r.SetInformation(0);
    return PassDown(r);
}

// Takes an array of 1 to kChannels whole records; an empty input or a partial record is refused.
// The on and off states go to the latch when the IFY is attached, and the states and values go
// over the link when channel control is configured. Either part may apply without the other.
NTSTATUS VELDDrvDevice_YKF::ChannelParams(kernel::Request& r)
{
    const uint32_t in = r.InputLength();
    const uint32_t n = in / sizeof(_ChannelParams);
    if (r.OutputLength() != 0 || in % sizeof(_ChannelParams) != 0 || n < 1 || n > kChannels)
        return Invalid(r, __LINE__);
    const uint8_t* p = r.OriginalInput();
    if (IfyAttached()) {
        uint16_t latch = 0;
        {
            SpinLockGuard guard(lock_);
            // Clears the low six bits, sets the top three and then gives each of the first four
            // records its own bit. From a latch of 0, channels 0 and 2 on make 0xE005. Records
            // after the fourth have no bit here, and channels not sent are switched off.
            latch = static_cast<uint16_t>((latchB_ & ~0x003F) | 0xE000);
            for (uint32_t c = 0; c < n && c < 4; ++c)
                if (p[c * sizeof(_ChannelParams) + 24] != 0)
                    latch = static_cast<uint16_t>(latch | (1u << c));
            latchB_ = latch;
        }
        m_IoPortIFY_RW_CONTROL_LATCH_B.outw(latch);
    }
    if (channelControl_) {
        // Held over the whole loop so that the thread's polling does not come between the strings
        // of one request. If one string fails, the channels before it keep their new settings.
        MutexHold hold(linkMutex_);
        for (uint32_t c = 0; c < n; ++c) {
            const uint8_t* record = p + c * sizeof(_ChannelParams);
            const uint16_t value = win32::ReadLittleEndian<uint16_t>(record);
            const uint8_t on[4] = {'L', 'n', static_cast<uint8_t>(c), record[24]};
            // The value is sent high byte first, although the record holds it low byte first:
            // 0x1234 goes out as 0x12, 0x34.
            const uint8_t set[5] = {'L', 'v', static_cast<uint8_t>(c), static_cast<uint8_t>(value >> 8),
                                    static_cast<uint8_t>(value)};
            if (!SendString(on, sizeof on, false) || !SendString(set, sizeof set, false))
                return FailRequest(r, STATUS_UNSUCCESSFUL, EVENT_ERROR_TREATING_IOCTL, __LINE__);
        }
    }
    r.SetInformation(0);
    return PassDown(r);
}

// Answers from the records that PollCycle keeps and causes no link traffic. The number of records
// asked for becomes the number of channels polled, so the first request after start returns the
// initial zeros and later ones the polled values.
NTSTATUS VELDDrvDevice_YKF::ChannelStatus(kernel::Request& r)
{
    const uint32_t out = r.OutputLength();
    const uint32_t n = out / kRecord;
    if (r.InputLength() != 0 || out % kRecord != 0 || n < 1 || n > kChannels)
        return Invalid(r, __LINE__);
    const bool ify = IfyAttached();
    channelCount_ = n;
    {
        SemaphoreHold hold(statusSemaphore_);
        uint8_t* dest = r.SystemBuffer();
        for (uint32_t c = 0; c < n; ++c) {
            const uint8_t* record = channels_.data() + size_t{c} * kRecord;
            uint8_t* d = dest + size_t{c} * kRecord;
            // Only the polled fields are copied and the other bytes of the caller's record stay as
            // they are. Offsets 12, 20 and 24 are filled only with the IFY attached.
            for (uint32_t offset : {0u, 4u, 8u})
                std::memcpy(d + offset, record + offset, 4);
            if (ify)
                for (uint32_t offset : {12u, 20u, 24u})
                    std::memcpy(d + offset, record + offset, 4);
            d[36] = record[36];
            d[38] = record[38];
        }
    }
    r.SetInformation(n * kRecord);
    return PassDown(r);
}

// ---- files ------------------------------------------------------------------------------------

bool VELDDrvDevice_YKF::RequestPath(kernel::Request& r, std::string& path, const char* handler)
{
    // The steps run in order and each one needs the one before: decode the UTF-16 text, convert it
    // strictly, check its form, then resolve it on the host. A failure at any step ends at the one
    // refusal below, which also finishes the request.
    const uint32_t length = r.InputLength();
    const uint8_t* in = r.OriginalInput();
    std::u16string text;
    // The length is even and bounded; one trailing zero unit is a terminator, one before the end
    // cuts the path and is refused.
    bool ok = length >= 2 && length % 2 == 0 && length <= kMaxPathBytes && r.OutputLength() == 0;
    for (uint32_t i = 0; ok && i < length / 2; ++i) {
        const char16_t unit = win32::ReadLittleEndian<uint16_t>(in + 2 * i);
        if (unit == 0) {
            ok = i + 1 == length / 2;
            break;
        }
        text.push_back(unit);
    }
    std::string name;
    if (ok) {
        const auto utf8 = win32::Utf16ToUtf8Strict(text);
        ok = utf8.has_value() && !utf8->empty();
        if (ok)
            name = *utf8;
    }
    // The processor's files run with the driver's rights: only a file inside the data root's
    // drive folders is reached, never a host path, a climb out of the drive or a link leading
    // out.
    if (ok) {
        const bool drive = name.size() >= 3 && std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':' &&
                           (name[2] == '\\' || name[2] == '/');
        ok = drive;
        size_t start = 0;
        // Goes one past the end so that the last part is checked like the others. A part made only
        // of two or more dots is refused, a single "." and empty parts from doubled separators are
        // allowed.
        for (size_t i = 0; ok && i <= name.size(); ++i) {
            if (i < name.size() && name[i] != '\\' && name[i] != '/')
                continue;
            const std::string part = name.substr(start, i - start);
            if (!part.empty() && part.find_first_not_of('.') == std::string::npos && part != ".")
                ok = false;
            start = i + 1;
        }
    }
    if (ok) {
        const win32::HostPath host = win32::ToHostPath(name);
        std::error_code ec;
        // The weak form accepts a path whose last parts do not exist, which Restore needs for a
        // file that it is about to create. Existing links are resolved, so the comparison is made
        // on the real target.
        const auto drives = std::filesystem::weakly_canonical(win32::DataRoot() / "drives", ec);
        const auto resolved = host ? std::filesystem::weakly_canonical(host.path, ec) : std::filesystem::path();
        ok = host && !ec;
        if (ok) {
            // A file inside gives a relative path such as "c/data.bin"; one outside begins with
            // "..".
            const auto rel = resolved.lexically_relative(drives);
            ok = !rel.empty() && *rel.begin() != ".." && rel.is_relative();
        }
    }
    if (!ok) {
        VTrace("Error " + kClass + handler + "(): Invalid file name");
        FailRequest(r, STATUS_INVALID_PARAMETER, EVENT_ERROR_INVALID_ARGUMENTS, __LINE__);
        return false;
    }
    path = "\\DosDevices\\" + name;
    return true;
}

// Common start of the three file requests. On false the request has already been failed, so the
// handlers just return its status. The path is judged before the running state.
bool VELDDrvDevice_YKF::FileRequest(kernel::Request& r, std::string& path, const char* handler)
{
    if (!RequestPath(r, path, handler))
        return false;
    if (!Running()) {
        FailRequest(r, STATUS_UNSUCCESSFUL, EVENT_ERROR_TREATING_IOCTL, __LINE__);
        return false;
    }
    return true;
}

bool VELDDrvDevice_YKF::ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes,
                                      const std::string& prefix)
{
    KernelFile file;
    if (!NT_SUCCESS(file.Open(path, KernelFile::Disposition::OpenExisting))) {
        VTrace(prefix + "Error opening file: " + path);
        return false;
    }
    const uint64_t size = file.Size();
    // Files read into memory are bounded.
    if (size == 0 || size > kMaxFileBytes) {
        VTrace(prefix + "Error invalid filesize: " + std::to_string(size));
        return false;
    }
    bytes.assign(static_cast<size_t>(size), 0);
    uint32_t read = 0;
    // A short read is a failure too: a file that shrank after its size was taken must not be sent
    // with zeros at its end.
    if (!NT_SUCCESS(file.Read(bytes.data(), static_cast<uint32_t>(size), &read)) || read != size) {
        VTrace(prefix + "Error reading from file: " + path);
        return false;
    }
    file.Close();
    return true;
}

// Sends a block as three consecutive message numbers: `first` with the size, `first` + 1 once for
// each piece, and `first` + 2 with the sum of all bytes. Flash uses 11 to 13 and Store 19 to 21;
// Restore reads back with 22 to 24 in the same order.
bool VELDDrvDevice_YKF::SendPieces(uint32_t first, const std::vector<uint8_t>& bytes)
{
    uint8_t value[4];
    PutU32(value, 0, static_cast<uint32_t>(bytes.size()));
    if (!Transmit(first, 18, value, 4))
        return false;
    uint32_t sum = 0;
    for (size_t at = 0; at < bytes.size(); at += kPiece) {
        const uint32_t n = static_cast<uint32_t>(std::min<size_t>(kPiece, bytes.size() - at));
        if (!Transmit(first + 1, 19, bytes.data() + at, n))
            return false;
    }
    for (uint8_t b : bytes)
        sum += b;
    PutU32(value, 0, sum);
    return Transmit(first + 2, 18, value, 4);
}

NTSTATUS VELDDrvDevice_YKF::Flash(kernel::Request& r)
{
    const std::string prefix = "Error " + kClass + "IOCTL_FLASH_HARDWARE_Handler(): ";
    std::string path;
    if (!FileRequest(r, path, "IOCTL_FLASH_HARDWARE_Handler"))
        return r.Status();
    std::vector<uint8_t> file;
    if (!ReadWholeFile(path, file, prefix))
        return FailRequest(r, STATUS_UNSUCCESSFUL, EVENT_ERROR_FLASH_FILE, __LINE__);
    detail::FlashLayout layout;
    switch (detail::ParseFlashHeader(file.data(), file.size(), layout)) {
    case detail::FlashHeader::TooSmall: VTrace(prefix + "Error filesize too small"); break;
    case detail::FlashHeader::NoHeaderLength: VTrace(prefix + "Error no header length"); break;
    case detail::FlashHeader::NoMark: VTrace(prefix + "Error no 6A index"); break;
    case detail::FlashHeader::Ok: break;
    }
    // The switch above only writes a trace; this test decides whether there is something to send.
    if (layout.payloadSize == 0)
        return FailRequest(r, STATUS_UNSUCCESSFUL, EVENT_ERROR_FLASH_FILE, __LINE__);
    VTrace("Info " + kClass + "IOCTL_FLASH_HARDWARE_Handler(): Header length: " + std::to_string(layout.headerLength));
    VTrace("Info " + kClass + "IOCTL_FLASH_HARDWARE_Handler(): 6A Index: " + std::to_string(layout.markIndex));
    std::vector<uint8_t> payload(layout.payloadSize);
    // The header stays behind and each payload byte is converted before sending, so the final sum
    // in SendPieces covers the converted bytes, not those in the file.
    for (size_t i = 0; i < payload.size(); ++i)
        payload[i] = detail::ReverseBits(file[layout.headerLength + i]);
    if (!SendPieces(11, payload)) {
        VTrace(prefix + "Error sending command!");
        return FailRequest(r, STATUS_UNSUCCESSFUL, EVENT_ERROR_SENDING_COMMAND, __LINE__);
    }
    r.SetInformation(0);
    return PassDown(r);
}

NTSTATUS VELDDrvDevice_YKF::Store(kernel::Request& r)
{
    const std::string prefix = "Error " + kClass + "IOCTL_STORE_NONVOLATILE_Handler(): ";
    std::string path;
    if (!FileRequest(r, path, "IOCTL_STORE_NONVOLATILE_Handler"))
        return r.Status();
    std::vector<uint8_t> file;
    if (!ReadWholeFile(path, file, prefix))
        return FailRequest(r, STATUS_UNSUCCESSFUL, EVENT_ERROR_FLASH_FILE, __LINE__);
    // The file is sent as it is, with no header to strip and no conversion of its bytes.
    if (!SendPieces(19, file))
        return FailRequest(r, STATUS_UNSUCCESSFUL, EVENT_ERROR_SENDING_COMMAND, __LINE__);
    r.SetInformation(0);
    return PassDown(r);
}

NTSTATUS VELDDrvDevice_YKF::Restore(kernel::Request& r)
{
    const std::string prefix = "Error " + kClass + "IOCTL_RESTORE_NONVOLATILE_Handler(): ";
    std::string path;
    if (!FileRequest(r, path, "IOCTL_RESTORE_NONVOLATILE_Handler"))
        return r.Status();
    auto failed = [&](const std::string& text, uint32_t event, int line) {
        VTrace(prefix + text);
        return FailRequest(r, STATUS_UNSUCCESSFUL, event, line);
    };
    uint8_t answer[kYkfDatagramSize];
    // The processor is asked three times, for size, data and sum. Nothing is written until all
    // three agree, so a broken transfer does not touch the file.
    if (!Transmit(22, 1, nullptr, 0, answer))
        return failed("Cannot receive size of data", EVENT_ERROR_SENDING_COMMAND, __LINE__);
    const uint32_t size = U32(answer, 24);
    if (size == 0)
        return failed("No size of data", EVENT_ERROR_FLASH_FILE, __LINE__);
    // The data are kept in memory: a size beyond the bound fails before any data message.
    if (size > kMaxFileBytes)
        return failed("Invalid size of data: " + std::to_string(size), EVENT_ERROR_FLASH_FILE, __LINE__);
    std::vector<uint8_t> data;
    data.reserve(size);
    uint32_t sum = 0;
    while (data.size() < size) {
        if (!Transmit(23, 1, nullptr, 0, answer))
            return failed("Cannot receive data", EVENT_ERROR_SENDING_COMMAND, __LINE__);
        // At most 80, as Transmit accepts only answers that YkfCheckAnswer has passed; the reads
        // from offset 24 therefore stay inside the answer buffer.
        const uint32_t n = U32(answer, 20);
        if (n == 0)
            break;  // the processor has no more: the count check below fails
        // Bytes past the announced size are neither stored nor summed. With 10 bytes outstanding
        // and a datagram of 79, the last 69 are ignored.
        for (uint32_t i = 0; i < n && data.size() < size; ++i) {
            data.push_back(answer[24 + i]);
            sum += answer[24 + i];
        }
    }
    if (!Transmit(24, 1, nullptr, 0, answer))
        return failed("Cannot receive checksum", EVENT_ERROR_SENDING_COMMAND, __LINE__);
    const uint32_t checksum = U32(answer, 24);
    if (checksum != sum || data.size() != size)
        return failed("Invalid checksum or size of data: Checksum received: " + std::to_string(checksum) +
                          " Checksum calculated: " + std::to_string(sum) + " Size of data: " + std::to_string(size) +
                          " Calculated size of data: " + std::to_string(data.size()),
                      EVENT_ERROR_FLASH_FILE, __LINE__);
    // Written beside the old file and renamed into place at the close: a failed restore leaves
    // the old file whole.
    KernelFile file;
    if (!NT_SUCCESS(file.Open(path, KernelFile::Disposition::CreateReplace)))
        return failed("Cannot create file: " + path, EVENT_ERROR_FLASH_FILE, __LINE__);
    // The result of the close is checked as well, because the new file takes the old one's place
    // only then.
    if (!NT_SUCCESS(file.Write(data.data(), size)) || !NT_SUCCESS(file.Close()))
        return failed("Cannot write to file: " + path, EVENT_ERROR_FLASH_FILE, __LINE__);
    r.SetInformation(0);
    return PassDown(r);
}

// ---- start, stop and the thread ---------------------------------------------------------------

NTSTATUS VELDDrvDevice_YKF::OnStartDevice(kernel::Request& r)
{
    const std::string prefix = "Error " + kClass + "OnStartDevice(): ";
    NTSTATUS status = StartPorts(r, ports_);
    if (NT_SUCCESS(status)) {
        std::vector<uint8_t> file;
        KernelFile f;
        bool ok = NT_SUCCESS(f.Open(filePath_, KernelFile::Disposition::OpenExisting));
        const uint64_t size = ok ? f.Size() : 0;
        ok = ok && size > 0 && size <= kMaxFileBytes;
        if (ok) {
            file.assign(static_cast<size_t>(size), 0);
            uint32_t read = 0;
            ok = NT_SUCCESS(f.Read(file.data(), static_cast<uint32_t>(size), &read)) && read == size;
        }
        f.Close();
        size_t badLine = 0;
        if (!ok) {
            VTrace(prefix + "Cannot open SREC file: " + filePath_);
            // A missing or invalid file is logged but does not stop the start: software_ stays
            // empty, the thread runs without downloading, and a processor that already reports
            // condition 4 can still be used.
            LOG_ERROR(this, EVENT_ERROR_SREC_FILE, STATUS_UNSUCCESSFUL, __FILE__, __LINE__, IRP_MJ_PNP);
        } else if (!detail::CheckSRecordFile(file.data(), file.size(), &badLine)) {
            // Software is only sent when every record of the file is whole and checks.
            VTrace(prefix + "Invalid SREC file: " + filePath_ + " line: " + std::to_string(badLine));
            LOG_ERROR(this, EVENT_ERROR_SREC_FILE, STATUS_UNSUCCESSFUL, __FILE__, __LINE__, IRP_MJ_PNP);
        } else {
            software_ = std::move(file);
        }
        // Set before the thread exists, because its loop tests running_ first and would end at
        // once. The event is cleared because an earlier StopThread leaves it set, and software_ is
        // already filled, so the thread can read it without a lock.
        InterlockedExchange(running_, 1);
        wakeEvent_.Clear();
        const NTSTATUS created = SystemThread::Create([this] { ThreadDownloadSoftware(); }, &thread_);
        if (!NT_SUCCESS(created)) {
            // Taken back so that StopThread does not treat a thread that was never created as
            // running.
            InterlockedExchange(running_, 0);
            thread_.reset();
            VTrace(prefix + "m_threadDownloadSoftware NOT initialized!");
            LOG_ERROR(this, EVENT_ERROR_CREATING_THREAD, created, __FILE__, __LINE__, IRP_MJ_PNP);
        }
    }
    // The start request goes down even if the ports failed; that failure is then put back over the
    // lower device's result.
    const NTSTATUS lower = PassDown(r);
    if (NT_SUCCESS(status))
        return lower;
    r.SetStatus(status);
    return status;
}

void VELDDrvDevice_YKF::StopThread()
{
    // The exchange makes repeated calls harmless: stop, remove and the destructor all come here,
    // and only the first finds a 1 and waits. The flag is cleared before the event is set, so that
    // the woken thread sees it.
    if (InterlockedExchange(running_, 0) != 0) {
        wakeEvent_.Set();
        if (thread_)
            thread_->Wait();
    }
    thread_.reset();
}

NTSTATUS VELDDrvDevice_YKF::OnStopDevice(kernel::Request& r)
{
    // The order matters: the thread reads software_ and the ports, so both may be released only
    // after it has ended.
    StopThread();
    software_.clear();
    return CleanupPortsAndPassDown(r, ports_);
}

NTSTATUS VELDDrvDevice_YKF::OnRemoveDevice(kernel::Request& r)
{
    StopThread();
    software_.clear();
    return CleanupPortsAndPassDown(r, ports_);
}

// Each cycle reads the processor's condition: 1 or 2 asks for a download, 4 means running, 3 needs
// no action, and other values are traced. A revision of 0 skips the cycle.
void VELDDrvDevice_YKF::ThreadDownloadSoftware()
{
    const std::string prefix = kClass + "ThreadDownloadSoftware(): ";
    VTrace("Info " + prefix + "Starting thread...");
    InterlockedExchange(state_, 0);
    while (running_.load() != 0) {
        if (m_IoPortNIOS_R_REVISIONID.inw() != 0) {
            const uint16_t condition = m_IoPortNIOS_R_DATA_HIGH.inw();
            // With no valid software file conditions 1 and 2 are left alone, without an error each
            // second.
            if ((condition == 1 || condition == 2) && !software_.empty())
                Download();
            else if (condition != 1 && condition != 2 && condition != 3 && condition != 4)
                VTrace("Error " + prefix + "Invalid NIOS condition: " + std::to_string(condition));
            // Uses the condition read before a possible download, so a freshly loaded processor is
            // marked running in a later cycle, once it reports 4 itself.
            if (condition == 4)
                InterlockedExchange(state_, static_cast<int32_t>(kStateRunning));
            if (Running())
                PollCycle();
        }
        // Cleared after the wait, so that the next cycle sleeps again. A wake from Reset or
        // StopThread shortens the pause to nothing.
        wakeEvent_.Wait(Timeout::RelativeMs(kCycleMs));
        wakeEvent_.Clear();
    }
    InterlockedExchange(state_, 0);
    VTraceStatus("Info " + prefix + "Terminated thread ", STATUS_SUCCESS);
}

// Sends the software file line by line, without the line ends, and keeps state_ at the progress in
// thousandths. It runs on the thread only, so software_ needs no lock.
void VELDDrvDevice_YKF::Download()
{
    const std::string prefix = kClass + "ThreadDownloadSoftware(): ";
    VTrace("Info " + prefix + "Downloading software");
    InterlockedExchange(state_, 0);
    bool first = true;
    bool ok = true;
    const size_t length = software_.size();
    size_t lineStart = 0;
    for (size_t pos = 0; pos < length && running_.load() != 0; ++pos) {
        const uint8_t c = software_[pos];
        const bool end = c == '\r' || c == '\n';
        // Both CR and LF end a line. In a CR LF pair the LF finds an empty line, where pos equals
        // lineStart, and nothing is sent for it.
        if (end && pos > lineStart) {
            if (first) {
                // The first line goes out unchecked. With a revision above 1 each later line
                // requires condition 2, and another value means that the processor has restarted
                // and lost what was sent. With revision 1 or less `first` stays true and the check
                // is never made.
                if (m_IoPortNIOS_R_REVISIONID.inw() > 1)
                    first = false;
            } else if (m_IoPortNIOS_R_DATA_HIGH.inw() != 2) {
                VTrace("Error " + prefix + "Unexpected reset of NIOS occurred!");
                ok = false;
                break;
            }
            // One attempt only: a line that may have been taken in part is not sent twice, and the
            // failure ends the download.
            if (!SendString(software_.data() + lineStart, static_cast<uint32_t>(pos - lineStart), true)) {
                VTrace("Error " + prefix + "Cannot download SREC file!");
                ok = false;
                break;
            }
        }
        if (end)
            lineStart = pos + 1;
        // With 2000 bytes, position 499 gives 500 * 1000 / 2000 = 250. The last byte would give
        // 1000 and is held at 999; the product is formed in 64 bits.
        InterlockedExchange(state_, static_cast<int32_t>(std::min<uint64_t>(999, (uint64_t{pos + 1} * 1000) / length)));
    }
    // Both switches are set again whether or not the download succeeded, and a switch that does
    // not settle turns the result into a failure.
    if (!SwitchOutputPath())
        ok = false;
    if (!SwitchIfy())
        ok = false;
    // The pause ends early when the thread is stopped or woken by a reset.
    wakeEvent_.Wait(Timeout::RelativeMs(kAfterDownloadMs));
    if (ok)
        LOG_ERROR(this, EVENT_INFO_DOWNLOADED, STATUS_SUCCESS, __FILE__, __LINE__);
    else
        LOG_ERROR(this, EVENT_ERROR_DOWNLOAD, STATUS_UNSUCCESSFUL, __FILE__, __LINE__);
}

// Refreshes what the handlers report: the status text, the error flags and the channel records. A
// part that gets no answer keeps its last values.
void VELDDrvDevice_YKF::PollCycle()
{
    std::vector<uint8_t> text(1024);
    const uint8_t request = 'R';
    const uint32_t got = ReceiveString(&request, 1, text.data(), 1024, false);
    // A failed exchange, or a text that fills the whole buffer, leaves the previous text in place.
    if (got > 0 && got < 1024) {
        SpinLockGuard guard(lock_);
        statusText_.fill(0);
        std::memcpy(statusText_.data(), text.data(), got);
    }
    uint8_t answer[kYkfDatagramSize];
    if (Transmit(10, 1, nullptr, 0, answer))
        errorFlags_ = U32(answer, 24);
    if (channelControl_ && IfyAttached()) {
        // These two values are not asked for by channel. They are parked in the first record, at
        // offset 20 for message 17 and 12 for message 18, and copied from there into each polled
        // record below.
        for (uint32_t message : {17u, 18u}) {
            if (!Transmit(message, 1, nullptr, 0, answer))
                return;
            // Taken after the exchange and not round it: an exchange can last seconds with its
            // time-outs, and ChannelStatus would have to wait that long.
            SemaphoreHold hold(statusSemaphore_);
            std::memcpy(channels_.data() + (message == 17 ? 20 : 12), answer + 24, 4);
        }
    }
    // Read once, so that a ChannelStatus request arriving during the loop changes the count only
    // from the next cycle on. It is 0 until a first such request, and then no channel is polled.
    const uint32_t count = std::min(channelCount_.load(), kChannels);
    for (uint32_t c = 0; c < count; ++c) {
        {
            SemaphoreHold hold(statusSemaphore_);
            uint8_t* record = channels_.data() + size_t{c} * kRecord;
            std::memcpy(record + 24, record + 20, 4);
            std::memcpy(record + 12, channels_.data() + 12, 4);
            std::memcpy(record + 20, channels_.data() + 20, 4);
            record[36] = 1;
            record[38] = 0;
        }
        const uint8_t channel = static_cast<uint8_t>(c);
        // Three questions per channel, each with the channel number as its one data byte: message
        // 15 fills offset 0, 14 fills offset 4 and 16 fills offset 8.
        for (auto [message, offset] : {std::pair{15u, 0u}, std::pair{14u, 4u}, std::pair{16u, 8u}}) {
            if (!Transmit(message, 16, &channel, 1, answer)) {
                // One missing answer ends polling for all channels, so that a silent processor
                // does not cost time-outs in each cycle. The next ChannelStatus request sets the
                // count and starts it again.
                channelCount_ = 0;
                return;
            }
            SemaphoreHold hold(statusSemaphore_);
            std::memcpy(channels_.data() + size_t{c} * kRecord + offset, answer + 24, 4);
        }
    }
}

}  // namespace velddrv
