/*
 * Turns the port writes that drive the head into a signed position and a step count, and builds
 * the sensor and status words from that state when they are read. The write observers change only
 * atomics; lock_ guards the input positions and the two bit functions. The hooks hold `this`, so
 * the simulator must outlive the model, and the destructor must take off the same set of hooks
 * that the constructor put on for the board.
 */
#include "testing/ports/HeadModel.h"

namespace testing_support {

namespace {

constexpr WORD kStepStrobe = 0xA700;
constexpr WORD kEngravingControl = 0x8700;
constexpr WORD kEngravingStatus = 0x8300;
constexpr WORD kScannerStep = 0x5700;
constexpr WORD kScannerDirection = 0x5F00;
constexpr WORD kSensors = 0x5300;
// Indexed by the value of Input, so the two must keep the same order; even indices are the left
// inputs, which SensorWord relies on.
constexpr int kInputBits[] = {11, 12, 1, 2};
constexpr int kLightBarrierBit = 13;
constexpr int kInkBit = 4;

}  // namespace

HeadModel::HeadModel(PortSimulator& sim, Board board) : sim_(sim), board_(board)
{
    if (board_ == Board::kEngraving) {
        sim_.SetWriteObserver(kStepStrobe, [this](WORD, uint64_t) { OnStep(); });
        sim_.SetWriteObserver(kEngravingControl, [this](WORD value, uint64_t) { forward_.store((value >> 9) & 1); });
    } else {
        sim_.SetWriteObserver(kScannerStep, [this](WORD value, uint64_t) {
            // No edge is looked for: writes of 1, 0, 1 make two steps, and so do two writes of 1
            // in a row.
            if (value & 1)
                OnStep();
        });
        sim_.SetWriteObserver(kScannerDirection, [this](WORD value, uint64_t) { forward_.store(value & 1); });
    }
    sim_.SetReadFunction(kSensors, [this](uint64_t, uint64_t) { return SensorWord(); });
    sim_.SetReadFunction(kEngravingStatus, [this](uint64_t reads, uint64_t time) {
        // Both bit functions run with lock_ held, so they must not call the model's setters that
        // take it; a function that is not set leaves its bit at 0.
        std::lock_guard<std::mutex> guard(lock_);
        WORD status = 0;
        if (encoder_ && encoder_(reads, time))
            status |= 1u << 7;
        if (pll_ && pll_(reads, time))
            status |= 1u << 6;
        return status;
    });
}

HeadModel::~HeadModel()
{
    if (board_ == Board::kEngraving) {
        sim_.SetWriteObserver(kStepStrobe, nullptr);
        sim_.SetWriteObserver(kEngravingControl, nullptr);
    } else {
        sim_.SetWriteObserver(kScannerStep, nullptr);
        sim_.SetWriteObserver(kScannerDirection, nullptr);
    }
    sim_.SetReadFunction(kSensors, nullptr);
    sim_.SetReadFunction(kEngravingStatus, nullptr);
}

void HeadModel::SetInputAt(Input input, std::optional<int64_t> position)
{
    std::lock_guard<std::mutex> guard(lock_);
    inputs_[static_cast<int>(input)] = position;
}

void HeadModel::SetEncoder(BitFunction encoder)
{
    std::lock_guard<std::mutex> guard(lock_);
    encoder_ = std::move(encoder);
}

void HeadModel::SetPll(BitFunction pll)
{
    std::lock_guard<std::mutex> guard(lock_);
    pll_ = std::move(pll);
}

void HeadModel::OnStep()
{
    // The direction is the one last written, so it has to be written before the strobe; until the
    // first such write the steps count down.
    position_.fetch_add(forward_.load() ? 1 : -1);
    steps_.fetch_add(1);
}

WORD HeadModel::SensorWord() const
{
    std::lock_guard<std::mutex> guard(lock_);
    // Inputs inactive (1), the light barrier clear and enough ink (bits 13 and 4 at 0).
    WORD word = static_cast<WORD>(0xFFFF & ~(1u << kLightBarrierBit) & ~(1u << kInkBit));
    const int64_t position = position_.load();
    for (int i = 0; i < 4; ++i) {
        if (!inputs_[i])
            continue;
        const bool left = i == 0 || i == 2;
        // With only the left sensor set, at 0, position 0 clears bit 11 and turns 0xDFEF into
        // 0xD7EF; position 1 leaves the word as it is.
        const bool active = left ? position <= *inputs_[i] : position >= *inputs_[i];
        if (active)
            word = static_cast<WORD>(word & ~(1u << kInputBits[i]));
    }
    if (barrierInterrupted_.load())
        word = static_cast<WORD>(word | (1u << kLightBarrierBit));
    return word;
}

}  // namespace testing_support
