// The row kernels of the screen: thresholds against grey pixels, in three paths that give the
// same bits. A kernel screens `count` pixels whose thresholds are tileRow[phase], tileRow[phase
// + 1], ... wrapping at q; tileRow holds at least q + 31 valid bytes (the row repeated), so that
// a vector load at any phase below q stays inside it. It returns the set pixels.
//   Packed: PX bits (pixel i is bit 7 - i mod 8 of byte i / 8), the last byte padded with 0;
//           count is a multiple of 8 except in a row's last call.
//   Bytes:  255 set, 0 unset.
// This header is also compiled with -mavx2: it declares only plain functions.
#pragma once

#include <cstddef>
#include <cstdint>

namespace trvrst::detail {

using KernelFn = uint32_t (*)(const uint8_t* grey, const uint8_t* tileRow, uint32_t q, uint32_t phase,
                              size_t count, uint8_t* out);

struct KernelSet {
    KernelFn packed;
    KernelFn bytes;
};

KernelSet ScalarKernels();
KernelSet Sse2Kernels();
KernelSet Avx2Kernels();

// The kernels of the path in force.
const KernelSet& ActiveKernels();

// The path's own scalar tails, shared by the vector paths for the pixels past their last
// vector: as the scalar kernels.
uint32_t PackedTail(const uint8_t* grey, const uint8_t* tileRow, uint32_t q, uint32_t phase, size_t count,
                    uint8_t* out);
uint32_t BytesTail(const uint8_t* grey, const uint8_t* tileRow, uint32_t q, uint32_t phase, size_t count,
                   uint8_t* out);

}  // namespace trvrst::detail
