// The machine's drum as every unit model sees it: revolutions per minute (0 stands still), one
// synchronisation impulse per revolution and the encoder and laser pulse trains, all computed
// from the project clock and locked to the revolution. Safe from any thread.
#pragma once

#include <atomic>
#include <cstdint>

namespace kernel::board {

class DrumModel {
public:
    DrumModel(uint32_t rpm = 500, uint32_t encoderPulses = 5000, uint32_t laserPulses = 20000);

    uint32_t Rpm() const { return rpm_; }
    // Changes the speed; the angle reached so far is kept.
    void SetRpm(uint32_t rpm);
    uint32_t EncoderPulsesPerRevolution() const { return encoderPulses_; }
    uint32_t LaserPulsesPerRevolution() const { return laserPulses_; }

    // Revolution count and the position inside the current one, in millionths of a revolution.
    uint64_t Revolutions() const;
    uint32_t PhaseMillionths() const;
    // Pulses since the model was made (edges of the trains: two per pulse).
    uint64_t EncoderPulses() const;
    uint64_t LaserPulses() const;
    // Project-clock nanoseconds until the next synchronisation impulse (0 when standing still).
    uint64_t NanosecondsToNextSync() const;

private:
    // Angle in millionths of a revolution at the project time `ns`.
    uint64_t AngleAt(uint64_t ns) const;
    std::atomic<uint32_t> rpm_;
    uint32_t encoderPulses_;
    uint32_t laserPulses_;
    std::atomic<uint64_t> baseTime_;
    std::atomic<uint64_t> baseAngle_{0};
};

}  // namespace kernel::board
