/*
 * Keeps what is written to the board's ports and works out the status word anew on each read from
 * that record and the test's settings. A trigger command stores its virtual time and Bank derives
 * the bank from those times, so nothing has to run at the moment a switch falls due.
 */
#include "testing/ports/MemoryBoardModel.h"

namespace testing_support {

MemoryBoardModel::MemoryBoardModel(PortSimulator& sim) : sim_(sim)
{
    sim_.SetReadFunction(0xA700, [this](uint64_t, uint64_t time) { return Status(time); });
    sim_.SetReadFunction(0xAF00, [this](uint64_t, uint64_t) {
        std::lock_guard<std::mutex> guard(lock_);
        return static_cast<WORD>(zeroPulses_ << 8);
    });
    sim_.SetWriteObserver(0xAF00, [this](WORD value, uint64_t time) {
        std::lock_guard<std::mutex> guard(lock_);
        commands_.push_back(value);
        if (value == 5 || value == 10 || value == 12 || value == 13) {
            triggered_ = true;
            triggerTimes_.push_back(time);
        } else if (value == 3) {
            // Only the accepted flags go away; the trigger times stay, so the bank is kept and
            // switches still pending come all the same.
            triggered_ = false;
        }
    });
    sim_.SetWriteObserver(0xA300, [this](WORD value, uint64_t) {
        std::lock_guard<std::mutex> guard(lock_);
        blockWords_.push_back(value);
    });
}

MemoryBoardModel::~MemoryBoardModel()
{
    sim_.SetWriteObserver(0xAF00, nullptr);
    sim_.SetWriteObserver(0xA300, nullptr);
    sim_.SetReadFunction(0xA700, nullptr);
    sim_.SetReadFunction(0xAF00, nullptr);
}

void MemoryBoardModel::SetJumperId(WORD id)
{
    std::lock_guard<std::mutex> guard(lock_);
    jumperId_ = static_cast<WORD>(id & 7);
}

void MemoryBoardModel::SetPllInRange(bool on)
{
    std::lock_guard<std::mutex> guard(lock_);
    pll_ = on;
}

void MemoryBoardModel::SetResetOccurred(bool on)
{
    std::lock_guard<std::mutex> guard(lock_);
    reset_ = on;
}

void MemoryBoardModel::SetBankSwitch(bool switches, uint64_t delayNanoseconds)
{
    std::lock_guard<std::mutex> guard(lock_);
    switches_ = switches;
    // Bank applies the delay to the stored triggers too, so a change here can alter the bank for
    // triggers already given.
    switchDelay_ = delayNanoseconds;
}

void MemoryBoardModel::SetAcceptedFlags(WORD flags)
{
    std::lock_guard<std::mutex> guard(lock_);
    acceptedFlags_ = static_cast<WORD>(flags & 0xE0);
}

void MemoryBoardModel::SetActivity(WORD flags, uint64_t reads)
{
    std::lock_guard<std::mutex> guard(lock_);
    activity_ = static_cast<WORD>(flags & 0xFC);
    activityReads_ = reads;
}

void MemoryBoardModel::SetZeroPulses(WORD count)
{
    std::lock_guard<std::mutex> guard(lock_);
    zeroPulses_ = static_cast<WORD>(count & 7);
}

std::vector<WORD> MemoryBoardModel::Commands() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return commands_;
}

std::vector<WORD> MemoryBoardModel::BlockWords() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return blockWords_;
}

// The bank is the parity of the triggers whose delay has run out. With a delay of 100000, triggers
// at 1000 and 50000 give bank 1 from 101000 and bank 0 again from 150000. It takes no lock itself
// because Status calls it with lock_ held, and a thread cannot lock a std::mutex twice.
WORD MemoryBoardModel::Bank(uint64_t time) const
{
    if (!switches_)
        return 0;
    WORD bank = 0;
    for (uint64_t trigger : triggerTimes_)
        if (time >= trigger + switchDelay_)
            bank ^= 1;
    return bank;
}

WORD MemoryBoardModel::Status(uint64_t time)
{
    std::lock_guard<std::mutex> guard(lock_);
    WORD status = static_cast<WORD>(jumperId_ << 13);
    if (reset_)
        status |= 1;
    status = static_cast<WORD>(status | (Bank(time) << 1));
    if (triggered_)
        status |= acceptedFlags_;
    // Each status read uses up one showing, so reading the status changes the model; activity bits
    // 5 to 7 merge with the accepted flags.
    if (activityReads_ > 0) {
        status |= activity_;
        --activityReads_;
    }
    if (pll_)
        status |= 1u << 12;
    return status;
}

}  // namespace testing_support
