// The memory-mapped file: one Windows file mapping and at most one mapped view of it, read and
// written as a class-library memory file whose content is the view. Outside callers reach it
// through IMemMappedFile from CreateMemMappedFile; nothing in the system creates one itself.
//
// The mapping handle lives in the memory file's handle field (-1 when none) and the view is the
// memory file's block, attached with growth 0: the memory file never allocates, grows or frees a
// block of its own, and nothing is ever written beyond the view. Failures are reported by BOOL
// results and lines in the framework log; nothing is thrown. One object is not safe for
// concurrent use.
#pragma once

#include "Defines/TypeLibIids.h"
#include "platform/com/Unknown.h"
#include "Basic/APP/coreio/CoreIOApi.h"
#include "Basic/APP/coreio/RefCountedObject.h"
#include "platform/mfc/MemFile.h"
#include "platform/win32/WinTypes.h"

struct IMemMappedFile : public IUnknown {
    // Creates a mapping of hFile (INVALID_HANDLE_VALUE: memory of its own) with the protection,
    // maximum size and name, then maps the view as MapViewOfFile does.
    virtual BOOL STDMETHODCALLTYPE Open(LPCSTR szName, HANDLE hFile, DWORD flProtect, DWORD dwMaximumSizeHigh,
                                        DWORD dwMaximumSizeLow, DWORD dwNumberOfBytesToMap, DWORD dwDesiredAccess,
                                        DWORD dwFileOffsetHigh, DWORD dwFileOffsetLow) = 0;
    // Always FALSE.
    virtual BOOL STDMETHODCALLTYPE ReOpen(LPCSTR szName, HANDLE hFile, DWORD flProtect, DWORD dwMaximumSizeHigh,
                                          DWORD dwMaximumSizeLow, DWORD dwNumberOfBytesToMap, DWORD dwDesiredAccess,
                                          DWORD dwFileOffsetHigh, DWORD dwFileOffsetLow) = 0;
    // Takes over a mapping handle (the object owns it from then on) and maps the view.
    virtual BOOL STDMETHODCALLTYPE Attach(HANDLE hFile, DWORD dwNumberOfBytesToMap, DWORD dwDesiredAccess,
                                          DWORD dwFileOffsetHigh, DWORD dwFileOffsetLow) = 0;
    // Maps the view of that offset and size (0: to the end of the mapping) in place of the
    // current one; TRUE at once when exactly that view is mapped already.
    virtual BOOL STDMETHODCALLTYPE MapViewOfFile(DWORD dwDesiredAccess, DWORD dwFileOffsetHigh, DWORD dwFileOffsetLow,
                                                 DWORD dwNumberOfBytesToMap) = 0;
    // Unmaps the view (TRUE also when none is mapped).
    virtual BOOL STDMETHODCALLTYPE UnmapViewOfFile() = 0;
    // Unmaps the view and hands the still open mapping handle to the caller, who owns it.
    virtual HANDLE STDMETHODCALLTYPE Detach() = 0;
    // The view's address, null when none is mapped.
    virtual BYTE* STDMETHODCALLTYPE GetBuffer() = 0;
    // Writes a range of the view back to its file.
    virtual void STDMETHODCALLTYPE Flush(DWORD startBytePosition, DWORD dwNumberOfBytesToFlush) = 0;
    // Reads from the view at the current position; returns the bytes read.
    virtual UINT STDMETHODCALLTYPE ReadFile(void* lpBuf, UINT nCount) = 0;
    // Writes into the view at the current position; a write that would pass the view's end
    // writes nothing and is logged.
    virtual void STDMETHODCALLTYPE WriteFile(const void* lpBuf, UINT nCount) = 0;
    // Unmaps the view and closes the mapping.
    virtual void STDMETHODCALLTYPE CloseFile() = 0;
};
DEFINE_INTERFACE_IID(IMemMappedFile, IIDTEXT_IMemMappedFile)

class COREIO_API CMemoryMappedFile : public CRefCountedObject, public CMemFile, public IMemMappedFile {
    DECLARE_DYNAMIC(CMemoryMappedFile)
public:
    CMemoryMappedFile();
    // Closes when a mapping handle is held.
    ~CMemoryMappedFile() override;

    // IUnknown: IMemMappedFile and IUnknown give the interface pointer with a new reference.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return CRefCountedObject::AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return CRefCountedObject::Release(); }

    // IMemMappedFile.
    BOOL STDMETHODCALLTYPE Open(LPCSTR szName, HANDLE hFile, DWORD flProtect, DWORD dwMaximumSizeHigh,
                                DWORD dwMaximumSizeLow, DWORD dwNumberOfBytesToMap, DWORD dwDesiredAccess,
                                DWORD dwFileOffsetHigh, DWORD dwFileOffsetLow) override;
    BOOL STDMETHODCALLTYPE ReOpen(LPCSTR szName, HANDLE hFile, DWORD flProtect, DWORD dwMaximumSizeHigh,
                                  DWORD dwMaximumSizeLow, DWORD dwNumberOfBytesToMap, DWORD dwDesiredAccess,
                                  DWORD dwFileOffsetHigh, DWORD dwFileOffsetLow) override;
    BOOL STDMETHODCALLTYPE Attach(HANDLE hFile, DWORD dwNumberOfBytesToMap, DWORD dwDesiredAccess,
                                  DWORD dwFileOffsetHigh, DWORD dwFileOffsetLow) override;
    BOOL STDMETHODCALLTYPE MapViewOfFile(DWORD dwDesiredAccess, DWORD dwFileOffsetHigh, DWORD dwFileOffsetLow,
                                         DWORD dwNumberOfBytesToMap) override;
    BOOL STDMETHODCALLTYPE UnmapViewOfFile() override;
    HANDLE STDMETHODCALLTYPE Detach() override;
    BYTE* STDMETHODCALLTYPE GetBuffer() override;
    void STDMETHODCALLTYPE Flush(DWORD startBytePosition, DWORD dwNumberOfBytesToFlush) override;
    UINT STDMETHODCALLTYPE ReadFile(void* lpBuf, UINT nCount) override;
    void STDMETHODCALLTYPE WriteFile(const void* lpBuf, UINT nCount) override;
    void STDMETHODCALLTYPE CloseFile() override;

    // The memory file's own operations stay reachable beside the interface's.
    using CMemFile::Flush;
    using CMemFile::Open;

    // The memory file's close: unmaps the view and closes an owned mapping.
    void Close() override;

    // The view's address (null when none is mapped).
    operator BYTE*() const { return m_lpBuffer; }

    // The mapping handle, INVALID_HANDLE_VALUE when none.
    HANDLE GetMappingHandle() const { return m_hFile; }
    // Offset and size of the view mapped now (size 0 when none).
    ULONGLONG GetViewOffset() const { return (static_cast<ULONGLONG>(m_dwViewOffsetHigh) << 32) | m_dwViewOffsetLow; }
    DWORD GetViewSize() const { return m_dwViewSize; }

protected:
    // The view is the whole block: nothing is allocated, grown or freed here.
    BYTE* Alloc(SIZE_T nBytes) override;
    BYTE* Realloc(BYTE* lpMem, SIZE_T nBytes) override;
    void Free(BYTE* lpMem) override;
    void GrowFile(SIZE_T dwNewLen) override;
    UINT GetBufferPtr(UINT nCommand, UINT nCount = 0, void** ppBufStart = nullptr, void** ppBufMax = nullptr) override;

private:
    // Takes a new mapping handle with no view mapped yet; mappingSize 0 when unknown.
    void TakeMapping(HANDLE mapping, ULONGLONG mappingSize, HANDLE lengthSource);
    // Drops the file handle kept to check views of a read-only file mapping.
    void ReleaseLengthSource();

    BOOL m_bOwnsMapping;
    DWORD m_dwViewOffsetHigh;
    DWORD m_dwViewOffsetLow;
    DWORD m_dwViewSize;
    // The view was asked for with size 0 (to the end of the mapping).
    BOOL m_bViewToEnd;
    // The mapping's size when this object created it, else 0 (unknown).
    ULONGLONG m_ullMappingSize;
    // For a read-only mapping of a file: a duplicate of the file's handle, so that a view is
    // never mapped beyond the file's current end (its pages would fault). Else INVALID_HANDLE_VALUE.
    HANDLE m_hLengthSource;
};

// Creates a memory-mapped file and stores its interface pointer with one reference.
// E_POINTER for a null pointer, E_OUTOFMEMORY when it cannot be made.
COREIO_API HRESULT CreateMemMappedFile(IMemMappedFile** ppMemMappedFile);
