#include "Driver/VELDDrv/detail/RunLengthCoder.h"

#include <algorithm>
#include <bit>

namespace velddrv {
namespace {

constexpr uint32_t kLongestRun = 127;

}  // namespace

bool CodeRow(const uint16_t* words, size_t count, std::vector<uint8_t>& out)
{
    out.clear();
    if (count == 0)
        return false;
    bool current = (words[0] & 0x8000) != 0;
    uint32_t run = 0;
    auto emit = [&](bool set, uint32_t length) {
        out.push_back(static_cast<uint8_t>(set ? 0x80 | length : length));
    };
    // Runs are taken a word at a time: the leading set (or clear) bits of what is left of it.
    for (size_t k = 0; k < count; ++k) {
        uint16_t v = words[k];
        uint32_t left = 16;
        while (left != 0) {
            const bool set = (v & 0x8000) != 0;
            const uint32_t n = std::min<uint32_t>(
                left, static_cast<uint32_t>(set ? std::countl_one(v) : std::countl_zero(v)));
            if (set != current) {
                if (run != 0)
                    emit(current, run);
                run = 0;
                current = set;
            }
            run += n;
            while (run >= kLongestRun) {
                emit(current, kLongestRun);
                run -= kLongestRun;
            }
            v = static_cast<uint16_t>(n >= 16 ? 0 : v << n);
            left -= n;
        }
    }
    if (run != 0)
        emit(current, run);
    if (out.size() % 2 != 0)
        out.push_back(0x00);
    return out.size() < count * 2;
}

}  // namespace velddrv
