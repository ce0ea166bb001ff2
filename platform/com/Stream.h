// Byte streams (ISequentialStream, IStream) and the stream on memory that marshalling and
// callers use to hand data between threads. A memory stream is agile: it may be passed to and
// used from any thread, but it takes no lock, so two threads must not use it at the same time.
#pragma once

#include "platform/com/Unknown.h"
#include "platform/win32/WinTypes.h"

struct STATSTG {
    LPOLESTR pwcsName;
    DWORD type;
    ULARGE_INTEGER cbSize;
    FILETIME mtime;
    FILETIME ctime;
    FILETIME atime;
    DWORD grfMode;
    DWORD grfLocksSupported;
    CLSID clsid;
    DWORD grfStateBits;
    DWORD reserved;
};

#define STREAM_SEEK_SET 0u
#define STREAM_SEEK_CUR 1u
#define STREAM_SEEK_END 2u

#define STGTY_STORAGE 1u
#define STGTY_STREAM 2u
#define STGTY_LOCKBYTES 3u

#define STATFLAG_DEFAULT 0u
#define STATFLAG_NONAME 1u

#define STGC_DEFAULT 0u

struct ISequentialStream : public IUnknown {
    // Reads up to `count` bytes; *read (if given) receives the count read, 0 at the end.
    virtual HRESULT STDMETHODCALLTYPE Read(void* buffer, ULONG count, ULONG* read) = 0;
    virtual HRESULT STDMETHODCALLTYPE Write(const void* buffer, ULONG count, ULONG* written) = 0;
};
DEFINE_INTERFACE_IID(ISequentialStream, "0C733A30-2A1C-11CE-ADE5-00AA0044773D")

struct IStream : public ISequentialStream {
    virtual HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER newSize) = 0;
    virtual HRESULT STDMETHODCALLTYPE CopyTo(IStream* target, ULARGE_INTEGER count, ULARGE_INTEGER* read,
                                             ULARGE_INTEGER* written) = 0;
    virtual HRESULT STDMETHODCALLTYPE Commit(DWORD flags) = 0;
    virtual HRESULT STDMETHODCALLTYPE Revert() = 0;
    virtual HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER count, DWORD lockType) = 0;
    virtual HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER count, DWORD lockType) = 0;
    virtual HRESULT STDMETHODCALLTYPE Stat(STATSTG* statistics, DWORD flags) = 0;
    virtual HRESULT STDMETHODCALLTYPE Clone(IStream** copy) = 0;
};
DEFINE_INTERFACE_IID(IStream, "0000000C-0000-0000-C000-000000000046")
using LPSTREAM = IStream*;

using HGLOBAL = HANDLE;

// A new, empty stream on memory that grows as it is written. Only a null `memory` is
// supported (E_INVALIDARG otherwise: there are no global memory handles here), so
// `deleteOnRelease` has nothing to act on. E_POINTER for a null out pointer.
HRESULT CreateStreamOnHGlobal(HGLOBAL memory, BOOL deleteOnRelease, LPSTREAM* stream);

namespace com {

// The same stream without the handle argument.
HRESULT CreateMemoryStream(IStream** stream);

}  // namespace com
