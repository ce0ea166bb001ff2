#include "testing/lines/RecordingLine.h"

#include <algorithm>

namespace lines {

CComPtr<RecordingLine> RecordingLine::Make(short bytesPerPixel)
{
    return CComPtr<RecordingLine>(new RecordingLine(bytesPerPixel));
}

RecordingLine::~RecordingLine()
{
    ::operator delete(buffer_);
}

bool RecordingLine::Fails(const char* method)
{
    calls_.push_back(method);
    if (failOn_ != method)
        return false;
    failOn_.clear();
    SetError(failError_, __LINE__, "RecordingLine.cpp");
    return true;
}

HRESULT RecordingLine::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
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
    if (u_boAlways ? alloc_ == u_uiNewSize : alloc_ >= u_uiNewSize)
        return S_OK;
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

}  // namespace lines
