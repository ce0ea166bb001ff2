// ScanElectronicsModel: the scan electronics board for tests on the port simulator. The
// sequence status (0x3F00) shows busy (bit 0) for a set number of reads after each colour read
// (or always), colour select (bit 1), alignment (bit 3) and the stop acknowledge (bit 8), which
// follows the written bit 8 unless the test makes the board deaf. 0x3300 shows ready (bit 1)
// and the xenon lamp (bit 7), switched on by a start pulse (control bit 3 set, then cleared)
// and off by a stop pulse (bit 7). The colour values (0x3B00 red low, green high; 0x3700 blue)
// are scripted functions of each channel's offset and gain register (written at 0x2B00,
// 0x2700, 0x2300 as offset while control bit 2 is set, else as gain), or queued values, which
// come first. Safe for the threads of one test.
#pragma once

#include <array>
#include <deque>
#include <functional>
#include <mutex>
#include <utility>

#include "testing/ports/PortSimulator.h"

namespace testing_support {

class ScanElectronicsModel {
public:
    enum Channel { kRed, kGreen, kBlue };
    // The channel's value for (offset, gain); limited to 0..255.
    using ColourFunction = std::function<int(int offset, int gain)>;

    explicit ScanElectronicsModel(PortSimulator& sim);
    ~ScanElectronicsModel();
    ScanElectronicsModel(const ScanElectronicsModel&) = delete;
    ScanElectronicsModel& operator=(const ScanElectronicsModel&) = delete;

    void SetColour(Channel channel, ColourFunction function);
    // (0x3B00, 0x3700) pairs served before the functions, one pair a sample.
    void QueueSamples(std::vector<std::pair<WORD, WORD>> samples);
    // Busy for `reads` sequence-status reads after each 0x3B00 read; `always` never clears.
    void SetBusy(uint64_t reads, bool always = false);
    // The stop acknowledge never follows the request.
    void SetDeaf(bool deaf);
    void SetReady(bool ready);
    void SetStatusBits(WORD bits);  // bits 1 and 3

    bool XenonOn() const;
    int Offset(Channel channel) const;
    int Gain(Channel channel) const;

private:
    WORD SequenceStatus();
    WORD RedGreen();
    WORD Blue();
    void Register(Channel channel, WORD value);

    PortSimulator& sim_;
    mutable std::mutex lock_;
    std::array<ColourFunction, 3> colours_;
    std::array<int, 3> offsets_{};
    std::array<int, 3> gains_{};
    std::deque<std::pair<WORD, WORD>> samples_;
    WORD currentBlue_ = 0;
    bool servingSample_ = false;
    uint64_t busyReads_ = 0;
    uint64_t busyLeft_ = 0;
    bool alwaysBusy_ = false;
    bool deaf_ = false;
    bool ready_ = true;
    WORD statusBits_ = 0;
    WORD requested_ = 0;
    WORD control_ = 0;
    bool xenon_ = false;
};

}  // namespace testing_support
