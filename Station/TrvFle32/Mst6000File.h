// CMst6000File: the older pattern files (.MST, FILETYPE 5, 1 bit per pixel). A pattern is three
// files of one base name:
//
//   name.HD2   50-byte header, unsigned 16-bit values, least significant byte first:
//              2 run pairs p, 6 drop (pixels), 8 bytes per stored row, 12 row pitch (um),
//              14 length value (rows), 16 engraving mode, 24 total rows, 32 height (mm, 0 = 640),
//              36 open area (hundredths)
//   name.HD1   p pairs (stored rows, empty rows), 16-bit each
//   name.MST   the stored rows one after the other; empty rows take no space
//
// The library reads pattern files only: CreateTRV gives 0 and the write operations keep the
// base's do-nothing behaviour. The total row count is the 32-bit sum of the run table (the
// header's own 16-bit field would cut long patterns). Bytes per row are 1 to 8000 and a pattern
// has at most 384000 rows; a row is read only when it lies inside the .MST file and fits the
// caller's buffer, so nothing is ever half read or written past a buffer.
// One thread at a time.
#pragma once

#include <memory>

#include "Station/TrvFle32/FileIO.h"

class TRVFLE32_LOCAL CMst6000File : public CFileIO {
public:
    static constexpr DWORD kHeaderBytes = 50;
    static constexpr DWORD kLargestRowBytes = 8000;
    static constexpr DWORD kLargestRowCount = 384000;
    static constexpr DWORD kOverviewSide = 150;
    static constexpr DWORD kOverviewBytes = kOverviewSide * kOverviewSide;

    explicit CMst6000File(const char* fileName);
    ~CMst6000File() override;

    int CreateTRV(const DWORD& width, const DWORD& height, WORD screenCount, PUBTYPE pubType) override;
    int OpenTRV(int readOnly) override;
    int CloseTRV() override;
    int ReadHeader(PARAMETERSET set) override;
    int ReadRowlenInfo() override;
    int HeaderToKGV(PARAMETERSET set) override;
    DWORD GetRowlen(DWORD row) override;
    DWORD GetRowpos(DWORD row) override;
    int ReadRow(DWORD row, CBuffer& buffer, DWORD& length, ROWTYPE rowType) override;
    CBuffer* GetOverviewBufferEx(DWORD* width, DWORD* height) override;
    int GenerateOverview() override;

    // A header word (offsets 0 to 48).
    WORD HeaderWord(DWORD offset) const;
    // The rows of the run table (0 before it is read).
    DWORD TotalRows() const { return m_dwTotalRows; }
    BOOL Hd2Open() const { return m_bHd2Open; }
    BOOL Hd1Open() const { return m_bHd1Open; }

private:
    // Opens one side file in the mode of the .MST file; records 1020 when it fails.
    BOOL OpenSideFile(CFile& file, const char* extension, int readOnly);
    int CloseSideFiles();
    DWORD BytesPerRow() const { return HeaderWord(8); }

    BYTE m_Header[kHeaderBytes] = {};
    DWORD m_dwTotalRows = 0;
    std::unique_ptr<CBuffer> m_pRowlen;  // 16-bit stored length per row
    std::unique_ptr<CBuffer> m_pRowpos;  // 32-bit position per row
    DWORD m_dwTableRows = 0;
    uint64_t m_qwMstLength = 0;  // the .MST file's length when the tables were made
    CFile m_Hd2;
    CFile m_Hd1;
    BOOL m_bHd2Open = FALSE;
    BOOL m_bHd1Open = FALSE;
};
