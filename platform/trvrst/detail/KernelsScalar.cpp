/*
 * Screens pixels one at a time, both as the complete scalar path and as the finish of the vector
 * paths.
 */
#include "platform/trvrst/detail/Kernels.h"

namespace trvrst::detail {

uint32_t PackedTail(const uint8_t* grey, const uint8_t* tileRow, uint32_t q, uint32_t phase, size_t count,
                    uint8_t* out)
{
    uint32_t set = 0;
    uint8_t byte = 0;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t bit = grey[i] > tileRow[phase] ? 1 : 0;
        set += bit;
        byte = static_cast<uint8_t>(byte | bit << (7 - i % 8));
        if (i % 8 == 7) {
            out[i / 8] = byte;
            byte = 0;
        }
        // The wrap tests for equality, so the caller's phase must start below q.
        if (++phase == q)
            phase = 0;
    }
    // With 10 pixels, the last two land in bits 7 and 6 of out[1]. A count of 0 writes nothing.
    if (count % 8 != 0)
        out[count / 8] = byte;
    return set;
}

uint32_t BytesTail(const uint8_t* grey, const uint8_t* tileRow, uint32_t q, uint32_t phase, size_t count,
                   uint8_t* out)
{
    uint32_t set = 0;
    for (size_t i = 0; i < count; ++i) {
        const bool on = grey[i] > tileRow[phase];
        set += on ? 1 : 0;
        out[i] = on ? 255 : 0;
        if (++phase == q)
            phase = 0;
    }
    return set;
}

KernelSet ScalarKernels()
{
    return KernelSet{PackedTail, BytesTail};
}

}  // namespace trvrst::detail
