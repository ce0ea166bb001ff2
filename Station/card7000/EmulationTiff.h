// CEmulationTiff: the engraving board's output in emulation. Every row the board would engrave
// becomes one 8-bit line of a PackBits TIFF file, "C:\_Emulate_01.tif" ... "C:\_Emulate_09.tif",
// then "C:\_Emulate_10.tif" and on (Windows paths on the data root's drive folders): a set pixel
// is 0, any other 255, each row repeated `copies` times across the line.
//
// File layout (one image, one strip, little-endian classic TIFF): ImageWidth = pixels per copy x
// copies, ImageLength = rows, BitsPerSample 8, SamplesPerPixel 1, SampleFormat 1, Compression
// 32773 (PackBits), Photometric 1, FillOrder 1, Orientation 1, PlanarConfig 1, RowsPerStrip
// 0xFFFFFFFF, X/YResolution = resX/resY x 10 per centimetre (ResolutionUnit 3), SubfileType 2,
// PageNumber 1 of 1, PageName "Page 1", Make "TARVO TRV", Software "Version 4.50".
// A file is always completed: at close, lines missing up to ImageLength are written as 255
// (nothing engraved), and an open file is closed before the next one opens and when the object
// goes. Lines beyond ImageLength let it grow. One thread at a time (the board's).
#pragma once

#include <optional>
#include <vector>

#include "platform/win32/WinTypes.h"

struct tiff;

class CEmulationTiff {
public:
    CEmulationTiff() = default;
    ~CEmulationTiff();
    CEmulationTiff(const CEmulationTiff&) = delete;
    CEmulationTiff& operator=(const CEmulationTiff&) = delete;

    // Opens the next numbered file. Sizes of 0 or less, a line wider than 2^31 - 1 pixels or a
    // resolution that is not a positive number open nothing: the board goes on without a file
    // and "Could not open output.tif for writing\n" goes to standard output.
    void Open(int rows, int pixelsPerCopy, int copies, double resX, double resY);
    // Completes and closes the file; resetNumber non-zero makes the next file number 01 again.
    // Returns 0.
    int Close(int resetNumber);
    bool IsOpen() const { return m_tiff != nullptr; }

    // One line from a bit row: count words, 16 pixels each, bytes swapped, most significant bit
    // first; each copy takes min(repeatRowLength, 16 x count, pixels per copy) pixels, the rest of
    // it is unset. The whole 32-bit row length counts here (the board's register takes 16 bits).
    void WriteBitRow(const WORD* data, int count, DWORD repeatRowLength);
    // One line from a run-length row of count words (2 x count coded bytes). Zero bytes of the
    // row are replaced by 2 in place, as the board sends them.
    void WriteRunLengthRow(WORD* data, int count);
    // The unengraved lines of a head advance by steps: steps / (steps a line), where a line is
    // 1 / resX / mm-per-step steps (setup value 47, read once).
    void WriteAdvance(int steps);
    // One line of 8-bit pixels as given: cut to the file's width, or padded with 255.
    void WriteBytes(const BYTE* pixels, size_t count);
    // The line width of the open file (0 without one).
    size_t Width() const { return m_tiff != nullptr ? m_line.size() : 0; }

    int Number() const { return m_number; }

private:
    void WriteLine();
    void FillCopies();
    int StepsPerLine();

    tiff* m_tiff = nullptr;
    int m_number = 0;
    int m_row = 0;
    int m_rows = 0;
    size_t m_pixelsPerCopy = 0;
    size_t m_copies = 0;
    double m_resX = 0;
    std::optional<double> m_mmPerStep;
    bool m_loggedBadStep = false;
    std::vector<BYTE> m_line;
    std::vector<BYTE> m_scratch;
};
