// The image records of the tagged design files (main ID 500): the rows of the whole design
// (the file's row table record) or of one design's mask image. Uncompressed (sub IDs 0, 20,
// 40): the body holds the rows one after the other; only the tag header is kept. Compressed
// (sub IDs 10, 30, 50): r int32 row positions relative to the body, then r int32 row lengths
// in pixel units, then the run-length rows; r (the design's rows) is set before loading and
// only the two tables are kept.
#pragma once

#include "Station/TrvFle32/TagBaseHeader.h"

class TRVFLE32_LOCAL CTagImageUnCompV100 : public CTagBaseHeader {
public:
    explicit CTagImageUnCompV100(CFile8000* file) : CTagBaseHeader(file, 500, 0, 100, 0) {}

protected:
    uint64_t BytesToKeep(DWORD) const override { return 0; }
};

class TRVFLE32_LOCAL CTagImageCompV100 : public CTagBaseHeader {
public:
    explicit CTagImageCompV100(CFile8000* file) : CTagBaseHeader(file, 500, 10, 100, 0) {}
    void SetRows(DWORD rows) { m_dwRows = rows; }
    DWORD Rows() const { return m_dwRows; }
    int32_t RowPosition(DWORD row) const { return GetS32(4 * static_cast<size_t>(row)); }
    int32_t RowLength(DWORD row) const { return GetS32(4 * (static_cast<size_t>(m_dwRows) + row)); }
    // Whether row i (its position and length x bytes per pixel) lies inside the body.
    bool RowInsideBody(DWORD row, DWORD pixelBytes) const;

protected:
    uint64_t BytesToKeep(DWORD) const override { return 8 * uint64_t{m_dwRows}; }
    bool Decode() override;

private:
    DWORD m_dwRows = 0;
};

// Sub IDs 10, 30 and 50 are the compressed images.
inline bool IsCompressedImage(int subId) { return subId == 10 || subId == 30 || subId == 50; }
