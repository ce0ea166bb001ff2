// CCol7000File: the grey and colour files of the scanning engine (.GRT grey 8 bits, .C08
// palette colour 8 bits, .C15 15-bit colour in 16 bits, .C24 colour and .X24 XYZ colour in 32
// bits a pixel). All little-endian, s = 22500 overview bytes (90000 for .C24 and .X24):
//
//   0          header (256 bytes; offsets below)
//   256        overview, 150 x 150 pixels of 1 (4) bytes
//   256 + s    palette, 256 x (red, green, blue), meaningful for .C08
//   1024 + s   info text, 1024 bytes, written as zeros
//   2048 + s   a random gap of 0 to 5000 bytes
//   data start the rows, row r at data start + r x row bytes, all of one length
//   behind     .GRT only: the 256-byte raster block, then the 256-byte separation header
//
// Header: 0 u32 data start part; 4 rows; 8 pixels per row; 12 drop; 16 and 20 resolutions
// x 1000; 28 u16 colours; 30 u16 flags (bit 0 the layout flag, bit 2 separation header); 34 u16
// (bit 1 raster block); 100, 102, 104 s16 random values; 108 u32 raster block position; 112 u32
// separation header position. With the layout flag the data start is field 0 plus the three
// values (modulo 2^32). Older files without it have a 100-byte header, the data start in field
// 0, the overview at 100, the palette at s + 100 and the info text at s + 868; they carry no
// appended block, and their bytes 100 to 255 (overview bytes) are never read or written as
// header. Bytes and flag bits the class does not own are written back as read.
//
// Every size and position is checked when the header is read or made: pixels per row 1 to
// 120000, rows at least 1, the data start behind the info text and every row ending below
// 2^31. Rows are read and written only inside their row, the caller's buffer and the file.
// One thread at a time.
#pragma once

#include <cstdint>
#include <memory>

#include "Station/TrvFle32/FileIO.h"
#include "Station/TrvFle32/SepHeader.h"

class TRVFLE32_LOCAL CCol7000File : public CFileIO {
public:
    static constexpr DWORD kHeaderBytes = 256;
    static constexpr DWORD kOldHeaderBytes = 100;
    static constexpr DWORD kBlockBytes = 256;
    static constexpr DWORD kPaletteBytes = 768;
    static constexpr DWORD kInfoTextBytes = 1024;
    static constexpr DWORD kOverviewSide = 150;
    static constexpr DWORD kLargestPixelCount = 120000;
    static constexpr DWORD kRasterNameBytes = 22;

    // Header offsets and flags.
    static constexpr size_t kAtDataStartPart = 0, kAtRows = 4, kAtPixels = 8, kAtDrop = 12, kAtResX = 16,
                            kAtResY = 20, kAtColours = 28, kAtFlags = 30, kAtFlags2 = 34, kAtRandom = 100,
                            kAtRasterPointer = 108, kAtSepPointer = 112;
    static constexpr WORD kFlagLayout = 1, kFlagSepHeader = 4, kFlag2Raster = 2;

    explicit CCol7000File(const char* fileName);
    ~CCol7000File() override;

    int CreateTRV(const DWORD& rows, const DWORD& pixels, WORD screenCount, PUBTYPE pubType) override;
    int ReadHeader(PARAMETERSET set) override;
    int WriteHeader() override;
    int HeaderToKGV(PARAMETERSET set) override;
    int KGVToHeader(PARAMETERSET set) override;
    DWORD GetRowlen(DWORD row) override;
    DWORD GetRowpos(DWORD row) override;
    int ReadRow(DWORD row, CBuffer& buffer, DWORD& length, ROWTYPE rowType) override;
    int WriteRow(DWORD row, CBuffer& buffer, DWORD length) override;
    CBuffer* GetOverviewBuffer() override;
    CBuffer* GetOverviewBufferEx(DWORD* rows, DWORD* pixels) override;
    int GenerateOverview() override;
    Srgb GetPalettenEintrag(WORD index) override;
    void SetPalettenEintrag(WORD index, const Srgb& entry) override;
    DWORD EnableReadCache(DWORD size, int flag) override;
    DWORD EnableWriteCache(DWORD size, int flag) override;
    DWORD GetRealPatternLength() override;
    void Recalculate2LVGraph(WORD threshold, unsigned char* out) override;
    void SetGraphValues() override;
    void GenerateGraphTranslationTable() override;

    // The header as it stands in memory (bytes 100 to 255 zero without the layout flag).
    const BYTE* Header() const { return m_Header; }
    const BYTE* RasterBlock() const { return m_RasterBlock; }
    const SepHeader& EmbeddedSepHeader() const { return m_SepHeader; }
    DWORD DataStart() const { return m_dwDataStart; }
    // Overview bytes s of the kind, and bytes of one row.
    DWORD OverviewBytes() const;
    DWORD RowBytes() const;

private:
    bool HasLayout() const;
    bool IsGrey() const;
    DWORD Rows() const;
    DWORD Pixels() const;
    // Where the rows end: data start + rows x row bytes.
    uint64_t RowsEnd() const;
    // Whether row i lies wholly inside the file.
    bool RowInsideFile(DWORD row);

    BYTE m_Header[kHeaderBytes] = {};
    BYTE m_RasterBlock[kBlockBytes] = {};
    SepHeader m_SepHeader;
    DWORD m_dwDataStart = 0;
    Srgb m_Palette[256] = {};
    std::unique_ptr<CBuffer> m_pColorOverview;
    // A header was read or made: the sizes and the data start can be used.
    bool m_bHeaderValid = false;
    uint64_t m_qwFileLength = 0;
    // The row the write cache expects next; another row flushes it and starts it there.
    DWORD m_dwNextCacheRow = 0;
};
