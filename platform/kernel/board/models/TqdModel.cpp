/*
 * Simulates a two-bank output memory on the board bus: the host fills the current bank while the
 * other is output. Both addressing forms are reduced to one register key, and ReadKey and WriteKey
 * do the work under the mutex. They first call Turn, which compares the drum's revolution count
 * with the last one seen and carries out an accepted trigger by toggling the banks. Accepting a
 * trigger also schedules an event at the next sync, so the toggle and its interrupt need no
 * register access.
 */
#include "platform/kernel/board/models/TqdModel.h"

#include <algorithm>

#include "platform/kernel/Dispatcher.h"
#include "platform/kernel/board/DrumModel.h"
#include "platform/kernel/board/models/DrumSignals.h"
#include "platform/kernel/board/UnitModels.h"

namespace kernel::board {
namespace {

// Bus address bits 10 to 15 of each register; plain offset = key - 0x28 + 0x1C.
constexpr uint16_t kFirstKey = 0x28, kLastKey = 0x2F;
// Some keys mean different things by direction: kPhLow and kPhHigh take a channel address and its
// value when written, but read as the low and middle words of the output sum.
constexpr uint16_t kRam = 0x28, kStatus = 0x29, kSync = 0x2A, kTrigger = 0x2B, kSm = 0x2C, kPhLow = 0x2D,
                   kPhHigh = 0x2E, kSumHigh = 0x2F;
constexpr uint32_t kBankWords = 0x100000;

// Drops the low ten address bits: 0xA300 gives 0x28 and 0xBF00 gives 0x2F.
uint16_t KeyOf(uint16_t busAddress) { return static_cast<uint16_t>(busAddress >> 10); }
uint16_t KeyOfOffset(uint16_t offset) { return static_cast<uint16_t>(offset - 0x1C + kFirstKey); }

}  // namespace

TqdModel::TqdModel(uint16_t variant) : variant_(static_cast<uint16_t>(variant & 7)) {}

void TqdModel::SetFaults(const Faults& faults)
{
    std::lock_guard lock(mutex_);
    // A revolution that has already passed is settled under the old faults before the new ones
    // apply.
    Turn();
    faults_ = faults;
}

void TqdModel::SetSectorHigh(uint16_t bits8to10)
{
    std::lock_guard lock(mutex_);
    sectorHigh_ = static_cast<uint16_t>(bits8to10 & 7);
}

std::vector<TqdModel::ChannelWrite> TqdModel::ChannelWrites()
{
    std::lock_guard lock(mutex_);
    return channel_;
}

void TqdModel::ClearChannelWrites()
{
    std::lock_guard lock(mutex_);
    channel_.clear();
}

std::vector<uint16_t> TqdModel::TriggerWrites()
{
    std::lock_guard lock(mutex_);
    return triggers_;
}

void TqdModel::ClearTriggerWrites()
{
    std::lock_guard lock(mutex_);
    triggers_.clear();
}

uint16_t TqdModel::StepperFactor()
{
    std::lock_guard lock(mutex_);
    return sm_;
}

uint16_t TqdModel::SyncSector()
{
    std::lock_guard lock(mutex_);
    return sync_;
}

uint32_t TqdModel::CurrentBank()
{
    std::lock_guard lock(mutex_);
    Turn();
    return bank_;
}

std::vector<uint16_t> TqdModel::Fill(uint32_t bank)
{
    std::lock_guard lock(mutex_);
    const auto& words = banks_[bank - 1];
    // After a wrapped fill the count exceeds the bank, so the copy is cut to the bank's size. The
    // bank number must be 1 or 2.
    const size_t n = std::min<size_t>(fillLength_[bank - 1], words.size());
    return std::vector<uint16_t>(words.begin(), words.begin() + static_cast<std::ptrdiff_t>(n));
}

std::vector<uint64_t> TqdModel::Toggles()
{
    std::lock_guard lock(mutex_);
    return toggles_;
}

bool TqdModel::Decodes(uint16_t busAddress) const
{
    const uint16_t key = KeyOf(busAddress);
    return key >= kFirstKey && key <= kLastKey;
}

uint16_t TqdModel::Read(uint16_t busAddress) { return ReadKey(KeyOf(busAddress)); }
void TqdModel::Write(uint16_t busAddress, uint16_t value) { WriteKey(KeyOf(busAddress), value); }
uint16_t TqdModel::ReadOffset(uint16_t offset) { return ReadKey(KeyOfOffset(offset)); }
void TqdModel::WriteOffset(uint16_t offset, uint16_t value) { WriteKey(KeyOfOffset(offset), value); }

// Restarts only the count and the sum; the old words stay in memory until they are overwritten.
void TqdModel::BeginFill(uint32_t bank)
{
    fillLength_[bank - 1] = 0;
    fillSum_[bank - 1] = 0;
}

void TqdModel::Toggle()
{
    bank_ = 3 - bank_;
    BeginFill(bank_);
    irq_ = true;
    toggles_.push_back(NowNanoseconds());
}

// Needs the mutex held. It toggles at most once per call, however many revolutions have passed
// since the last one.
void TqdModel::Turn()
{
    if (!Host())
        return;
    const uint64_t revolution = Host()->Drum().Revolutions();
    if (revolution == revolution_)
        return;
    revolution_ = revolution;
    // With bankStuck set, accepted_ is kept, so the toggle stays due for a later revolution.
    if (!accepted_ || inReset_ || faults_.bankStuck)
        return;
    // The filled bank is output in this revolution; the output before it ends here.
    accepted_ = false;
    // The sums move on one stage: with 500 pending and 700 in the filled bank, outputSum_ becomes
    // 500 and pendingSum_ 700. This must precede Toggle, which changes bank_ and clears the new
    // bank's sum.
    outputSum_ = pendingSum_;
    pendingSum_ = fillSum_[bank_ - 1];
    outputRevolution_ = revolution;
    Toggle();
}

void TqdModel::Trigger(uint16_t code)
{
    triggers_.push_back(code);
    switch (code) {
    case 0:
        if (inReset_) {
            inReset_ = false;
            bank_ = 1;
            BeginFill(1);
            BeginFill(2);
            accepted_ = false;
            // No revolution count reaches this value, so status bit 2 stays clear until the next
            // output.
            outputRevolution_ = UINT64_MAX;
            outputSum_ = pendingSum_ = 0;
        }
        break;
    case 3:
        inReset_ = true;
        accepted_ = false;
        break;
    case 6:
        if (!faults_.bankStuck)
            Toggle();
        break;
    case 9: readIndex_ = 0; break;
    case 5:
    case 10:
    case 12:
    case 13:
        accepted_ = true;
        // InterruptRequested only reads a flag, so this event is what raises the interrupt when
        // nobody touches a register. If an access came first, Turn finds the revolution already
        // handled and does nothing.
        if (UnitHost* host = Host())
            host->ScheduleUnitEvent(host->Drum().NanosecondsToNextSync(), [this] {
                std::lock_guard lock(mutex_);
                Turn();
            });
        break;
    default: break;
    }
}

uint16_t TqdModel::Status()
{
    uint16_t s = static_cast<uint16_t>(variant_ << 13);
    if (inReset_ || faults_.resetIndication)
        s |= 0x0001;
    if (bank_ == 2)
        s |= 0x0002;
    if (outputRevolution_ == revolution_)
        s |= 0x0004;
    if (accepted_)
        s |= 0x0020;
    if (!faults_.notReady)
        s |= 0x1000;
    if (UnitHost* host = Host()) {
        const DrumSignals drum = DrumSignalsNow(host->Drum());
        s |= (drum.sync ? 0x0100 : 0) | (drum.laser ? 0x0200 : 0) | (drum.encoder ? 0x0800 : 0);
    }
    return s;
}

uint16_t TqdModel::ReadKey(uint16_t key)
{
    std::lock_guard lock(mutex_);
    Turn();
    const uint64_t sum = faults_.sumWrong ? outputSum_ ^ 1 : outputSum_;
    switch (key) {
    case kRam: {
        // The index runs on across toggles until code 9 rewinds it. Past the end, or in a bank
        // never written, the word is 0.
        const uint32_t i = readIndex_++;
        const auto& words = banks_[bank_ - 1];
        const uint16_t word = i < words.size() ? words[i] : 0;
        return faults_.stuckWord == static_cast<int64_t>(i) ? static_cast<uint16_t>(word ^ 0x0100) : word;
    }
    case kStatus: return Status();
    case kSync: return sync_;
    case kTrigger: {
        const uint64_t phase = Host() ? Host()->Drum().PhaseMillionths() : 0;
        // Half a revolution is 500000 millionths, giving 128 in the low byte; with sectorHigh_ 2
        // the register reads 0x0280.
        return static_cast<uint16_t>((phase * 256 / 1'000'000) | (sectorHigh_ << 8));
    }
    case kSm: return sm_;
    case kPhLow: return static_cast<uint16_t>(sum);
    case kPhHigh: return static_cast<uint16_t>(sum >> 16);
    case kSumHigh: return static_cast<uint16_t>(sum >> 32);
    default: return 0xFFFF;
    }
}

void TqdModel::WriteKey(uint16_t key, uint16_t value)
{
    std::lock_guard lock(mutex_);
    Turn();
    switch (key) {
    case kRam: {
        // A fill past the bank wraps to its first word.
        auto& words = banks_[bank_ - 1];
        if (words.empty())
            words.resize(kBankWords);
        words[fillLength_[bank_ - 1] % kBankWords] = value;
        // The count runs on past the bank, so word number 0x100000 lands at index 0 while the sum
        // keeps both values.
        ++fillLength_[bank_ - 1];
        fillSum_[bank_ - 1] += value;
        break;
    }
    case kSync: sync_ = static_cast<uint16_t>(value & 0xFF); break;
    case kTrigger: Trigger(value); break;
    case kSm: sm_ = static_cast<uint16_t>(value & 0x1FFF); break;
    case kPhLow: phaseAddress_ = value; break;
    // The latched address stays in force, so repeated values go to the same channel register until
    // kPhLow is written again.
    case kPhHigh: channel_.push_back({phaseAddress_, value, NowNanoseconds()}); break;
    default: break;  // phase byte 2 and the stepper factor's high part are not modelled
    }
}

std::unique_ptr<BusUnit> MakeTqdModel(const BoardConfig& config)
{
    if ((config.units & 0x20u) == 0)
        return nullptr;
    return std::make_unique<TqdModel>(static_cast<uint16_t>(config.Value("TqdVariant", 0)));
}

}  // namespace kernel::board
