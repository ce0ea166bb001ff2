// The files the YKF unit sends to its processor, checked before a byte goes out.
//
// S-record file: lines ended by CR, LF or both; blank lines are skipped. Every other line is
// 'S', a type digit, then an even number of hex digits: the length byte (the count of the bytes
// that follow it), the address and data bytes, and the checksum byte, the ones' complement of the
// low byte of the sum of the length, address and data bytes.
//
// Flash image: h = the index of the first 0xFF among the first 512 bytes (not 0); j = the index
// of the first 0x6A from h on within the first 512 bytes; the payload length field
// L = (24-bit little-endian value at j + 6) · 32 + ((byte at j + 5) >> 3); the payload is the bytes
// from h on, up to L + 1 of them or the end of the file. Stateless.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace velddrv::detail {

// True when every non-blank line is a valid S-record; `line` gets the 1-based number of the first
// bad line.
bool CheckSRecordFile(const uint8_t* data, size_t size, size_t* badLine = nullptr);

struct FlashLayout {
    size_t headerLength = 0;   // h
    size_t markIndex = 0;      // j
    uint64_t payloadField = 0; // L
    size_t payloadSize = 0;    // the bytes sent
};

enum class FlashHeader { Ok, TooSmall, NoHeaderLength, NoMark };

FlashHeader ParseFlashHeader(const uint8_t* data, size_t size, FlashLayout& layout);

// Reverses the bit order of a byte (bit 0 becomes bit 7).
inline uint8_t ReverseBits(uint8_t b)
{
    b = static_cast<uint8_t>((b & 0xF0) >> 4 | (b & 0x0F) << 4);
    b = static_cast<uint8_t>((b & 0xCC) >> 2 | (b & 0x33) << 2);
    return static_cast<uint8_t>((b & 0xAA) >> 1 | (b & 0x55) << 1);
}

}  // namespace velddrv::detail
