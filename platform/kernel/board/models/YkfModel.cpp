/*
 * Simulates a unit with its own processor, which the host reaches through bus registers and a
 * byte-by-byte handshake link. Link words written by the host gather in incoming_; a closing zero
 * word hands them to StringDone, which checks the string and lets Answer interpret it as a
 * software line, a short text command or a binary datagram. The reply waits in answer_ and is
 * fetched one byte at a time through the link status register. Public methods take the mutex and
 * private ones expect it held, so a private method must not call a public one.
 */
#include "platform/kernel/board/models/YkfModel.h"

#include "platform/kernel/board/DrumModel.h"
#include "platform/kernel/board/UnitModels.h"
#include "platform/win32/ByteOrder.h"

namespace kernel::board {
namespace {

constexpr uint16_t kControl = 0x35, kIndex = 0x36, kData = 0x37, kLinkAddress = 0x38, kLinkWord = 0x39,
                   kLinkStatus = 0x3A, kCondition = 0x3B, kRevision = 0x3F;
constexpr uint16_t kLatchA = 0x18, kLatchB = 0x19, kStatusA = 0x1A, kStatusB = 0x1B, kLvds = 0x1C;
// These status bits lie between the data byte in bits 0 to 7 and the check nibble in bits 12 to
// 15, so one word can carry all three.
constexpr uint16_t kMore = 1u << 8, kAvailable = 1u << 9, kError = 1u << 10;
constexpr size_t kMaxIncoming = 2048;
// Bounds the logs of link words and strings; the oldest entry is dropped first.
constexpr size_t kLogLimit = 65536;

uint16_t KeyOf(uint16_t busAddress) { return static_cast<uint16_t>(busAddress >> 10); }

uint32_t Sum(const std::vector<uint8_t>& bytes)
{
    uint32_t sum = 0;
    for (uint8_t b : bytes)
        sum += b;
    return sum;
}

// Data length in bytes for a datagram type. DatagramAnswer uses it to build a size that is wrong
// by one.
uint32_t DataSize(uint32_t type)
{
    switch (type) {
    case 1: return 0;
    case 3: case 4: case 16: return 1;
    case 5: case 6: case 17: return 2;
    case 15: return 8;
    default: return 4;
    }
}

}  // namespace

// The first matching divisor, tried from 9 down to 2, picks the base, and the number of set bits
// is added. For 12 the divisor 3 gives 5, plus two set bits makes 7. The result never exceeds 14,
// so it fits in four bits; the order of the tests matters, as 18 is divisible by 9, 3 and 2.
uint8_t YkfCheckNibble(uint8_t b)
{
    if (b == 0)
        return 2;
    uint8_t base = 7;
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
    return static_cast<uint8_t>(base + __builtin_popcount(b));
}

YkfModel::YkfModel(uint32_t revision, bool ifyAttached) : revision_(revision), ify_(ifyAttached) {}

bool YkfModel::Decodes(uint16_t busAddress) const
{
    const uint16_t key = KeyOf(busAddress);
    return (key >= 0x31 && key <= 0x3B) || key == kRevision || (key >= kLatchA && key <= kLvds);
}

uint16_t YkfModel::Read(uint16_t busAddress)
{
    std::lock_guard lock(mutex_);
    return ReadKey(KeyOf(busAddress));
}

void YkfModel::Write(uint16_t busAddress, uint16_t value)
{
    std::lock_guard lock(mutex_);
    WriteKey(KeyOf(busAddress), value);
}

uint16_t YkfModel::Indexed(uint16_t index)
{
    // A value stored for this index takes precedence over the live drum value.
    auto it = indexed_.find(index);
    if (it != indexed_.end())
        return it->second;
    DrumModel* drum = Host() ? &Host()->Drum() : nullptr;
    const uint32_t rpm = drum ? drum->Rpm() : 0;
    // A standing drum gives 0 instead of a division by zero. At 3000 rpm the period is 1000000, a
    // 20 ms revolution in steps of 20 ns, read as 0x4240 at index 2 and 0x000F at index 3.
    const uint32_t period = rpm == 0 ? 0 : 3'000'000'000u / rpm;
    const uint64_t pulses = drum ? drum->LaserPulses() : 0;
    const uint64_t encoder = drum ? drum->EncoderPulses() : 0;
    switch (index) {
    case 0: return static_cast<uint16_t>(pulses);
    case 1: return static_cast<uint16_t>(pulses >> 16);
    case 2: return static_cast<uint16_t>(period);
    case 3: return static_cast<uint16_t>(period >> 16);
    case 4: return rpm != 0 ? 1 : 0;
    case 5: case 6: return static_cast<uint16_t>(encoder);
    default: return 0;
    }
}

// Needs a non-empty answer_, which presenting_ guarantees: it is set only when a byte is waiting
// and cleared before that byte is removed.
uint16_t YkfModel::PresentedWord() const
{
    const uint8_t b = answer_.front();
    uint8_t nibble = YkfCheckNibble(b);
    if (faults_.badNibble)
        nibble = static_cast<uint8_t>(nibble ^ 1);
    return static_cast<uint16_t>(b | (nibble << 12) | kMore | kAvailable);
}

uint16_t YkfModel::ReadKey(uint16_t key)
{
    switch (key) {
    // Only control bits 0 and 3 are echoed.
    case kControl: return faults_.noEcho ? 0 : static_cast<uint16_t>(control_ & 0x0009);
    case kIndex: return index_;
    case kData: return Indexed(index_);
    case kLinkStatus: return presenting_ ? PresentedWord() : status_;
    case kCondition: return condition_;
    case kRevision: return static_cast<uint16_t>(revision_);
    case kStatusA: return ify_ ? 0x0010 : 0;
    case kLatchB: return ify_ ? last_[kLatchB] : 0;
    case kStatusB: case kLvds: return 0;
    // Other registers read back their last write. Testing with count first keeps a mere read from
    // adding an entry.
    default: return last_.count(key) ? last_[key] : 0;
    }
}

void YkfModel::WriteKey(uint16_t key, uint16_t value)
{
    // Recorded before the key is examined, so LastWrite also knows writes that have no further
    // effect.
    last_[key] = value;
    switch (key) {
    case kControl:
        control_ = value;
        // Bit 15 resets the unit. Dropping the lines restarts the count that resetAfterLines is
        // compared with; the state of the link is left as it is.
        if (value & 0x8000) {
            ++resets_;
            condition_ = 1;  // the unit's reset restarts the processor, which asks for its software
            lines_.clear();
        }
        break;
    case kIndex: index_ = value; break;
    case kData:
        // Values for index 0 and 1 are kept under 100 and 101, so they do not hide the live pulse
        // count read at 0 and 1. Index 7 reads back what was written.
        if (index_ == 0 || index_ == 1 || index_ == 7)
            indexed_[static_cast<uint16_t>(index_ == 7 ? 7 : 100 + index_)] = value;
        break;
    case kLinkAddress: linkAddress_ = value; break;
    case kLinkWord:
        // With a link address other than 0 the word is only logged as a heartbeat and never
        // reaches the handshake.
        if (linkAddress_ != 0) {
            heartbeats_.emplace_back(linkAddress_, value);
            break;
        }
        linkWrites_.push_back(value);
        if (linkWrites_.size() > kLogLimit)
            linkWrites_.pop_front();
        LinkWord(value);
        break;
    default: break;
    }
}

// One step of the handshake. The host sends a byte with bits 8 and 9 set, sees kAvailable,
// releases it with 0x100 and goes on; 0 ends the string. To fetch the answer it writes 0x200,
// reads the byte from the link status and writes 0 to take it off. The text R travels as 0x9352,
// followed by its check byte 9 as 0x4309.
void YkfModel::LinkWord(uint16_t value)
{
    // Restarts the link from any state, dropping a half-sent string and an unread answer and
    // clearing an error.
    if (value == 0x400) {
        incoming_.clear();
        answer_.clear();
        presenting_ = false;
        acked_ = false;
        status_ = 0;
        return;
    }
    if ((value & 0x0300) == 0x0300) {
        // A byte sent before the last one was released, or while an error stands, is ignored
        // without a reply.
        if (acked_ || (status_ & kError))
            return;
        const uint8_t b = static_cast<uint8_t>(value);
        // The top four bits must match the check nibble of the byte. A full buffer is reported in
        // the same way as a wrong nibble.
        if ((value >> 12) != YkfCheckNibble(b) || incoming_.size() >= kMaxIncoming) {
            status_ = kError;
            return;
        }
        incoming_.push_back(b);
        acked_ = true;
        status_ = kAvailable;
        return;
    }
    if (value == 0x100) {
        acked_ = false;
        status_ = static_cast<uint16_t>(status_ & ~kAvailable);
        return;
    }
    if (value == 0x200) {
        if (!presenting_ && !answer_.empty())
            presenting_ = true;
        return;
    }
    if (value == 0) {
        // Zero has two meanings: while a byte is presented it confirms that byte, otherwise it
        // closes the string being sent. kMore then stays set as long as answer bytes remain.
        if (presenting_) {
            presenting_ = false;
            answer_.pop_front();
            status_ = answer_.empty() ? 0 : kMore;
        } else if (!incoming_.empty()) {
            StringDone();
        }
    }
}

// The caller makes sure that incoming_ is not empty, since the last byte is taken off as the
// check.
void YkfModel::StringDone()
{
    std::vector<uint8_t> s = std::move(incoming_);
    incoming_.clear();
    const uint8_t check = s.back();
    s.pop_back();
    // The check is the nibble of the low byte of the string's sum. For R alone the sum is 82:
    // divisor 2 gives 6, plus three set bits makes 9. A string of nothing but its check byte is
    // refused.
    if (s.empty() || check != YkfCheckNibble(static_cast<uint8_t>(Sum(s)))) {
        status_ = kError;
        return;
    }
    status_ = kMore;
    const std::vector<uint8_t> answer = Answer(s);
    answer_.assign(answer.begin(), answer.end());
}

std::vector<uint8_t> YkfModel::Answer(const std::vector<uint8_t>& s)
{
    const std::string text(s.begin(), s.end());
    strings_.push_back(text);
    if (strings_.size() > kLogLimit)
        strings_.erase(strings_.begin());
    // Software lines are accepted only in condition 1, where the unit asks for them, or 2, where
    // loading has begun. In other conditions a string starting with S goes on to the tests below.
    if ((condition_ == 1 || condition_ == 2) && s[0] == 'S') {
        lines_.push_back(text);
        condition_ = 2;
        // S7, S8 and S9 are the end records of the S-record format, so the load is complete.
        if (text.size() >= 2 && (text[1] == '7' || text[1] == '8' || text[1] == '9'))
            condition_ = 4;
        // Comes after the end record test, so the fault wins even on the last line. A negative
        // value turns it off.
        if (faults_.resetAfterLines >= 0 && lines_.size() >= static_cast<size_t>(faults_.resetAfterLines))
            condition_ = 1;
        return {};
    }
    if (text == "R")
        return {statusText_.begin(), statusText_.end()};
    if (s.size() == 4 && text.compare(0, 2, "Ln") == 0) {
        channelOn_[s[2]] = s[3];
        return {};
    }
    if (s.size() == 5 && text.compare(0, 2, "Lv") == 0) {
        // The value comes high byte first, unlike the little-endian datagrams: bytes 0x01 and 0x2C
        // give 300.
        channelValue_[s[2]] = (uint32_t{s[3]} << 8) | s[4];
        return {};
    }
    // The header takes 24 bytes, and the length is tested first so that reading the watermark at
    // offset 12 stays inside the string.
    if (s.size() >= 24 && win32::ReadLittleEndian<uint32_t>(s.data() + 12) == kYkfWatermark)
        return DatagramAnswer(s);
    return {};
}

// Header fields are little-endian 32-bit words: id at 0, stamp at 4, checksum at 8, watermark at
// 12, type at 16 and size at 20, with the data from 24. The id selects the action; an answer
// without data keeps type 1.
std::vector<uint8_t> YkfModel::DatagramAnswer(const std::vector<uint8_t>& s)
{
    const uint32_t id = win32::ReadLittleEndian<uint32_t>(s.data());
    const uint32_t type = win32::ReadLittleEndian<uint32_t>(s.data() + 16);
    // The stated size is cut to the bytes that arrived, so the copy below cannot run past the
    // string.
    const uint32_t size = std::min<uint32_t>(win32::ReadLittleEndian<uint32_t>(s.data() + 20),
                                             static_cast<uint32_t>(s.size() - 24));
    const std::vector<uint8_t> data(s.begin() + 24, s.begin() + 24 + size);
    datagrams_.push_back({id, type, data});
    const uint32_t value = data.size() >= 4 ? win32::ReadLittleEndian<uint32_t>(data.data()) : 0;
    uint32_t answerType = 1;
    std::vector<uint8_t> out;
    auto put32 = [&](uint32_t v) {
        out.resize(4);
        win32::WriteLittleEndian<uint32_t>(out.data(), v);
    };
    switch (id) {
    case 10: answerType = 18; put32(errorFlags_); break;
    case 11: flashSize_ = value; flashBuffer_.clear(); break;
    case 12: flashBuffer_.insert(flashBuffer_.end(), data.begin(), data.end()); break;
    case 13:
        // The image is replaced only when both the byte sum and the announced size agree;
        // otherwise the former one stays. The answer is the same in both cases.
        if (value == Sum(flashBuffer_) && flashBuffer_.size() == flashSize_)
            flashImage_ = flashBuffer_;
        break;
    case 14: case 15: case 16: case 17: case 18: {
        const uint32_t channel = id <= 16 && !data.empty() ? data[0] : 0;
        auto it = values_.find({id, channel});
        answerType = 7;
        // Without a value from SetValue the answer is made up from id and channel, so each can be
        // recognised: id 15 with channel 3 gives 15003. Ids 17 and 18 use channel 0.
        put32(it != values_.end() ? it->second : id * 1000 + channel);
        break;
    }
    case 19: storeSize_ = value; storeBuffer_.clear(); break;
    case 20: storeBuffer_.insert(storeBuffer_.end(), data.begin(), data.end()); break;
    case 21:
        if (value == Sum(storeBuffer_) && storeBuffer_.size() == storeSize_)
            nonVolatile_ = storeBuffer_;
        break;
    // Announces the size and rewinds the position from which id 23 reads.
    case 22: answerType = 18; put32(static_cast<uint32_t>(nonVolatile_.size())); restoreAt_ = 0; break;
    case 23: {
        answerType = 19;
        // At most 80 bytes go out per request: an image of 200 bytes comes as 80, 80 and 40, then
        // as empty answers.
        const size_t n = std::min<size_t>(80, nonVolatile_.size() - std::min(restoreAt_, nonVolatile_.size()));
        out.assign(nonVolatile_.begin() + static_cast<long>(restoreAt_),
                   nonVolatile_.begin() + static_cast<long>(restoreAt_ + n));
        restoreAt_ += n;
        break;
    }
    case 24: answerType = 18; put32(Sum(nonVolatile_) + (faults_.wrongRestoreSum ? 1 : 0)); break;
    default: break;
    }
    uint32_t answerId = id;
    if (faults_.badId)
        answerId = 99;
    else if (faults_.otherId)
        answerId = id % 25 + 1;
    uint32_t answerSize = static_cast<uint32_t>(out.size());
    if (faults_.badSize) {
        answerSize = answerType == 19 ? 81 : DataSize(answerType) + 1;
        // The data is padded or cut along with the false size, so a type 18 answer claims and
        // carries 5 bytes. Type 19 claims 81 but carries 80.
        out.resize(std::min<uint32_t>(answerSize, 80), 0);
    }
    std::vector<uint8_t> d(24 + out.size());
    const uint32_t stamp = win32::ReadLittleEndian<uint32_t>(s.data() + 4);
    const uint32_t watermark = faults_.badWatermark ? kYkfWatermark ^ 1u : kYkfWatermark;
    win32::WriteLittleEndian<uint32_t>(d.data(), answerId);
    win32::WriteLittleEndian<uint32_t>(d.data() + 4, stamp);
    win32::WriteLittleEndian<uint32_t>(d.data() + 12, watermark);
    win32::WriteLittleEndian<uint32_t>(d.data() + 16, answerType);
    win32::WriteLittleEndian<uint32_t>(d.data() + 20, answerSize);
    std::copy(out.begin(), out.end(), d.begin() + 24);
    // Formed from the fields as sent, faults included, so a wrong id, size or watermark still
    // comes with a matching checksum and each fault can be tested by itself. The data counts byte
    // by byte, the header fields as whole words.
    uint32_t checksum = answerId + stamp + watermark + answerType + answerSize + Sum(out);
    if (faults_.badChecksum)
        ++checksum;
    win32::WriteLittleEndian<uint32_t>(d.data() + 8, checksum);
    return d;
}

void YkfModel::SetFaults(const Faults& faults)
{
    std::lock_guard lock(mutex_);
    faults_ = faults;
}

void YkfModel::SetRevision(uint32_t revision)
{
    std::lock_guard lock(mutex_);
    revision_ = revision;
}

void YkfModel::SetCondition(uint16_t condition)
{
    std::lock_guard lock(mutex_);
    condition_ = condition;
}

uint16_t YkfModel::Condition()
{
    std::lock_guard lock(mutex_);
    return condition_;
}

void YkfModel::SetIfyAttached(bool attached)
{
    std::lock_guard lock(mutex_);
    ify_ = attached;
}

void YkfModel::SetStatusText(const std::string& text)
{
    std::lock_guard lock(mutex_);
    statusText_ = text;
}

void YkfModel::SetErrorFlags(uint32_t flags)
{
    std::lock_guard lock(mutex_);
    errorFlags_ = flags;
}

// Sets the answer to ids 14 to 18. For 17 and 18 the channel must be 0, or the value is not found.
void YkfModel::SetValue(uint32_t message, uint32_t channel, uint32_t value)
{
    std::lock_guard lock(mutex_);
    values_[{message, channel}] = value;
}

// Fixes what this index reads from now on, in place of the drum's live value.
void YkfModel::SetIndexed(uint16_t index, uint16_t value)
{
    std::lock_guard lock(mutex_);
    indexed_[index] = value;
}

void YkfModel::SetNonVolatile(const std::vector<uint8_t>& data)
{
    std::lock_guard lock(mutex_);
    nonVolatile_ = data;
}

std::vector<std::string> YkfModel::Strings()
{
    std::lock_guard lock(mutex_);
    return strings_;
}

std::vector<std::string> YkfModel::Lines()
{
    std::lock_guard lock(mutex_);
    return lines_;
}

std::vector<YkfModel::Datagram> YkfModel::Datagrams()
{
    std::lock_guard lock(mutex_);
    return datagrams_;
}

std::vector<uint16_t> YkfModel::LinkWrites()
{
    std::lock_guard lock(mutex_);
    return {linkWrites_.begin(), linkWrites_.end()};
}

std::vector<std::pair<uint16_t, uint16_t>> YkfModel::Heartbeats()
{
    std::lock_guard lock(mutex_);
    return heartbeats_;
}

std::map<uint32_t, uint32_t> YkfModel::ChannelOn()
{
    std::lock_guard lock(mutex_);
    return channelOn_;
}

std::map<uint32_t, uint32_t> YkfModel::ChannelValue()
{
    std::lock_guard lock(mutex_);
    return channelValue_;
}

std::vector<uint8_t> YkfModel::FlashImage()
{
    std::lock_guard lock(mutex_);
    return flashImage_;
}

std::vector<uint8_t> YkfModel::NonVolatile()
{
    std::lock_guard lock(mutex_);
    return nonVolatile_;
}

uint16_t YkfModel::LastWrite(uint16_t busAddress)
{
    std::lock_guard lock(mutex_);
    auto it = last_.find(KeyOf(busAddress));
    return it == last_.end() ? 0 : it->second;
}

uint32_t YkfModel::Resets()
{
    std::lock_guard lock(mutex_);
    return resets_;
}

uint16_t YkfModel::Control()
{
    std::lock_guard lock(mutex_);
    return control_;
}

// The software lines stay, as resetAfterLines counts them, and so do the channel states and stored
// images.
void YkfModel::ClearLogs()
{
    std::lock_guard lock(mutex_);
    strings_.clear();
    datagrams_.clear();
    linkWrites_.clear();
    heartbeats_.clear();
}

// Returns null when bit 7 of the board's unit mask is clear. Without board values the revision is
// 2 and nothing is attached.
std::unique_ptr<BusUnit> MakeYkfModel(const BoardConfig& config)
{
    if ((config.units & 0x80u) == 0)
        return nullptr;
    return std::make_unique<YkfModel>(config.Value("YkfRevision", 2), config.Value("IfyAttached", 0) != 0);
}

}  // namespace kernel::board
