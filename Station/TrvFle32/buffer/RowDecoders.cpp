/*
 * Decodes one stored row into a window of pixels, for 8-bit and 16-bit elements alike. Both entry
 * points instantiate the same template, differing only in element type and raw mark. The template
 * checks its arguments, clips the request to the destination, then branches on the first element:
 * fill, plain copy or a walk over packets. The decoders share no state, and pixels written before
 * a shortfall stay in the destination.
 */
#include "Station/TrvFle32/buffer/RowDecoders.h"

#include <algorithm>
#include <cstdint>

namespace {

template <class T, T kRawMark>
int Decode(const T* row, DWORD rowLength, DWORD skip, T* dst, DWORD dstLength, DWORD dstOffset, DWORD count)
{
    if (row == nullptr || dst == nullptr)
        return kRowDecodeError;
    if (count == 0)
        return 0;
    if (rowLength == 0 || dstOffset >= dstLength)
        return kRowDecodeError;
    // Pixels the destination can take from dstOffset on; a shortfall is an error, after
    // writing what fits.
    const DWORD room = dstLength - dstOffset;
    const DWORD want = std::min(count, room);
    T* out = dst + dstOffset;
    const T kind = row[0];
    // Such a row stores no width, so skip is not checked against anything here.
    if (kind == 0) {
        if (rowLength < 2)
            return kRowDecodeError;
        std::fill(out, out + want, row[1]);
        return want == count ? 0 : kRowDecodeError;
    }
    if (kind == kRawMark) {
        // Widened to 64 bits so that a skip of 0xFFFFFFFF cannot wrap round to element 0.
        const uint64_t first = uint64_t{skip} + 1;
        if (first >= rowLength)
            return kRowDecodeError;
        const DWORD available = static_cast<DWORD>(std::min<uint64_t>(rowLength - first, want));
        std::copy(row + first, row + first + available, out);
        return available == count ? 0 : kRowDecodeError;
    }
    DWORD at = 0;          // element of the stored row
    uint64_t pixel = 0;    // first pixel of the current packet
    DWORD written = 0;
    const uint64_t end = uint64_t{skip} + want;
    // With skip 3, count 4 and row {5, 9, 130, 1, 2}, the run covers pixels 0 to 4 and gives two
    // 9s; the raw packet covers 5 and 6 and gives 1, 2. A zero-length packet yields no pixels but
    // still advances at, so the loop ends.
    while (pixel < end && at < rowLength) {
        const T control = row[at++];
        const bool raw = control >= kRawMark;
        const DWORD length = raw ? static_cast<DWORD>(control - kRawMark) : static_cast<DWORD>(control);
        const DWORD payload = raw ? length : 1;
        if (uint64_t{at} + payload > rowLength)
            break;  // the packet runs past the stored row
        const uint64_t next = pixel + length;
        if (next > skip) {
            const uint64_t from = std::max<uint64_t>(pixel, skip);
            const uint64_t to = std::min<uint64_t>(next, end);
            // One copy or fill a packet, not a test a pixel.
            const DWORD n = static_cast<DWORD>(to - from);
            if (raw)
                std::copy(row + at + (from - pixel), row + at + (to - pixel), out + written);
            else
                std::fill(out + written, out + written + n, row[at]);
            written += n;
        }
        pixel = next;
        at += payload;
    }
    // Compared with count rather than want, so a clipped destination also reports the error.
    return written == count ? 0 : kRowDecodeError;
}

}  // namespace

int DecodeRow8(const BYTE* row, DWORD rowLength, DWORD skip, BYTE* dst, DWORD dstLength, DWORD dstOffset, DWORD count)
{
    return Decode<BYTE, 128>(row, rowLength, skip, dst, dstLength, dstOffset, count);
}

int DecodeRow16(const WORD* row, DWORD rowLength, DWORD skip, WORD* dst, DWORD dstLength, DWORD dstOffset,
                DWORD count)
{
    return Decode<WORD, 0x8000>(row, rowLength, skip, dst, dstLength, dstOffset, count);
}
