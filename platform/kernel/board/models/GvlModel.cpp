/*
 * Plays the controller's end of a byte-wide handshake that is clocked by the edges of the driver's
 * strobe and acknowledge bits. Write compares each word with the one before, gathers strobed bytes
 * into a frame and, when the frame is full, checks it, runs its command and queues the reply.
 * Queued bytes then leave one at a time through the word that Read gives, one for each acknowledge
 * cycle. Axis motion needs no thread or timer, because a position is worked out from the clock
 * when asked for. Private helpers expect the mutex to be held by the public call that reached
 * them.
 */
#include "platform/kernel/board/models/GvlModel.h"

#include "platform/kernel/Dispatcher.h"
#include "platform/kernel/board/UnitModels.h"

namespace kernel::board {
namespace {

constexpr uint16_t kStrobe = 1u << 8;
constexpr uint16_t kAcknowledge = 1u << 9;
constexpr size_t kWriteLog = 65536;

uint32_t BigEndian32(const std::string& s, size_t at)
{
    uint32_t v = 0;
    // Bytes past the end of the string count as 0, so a command cut short still decodes: 00 01
    // with nothing after it gives 0x00010000.
    for (size_t i = 0; i < 4; ++i)
        v = (v << 8) | (at + i < s.size() ? static_cast<uint8_t>(s[at + i]) : 0u);
    return v;
}

uint16_t BigEndian16(const std::string& s, size_t at)
{
    // The wanted two bytes are the upper half of the 32-bit read, so 12 34 gives 0x1234 whatever
    // follows.
    return static_cast<uint16_t>(BigEndian32(s + std::string(2, '\0'), at) >> 16);
}

}  // namespace

GvlModel::GvlModel()
{
    // A controller that answers every request of the unit out of the box: firmware text and
    // device type 1, no status bits, all inputs and values 0, fixing system 1.
    answers_["Rn"] = {{'G', 'V', 'L', ' ', '1', '.', '0', 0, 1, 0, 0, 0}};
    const std::pair<const char*, size_t> zeros[] = {{"St", 4}, {"Og", 3}, {"Ig", 3}, {"Ag", 8},
                                                    {"Gh", 2}, {"Gs", 2}, {"Tv", 1}, {"Gf", 1}};
    for (const auto& [key, n] : zeros)
        answers_[key] = {std::vector<uint8_t>(n, 0)};
    answers_["Ti"] = {{1}};
    answers_["Gt"] = {{24}};  // table A's lowest value
}

uint16_t GvlModel::InputWord() const
{
    uint16_t word = outByte_;
    if (!strobeLow_)
        word |= kStrobe;
    // busy_ is true while a byte can be taken, so it goes out uninverted, unlike the strobe.
    if (busy_)
        word |= 1u << 9;
    if (bit11_)
        word |= 1u << 11;
    return word;
}

uint16_t GvlModel::Read(uint16_t)
{
    std::lock_guard lock(mutex_);
    return InputWord();
}

void GvlModel::Write(uint16_t, uint16_t value)
{
    std::lock_guard lock(mutex_);
    const uint16_t previous = lastWrite_;
    lastWrite_ = value;
    writes_.push_back(value);
    if (writes_.size() > kWriteLog)
        writes_.pop_front();
    // Only a change against the previous word counts, so writing the same word twice neither takes
    // a byte twice nor skips an answer byte.
    const bool strobeFell = (previous & kStrobe) && !(value & kStrobe);
    const bool strobeRose = !(previous & kStrobe) && (value & kStrobe);
    const bool ackFell = (previous & kAcknowledge) && !(value & kAcknowledge);
    const bool ackRose = !(previous & kAcknowledge) && (value & kAcknowledge);
    // A byte strobed while the model is not ready is dropped and does not enter the frame.
    if (strobeFell && busy_) {
        busy_ = false;
        TakeByte(static_cast<uint8_t>(value & 0xFF));
    }
    if (strobeRose) {
        // With busyAfterBytes at 3, the strobe's rise after the third byte leaves the ready bit
        // clear, and no fourth byte is taken.
        busy_ = faults_.busyAfterBytes < 0 || bytesTaken_ < faults_.busyAfterBytes;
        // The length byte does not count itself, hence the + 1: "St" travels as 04 53 74 C7 00,
        // five bytes for a length of 4. Waiting for the strobe's rise means the reply starts only
        // after the last byte's strobe has ended.
        if (!frame_.empty() && frame_.size() >= static_cast<size_t>(frame_[0]) + 1)
            FrameDone();
    }
    // The falling acknowledge retires the byte on show, and its rise brings out the next. The byte
    // stays at the front of toSend_ until then, so it is popped here and not in Present.
    if (ackFell && strobeLow_) {
        strobeLow_ = false;
        if (!toSend_.empty())
            toSend_.pop_front();
    }
    if (ackRose)
        Present();
}

void GvlModel::TakeByte(uint8_t byte)
{
    if (frame_.empty()) {
        // A new frame: whatever an earlier exchange left unsent is dropped.
        toSend_.clear();
        // Takes back a byte that was on show but not acknowledged; otherwise Present would hold
        // back the new reply.
        strobeLow_ = false;
    }
    frame_.push_back(byte);
    ++bytesTaken_;
}

void GvlModel::FrameDone()
{
    const std::vector<uint8_t> frame = std::move(frame_);
    // TakeByte knows a new frame by frame_ being empty, so it must be empty on every way out of
    // here.
    frame_.clear();
    const size_t length = frame[0];
    // A length below 3 has no room for a command byte and the sum, and for 0 or 1 the subtraction
    // below would wrap.
    if (length < 3) {
        ++badFrames_;
        return;
    }
    const size_t n = length - 2;
    uint16_t sum = 0;
    for (size_t i = 1; i <= n; ++i)
        sum = static_cast<uint16_t>(sum + frame[i]);
    const uint16_t sent = static_cast<uint16_t>(frame[n + 1] | (frame[n + 2] << 8));
    if (sum != sent) {
        ++badFrames_;
        return;
    }
    const std::string command(frame.begin() + 1, frame.begin() + 1 + static_cast<long>(n));
    commands_.push_back(command);
    commandTimes_.push_back(NowNanoseconds());
    // The command takes effect before the noReply check, so a move starts even when its reply is
    // suppressed.
    Command(command);
    if (faults_.noReply)
        return;
    const std::vector<uint8_t> answer = Answer(command);
    if (answer.empty()) {
        Queue({static_cast<uint8_t>(length)});
        return;
    }
    std::vector<uint8_t> out;
    // The length counts the answer and its two sum bytes, so an answer may have at most 253 bytes.
    // The one byte 24 goes out as 03 18 18 00 03, and a lengthByte fault changes both the first
    // and the last byte.
    const uint8_t answerLength =
        faults_.lengthByte >= 0 ? static_cast<uint8_t>(faults_.lengthByte) : static_cast<uint8_t>(answer.size() + 2);
    out.push_back(answerLength);
    uint16_t answerSum = 0;
    for (uint8_t b : answer) {
        out.push_back(b);
        answerSum = static_cast<uint16_t>(answerSum + b);
    }
    if (faults_.wrongSum)
        ++answerSum;
    out.push_back(static_cast<uint8_t>(answerSum));
    out.push_back(static_cast<uint8_t>(answerSum >> 8));
    out.push_back(answerLength);
    Queue(out);
}

void GvlModel::Queue(const std::vector<uint8_t>& bytes)
{
    toSend_.insert(toSend_.end(), bytes.begin(), bytes.end());
    Present();
}

void GvlModel::Present()
{
    // One byte is on show at a time; a later one waits in the queue for the acknowledge to rise.
    if (strobeLow_ || toSend_.empty())
        return;
    outByte_ = toSend_.front();
    strobeLow_ = true;
}

std::vector<uint8_t> GvlModel::Answer(const std::string& command)
{
    const std::string key = command.substr(0, 2);
    if (key == "Xm" || key == "Zm") {
        Axis& axis = axes_[key == "Xm" ? 0 : 1];
        // The position comes first because working it out may end the move, and the moving flag
        // below must show that. A position of -1000 goes out as FF FF FC 18.
        const auto position = static_cast<uint32_t>(PositionLocked(axis));
        const uint8_t flags = static_cast<uint8_t>(axis.toggle | (axis.moving ? 2 : 0));
        return {flags, static_cast<uint8_t>(position >> 24), static_cast<uint8_t>(position >> 16),
                static_cast<uint8_t>(position >> 8), static_cast<uint8_t>(position)};
    }
    auto it = answers_.find(key);
    if (it == answers_.end() || it->second.empty())
        return {};
    std::vector<uint8_t> answer = it->second.front();
    // The last answer is kept, so a list of two gives the first once and the second from then on.
    if (it->second.size() > 1)
        it->second.pop_front();
    return answer;
}

void GvlModel::Command(const std::string& command)
{
    const std::string key = command.substr(0, 2);
    // Commands that concern no axis also land on Z here, which has no effect as none of the
    // branches below matches them.
    const bool x = key[0] == 'X' || key == "Hp";
    Axis& axis = axes_[x ? 0 : 1];
    if (key == "Xr" || key == "Zr") {
        axis.profile.assign(BigEndian16(command, 2), 0);
    } else if (key == "Xs" || key == "Zs") {
        const uint16_t index = BigEndian16(command, 2);
        // The limit bounds the memory a command can claim. Below it, an index past the loaded size
        // grows the profile with zeros; "Xs" 00 05 01 2C puts 300 in entry 5.
        if (index < 1024) {
            if (axis.profile.size() <= index)
                axis.profile.resize(index + 1u, 0);
            axis.profile[index] = BigEndian16(command, 4);
        }
    } else if (key == "Hp" || key == "Ro") {
        const uint32_t distance = BigEndian32(command, 2);
        if (distance == 0)
            return;
        PositionLocked(axis);
        axis.reference = distance == 0xFFFFFFFFu;
        // Distances from 0x80000000 up turn negative and run backwards, so 0xFFFFFF38 is a move of
        // -200. 0xFFFFFFFF is taken by the reference run and cannot mean -1.
        axis.distance = axis.reference ? -static_cast<int32_t>(referenceTravel_) : static_cast<int32_t>(distance);
        axis.stoppedAt = 0;
        axis.start = NowNanoseconds();
        axis.moving = true;
        axis.toggle ^= 1;
    } else if (key == "Xt" || key == "Zt") {
        if (faults_.axisNeverStops)
            return;
        // The position must be stored while moving is still set, because afterwards PositionLocked
        // returns stoppedAt itself.
        axis.stoppedAt = PositionLocked(axis);
        axis.moving = false;
    }
}

// Gives the position now and, once the distance is covered, ends the move as a side effect. At
// 10,000 units per second, a move of 2,000 asked about after 250 ms has a reckoned travel of
// 2,500, so it stops at exactly 2,000.
int32_t GvlModel::PositionLocked(Axis& axis)
{
    if (!axis.moving)
        return axis.stoppedAt;
    const uint64_t elapsed = NowNanoseconds() - axis.start;
    // Multiplying first keeps short times from rounding to nothing: 150,000 ns at 10,000 units per
    // second is 1 unit, not 0.
    const uint64_t travelled = uint64_t{speed_} * elapsed / 1'000'000'000u;
    // Widened before negating, since the lowest 32-bit value has no positive counterpart in 32
    // bits.
    const uint64_t whole = axis.distance < 0 ? uint64_t(-int64_t{axis.distance}) : uint64_t(axis.distance);
    const int32_t sign = axis.distance < 0 ? -1 : 1;
    if (travelled >= whole && !faults_.axisNeverStops) {
        axis.moving = false;
        axis.stoppedAt = axis.distance;
        return axis.stoppedAt;
    }
    // With axisNeverStops the travel runs on past the distance, so it is held at the largest value
    // the cast can carry.
    const uint64_t capped = travelled > 0x7FFFFFFF ? 0x7FFFFFFF : travelled;
    return sign * static_cast<int32_t>(capped);
}

void GvlModel::SetAnswer(const std::string& command, const std::vector<uint8_t>& answer)
{
    std::lock_guard lock(mutex_);
    answers_[command.substr(0, 2)] = {answer};
}

void GvlModel::SetAnswers(const std::string& command, const std::vector<std::vector<uint8_t>>& answers)
{
    std::lock_guard lock(mutex_);
    answers_[command.substr(0, 2)] = {answers.begin(), answers.end()};
}

void GvlModel::SetFaults(const Faults& faults)
{
    std::lock_guard lock(mutex_);
    faults_ = faults;
    // busyAfterBytes counts from this call, and a value of 0 clears the ready bit at once.
    bytesTaken_ = 0;
    busy_ = faults_.busyAfterBytes != 0;
}

void GvlModel::SetInputBit11(bool on)
{
    std::lock_guard lock(mutex_);
    bit11_ = on;
}

std::vector<std::string> GvlModel::Commands()
{
    std::lock_guard lock(mutex_);
    return commands_;
}

std::vector<uint64_t> GvlModel::CommandTimes()
{
    std::lock_guard lock(mutex_);
    return commandTimes_;
}

uint32_t GvlModel::BadFrames()
{
    std::lock_guard lock(mutex_);
    return badFrames_;
}

std::vector<uint16_t> GvlModel::Writes()
{
    std::lock_guard lock(mutex_);
    return {writes_.begin(), writes_.end()};
}

void GvlModel::ClearLogs()
{
    std::lock_guard lock(mutex_);
    // Commands and their times are cleared together because entry i of one belongs to entry i of
    // the other. Axes, answers and a half-received frame stay as they are.
    commands_.clear();
    commandTimes_.clear();
    writes_.clear();
    badFrames_ = 0;
}

void GvlModel::SetAxisSpeed(uint32_t unitsPerSecond)
{
    std::lock_guard lock(mutex_);
    speed_ = unitsPerSecond;
}

void GvlModel::SetReferenceTravel(uint32_t units)
{
    std::lock_guard lock(mutex_);
    referenceTravel_ = units;
}

int32_t GvlModel::Position(int axis)
{
    std::lock_guard lock(mutex_);
    return PositionLocked(axes_[axis]);
}

bool GvlModel::Moving(int axis)
{
    std::lock_guard lock(mutex_);
    // Called for its side effect: without it, a move whose time has run out would still be
    // reported as moving.
    PositionLocked(axes_[axis]);
    return axes_[axis].moving;
}

std::vector<uint16_t> GvlModel::Profile(int axis)
{
    std::lock_guard lock(mutex_);
    return axes_[axis].profile;
}

std::unique_ptr<BusUnit> MakeGvlModel(const BoardConfig& config)
{
    // A null result means the unit is not fitted in this configuration.
    if ((config.units & 0x08u) == 0)
        return nullptr;
    auto model = std::make_unique<GvlModel>();
    model->SetAxisSpeed(config.Value("GvlAxisSpeed", 10'000));
    return model;
}

}  // namespace kernel::board
