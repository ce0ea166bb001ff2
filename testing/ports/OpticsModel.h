// OpticsModel: the exposer lens and the scan optic, both driven through the engraving board's
// general outputs (0xAB00) and read through its digital inputs (0x8700), for tests on the port
// simulator. The lens moves one step each time bit 1 rises (the end of its low pulse), forward (away from
// its reference sensor) while bit 2 is 1; the sensor (input bit 0) reads 0 while the lens is at
// position 0 or behind it. The optic moves one half-step on each change of bit 3, forward while
// bit 2 is 1; its end sensor (input bit 3) reads 0 at half-step 0 or behind it. The model keeps
// every lens step with its direction and times. Safe for the threads of one test.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "testing/ports/PortSimulator.h"

namespace testing_support {

class OpticsModel {
public:
    struct LensStep {
        int direction;   // +1 forward, -1 back
        uint64_t low;    // virtual time of the falling write
        uint64_t high;   // and of the rising one
    };

    explicit OpticsModel(PortSimulator& sim);
    ~OpticsModel();
    OpticsModel(const OpticsModel&) = delete;
    OpticsModel& operator=(const OpticsModel&) = delete;

    void SetLens(long steps);
    void SetOptic(long halfSteps);
    long Lens() const;
    long Optic() const;
    std::vector<LensStep> LensSteps() const;
    // Optic half-steps with their directions (+1 / -1) and times.
    std::vector<std::pair<int, uint64_t>> OpticHalfSteps() const;
    void ClearSteps();

private:
    void OnOutputs(WORD value, uint64_t time);

    PortSimulator& sim_;
    mutable std::mutex lock_;
    WORD outputs_ = 0;
    long lens_ = 0;
    long optic_ = 0;
    uint64_t lowTime_ = 0;
    std::vector<LensStep> lensSteps_;
    std::vector<std::pair<int, uint64_t>> opticSteps_;
};

}  // namespace testing_support
