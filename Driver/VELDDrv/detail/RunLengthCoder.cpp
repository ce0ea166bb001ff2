#include "Driver/VELDDrv/detail/RunLengthCoder.h"

#include <algorithm>
#include <bit>
#include <cstring>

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
    uint64_t run = 0;
    auto emit = [&](bool set, uint32_t length) {
        out.push_back(static_cast<uint8_t>(set ? 0x80 | length : length));
    };
    // Emits the whole 127-bit runs of what has been counted and keeps the rest.
    auto cut = [&] {
        if (run >= kLongestRun) {
            out.insert(out.end(), run / kLongestRun, static_cast<uint8_t>(current ? 0x80 | kLongestRun : kLongestRun));
            run %= kLongestRun;
        }
    };
    size_t k = 0;
    while (k < count) {
        // A stretch of whole words that continue the current run: counted sixteen words at a
        // time, then four, then one.
        const uint16_t same = current ? 0xFFFF : 0x0000;
        if (words[k] == same) {
            const uint64_t same4 = current ? ~uint64_t{0} : 0;
            size_t j = k + 1;
            while (j + 16 <= count) {
                uint64_t block[4];
                std::memcpy(block, words + j, sizeof block);
                if (((block[0] ^ same4) | (block[1] ^ same4) | (block[2] ^ same4) | (block[3] ^ same4)) != 0)
                    break;
                j += 16;
            }
            while (j + 4 <= count) {
                uint64_t four;
                std::memcpy(&four, words + j, sizeof four);
                if (four != same4)
                    break;
                j += 4;
            }
            while (j < count && words[j] == same)
                ++j;
            run += 16 * static_cast<uint64_t>(j - k);
            cut();
            k = j;
            continue;
        }
        // Otherwise the word's runs, each the leading set (or clear) bits of what is left of it.
        uint16_t v = words[k++];
        uint32_t left = 16;
        while (left != 0) {
            const bool set = (v & 0x8000) != 0;
            const uint32_t n = std::min<uint32_t>(
                left, static_cast<uint32_t>(set ? std::countl_one(v) : std::countl_zero(v)));
            if (set != current) {
                if (run != 0)
                    emit(current, static_cast<uint32_t>(run));
                run = 0;
                current = set;
            }
            run += n;
            cut();
            v = static_cast<uint16_t>(n >= 16 ? 0 : v << n);
            left -= n;
        }
    }
    if (run != 0)
        emit(current, static_cast<uint32_t>(run));
    if (out.size() % 2 != 0)
        out.push_back(0x00);
    return out.size() < count * 2;
}

}  // namespace velddrv
