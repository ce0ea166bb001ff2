/*
 * Serves stored rows from a window of memory and gathers written rows into large blocks. On the
 * read side ReadRow looks the row up in m_Offsets; when the row does not lie wholly in the window,
 * FillCache loads a new window that starts at that row and recomputes the offsets, so the wanted
 * row then sits at offset 0. On the write side WriteRow appends to a buffer, and Flush puts it at
 * m_dwNextPosition, which then moves on by the bytes written. A cache that got no memory keeps
 * m_bValid at 0.
 */
#include "Station/TrvFle32/Caches.h"

#include <algorithm>
#include <cstring>

#include "Station/TrvFle32/FileIO.h"
#include "Station/TrvFle32/buffer/Buffer.h"
#include "Station/trverr32/Trverr32.h"
#include "platform/win32/GlobalMemory.h"

namespace {

void RecordCacheError(DWORD code, unsigned line)
{
    TRVERROR_SetLastDebugError(code, nullptr, "Cache", line);
}

// Reads count bytes at position; the bytes that arrived.
DWORD ReadAt(CFileIO* file, DWORD position, BYTE* target, DWORD count)
{
    try {
        file->Seek(static_cast<LONG>(position), CFile::begin);
        // One Read may deliver less than was asked, so the loop goes on until count is reached or
        // the file ends. Callers compare the result with count, which makes a short read a
        // failure; an exception counts as nothing read.
        DWORD done = 0;
        while (done < count) {
            UINT got = file->Read(target + done, count - done);
            if (got == 0)
                break;
            done += got;
        }
        return done;
    } catch (CException* e) {
        e->Delete();
        return 0;
    }
}

}  // namespace

CReadCache::CReadCache(const ReadCacheDescription& description) : m_Description(description)
{
    try {
        m_Offsets.assign(m_Description.rows, 0);
    } catch (...) {
        TRVERROR_WriteToLOGFile("GlobalAlloc in CReadCache constructor failed\n");
        return;
    }
    if (m_Description.size >= m_Description.totalLength) {
        m_Description.size = m_Description.totalLength;
        m_bFillPending = 1;
    }
    DWORD memory = m_Description.size;
    // Rows of equal length fill the window without a rest: 1000 bytes with 300-byte rows become
    // 900, three rows. A size below one row becomes 0, and the cache stays invalid.
    if (!m_Description.runLength && m_Description.rowBytes != 0)
        memory -= memory % m_Description.rowBytes;
    m_Description.size = memory;
    if (memory == 0 || m_Description.file == nullptr)
        return;
    // Both flag sets ask for zeroed memory, GPTR fixed and GHND movable. GlobalLock yields the
    // pointer for either, so the rest of the class need not tell them apart.
    m_hMemory = GlobalAlloc(m_Description.fixedMemory ? GPTR : GHND, memory);
    if (m_hMemory != nullptr)
        m_pData = static_cast<BYTE*>(GlobalLock(m_hMemory));
    if (m_pData == nullptr) {
        if (m_hMemory != nullptr)
            GlobalFree(m_hMemory);
        m_hMemory = nullptr;
        TRVERROR_WriteToLOGFile("GlobalAlloc in CReadCache constructor failed\n");
        return;
    }
    m_bValid = 1;
}

CReadCache::~CReadCache()
{
    if (m_hMemory != nullptr) {
        GlobalUnlock(m_hMemory);
        GlobalFree(m_hMemory);
    }
}

int CReadCache::FillCache(DWORD firstRow, DWORD position)
{
    if (!m_bValid)
        return 0;
    const uint64_t end = uint64_t{m_Description.firstPosition} + m_Description.totalLength;
    if (position > end || firstRow >= m_Description.rows) {
        TRVERROR_WriteToLOGFile("ReadCache::FillCache() wanted position out of the pattern\n");
        RecordCacheError(1023, __LINE__);
        return 0;
    }
    m_dwFirstRow = firstRow;
    const DWORD rows = m_Description.rows;
    const DWORD size = m_Description.size;
    uint64_t sum = 0;
    bool lastFound = false;
    m_dwLastRow = rows == 0 ? 0 : (firstRow + rows - 1) % rows;
    // Offsets count from firstRow and wrap after the last row. With 10 rows of 300 bytes and
    // firstRow 8, row 8 gets 0, row 9 gets 300 and row 0 gets 600. Rows outside the window get an
    // offset too; ReadRow knows them by offset plus length exceeding the size.
    for (DWORD k = 0; k < rows; ++k) {
        const DWORD row = (firstRow + k) % rows;
        // Clamped, because a sum wrapped to 32 bits could look like a small offset inside the
        // window.
        m_Offsets[row] = static_cast<DWORD>(std::min<uint64_t>(sum, 0xFFFFFFFFu));
        sum += m_Description.file->GetRowlen(row);
        // The last row is the one that brings the sum up to the size: row 0 for a 900-byte window
        // in the example above.
        if (!lastFound && sum >= size) {
            m_dwLastRow = row;
            lastFound = true;
        }
    }
    // The window: size bytes from the position, wrapping to row 0 at the end of the pattern.
    const DWORD first = static_cast<DWORD>(std::min<uint64_t>(size, end - position));
    ++m_dwFills;
    if (ReadAt(m_Description.file, position, m_pData, first) != first) {
        TRVERROR_WriteToLOGFile("ReadCache::FillCache() readerror part 1\n");
        RecordCacheError(1021, __LINE__);
        return 0;
    }
    // In the same example 600 bytes remain before the end of the pattern, so the other 300 come
    // from row 0's position.
    const DWORD second = size - first;
    if (second > 0 && ReadAt(m_Description.file, m_Description.firstPosition, m_pData + first, second) != second) {
        TRVERROR_WriteToLOGFile("ReadCache::FillCache() readerror part 2\n");
        RecordCacheError(1021, __LINE__);
        return 0;
    }
    return 1;
}

int CReadCache::ReadRow(DWORD row, CBuffer& destination)
{
    if (!m_bValid || row >= m_Description.rows)
        return 0;
    const DWORD position = m_Description.file->GetRowpos(row);
    const DWORD length = m_Description.file->GetRowlen(row);
    if (length > destination.GetSize() || destination.GetData() == nullptr)
        return 0;
    const uint64_t rowEnd = uint64_t{position} + length;
    if (length > m_Description.size) {
        // A row larger than the whole window cannot come from it.
        m_dwNextPosition = static_cast<DWORD>(rowEnd);
        m_dwNextRow = row + 1;
        const DWORD got = ReadAt(m_Description.file, position, destination.GetData(), length);
        if (got != length) {
            RecordCacheError(1021, __LINE__);
            return 0;
        }
        return 1;
    }
    // A row only partly inside the window also forces a refill. Its length is at most the window
    // size here, so it fits once the window starts with it.
    if (uint64_t{m_Offsets[row]} + length > m_Description.size || m_bFillPending) {
        m_bFilled = 0;
        m_bFillPending = 0;
    }
    if (!m_bFilled) {
        if (!FillCache(row, position)) {
            // The next row is noted on failure too, so that Refresh goes on behind this row.
            m_dwNextPosition = static_cast<DWORD>(rowEnd);
            m_dwNextRow = row + 1;
            return 0;
        }
        m_bFilled = 1;
    }
    std::memcpy(destination.GetData(), m_pData + m_Offsets[row], length);
    m_dwNextPosition = static_cast<DWORD>(rowEnd);
    m_dwNextRow = row + 1;
    return 1;
}

int CReadCache::Refresh()
{
    if (!m_bValid || m_dwNextRow >= m_Description.rows)
        return 0;
    if (!FillCache(m_dwNextRow, m_dwNextPosition))
        return 0;
    m_bFilled = 1;
    m_bFillPending = 0;
    return 1;
}

int CReadCache::RefreshAt(DWORD row)
{
    if (!m_bValid || row >= m_Description.rows)
        return 0;
    if (!FillCache(row, m_Description.file->GetRowpos(row)))
        return 0;
    m_bFilled = 1;
    m_bFillPending = 0;
    return 1;
}

DWORD CReadCache::GetActPos() const
{
    const DWORD rows = m_Description.rows;
    if (rows == 0)
        return 0;
    const uint64_t after = uint64_t{m_dwNextRow} + 1;
    if (after < rows)
        return m_Offsets[after];
    const DWORD last = rows - 1;
    return m_Offsets[last] + m_Description.file->GetRowlen(last);
}

CWriteCache::CWriteCache(CFileIO* file, DWORD rows, DWORD firstPosition, DWORD largestRow, DWORD size,
                         int bufferFlag)
    : m_pFile(file), m_dwNextPosition(firstPosition), m_dwRows(rows)
{
    DWORD bytes = 0;
    // Size 1, or a size below one row, selects the default of as many whole rows as 64000 bytes
    // hold: 30000-byte rows get 60000. A request for 100000 gives the same rows 90000. Rows of
    // 32000 bytes or more get no cache by default.
    if (largestRow != 0) {
        if (size != 1 && size >= largestRow)
            bytes = size / largestRow * largestRow;
        else if (largestRow < 32000)
            bytes = 64000 / largestRow * largestRow;
    }
    if (bytes != 0 && file != nullptr) {
        m_pBuffer = std::make_unique<CBuffer>(bytes, bufferFlag);
        if (!m_pBuffer->IsValid())
            m_pBuffer.reset();
    }
    if (!m_pBuffer) {
        TRVERROR_WriteToLOGFile("Could not create Write Cache \n");
        return;
    }
    m_bValid = 1;
}

CWriteCache::~CWriteCache()
{
    if (m_dwFill != 0)
        TRVERROR_WriteToLOGFile("WriteCache is not empty !!\n");
}

DWORD CWriteCache::GetBufferSize() const
{
    return m_pBuffer ? m_pBuffer->GetSize() : 0;
}

int CWriteCache::WriteRow(DWORD row, CBuffer& source, DWORD length)
{
    if (!m_pBuffer || length > m_pBuffer->GetSize())
        return 0;
    // The buffer goes out as one run, so only consecutive rows may share it. The cache knows no
    // row positions: after a jump the bytes still follow the previous ones in the file.
    if (row != 0 && (uint64_t{m_dwFill} + length > m_pBuffer->GetSize() || row != m_dwLastRow + 1)) {
        if (!Flush())
            return 0;
    }
    m_dwLastRow = row;
    if (length != 0)
        std::memcpy(m_pBuffer->GetData() + m_dwFill, source.GetData(), length);
    m_dwFill += length;
    // The last row flushes itself, so a pattern written to its end needs no further call.
    if (uint64_t{row} + 1 >= m_dwRows)
        return Flush();
    return 1;
}

int CWriteCache::Flush()
{
    if (!m_pBuffer)
        return 0;
    if (m_dwFill == 0)
        return 1;
    const DWORD written = m_pBuffer->WriteToFile(m_pFile, m_dwNextPosition, m_dwFill);
    if (written != m_dwFill)
        return 0;
    // Position and fill change only after a complete write; after a failure another Flush repeats
    // the same bytes at the same place.
    m_dwNextPosition += m_dwFill;
    m_dwFill = 0;
    return 1;
}
