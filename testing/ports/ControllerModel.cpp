/*
 * Plays the controller's side of a byte-by-byte handshake on one simulated port word. Writes go
 * through OnWrite, which gathers bytes into a frame; FrameComplete then checks the sum, logs the
 * text and queues the scripted answer. Reads get their bits from InputWord, which changes nothing,
 * so an answer advances only on further writes. One lock guards this state, and FrameComplete
 * expects its caller to hold it.
 */
#include "testing/ports/ControllerModel.h"

#include <algorithm>

namespace testing_support {

namespace {

constexpr WORD kAddress = 0xC300;
constexpr WORD kStrobe = 1u << 8;
constexpr WORD kAcknowledge = 1u << 9;
constexpr WORD kHeadMoving = 1u << 12;

}  // namespace

ControllerModel::ControllerModel(PortSimulator& sim, Frames frames) : sim_(sim), frames_(frames)
{
    sim_.SetReadFunction(kAddress, [this](uint64_t, uint64_t) { return InputWord(); });
    sim_.SetWriteObserver(kAddress, [this](WORD value, uint64_t) { OnWrite(value); });
}

ControllerModel::~ControllerModel()
{
    sim_.SetWriteObserver(kAddress, nullptr);
    sim_.SetReadFunction(kAddress, nullptr);
}

void ControllerModel::SetAnswer(const std::string& word, const std::string& answer)
{
    std::lock_guard<std::mutex> guard(lock_);
    // Looked up by the first two characters of a received text, so a longer key never matches.
    answers_[word] = answer;
}

void ControllerModel::SetFault(Fault fault)
{
    std::lock_guard<std::mutex> guard(lock_);
    fault_ = fault;
}

void ControllerModel::SetInputs(WORD bits)
{
    std::lock_guard<std::mutex> guard(lock_);
    // Keeps bits 11 to 13 only, so scripted inputs cannot disturb the data byte or the handshake
    // bits.
    inputs_ = static_cast<WORD>(bits & 0x3800);
}

void ControllerModel::SetAfterWrite(std::function<void(WORD value)> afterWrite)
{
    std::lock_guard<std::mutex> guard(lock_);
    afterWrite_ = std::move(afterWrite);
}

void ControllerModel::SetHeadMoves(std::vector<std::string> words, uint64_t movingNanoseconds)
{
    std::lock_guard<std::mutex> guard(lock_);
    moveWords_ = std::move(words);
    movingNanoseconds_ = movingNanoseconds;
    movingUntil_ = 0;
}

std::vector<std::string> ControllerModel::Received() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return received_;
}

std::vector<BYTE> ControllerModel::BytesTaken() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return taken_;
}

WORD ControllerModel::InputWord() const
{
    std::lock_guard<std::mutex> guard(lock_);
    WORD word = inputs_;
    if (sendAt_ < sending_.size())
        word = static_cast<WORD>(word | sending_[sendAt_]);
    if (!strobeLow_)
        word |= kStrobe;
    if (ready_)
        word |= kAcknowledge;
    if (frameOk_)
        word |= 1u << 10;
    if (sim_.Clock().Elapsed() < movingUntil_)
        word |= kHeadMoving;
    return word;
}

void ControllerModel::FrameComplete()
{
    // One length byte and two sum bytes surround the text. "Hs" sums to 0x48 + 0x73 = 0xBB; the
    // k8000 form clears bit 7 and so expects 0x3B, sent as 3B 00.
    const size_t n = frame_.size() - 3;
    WORD sum = 0;
    for (size_t i = 0; i < n; ++i)
        sum = static_cast<WORD>(sum + frame_[1 + i]);
    if (frames_ == Frames::k8000)
        sum &= 0xFF7F;
    const WORD sent = static_cast<WORD>(frame_[n + 1] | (frame_[n + 2] << 8));
    const bool whole = sent == sum;
    frameOk_ = whole && fault_ != Fault::kFrameNotOk;
    if (fault_ == Fault::kNoAcknowledge)
        ready_ = false;
    const std::string text(frame_.begin() + 1, frame_.begin() + 1 + static_cast<std::ptrdiff_t>(n));
    frame_.clear();
    // A wrong sum leaves the log and any answer in progress untouched. Under kFrameNotOk only bit
    // 10 stays low: the frame is still logged and answered.
    if (!whole)
        return;
    received_.push_back(text);
    const std::string word = text.substr(0, 2);
    if (word == "Hs")
        movingUntil_ = 0;
    else if (std::find(moveWords_.begin(), moveWords_.end(), word) != moveWords_.end())
        movingUntil_ = sim_.Clock().Elapsed() + movingNanoseconds_;
    sending_.clear();
    sendAt_ = 0;
    strobeLow_ = false;
    acknowledged_ = false;
    const auto answer = answers_.find(text.substr(0, 2));
    if (answer == answers_.end() || fault_ == Fault::kByteTimeout)
        return;
    const std::string& reply = answer->second;
    WORD replySum = 0;
    for (char c : reply)
        replySum = static_cast<WORD>(replySum + static_cast<BYTE>(c));
    if (fault_ == Fault::kBadChecksum)
        replySum = static_cast<WORD>(replySum + 1);
    // Counts the text and its two sum bytes, so a three-character reply gives 5; beyond 253
    // characters the byte wraps.
    BYTE length = static_cast<BYTE>(reply.size() + 2);
    if (fault_ == Fault::kLengthByte1)
        length = 1;
    if (fault_ == Fault::kLengthByte251)
        length = 251;
    sending_.push_back(length);
    sending_.insert(sending_.end(), reply.begin(), reply.end());
    sending_.push_back(static_cast<BYTE>(replySum & 0xFF));
    sending_.push_back(static_cast<BYTE>(replySum >> 8));
    strobeLow_ = true;
}

void ControllerModel::OnWrite(WORD value)
{
    std::function<void(WORD)> after;
    {
        std::lock_guard<std::mutex> guard(lock_);
        // The PC's bytes.
        if ((value & kStrobe) == 0 && !taking_) {
            // taking_ makes repeated writes with the strobe low count as one byte.
            taking_ = true;
            ready_ = false;
            const BYTE byte = static_cast<BYTE>(value & 0xFF);
            taken_.push_back(byte);
            if (frame_.empty())
                frameOk_ = false;
            frame_.push_back(byte);
        } else if ((value & kStrobe) != 0 && taking_) {
            taking_ = false;
            ready_ = true;
            const BYTE length = frame_.front();
            // The length leaves itself out: 4 means a frame of 5 bytes. Below 2 the sum has no
            // room, so the frame is dropped and the next byte is read as a length; FrameComplete's
            // subtraction relies on this.
            const size_t textPlusSum = frames_ == Frames::k8000 ? (length & 0x7F) : length;
            if (textPlusSum < 2)
                frame_.clear();
            else if (frame_.size() == textPlusSum + 1)
                FrameComplete();
        }
        // The controller's bytes.
        if ((value & kAcknowledge) == 0 && strobeLow_) {
            // Acknowledge low takes the offered byte; only the following high moves on to the next
            // one.
            strobeLow_ = false;
            acknowledged_ = true;
        } else if ((value & kAcknowledge) != 0 && acknowledged_) {
            acknowledged_ = false;
            ++sendAt_;
            strobeLow_ = sendAt_ < sending_.size();
        }
        // Copied so that it runs after the lock is released: a hook that calls SetAnswer or
        // SetFault would otherwise deadlock.
        after = afterWrite_;
    }
    if (after)
        after(value);
}

}  // namespace testing_support
