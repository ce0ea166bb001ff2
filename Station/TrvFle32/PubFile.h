// CPubFile: the publication files (.PUB), an uncompressed raster of one of five pixel kinds:
//
//   0      100-byte header, little-endian: 4 rows, 8 pixels per row, 12 drop, 16 and 20 the
//          resolutions in thousandths of a pixel per mm, 28 the parameter block's position
//          (0 = none), 32 the PUBTYPE (uint16)
//   100    the rows one after the other, each of the type's row bytes
//   ...    for PUBTYPE 2 the 768-byte palette right behind the rows
//   ...    the 704-byte parameter block (PubParameterBlock.h) right behind rows and palette
//
//   PUBTYPE  pixels         row bytes    FILETYPE after the header
//   0        16-bit         2p           3
//   1        8-bit grey     p            1
//   2        8-bit indexed  p            2
//   3        1-bit          (p + 7) / 8  0
//   4        32-bit         4p           4
//
// A header is taken only with 1 to 120000 pixels per row, at least one row and rows, palette
// and block below 2^31 bytes (the class library's file positions). A type above 4 reads, but
// its rows have no length: row reads and writes refuse them. Rows are read and written
// directly at their own positions (no caches); each must be whole and fit the caller's buffer.
// Owned by its handle; one thread at a time.
#pragma once

#include "Station/TrvFle32/FileIO.h"
#include "Station/TrvFle32/PubParameterBlock.h"

class TRVFLE32_LOCAL CPubFile : public CFileIO {
public:
    static constexpr DWORD kHeaderBytes = 100;
    static constexpr DWORD kPaletteBytes = 768;
    static constexpr DWORD kFirstRow = 100;
    static constexpr DWORD kLargestPixelCount = 120000;

    explicit CPubFile(const char* fileName);
    ~CPubFile() override;

    int CreateTRV(const DWORD& width, const DWORD& height, WORD screenCount, PUBTYPE pubType) override;
    int ReadHeader(PARAMETERSET set) override;
    int WriteHeader() override;
    int HeaderToKGV(PARAMETERSET set) override;
    int KGVToHeader(PARAMETERSET set) override;
    DWORD GetRowlen(DWORD row) override;
    DWORD GetRowpos(DWORD row) override;
    int ReadRow(DWORD row, CBuffer& buffer, DWORD& length, ROWTYPE rowType) override;
    int WriteRow(DWORD row, CBuffer& buffer, DWORD length) override;
    Srgb GetPalettenEintrag(WORD index) override;
    void SetPalettenEintrag(WORD index, const Srgb& entry) override;
    WORD GetPubFileType() override;
    void SetGraphValues() override;
    void GenerateGraphTranslationTable() override;

    DWORD HeaderDWord(DWORD offset) const;
    const CPubParameterBlock& Block() const { return m_Block; }
    // Where the block goes behind the rows (and the palette of type 2).
    uint64_t BlockPositionBehindRows() const { return BlockPositionBehindRows(m_Header); }
    // Row bytes of a PUBTYPE for p pixels; 0 for a type above 4.
    static uint64_t RowBytes(WORD pubType, uint64_t pixels);

private:
    void SetHeaderDWord(DWORD offset, DWORD value);
    DWORD Rows() const { return HeaderDWord(4); }
    static uint64_t BlockPositionBehindRows(const BYTE* header);
    // Whether a header's sizes are within the format's limits.
    static bool SizesAllowed(const BYTE* header);

    BYTE m_Header[kHeaderBytes] = {};
    CPubParameterBlock m_Block;
    BYTE m_Palette[kPaletteBytes] = {};
    uint64_t m_qwFileLength = 0;
};
