/*
 * An in-memory pixel line whose ILineData methods first pass through Fails, which logs the call
 * and may turn it into one injected failure, so a call failed that way changes nothing in the
 * line. Sizes count units of width_ bytes: alloc_ and used_ describe buffer_, while length_ counts
 * pixels and is independent of the packed size. Content changes form through Compress and
 * Uncompress, which pick a template by width and replace the buffer. The plain setters change one
 * field each, so whoever exchanges content between lines must set pointer, sizes and form
 * together.
 */
#include "testing/lines/RecordingLine.h"

#include <algorithm>

#include "Basic/APP/Modifier/linekit/LineKit.h"

namespace lines {

CComPtr<RecordingLine> RecordingLine::Make(short bytesPerPixel)
{
    // The count starts at 0, so the CComPtr constructor's AddRef makes this the one holder.
    return CComPtr<RecordingLine>(new RecordingLine(bytesPerPixel));
}

RecordingLine::~RecordingLine()
{
    ::operator delete(buffer_);
}

// Logging comes before the failure test, so an injected failure still appears in Calls(). Both
// vectors grow together, which keeps entry i of one matched to entry i of the other; methods that
// pass no arguments log an empty list.
bool RecordingLine::Fails(const char* method, std::vector<uint64_t> arguments)
{
    calls_.push_back(method);
    arguments_.push_back(std::move(arguments));
    if (failOn_ != method)
        return false;
    // Disarmed after one hit: the same method succeeds again on its next call.
    failOn_.clear();
    SetError(failError_, __LINE__, "RecordingLine.cpp");
    return true;
}

HRESULT RecordingLine::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    // IUnknown is answered through the ILineData base so that it has one fixed address; the two
    // bases lie at different addresses, hence the explicit casts.
    if (iid == IID_IUnknown || iid == IID_ILineData) {
        *object = static_cast<ILineData*>(this);
    } else if (iid == IID_ITDError) {
        *object = static_cast<ITDError*>(this);
    } else {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

ULONG RecordingLine::AddRef()
{
    return ++refs_;
}

ULONG RecordingLine::Release()
{
    // The count is kept in a local because the member is gone after the delete.
    const ULONG count = --refs_;
    if (count == 0)
        delete this;
    return count;
}

HRESULT RecordingLine::GetLine(void** u_ppvLineBuffer)
{
    if (Fails("GetLine"))
        return E_FAIL;
    *u_ppvLineBuffer = buffer_;
    return S_OK;
}

// Takes over the pointer without freeing the old buffer, which the caller must have fetched with
// GetLine. The new one is later freed with the global operator delete.
HRESULT RecordingLine::SetLine(void* u_pvLineBuffer)
{
    if (Fails("SetLine"))
        return E_FAIL;
    buffer_ = u_pvLineBuffer;
    return S_OK;
}

HRESULT RecordingLine::CopyFrom(ILineData* u_pLine)
{
    if (Fails("CopyFrom"))
        return E_FAIL;
    void* buffer = nullptr;
    unsigned int used = 0;
    unsigned int length = 0;
    char compressed = 0;
    // The source is queried before this line is touched, so a failing getter leaves the content as
    // it was. The copy below uses this line's width, so both lines must have the same one.
    if (FAILED(u_pLine->GetLine(&buffer)) || FAILED(u_pLine->GetUsedSize(&used)) ||
        FAILED(u_pLine->IsCompressed(&compressed)) || FAILED(u_pLine->GetUncompressedSize(&length)))
        return E_UNEXPECTED;
    if (alloc_ < used) {
        ::operator delete(buffer_);
        buffer_ = ::operator new(size_t(used) * size_t(width_));
        alloc_ = used;
    }
    if (used > 0)
        std::memcpy(buffer_, buffer, size_t(used) * size_t(width_));
    used_ = used;
    length_ = length;
    compressed_ = compressed;
    return S_OK;
}

HRESULT RecordingLine::GetAllocSize(unsigned int* pVal)
{
    if (Fails("GetAllocSize"))
        return E_FAIL;
    *pVal = alloc_;
    return S_OK;
}

HRESULT RecordingLine::GetUsedSize(unsigned int* pVal)
{
    if (Fails("GetUsedSize"))
        return E_FAIL;
    *pVal = used_;
    return S_OK;
}

HRESULT RecordingLine::GetUncompressedSize(unsigned int* pVal)
{
    if (Fails("GetUncompressedSize"))
        return E_FAIL;
    *pVal = length_;
    return S_OK;
}

HRESULT RecordingLine::IsCompressed(char* pVal)
{
    if (Fails("IsCompressed"))
        return E_FAIL;
    *pVal = compressed_;
    return S_OK;
}

HRESULT RecordingLine::GetBytesPerPixel(short* pVal)
{
    if (Fails("GetBytesPerPixel"))
        return E_FAIL;
    *pVal = width_;
    return S_OK;
}

HRESULT RecordingLine::Expand(unsigned int u_uiNewSize, char u_boKeepData, char u_boAlways)
{
    if (Fails("Expand"))
        return E_FAIL;
    // With u_boAlways only an exact fit is left alone; otherwise any sufficient buffer is.
    if (u_boAlways ? alloc_ == u_uiNewSize : alloc_ >= u_uiNewSize)
        return S_OK;
    // Never below the used size: with used_ 10 and alloc_ 20, a forced Expand to 5 gives 10 units.
    const uint32_t capacity = std::max(u_uiNewSize, used_);
    void* fresh = ::operator new(size_t(capacity) * size_t(width_));
    if (u_boKeepData && buffer_)
        std::memcpy(fresh, buffer_, size_t(std::min(alloc_, used_)) * size_t(width_));
    ::operator delete(buffer_);
    buffer_ = fresh;
    alloc_ = capacity;
    return S_OK;
}

HRESULT RecordingLine::SetAllocSize(unsigned int u_uiAllocSize)
{
    if (Fails("SetAllocSize"))
        return E_FAIL;
    alloc_ = u_uiAllocSize;
    return S_OK;
}

HRESULT RecordingLine::SetUsedSize(unsigned int u_uiUsedSize)
{
    if (Fails("SetUsedSize"))
        return E_FAIL;
    used_ = u_uiUsedSize;
    return S_OK;
}

HRESULT RecordingLine::SetUncompressedSize(unsigned int u_uiUncompressedSize)
{
    if (Fails("SetUncompressedSize"))
        return E_FAIL;
    length_ = u_uiUncompressedSize;
    return S_OK;
}

HRESULT RecordingLine::SetCompressed(char u_boCompressed)
{
    if (Fails("SetCompressed"))
        return E_FAIL;
    compressed_ = u_boCompressed;
    return S_OK;
}

void RecordingLine::Reallocate(uint32_t units)
{
    ::operator delete(buffer_);
    buffer_ = ::operator new(std::max<size_t>(units, 1) * size_t(width_));
    alloc_ = units;
}

HRESULT RecordingLine::CopyPart(unsigned int u_uiStartFrom, ILineData* u_pLine, unsigned int u_uiStartTo,
                                unsigned int u_uiSize, _EOptimizeMode uOptimize)
{
    if (Fails("CopyPart", {u_uiStartFrom, uint64_t(reinterpret_cast<uintptr_t>(u_pLine)), u_uiStartTo, u_uiSize,
                           uint64_t(uOptimize)}))
        return E_FAIL;
    void* target = nullptr;
    unsigned int targetLength = 0;
    char targetCompressed = 0;
    if (FAILED(u_pLine->GetLine(&target)) || FAILED(u_pLine->GetUncompressedSize(&targetLength)) ||
        FAILED(u_pLine->IsCompressed(&targetCompressed)))
        return E_UNEXPECTED;
    if (compressed_ || targetCompressed)
        return E_NOTIMPL;
    // Must precede the unsigned subtractions below, which would wrap for a start past the end.
    if (u_uiStartFrom >= length_ || u_uiStartTo >= targetLength)
        return S_OK;
    // From 90 of 100 pixels to 25 of 30 with size 50, this gives min(50, 10, 5) = 5.
    const uint32_t size = std::min({u_uiSize, length_ - u_uiStartFrom, targetLength - u_uiStartTo});
    // The target may be this same line, so the ranges may overlap.
    std::memmove(static_cast<char*>(target) + size_t(u_uiStartTo) * size_t(width_),
                 static_cast<const char*>(buffer_) + size_t(u_uiStartFrom) * size_t(width_), size_t(size) * width_);
    return S_OK;
}

template <class T>
HRESULT RecordingLine::CompressAs()
{
    T* units = nullptr;
    uint32_t used = 0;
    uint32_t capacity = 0;
    // Reads the old buffer, which therefore is freed only afterwards; the line then owns the
    // returned units. length_ stays, since Uncompress needs it.
    CompressLine(static_cast<const T*>(buffer_), length_, &units, &used, &capacity);
    ::operator delete(buffer_);
    buffer_ = units;
    alloc_ = capacity;
    used_ = used;
    compressed_ = 1;
    return S_OK;
}

template <class T>
HRESULT RecordingLine::UncompressAs()
{
    T* pixels = static_cast<T*>(::operator new(std::max<size_t>(length_, 1) * sizeof(T)));
    if (length_ > 0)
        UncompressLine(static_cast<const T*>(buffer_), used_, pixels, length_);
    ::operator delete(buffer_);
    buffer_ = pixels;
    alloc_ = used_ = length_;
    compressed_ = 0;
    return S_OK;
}

HRESULT RecordingLine::Compress()
{
    if (Fails("Compress"))
        return E_FAIL;
    if (compressed_)
        return S_OK;
    // An empty line may have no buffer yet; this gives CompressLine a real pointer.
    if (!buffer_)
        Reallocate(0);
    switch (width_) {
    case 1: return CompressAs<uint8_t>();
    case 2: return CompressAs<uint16_t>();
    default: return CompressAs<uint32_t>();
    }
}

HRESULT RecordingLine::Uncompress()
{
    if (Fails("Uncompress"))
        return E_FAIL;
    if (!compressed_)
        return S_OK;
    switch (width_) {
    case 1: return UncompressAs<uint8_t>();
    case 2: return UncompressAs<uint16_t>();
    default: return UncompressAs<uint32_t>();
    }
}

HRESULT RecordingLine::FillLine(unsigned int u_uiCouir)
{
    if (Fails("FillLine", {u_uiCouir}))
        return E_FAIL;
    if (compressed_) {
        // The uniform form: header 0 and the pixel.
        if (alloc_ < 2)
            Reallocate(2);
        std::memset(buffer_, 0, size_t(2) * width_);
        // Copies the first width_ bytes of the value, on a little-endian machine the low ones: at
        // width 2, 0x11223344 is stored as 0x3344.
        std::memcpy(static_cast<char*>(buffer_) + width_, &u_uiCouir, size_t(width_));
        used_ = 2;
        return S_OK;
    }
    if (alloc_ < length_ || !buffer_)
        Reallocate(length_);
    for (uint32_t i = 0; i < length_; ++i)
        std::memcpy(static_cast<char*>(buffer_) + size_t(i) * width_, &u_uiCouir, size_t(width_));
    used_ = length_;
    return S_OK;
}

}  // namespace lines
