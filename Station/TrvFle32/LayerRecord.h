// CLayerRecord: the 2022-byte parameter record that a layer file (.LYR) fills and reads through
// a pointer, kept as its bytes with typed accessors. Numbers are little-endian; the two texts
// are UTF-8, NUL-terminated in their fields. Where two KGV numbers are given, the first is the
// engraver reading and the second the plotter reading (machine group 1):
//
//   0 uint32 rows (KGV 2)           4 uint32 pixels per row (KGV 3)   8 double drop, mm (KGV 9)
//   16 double rows per mm (KGV 5)   24 double pixels per mm (KGV 6)
//   32 uint8 parameters valid (KGV 30 / 49), written back as 16 bits over 32 and 33
//   40, 48 double 16, 17 / 34, 35   56 double 18 / (36)      64, 72 double 20, 21 / 37, 38
//   80 uint32 19 / -                84 uint32 31 / 50        88 double 79 / time input
//   96 double - / 80                104 double 23 / 39       112 double - / 40
//   120 double 22 / 41              128, 136 double - / 43, 44
//   144, 152, 160 double 25, 26, 27 / 46, 47, 45             168 double 28 / -
//   176 uint16 24 / -               178 uint16 - / 42        180, 182 uint16 KGV 71, 72
//   184, 192 double KGV 73, 74      200 double KGV 11        208 char[22] KGV 76
//   230 256 x uint16 raster graph points                     742 256 bytes not used
//   998 char[1024] KGV 92
//
// A plain value; one thread at a time.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "Station/TrvFle32/TrvFle32Types.h"

class TRVFLE32_LOCAL CLayerRecord {
public:
    static constexpr size_t kSize = 2022;
    static constexpr size_t kValidAt = 32;
    static constexpr size_t kText76At = 208, kText76Bytes = 22;
    static constexpr size_t kGraphAt = 230;
    static constexpr size_t kText92At = 998, kText92Bytes = 1024;

    // The initial record: all zero but the valid flag 1, KGV 71 = 1 and KGV 72 = 127.
    CLayerRecord();

    BYTE* Bytes() { return m_Bytes; }
    const BYTE* Bytes() const { return m_Bytes; }

    DWORD U32(size_t offset) const;
    WORD U16(size_t offset) const;
    double F64(size_t offset) const;
    BYTE U8(size_t offset) const { return m_Bytes[offset]; }
    void SetU32(size_t offset, DWORD value);
    void SetU16(size_t offset, WORD value);
    void SetF64(size_t offset, double value);

    // The text of a field up to its NUL (at most size - 1 bytes, not splitting a character).
    std::string Text(size_t offset, size_t size) const;
    // The text into a field, cut to size - 1 bytes without splitting a character, NUL-filled.
    void SetText(size_t offset, size_t size, std::string_view utf8);

private:
    BYTE m_Bytes[kSize];
};

static_assert(sizeof(CLayerRecord) == CLayerRecord::kSize, "the layer record is a peer layout");
