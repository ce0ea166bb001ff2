/*
 * Lends a mapped view to the memory file as its fixed block, so that reads, writes and seeks work
 * on mapped pages. Open and Attach both pass through TakeMapping, which drops what was held, and
 * then MapViewOfFile, which checks the range, maps it and attaches it. If that last step fails the
 * mapping stays held, so another range can be tried with MapViewOfFile. Teardown runs the other
 * way: the view goes first, then the mapping handle.
 */
#include "Basic/APP/coreio/MemoryMappedFile.h"

#include <new>

#include "platform/com/HResult.h"
#include "Basic/APP/coreio/detail/Log.h"
#include "platform/win32/File.h"
#include "platform/win32/FileMapping.h"
#include "platform/win32/Format.h"
#include "platform/win32/Handle.h"
#include "platform/win32/LastError.h"
#include "platform/win32/VirtualMemory.h"
#include "platform/win32/WinError.h"

IMPLEMENT_DYNAMIC(CMemoryMappedFile, CMemFile)

namespace {

ULONGLONG Combine(DWORD high, DWORD low)
{
    // The cast must come before the shift, since a 32-bit value cannot be shifted by 32. High 1
    // and low 0x10 give 0x100000010.
    return (static_cast<ULONGLONG>(high) << 32) | low;
}

bool IsReadOnlyProtection(DWORD protect)
{
    // The page protection sits in the low byte; section flags such as SEC_COMMIT lie above it and
    // would spoil the comparison.
    DWORD page = protect & 0xFFu;
    return page == PAGE_READONLY || page == PAGE_EXECUTE_READ;
}

}  // namespace

CMemoryMappedFile::CMemoryMappedFile()
    : CMemFile(0),
      m_bOwnsMapping(TRUE),
      m_dwViewOffsetHigh(0),
      m_dwViewOffsetLow(0),
      m_dwViewSize(0),
      m_bViewToEnd(FALSE),
      m_ullMappingSize(0),
      m_hLengthSource(INVALID_HANDLE_VALUE)
{
}

CMemoryMappedFile::~CMemoryMappedFile()
{
    // The view has to go while this class is still whole: the base destructors know nothing of
    // UnmapViewOfFile.
    if (m_hFile != INVALID_HANDLE_VALUE)
        Close();
    ReleaseLengthSource();
}

HRESULT STDMETHODCALLTYPE CMemoryMappedFile::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    // Two bases derive from IUnknown. Answering both IIDs with the IMemMappedFile pointer gives
    // the object one COM identity.
    if (iid == IID_IMemMappedFile || iid == IID_IUnknown) {
        *object = static_cast<IMemMappedFile*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

void CMemoryMappedFile::ReleaseLengthSource()
{
    if (m_hLengthSource != INVALID_HANDLE_VALUE)
        CloseHandle(m_hLengthSource);
    m_hLengthSource = INVALID_HANDLE_VALUE;
}

void CMemoryMappedFile::TakeMapping(HANDLE mapping, ULONGLONG mappingSize, HANDLE lengthSource)
{
    // A mapping held before is let go first, so a second Open or Attach leaks nothing.
    if (m_hFile != INVALID_HANDLE_VALUE)
        Close();
    ReleaseLengthSource();
    m_hFile = mapping;
    m_ullMappingSize = mappingSize;
    m_hLengthSource = lengthSource;
    m_dwViewOffsetHigh = 0;
    m_dwViewOffsetLow = 0;
    m_dwViewSize = 0;
    m_bViewToEnd = FALSE;
}

BOOL STDMETHODCALLTYPE CMemoryMappedFile::Open(LPCSTR szName, HANDLE hFile, DWORD flProtect, DWORD dwMaximumSizeHigh,
                                               DWORD dwMaximumSizeLow, DWORD dwNumberOfBytesToMap,
                                               DWORD dwDesiredAccess, DWORD dwFileOffsetHigh, DWORD dwFileOffsetLow)
{
    // Failure is null here, not INVALID_HANDLE_VALUE, and leaves a mapping held before untouched,
    // as TakeMapping has not run yet. On success the last error must be read before any other
    // call, because ERROR_ALREADY_EXISTS comes with a valid handle.
    HANDLE mapping = CreateFileMapping(hFile, nullptr, flProtect, dwMaximumSizeHigh, dwMaximumSizeLow, szName);
    if (!mapping) {
        COREIO_LOG(win32::Format("Error: Opening MemoryMappedFile failed, LastError: %d !",
                                 static_cast<int>(GetLastError())));
        return FALSE;
    }
    // The size the mapping has: as asked, or the file's when 0 was asked (as the mapping takes it).
    // An existing named mapping keeps its own size, which is not known here.
    bool existed = GetLastError() == static_cast<DWORD>(ERROR_ALREADY_EXISTS);
    ULONGLONG size = existed ? 0 : Combine(dwMaximumSizeHigh, dwMaximumSizeLow);
    // If the length cannot be read, the size stays 0, meaning unknown, and MapViewOfFile skips its
    // check against the mapping size.
    if (size == 0 && !existed && hFile != INVALID_HANDLE_VALUE) {
        LARGE_INTEGER fileSize;
        size = GetFileSizeEx(hFile, &fileSize) ? static_cast<ULONGLONG>(fileSize.QuadPart) : 0;
    }
    // A read-only mapping does not hold its file's length: keep the file to check views against it.
    HANDLE lengthSource = INVALID_HANDLE_VALUE;
    // A duplicate lets the caller close its own handle at once. If duplicating fails, Open goes on
    // without the check against the file's length.
    if (hFile != INVALID_HANDLE_VALUE && IsReadOnlyProtection(flProtect))
        if (!DuplicateHandle(GetCurrentProcess(), hFile, GetCurrentProcess(), &lengthSource, 0, FALSE,
                             DUPLICATE_SAME_ACCESS))
            lengthSource = INVALID_HANDLE_VALUE;
    TakeMapping(mapping, size, lengthSource);
    return MapViewOfFile(dwDesiredAccess, dwFileOffsetHigh, dwFileOffsetLow, dwNumberOfBytesToMap);
}

BOOL STDMETHODCALLTYPE CMemoryMappedFile::ReOpen(LPCSTR, HANDLE, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD)
{
    return FALSE;
}

BOOL STDMETHODCALLTYPE CMemoryMappedFile::Attach(HANDLE hFile, DWORD dwNumberOfBytesToMap, DWORD dwDesiredAccess,
                                                 DWORD dwFileOffsetHigh, DWORD dwFileOffsetLow)
{
    // The size of a mapping made elsewhere is unknown, so 0 is passed: Windows judges the range,
    // and a view to the end is measured after mapping.
    TakeMapping(hFile, 0, INVALID_HANDLE_VALUE);
    return MapViewOfFile(dwDesiredAccess, dwFileOffsetHigh, dwFileOffsetLow, dwNumberOfBytesToMap);
}

BOOL STDMETHODCALLTYPE CMemoryMappedFile::MapViewOfFile(DWORD dwDesiredAccess, DWORD dwFileOffsetHigh,
                                                        DWORD dwFileOffsetLow, DWORD dwNumberOfBytesToMap)
{
    // A view mapped with size 0 that came out as 4096 bytes matches a request for 0 or for 4096;
    // one mapped with 4096 does not match 0. A match leaves the read and write position where it
    // was.
    if (m_lpBuffer && m_dwViewOffsetHigh == dwFileOffsetHigh && m_dwViewOffsetLow == dwFileOffsetLow &&
        (dwNumberOfBytesToMap == 0 ? m_bViewToEnd : dwNumberOfBytesToMap == m_dwViewSize))
        return TRUE;
    // The old view is gone before the new range is checked, so a refused request leaves no view,
    // and pointers from GetBuffer are stale either way.
    if (!UnmapViewOfFile())
        return FALSE;

    // Sets the error code for refusals decided here too, where no Windows call has set one. A
    // request to the end of the mapping is logged as 0.00 MB, one for 3145728 bytes as 3.00 MB.
    auto fail = [&](DWORD error) {
        SetLastError(error);
        COREIO_LOG(win32::Format("Error: Mapping view of file failed (%.2f MB), LastError: %d !",
                                 static_cast<double>(dwNumberOfBytesToMap) / 1048576.0, static_cast<int>(error)));
        return FALSE;
    };
    // The check below tests the offset first so that the subtraction cannot wrap, and adds nothing
    // that could overflow. With a mapping of 100000 bytes and offset 65536, 34464 bytes pass and
    // 34465 are refused.
    const ULONGLONG offset = Combine(dwFileOffsetHigh, dwFileOffsetLow);
    // A view reaching beyond the mapping, or beyond the end of a read-only mapping's file, would
    // hold pages that fault when touched: refuse it before it is mapped.
    if (m_ullMappingSize != 0 && (offset >= m_ullMappingSize || dwNumberOfBytesToMap > m_ullMappingSize - offset))
        return fail(ERROR_ACCESS_DENIED);
    // Holds the real extent while the requested count goes to Windows unchanged. Size 0 at offset
    // 65536 of 100000 bytes becomes 34464; with an unknown mapping size it stays 0 until the view
    // exists.
    ULONGLONG viewSize = dwNumberOfBytesToMap;
    if (viewSize == 0 && m_ullMappingSize != 0)
        viewSize = m_ullMappingSize - offset;
    // The length is asked anew for each view, since the file may have changed since Open. While
    // the view size is still unknown, just the offset can be checked.
    if (m_hLengthSource != INVALID_HANDLE_VALUE) {
        LARGE_INTEGER fileSize;
        if (!GetFileSizeEx(m_hLengthSource, &fileSize))
            return fail(GetLastError());
        ULONGLONG fileLength = static_cast<ULONGLONG>(fileSize.QuadPart);
        if (offset >= fileLength || (viewSize != 0 && viewSize > fileLength - offset))
            return fail(ERROR_ACCESS_DENIED);
    }

    // The leading :: selects the Windows function; without it the name would find this member.
    LPVOID view = ::MapViewOfFile(m_hFile, dwDesiredAccess, dwFileOffsetHigh, dwFileOffsetLow, dwNumberOfBytesToMap);
    if (!view)
        return fail(GetLastError());
    if (viewSize == 0) {
        // A whole view of a mapping of unknown size: the view's own extent, as the memory
        // manager reports it (whole pages).
        MEMORY_BASIC_INFORMATION info{};
        // If the query fails the size stays 0, and the test below unmaps the view again.
        if (VirtualQuery(view, &info, sizeof(info)) == sizeof(info))
            viewSize = info.RegionSize;
    }
    // The memory file counts in 32 bits; a view it cannot describe is refused.
    if (viewSize == 0 || viewSize > 0xFFFFFFFFull) {
        ::UnmapViewOfFile(view);
        return fail(ERROR_NOT_ENOUGH_MEMORY);
    }
    // The view's fields are set only now, after the last refusal, so they never describe a view
    // that was not kept.
    m_dwViewOffsetHigh = dwFileOffsetHigh;
    m_dwViewOffsetLow = dwFileOffsetLow;
    m_dwViewSize = static_cast<DWORD>(viewSize);
    m_bViewToEnd = dwNumberOfBytesToMap == 0;
    // With growth 0 the memory file takes the full block size as its length, so the mapped bytes
    // can be read at once.
    CMemFile::Attach(static_cast<BYTE*>(view), m_dwViewSize, 0);
    return TRUE;
}

BOOL STDMETHODCALLTYPE CMemoryMappedFile::UnmapViewOfFile()
{
    // The memory file lets go of the block before it is unmapped, so no pointer to vanished pages
    // stays behind. Even when Windows refuses the unmapping, the object counts as having no view.
    BYTE* view = CMemFile::Detach();
    m_dwViewOffsetHigh = 0;
    m_dwViewOffsetLow = 0;
    m_dwViewSize = 0;
    m_bViewToEnd = FALSE;
    if (view && !::UnmapViewOfFile(view)) {
        COREIO_LOG(win32::Format("Error: Mapping view of file failed, LastError: %d !", static_cast<int>(GetLastError())));
        return FALSE;
    }
    return TRUE;
}

void CMemoryMappedFile::Close()
{
    if (m_hFile != INVALID_HANDLE_VALUE) {
        UnmapViewOfFile();
        // Without ownership the handle stays in m_hFile, which is where Detach picks it up after
        // this call.
        if (m_bOwnsMapping) {
            CloseHandle(m_hFile);
            m_hFile = INVALID_HANDLE_VALUE;
        }
    }
    ReleaseLengthSource();
    m_ullMappingSize = 0;
}

HANDLE STDMETHODCALLTYPE CMemoryMappedFile::Detach()
{
    // Ownership is switched off just for this Close, which then drops the view but not the handle,
    // and is restored so the object can take another mapping. With none held the result is
    // INVALID_HANDLE_VALUE.
    m_bOwnsMapping = FALSE;
    Close();
    HANDLE mapping = m_hFile;
    m_hFile = INVALID_HANDLE_VALUE;
    m_bOwnsMapping = TRUE;
    return mapping;
}

BYTE* STDMETHODCALLTYPE CMemoryMappedFile::GetBuffer()
{
    return m_lpBuffer;
}

void STDMETHODCALLTYPE CMemoryMappedFile::Flush(DWORD startBytePosition, DWORD dwNumberOfBytesToFlush)
{
    if (!m_lpBuffer || startBytePosition >= m_nFileSize)
        return;
    // The test above keeps this subtraction from wrapping. A count of 0 or one too large means the
    // rest: in a view of 10000 bytes, 5000 from position 9000 become 1000.
    SIZE_T rest = m_nFileSize - startBytePosition;
    SIZE_T count = dwNumberOfBytesToFlush == 0 || dwNumberOfBytesToFlush > rest ? rest : dwNumberOfBytesToFlush;
    if (!FlushViewOfFile(m_lpBuffer + startBytePosition, count))
        COREIO_LOG(win32::Format("Error: Flushing view of file failed, LastError: %d !", static_cast<int>(GetLastError())));
}

UINT STDMETHODCALLTYPE CMemoryMappedFile::ReadFile(void* lpBuf, UINT nCount)
{
    if (!m_lpBuffer || nCount == 0)
        return 0;
    return CMemFile::Read(lpBuf, nCount);
}

void STDMETHODCALLTYPE CMemoryMappedFile::WriteFile(const void* lpBuf, UINT nCount)
{
    // The test below is all or nothing and compares by subtraction, so it cannot overflow: at
    // position 90 of 100, 10 bytes are written and 11 are refused whole.
    if (nCount == 0)
        return;
    // The view cannot grow: a write that would pass its end would land outside the mapping.
    if (!m_lpBuffer || nCount > m_nBufferSize || m_nPosition > m_nBufferSize - nCount) {
        COREIO_LOG("Error: Write past the end of the mapped view !");
        return;
    }
    CMemFile::Write(lpBuf, nCount);
}

void STDMETHODCALLTYPE CMemoryMappedFile::CloseFile()
{
    Close();
}

// The block is a view, not heap memory, so requests to allocate or resize it get null.
BYTE* CMemoryMappedFile::Alloc(SIZE_T)
{
    return nullptr;
}

BYTE* CMemoryMappedFile::Realloc(BYTE*, SIZE_T)
{
    return nullptr;
}

// Does nothing because UnmapViewOfFile is what releases the view; a heap free on it would be
// invalid.
void CMemoryMappedFile::Free(BYTE*) {}

void CMemoryMappedFile::GrowFile(SIZE_T) {}

// Answers 0 to every command, so a CArchive on this file gets no direct buffer and copies through
// Read and Write.
UINT CMemoryMappedFile::GetBufferPtr(UINT, UINT, void** ppBufStart, void** ppBufMax)
{
    if (ppBufStart)
        *ppBufStart = nullptr;
    if (ppBufMax)
        *ppBufMax = nullptr;
    return 0;
}

HRESULT CreateMemMappedFile(IMemMappedFile** ppMemMappedFile)
{
    if (!ppMemMappedFile)
        return E_POINTER;
    *ppMemMappedFile = nullptr;
    CMemoryMappedFile* file = new (std::nothrow) CMemoryMappedFile();
    if (!file)
        return E_OUTOFMEMORY;
    IMemMappedFile* itf = file;
    // The count starts at 0, so this is the caller's one reference, and the matching Release
    // deletes the object.
    itf->AddRef();
    *ppMemMappedFile = itf;
    return S_OK;
}
