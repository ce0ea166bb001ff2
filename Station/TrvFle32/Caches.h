// The row caches of the design file classes.
//
// CReadCache holds a window of consecutive stored rows in one block of memory and refills it as
// the reader moves on: one read (two where the window wraps from the last row to the first)
// fills many rows, after which sequential reads are memory copies. A row longer than the whole
// window is read from the file directly.
// CWriteCache gathers rows and writes them in large blocks at consecutive file positions.
// Both belong to their file object (CFileIO) and are used on its thread only.
#pragma once

#include <memory>
#include <vector>

#include "Station/TrvFle32/TrvFle32Types.h"
#include "platform/win32/WinTypes.h"

class CBuffer;
class CFileIO;

// What the format class tells the read cache about its stored rows.
struct TRVFLE32_LOCAL ReadCacheDescription {
    CFileIO* file = nullptr;
    DWORD rowBytes = 0;       // bytes of an uncompressed row; 0 for run-length rows
    DWORD size = 0;           // cache size in bytes
    DWORD firstPosition = 0;  // file position of row 0
    DWORD totalLength = 0;    // all stored rows together
    DWORD rows = 0;
    int runLength = 0;
    int fixedMemory = 1;
};

class TRVFLE32_LOCAL CReadCache {
public:
    explicit CReadCache(const ReadCacheDescription& description);
    virtual ~CReadCache();
    CReadCache(const CReadCache&) = delete;
    CReadCache& operator=(const CReadCache&) = delete;

    int IsValid() const { return m_bValid; }
    DWORD GetSize() const { return m_Description.size; }

    // Copies row i into the destination's data (which the caller sized for it); 0 when the row
    // could not be read.
    int ReadRow(DWORD row, CBuffer& destination);
    // Fills the window from row r at file position p.
    int FillCache(DWORD firstRow, DWORD position);
    int Refresh();
    int RefreshAt(DWORD row);

    DWORD GetFirstRow() const { return m_dwFirstRow; }
    DWORD GetLastRow() const { return m_dwLastRow; }
    // The cache offset of the row after the next row; for the last row of the file, the offset
    // just past it.
    DWORD GetActPos() const;
    // How many times the window was read from the file (for the tests of the fill rule).
    DWORD GetFillCount() const { return m_dwFills; }

private:
    ReadCacheDescription m_Description;
    BYTE* m_pData = nullptr;
    HANDLE m_hMemory = nullptr;  // the global memory block
    int m_bValid = 0;
    int m_bFilled = 0;
    int m_bFillPending = 0;
    DWORD m_dwNextPosition = 0;
    DWORD m_dwNextRow = 0;
    DWORD m_dwFirstRow = 0;
    DWORD m_dwLastRow = 0;
    DWORD m_dwFills = 0;
    std::vector<DWORD> m_Offsets;
};

class TRVFLE32_LOCAL CWriteCache {
public:
    CWriteCache(CFileIO* file, DWORD rows, DWORD firstPosition, DWORD largestRow, DWORD size, int bufferFlag);
    virtual ~CWriteCache();
    CWriteCache(const CWriteCache&) = delete;
    CWriteCache& operator=(const CWriteCache&) = delete;

    int IsValid() const { return m_bValid; }
    // The bytes the cache gathers before it writes.
    DWORD GetBufferSize() const;
    DWORD GetFill() const { return m_dwFill; }

    int WriteRow(DWORD row, CBuffer& source, DWORD length);
    // Writes the gathered bytes; 1 when all were written (also when none were gathered).
    int Flush();

private:
    CFileIO* m_pFile;
    std::unique_ptr<CBuffer> m_pBuffer;
    int m_bValid = 0;
    DWORD m_dwFill = 0;
    DWORD m_dwNextPosition;
    DWORD m_dwRows;
    DWORD m_dwLastRow = 0;
};
