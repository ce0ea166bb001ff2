/*
 * Validates two kinds of input buffer in place, without changing them. The text check splits the
 * buffer into lines and stops at the first malformed record; the image check finds two marker
 * bytes and works out how many bytes there are to send. No state is kept between calls, so results
 * go out through the return value and the caller's parameters.
 */
#include "Driver/VELDDrv/detail/LinkFiles.h"

namespace velddrv::detail {
namespace {

int Hex(uint8_t c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

bool ValidRecord(const uint8_t* p, size_t n)
{
    if (n < 4 || p[0] != 'S' || p[1] < '0' || p[1] > '9' || (n - 2) % 2 != 0)
        return false;
    const size_t bytes = (n - 2) / 2;
    unsigned sum = 0;
    int length = -1;
    int last = 0;
    for (size_t i = 0; i < bytes; ++i) {
        const int hi = Hex(p[2 + 2 * i]);
        const int lo = Hex(p[3 + 2 * i]);
        if (hi < 0 || lo < 0)
            return false;
        const int b = hi * 16 + lo;
        if (i == 0)
            length = b;
        if (i + 1 < bytes)
            sum += static_cast<unsigned>(b);
        else
            last = b;
    }
    // The length byte counts only what follows it, and the sum leaves out the final byte.
    // S9030000FC has four bytes: the length 3 equals 4 - 1, and ~(3 + 0 + 0) & 0xFF gives 0xFC.
    return bytes >= 2 && static_cast<size_t>(length) == bytes - 1 && last == static_cast<int>(~sum & 0xFF);
}

}  // namespace

bool CheckSRecordFile(const uint8_t* data, size_t size, size_t* badLine)
{
    size_t start = 0;
    size_t number = 0;
    // Running on to i == size lets the end of the buffer close a last line that has no line end.
    for (size_t i = 0; i <= size; ++i) {
        if (i < size && data[i] != '\r' && data[i] != '\n')
            continue;
        // The LF of a CR LF pair only moves the start, so the pair counts as one line in the
        // number reported.
        if (i < size && data[i] == '\n' && i > 0 && data[i - 1] == '\r') {
            start = i + 1;
            continue;
        }
        ++number;
        if (i > start && !ValidRecord(data + start, i - start)) {
            if (badLine)
                *badLine = number;
            return false;
        }
        start = i + 1;
    }
    return true;
}

FlashHeader ParseFlashHeader(const uint8_t* data, size_t size, FlashLayout& layout)
{
    if (size < 512)
        return FlashHeader::TooSmall;
    size_t h = 0;
    while (h < 512 && data[h] != 0xFF)
        ++h;
    if (h == 512 || h == 0)
        return FlashHeader::NoHeaderLength;
    size_t j = h;
    while (j < 512 && data[j] != 0x6A)
        ++j;
    if (j == 512)
        return FlashHeader::NoMark;
    layout.headerLength = h;
    layout.markIndex = j;
    // The field sits in the first 512 bytes plus 9; the file is at least 512 bytes, so read what
    // is there and take a missing byte as 0.
    auto at = [&](size_t k) -> uint64_t { return k < size ? data[k] : 0; };
    // With 2 in the 24-bit value and 0x18 in the byte before it, the field is 2 * 32 + 3 = 67, so
    // up to 68 bytes are sent.
    layout.payloadField = (at(j + 6) | at(j + 7) << 8 | at(j + 8) << 16) * 32 + (at(j + 5) >> 3);
    const uint64_t wanted = layout.payloadField + 1;
    const size_t available = size - h;
    layout.payloadSize = wanted < available ? static_cast<size_t>(wanted) : available;
    return FlashHeader::Ok;
}

}  // namespace velddrv::detail
