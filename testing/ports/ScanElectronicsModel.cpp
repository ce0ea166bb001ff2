/*
 * Plays a scanner board on top of PortSimulator: the constructor hooks read functions and write
 * observers onto the board's addresses, and the destructor unhooks them. Writes update the lamp,
 * control, offset, gain and stop-request state, and reads compute their answer from that state and
 * from what the test has set. A read of 0x3B00 drives the cycle, since it picks the sample for the
 * following 0x3700 read and restarts the busy count. One mutex guards the shared state.
 */
#include "testing/ports/ScanElectronicsModel.h"

#include <algorithm>

namespace testing_support {

// The hooks capture this and sim_ is a reference, so the simulator must outlive the model.
ScanElectronicsModel::ScanElectronicsModel(PortSimulator& sim) : sim_(sim)
{
    sim_.SetReadFunction(0x3F00, [this](uint64_t, uint64_t) { return SequenceStatus(); });
    sim_.SetReadFunction(0x3B00, [this](uint64_t, uint64_t) { return RedGreen(); });
    sim_.SetReadFunction(0x3700, [this](uint64_t, uint64_t) { return Blue(); });
    sim_.SetReadFunction(0x3300, [this](uint64_t, uint64_t) {
        std::lock_guard<std::mutex> guard(lock_);
        return static_cast<WORD>((ready_ ? 0x02 : 0) | (xenon_ ? 0x80 : 0));
    });
    sim_.SetWriteObserver(0x3F00, [this](WORD value, uint64_t) {
        std::lock_guard<std::mutex> guard(lock_);
        requested_ = static_cast<WORD>(value & 0x100);
    });
    sim_.SetWriteObserver(0x2F00, [this](WORD value, uint64_t) {
        std::lock_guard<std::mutex> guard(lock_);
        // Pulses end when their bit is cleared again.
        if ((control_ & 0x08) != 0 && (value & 0x08) == 0)
            xenon_ = true;
        // Tested after the start pulse, so a write that clears both bits at once leaves the lamp
        // off. Writing 0x08 and then 0 turns it on.
        if ((control_ & 0x80) != 0 && (value & 0x80) == 0)
            xenon_ = false;
        control_ = value;
    });
    sim_.SetWriteObserver(0x2B00, [this](WORD value, uint64_t) { Register(kRed, value); });
    sim_.SetWriteObserver(0x2700, [this](WORD value, uint64_t) { Register(kGreen, value); });
    sim_.SetWriteObserver(0x2300, [this](WORD value, uint64_t) { Register(kBlue, value); });
}

ScanElectronicsModel::~ScanElectronicsModel()
{
    for (WORD address : {0x3F00, 0x2F00, 0x2B00, 0x2700, 0x2300})
        sim_.SetWriteObserver(address, nullptr);
    for (WORD address : {0x3F00, 0x3B00, 0x3700, 0x3300})
        sim_.SetReadFunction(address, nullptr);
}

void ScanElectronicsModel::Register(Channel channel, WORD value)
{
    std::lock_guard<std::mutex> guard(lock_);
    // The target depends on the last control word, so 0x2F00 must be written first: with 0x04
    // there, 0x123 to 0x2B00 sets red's offset to 0x23 and leaves its gain alone.
    if ((control_ & 0x04) != 0)
        offsets_[channel] = value & 0xFF;
    else
        gains_[channel] = value & 0xFF;
}

void ScanElectronicsModel::SetColour(Channel channel, ColourFunction function)
{
    std::lock_guard<std::mutex> guard(lock_);
    colours_[channel] = std::move(function);
}

void ScanElectronicsModel::QueueSamples(std::vector<std::pair<WORD, WORD>> samples)
{
    std::lock_guard<std::mutex> guard(lock_);
    samples_.insert(samples_.end(), samples.begin(), samples.end());
}

void ScanElectronicsModel::SetBusy(uint64_t reads, bool always)
{
    std::lock_guard<std::mutex> guard(lock_);
    // Takes effect at the next 0x3B00 read; a count already running goes on.
    busyReads_ = reads;
    alwaysBusy_ = always;
}

void ScanElectronicsModel::SetDeaf(bool deaf)
{
    std::lock_guard<std::mutex> guard(lock_);
    deaf_ = deaf;
}

void ScanElectronicsModel::SetReady(bool ready)
{
    std::lock_guard<std::mutex> guard(lock_);
    ready_ = ready;
}

void ScanElectronicsModel::SetStatusBits(WORD bits)
{
    std::lock_guard<std::mutex> guard(lock_);
    statusBits_ = static_cast<WORD>(bits & 0x0A);
}

bool ScanElectronicsModel::XenonOn() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return xenon_;
}

int ScanElectronicsModel::Offset(Channel channel) const
{
    std::lock_guard<std::mutex> guard(lock_);
    return offsets_[channel];
}

int ScanElectronicsModel::Gain(Channel channel) const
{
    std::lock_guard<std::mutex> guard(lock_);
    return gains_[channel];
}

WORD ScanElectronicsModel::SequenceStatus()
{
    std::lock_guard<std::mutex> guard(lock_);
    WORD status = statusBits_;
    if (alwaysBusy_ || busyLeft_ > 0) {
        status |= 1;
        if (busyLeft_ > 0)
            --busyLeft_;
    }
    if (!deaf_)
        status |= requested_;
    return status;
}

WORD ScanElectronicsModel::RedGreen()
{
    std::lock_guard<std::mutex> guard(lock_);
    // After SetBusy(2), the next two status reads show bit 0 and the third does not.
    busyLeft_ = busyReads_;
    if (!samples_.empty()) {
        const auto sample = samples_.front();
        samples_.pop_front();
        currentBlue_ = sample.second;
        servingSample_ = true;
        return sample.first;
    }
    servingSample_ = false;
    auto value = [this](Channel c) {
        // The function runs with lock_ held, so it must not call back into the model, whose mutex
        // is not recursive.
        return colours_[c] ? std::clamp(colours_[c](offsets_[c], gains_[c]), 0, 255) : 0;
    };
    // Red 0x12 and green 0x34 give 0x3412.
    return static_cast<WORD>(value(kRed) | (value(kGreen) << 8));
}

WORD ScanElectronicsModel::Blue()
{
    std::lock_guard<std::mutex> guard(lock_);
    // Repeated reads return the same queued blue until the next 0x3B00 read.
    if (servingSample_)
        return currentBlue_;
    return static_cast<WORD>(colours_[kBlue] ? std::clamp(colours_[kBlue](offsets_[kBlue], gains_[kBlue]), 0, 255) : 0);
}

}  // namespace testing_support
