/*
 * Converts a raster dot between its file bytes and a CRasterDot: a fixed header with little-endian
 * kind, width, height and ruling, followed by one byte per cell. ReadRasterDot only fetches a
 * bounded number of bytes and leaves every check of the content to ParseRasterDot, so files and
 * memory blocks obey the same rules. Both clear the result first, so a refused dot comes back
 * empty rather than half filled. WriteRasterDot builds the same layout in memory.
 */
#include "platform/trvrst/RasterDotFile.h"

#include <cstring>

#include "platform/win32/ByteOrder.h"
#include "platform/win32/File.h"
#include "platform/win32/Handle.h"

namespace trvrst {

namespace {

RasterDotResult Refuse(RasterDotStatus status, std::string reason)
{
    return RasterDotResult{status, std::move(reason)};
}

}  // namespace

RasterDotResult ParseRasterDot(const BYTE* bytes, size_t size, CRasterDot& dot)
{
    dot = CRasterDot{};
    // Must come before the header reads, and also keeps the subtraction of the header size further
    // down from wrapping around.
    if (bytes == nullptr || size < kRasterDotHeaderSize)
        return Refuse(RasterDotStatus::Malformed, "shorter than its header");
    const WORD kind = win32::ReadLittleEndian<WORD>(bytes);
    const WORD width = win32::ReadLittleEndian<WORD>(bytes + 4);
    const WORD height = win32::ReadLittleEndian<WORD>(bytes + 6);
    if (kind != kRasterDotKind)
        return Refuse(RasterDotStatus::Malformed, "kind " + std::to_string(kind));
    if (width == 0 || width > kRasterDotMaxSide || height == 0 || height > kRasterDotMaxSide)
        return Refuse(RasterDotStatus::Malformed,
                      "size " + std::to_string(width) + " x " + std::to_string(height));
    const size_t cells = size_t{width} * height;
    // Only too few cells are refused; bytes after the last cell are ignored. A 4 x 3 dot needs 12
    // bytes after the header, and a 13th does no harm.
    if (size - kRasterDotHeaderSize < cells)
        return Refuse(RasterDotStatus::Malformed, "shorter than its cells");
    dot.width = width;
    dot.height = height;
    dot.ruling = win32::ReadLittleEndian<double>(bytes + 16);
    dot.cells.assign(bytes + kRasterDotHeaderSize, bytes + kRasterDotHeaderSize + cells);
    return {};
}

RasterDotResult ReadRasterDot(const char* path, CRasterDot& dot)
{
    dot = CRasterDot{};
    if (path == nullptr || *path == '\0')
        return Refuse(RasterDotStatus::Missing, "no path");
    HANDLE file = CreateFile(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                             nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return Refuse(RasterDotStatus::Missing, "cannot be opened");
    // Header first, then at most the largest cell matrix: a longer file is read no further.
    constexpr size_t kMost = kRasterDotHeaderSize + size_t{kRasterDotMaxSide} * kRasterDotMaxSide;
    std::vector<BYTE> bytes(kRasterDotHeaderSize);
    DWORD got = 0;
    BOOL ok = ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr);
    if (ok && got == kRasterDotHeaderSize) {
        // These sides are not yet checked and serve only to size the read; kMost caps the buffer
        // whatever they claim. A zero side gives no cells, and parsing then refuses the header.
        const size_t cells = size_t{win32::ReadLittleEndian<WORD>(bytes.data() + 4)} *
                             win32::ReadLittleEndian<WORD>(bytes.data() + 6);
        const size_t want = std::min(kMost, kRasterDotHeaderSize + cells);
        bytes.resize(want);
        size_t have = kRasterDotHeaderSize;
        // ReadFile may deliver less than asked, so it is repeated until all is there; success with
        // 0 bytes means the end of the file.
        while (ok && have < want) {
            got = 0;
            ok = ReadFile(file, bytes.data() + have, static_cast<DWORD>(want - have), &got, nullptr);
            if (got == 0)
                break;
            have += got;
        }
        // Cut to what really arrived, so that a truncated file fails the cell check instead of
        // passing with zeros as cells.
        bytes.resize(have);
    } else {
        bytes.resize(ok ? got : 0);
    }
    CloseHandle(file);
    // A failed read counts as Missing, whereas a file that is merely too short reaches the parser
    // and becomes Malformed.
    if (!ok)
        return Refuse(RasterDotStatus::Missing, "cannot be read");
    return ParseRasterDot(bytes.data(), bytes.size(), dot);
}

std::vector<BYTE> WriteRasterDot(const CRasterDot& dot)
{
    // Zero-filled because bytes 2 to 3 and 8 to 15 of the header are not written below. The length
    // follows the cells, not the sides: with fewer than width x height cells, ParseRasterDot
    // refuses the result.
    std::vector<BYTE> bytes(kRasterDotHeaderSize + dot.cells.size(), 0);
    win32::WriteLittleEndian<WORD>(bytes.data(), kRasterDotKind);
    win32::WriteLittleEndian<WORD>(bytes.data() + 4, dot.width);
    win32::WriteLittleEndian<WORD>(bytes.data() + 6, dot.height);
    win32::WriteLittleEndian<double>(bytes.data() + 16, dot.ruling);
    if (!dot.cells.empty())
        std::memcpy(bytes.data() + kRasterDotHeaderSize, dot.cells.data(), dot.cells.size());
    return bytes;
}

}  // namespace trvrst
