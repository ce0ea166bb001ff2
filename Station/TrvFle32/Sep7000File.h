// CSep7000File: a separation (.SEP, FILETYPE 0), one bilevel screen of a design:
//
//   0                    256-byte header (SepHeader.h)
//   256                  row length table, one unsigned 16-bit stored length per row
//   overview position    150 x 150 overview bytes (239 background, 0 set)
//   lData                the rows in row order without gaps: packed bits ((dwPixelY + 7) / 8
//                        bytes, most significant bit first) or run lengths (at most 31999
//                        bytes, one run a byte: bit 7 set pixels, bits 0-6 the length)
//
// Rows are stored as handed over and decoded only for the overview. Every count of the file is
// bounded before use: a stored length above the largest row, a row beyond the end of the file
// or beyond the caller's buffer reads as an error (1021), never outside a buffer; rows are
// written only in order, each at most the largest row (else 1022, nothing written).
// One thread at a time.
#pragma once

#include <memory>

#include "Station/TrvFle32/FileIO.h"
#include "Station/TrvFle32/SepHeader.h"

class TRVFLE32_LOCAL CSep7000File : public CFileIO {
public:
    static constexpr DWORD kOverviewBytes = 22500;
    static constexpr DWORD kOverviewSide = 150;
    static constexpr DWORD kLargestRunLengthRow = 31999;

    explicit CSep7000File(const char* fileName);
    ~CSep7000File() override;

    int CreateTRV(const DWORD& width, const DWORD& height, WORD screenCount, PUBTYPE pubType) override;
    int ReadHeader(PARAMETERSET set) override;
    int WriteHeader() override;
    int ReadRowlenInfo() override;
    int WriteRowlenInfo() override;
    int HeaderToKGV(PARAMETERSET set) override;
    int KGVToHeader(PARAMETERSET set) override;
    DWORD GetRowlen(DWORD row) override;
    DWORD GetRowpos(DWORD row) override;
    int ReadRow(DWORD row, CBuffer& buffer, DWORD& length, ROWTYPE rowType) override;
    int WriteRow(DWORD row, CBuffer& buffer, DWORD length) override;
    CBuffer* GetOverviewBufferEx(DWORD* width, DWORD* height) override;
    int GenerateOverview() override;
    DWORD EnableReadCache(DWORD size, int flag) override;
    DWORD EnableWriteCache(DWORD size, int flag) override;
    DWORD GetRealPatternLength() override;

    const SepHeader& Header() const { return m_Header; }
    // The largest stored row the header allows.
    DWORD LargestRow() const;

private:
    bool RunLengthRows() const { return (m_Header.flags & SepHeader::kFlagRunLength) != 0; }
    // The row tables, made by ReadRowlenInfo for dwPixelX rows.
    bool HasRowTables() const { return m_pRowlen != nullptr && m_dwTableRows == m_Header.dwPixelX; }
    // Whether row i lies wholly inside the file.
    bool RowInsideFile(DWORD row);

    SepHeader m_Header;
    std::unique_ptr<CBuffer> m_pRowlen;
    std::unique_ptr<CBuffer> m_pRowpos;
    DWORD m_dwTableRows = 0;
    DWORD m_dwWritePosition = 0;
    DWORD m_dwNextWriteRow = 0;
    DWORD m_dwLargestWriteRow = 0;
    uint64_t m_qwFileLength = 0;
};
