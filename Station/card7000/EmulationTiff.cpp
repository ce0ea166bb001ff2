// The emulation TIFF writer of the engraving board (libtiff).
#include "Station/card7000/EmulationTiff.h"

#include <tiffio.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>

#include "Station/trverr32/Trverr32.h"
#include "Station/card7000/detail/Setup.h"
#include "platform/ports/RunLength.h"
#include "platform/win32/Format.h"
#include "platform/win32/Path.h"

namespace {

constexpr BYTE kSet = 0;
constexpr BYTE kUnset = 255;

// Eight line pixels of one row byte, most significant bit first: 0 for a set bit, 255 else,
// as they lie in memory.
const std::array<uint64_t, 256> kLinePixels = [] {
    std::array<uint64_t, 256> table{};
    for (int b = 0; b < 256; ++b) {
        BYTE pixels[8];
        // An entry is filled byte by byte and copied whole, so the pixel order does not depend on
        // the processor's byte order: b = 0x80 gives one 0 followed by seven 255.
        for (int i = 0; i < 8; ++i)
            pixels[i] = (b & (0x80 >> i)) ? kSet : kUnset;
        std::memcpy(&table[static_cast<size_t>(b)], pixels, 8);
    }
    return table;
}();

void OpenFailed()
{
    std::fputs("Could not open output.tif for writing\n", stdout);
    std::fflush(stdout);
}

}  // namespace

CEmulationTiff::~CEmulationTiff()
{
    Close(0);
}

void CEmulationTiff::Open(int rows, int pixelsPerCopy, int copies, double resX, double resY)
{
    // The previous file must be completed while m_row, m_rows and m_line still describe it; the
    // lines below overwrite them.
    Close(0);
    // The number advances before the checks, so an Open that fails still uses one up and leaves a
    // gap in the file names.
    ++m_number;
    m_row = 0;
    const int64_t width = static_cast<int64_t>(pixelsPerCopy) * copies;
    // The 64-bit product cannot overflow for two int factors. The negated comparisons also turn
    // away NaN, which a plain resX <= 0 would let through.
    if (rows <= 0 || pixelsPerCopy <= 0 || copies <= 0 || width > std::numeric_limits<int32_t>::max() ||
        !(resX > 0) || !(resY > 0) || !std::isfinite(resX) || !std::isfinite(resY)) {
        OpenFailed();
        return;
    }
    const std::string name =
        win32::Format(m_number < 10 ? "C:\\_Emulate_0%d.tif" : "C:\\_Emulate_%d.tif", m_number);
    const win32::HostPath host = win32::ToHostPath(name);
    // In libtiff's mode string, "l" forces little-endian byte order whatever the host.
    tiff* file = host ? TIFFOpen(host.path.c_str(), "wl") : nullptr;
    if (file == nullptr) {
        OpenFailed();
        return;
    }
    TIFFSetField(file, TIFFTAG_MAKE, "TARVO TRV");
    TIFFSetField(file, TIFFTAG_SOFTWARE, "Version 4.50");
    TIFFSetField(file, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(rows));
    TIFFSetField(file, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(width));
    // Pixels per millimetre become pixels per centimetre: 10 per mm is stored as 100.
    TIFFSetField(file, TIFFTAG_XRESOLUTION, resX * 10);
    TIFFSetField(file, TIFFTAG_YRESOLUTION, resY * 10);
    TIFFSetField(file, TIFFTAG_RESOLUTIONUNIT, RESUNIT_CENTIMETER);
    TIFFSetField(file, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(file, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(file, TIFFTAG_COMPRESSION, COMPRESSION_PACKBITS);
    TIFFSetField(file, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(file, TIFFTAG_ROWSPERSTRIP, 0xFFFFFFFFu);
    TIFFSetField(file, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(file, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_UINT);
    TIFFSetField(file, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB);
    TIFFSetField(file, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(file, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
    TIFFSetField(file, TIFFTAG_PAGENUMBER, 1, 1);
    TIFFSetField(file, TIFFTAG_PAGENAME, win32::Format("Page %d", 1).c_str());

    // The state is taken over only once the file is open. After a failed Open m_tiff stays null,
    // and the public writers return at once.
    m_tiff = file;
    m_rows = rows;
    m_pixelsPerCopy = static_cast<size_t>(pixelsPerCopy);
    m_copies = static_cast<size_t>(copies);
    m_resX = resX;
    m_line.assign(static_cast<size_t>(width), kUnset);
    m_scratch.assign(m_pixelsPerCopy + 1024, 0);
}

int CEmulationTiff::Close(int resetNumber)
{
    if (m_tiff != nullptr) {
        // Lines the engraving did not reach are unengraved, so that the strip holds ImageLength
        // lines and the file reads whole.
        if (m_row < m_rows) {
            // One blank line serves all the missing rows; WriteLine advances m_row, which ends the
            // loop.
            std::memset(m_line.data(), kUnset, m_line.size());
            while (m_row < m_rows)
                WriteLine();
        }
        TIFFClose(m_tiff);
        m_tiff = nullptr;
    }
    // The number is reset even when no file is open.
    if (resetNumber)
        m_number = 0;
    return 0;
}

// Writes m_line as row m_row. The row counts even when libtiff reports a failure, otherwise the
// filling loop in Close might not end.
void CEmulationTiff::WriteLine()
{
    if (TIFFWriteScanline(m_tiff, m_line.data(), static_cast<uint32_t>(m_row), 0) < 0)
        TRVERROR_WriteToLOGFile("CTQDCard::WriteTIFFFiles: Cannot write row:%d from LaserC.\n", m_row);
    ++m_row;
}

// Expects the first m_pixelsPerCopy bytes of m_line to be complete, unset rest included. With 100
// pixels per copy and 3 copies it writes at offsets 100 and 200.
void CEmulationTiff::FillCopies()
{
    for (size_t copy = 1; copy < m_copies; ++copy)
        std::memcpy(m_line.data() + copy * m_pixelsPerCopy, m_line.data(), m_pixelsPerCopy);
}

void CEmulationTiff::WriteBitRow(const WORD* data, int count, DWORD repeatRowLength)
{
    if (m_tiff == nullptr || data == nullptr || count < 0)
        return;
    // The smallest limit wins: a row length of 100, 5 words (80 pixels) and 90 pixels per copy
    // give 80 pixels, and the last 10 of the copy are unset.
    const size_t pixels = std::min({static_cast<size_t>(repeatRowLength), 16 * static_cast<size_t>(count), m_pixelsPerCopy});
    BYTE* line = m_line.data();
    // Whole words first: the low byte of a word goes out first (the board swaps the bytes).
    const size_t words = pixels / 16;
    for (size_t w = 0; w < words; ++w) {
        std::memcpy(line + 16 * w, &kLinePixels[data[w] & 0xFF], 8);
        std::memcpy(line + 16 * w + 8, &kLinePixels[data[w] >> 8], 8);
    }
    // The remaining 0 to 15 pixels go bit by bit, so no table entry is written past the row's
    // pixels. With 20 pixels, j runs from 16 to 19 and tests bits 15 to 12 of the swapped second
    // word, which are bits 7 to 4 of its low byte.
    for (size_t j = words * 16; j < pixels; ++j) {
        const unsigned swapped = static_cast<unsigned>(data[j / 16] << 8 | data[j / 16] >> 8) & 0xFFFF;
        line[j] = (swapped >> (15 - j % 16)) & 1 ? kSet : kUnset;
    }
    // m_line still holds the previous row, whose pixels would otherwise show behind a shorter one.
    std::memset(line + pixels, kUnset, m_pixelsPerCopy - pixels);
    FillCopies();
    WriteLine();
}

void CEmulationTiff::WriteRunLengthRow(WORD* data, int count)
{
    if (m_tiff == nullptr || data == nullptr || count < 0)
        return;
    BYTE* bytes = reinterpret_cast<BYTE*>(data);
    const size_t length = 2 * static_cast<size_t>(count);
    for (size_t i = 0; i < length; ++i)
        if (bytes[i] == 0)
            bytes[i] = 2;
    // Runs reach 127 pixels a byte: the decode stops at the end of the scratch buffer.
    std::memset(m_scratch.data(), 0, m_scratch.size());
    // Any non-zero scratch byte counts as a set pixel below. The buffer is cleared beforehand, so
    // a row that decodes short leaves the rest of the copy unset.
    ports::DecodeRunLengths(bytes, length, m_scratch.data(), m_scratch.size(), 255);
    BYTE* line = m_line.data();
    for (size_t j = 0; j < m_pixelsPerCopy; ++j)
        line[j] = m_scratch[j] != 0 ? kSet : kUnset;
    FillCopies();
    WriteLine();
}

int CEmulationTiff::StepsPerLine()
{
    // The setup value is kept for the life of the object; a later change of it is not noticed.
    if (!m_mmPerStep)
        m_mmPerStep = card7000::SetupValue(card7000::kSpindleAscentSlowMMPerStep);
    const double mmPerStep = *m_mmPerStep;
    // Adding 0.5 makes the later cast round to nearest: 10 pixels per mm and 0.005 mm per step
    // give 20.5, hence 20 steps a line. NaN stands for an unusable step and fails the test below.
    const double steps = mmPerStep > 0 ? 1 / m_resX / mmPerStep + 0.5 : std::nan("");
    // Not a positive finite number of steps (setup value 47 is 0 by default): no lines.
    if (!(steps >= 1) || !std::isfinite(steps)) {
        if (!m_loggedBadStep) {
            m_loggedBadStep = true;
            TRVERROR_WriteToLOGFile("Emulation TIFF: no advance lines, %lf mm per step at %lf pixels per mm\n",
                                    mmPerStep, m_resX);
        }
        return 0;
    }
    // Casting a double beyond the int range is undefined, so it is capped first.
    return steps >= std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : static_cast<int>(steps);
}

void CEmulationTiff::WriteAdvance(int steps)
{
    if (m_tiff == nullptr || steps <= 0)
        return;
    const int stepsPerLine = StepsPerLine();
    // Every whole line of the advance, also when it is exactly one line long.
    if (stepsPerLine < 1 || stepsPerLine > steps)
        return;
    std::memset(m_line.data(), kUnset, m_line.size());
    // The division drops the remainder: 50 steps at 20 a line give 2 lines, and the other 10 steps
    // are not carried to the next advance.
    for (int lines = steps / stepsPerLine; lines > 0; --lines)
        WriteLine();
}

void CEmulationTiff::WriteBytes(const BYTE* pixels, size_t count)
{
    if (m_tiff == nullptr || (pixels == nullptr && count != 0))
        return;
    const size_t taken = std::min(count, m_line.size());
    // With a count of 0 the pointer may be null, which memcpy must not be given.
    if (taken != 0)
        std::memcpy(m_line.data(), pixels, taken);
    std::memset(m_line.data() + taken, kUnset, m_line.size() - taken);
    WriteLine();
}
