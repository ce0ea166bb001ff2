// CLineData: creation, the line set, handing out lines and re-initialising them.
#include "Basic/APP/lines/detail/LineData.h"

#include <cstdint>
#include <cstring>

#include "Basic/APP/lines/detail/LineT.h"
#include "platform/com/Marshal.h"

using lines_detail::Raise;

namespace lines_detail {

namespace {

// Owns the line objects of one width in a single typed block. The table in the base class holds a
// pointer to each, because the stride of the block depends on T and an array of CLineT<T> cannot
// be indexed through a CLineBase pointer.
template <class T>
class LineSetT final : public LineSet {
public:
    LineSetT(int count, IUnknown* owner) : LineSet(count), lines_(new CLineT<T>[count])
    {
        // The owner must be set before a line is used: AddRef, Release and QueryInterface of a
        // line go straight to it, and it starts as null.
        for (int i = 0; i < count; ++i) {
            lines_[i].SetOwner(owner);
            table_[i] = &lines_[i];
        }
    }

private:
    std::unique_ptr<CLineT<T>[]> lines_;
};

}  // namespace

std::unique_ptr<LineSet> MakeLineSet(int bytesPerPixel, int count, IUnknown* owner)
{
    switch (bytesPerPixel) {
    case 1: return std::make_unique<LineSetT<uint8_t>>(count, owner);
    case 2: return std::make_unique<LineSetT<uint16_t>>(count, owner);
    case 4: return std::make_unique<LineSetT<uint32_t>>(count, owner);
    default: return nullptr;
    }
}

}  // namespace lines_detail

CLineData::CLineData() = default;
CLineData::~CLineData() = default;

// The marshaler is given this object's controlling unknown as its outer object. The inner unknown
// that comes back is held until FinalRelease.
HRESULT CLineData::FinalConstruct()
{
    return CoCreateFreeThreadedMarshaler(GetUnknown(), &m_pUnkMarshaler);
}

void CLineData::FinalRelease()
{
    m_lines.reset();
    m_retired.clear();
    if (m_pUnkMarshaler) {
        m_pUnkMarshaler->Release();
        m_pUnkMarshaler = nullptr;
    }
}

void CLineData::BuildLines(int bytesPerPixel, int count)
{
    // Another width or no line at all builds nothing; that is an error of the caller, not a
    // success with an object that cannot hand out a line.
    if ((bytesPerPixel != 1 && bytesPerPixel != 2 && bytesPerPixel != 4) || count < 1)
        Raise(OMBRA_E_INVALIDVALUE);
    // Allocated before anything is changed, so that a failure here leaves the current set in
    // place.
    std::unique_ptr<lines_detail::LineSet> fresh = lines_detail::MakeLineSet(bytesPerPixel, count, GetUnknown());
    if (m_lines) {
        // Callers may still hold pointers to the old lines, with references on this object: the
        // old set is emptied but kept until the object goes.
        m_retired.reserve(m_retired.size() + 1);
        // The reserve above has already made room, so push_back cannot throw once the old lines
        // have been emptied.
        m_lines->EmptyAll();
        m_retired.push_back(std::move(m_lines));
    }
    m_lines = std::move(fresh);
    m_inNrOfLines = count;
}

HRESULT CLineData::Create(BYTE* u_pbyCreateInfo, unsigned int)
{
    return OmbraMethodBody(this, __FILE__, __LINE__, [&] {
        ObjectLock lock(this);
        if (!u_pbyCreateInfo)
            Raise(OMBRA_E_NULLPOINTER);
        // Copied bytewise because a BYTE pointer promises no alignment for the struct.
        LineDataCreateInfo info;
        std::memcpy(&info, u_pbyCreateInfo, sizeof(info));
        BuildLines(info.inBytesPerPixel, info.inNrOfLines);
    });
}

HRESULT CLineData::QueryLine(ILineData** u_pvItf, int u_inIndex)
{
    return OmbraMethodBody(this, __FILE__, __LINE__, [&]() -> HRESULT {
        ObjectLock lock(this);
        // The index is tested before the pointer, so a call wrong in both reports the index.
        // Before Create the count is 0 and every index fails.
        if (u_inIndex < 0 || u_inIndex >= m_inNrOfLines || !m_lines)
            Raise(OMBRA_E_INDEX);
        if (!u_pvItf)
            Raise(OMBRA_E_NULLPOINTER);
        return m_lines->At(u_inIndex)->QueryInterface(IID_ILineData, reinterpret_cast<void**>(u_pvItf));
    });
}

HRESULT CLineData::QueryLines(ILineData** u_pvItf, int u_inStartIndex, int u_inNrOfLines)
{
    return OmbraMethodBody(this, __FILE__, __LINE__, [&] {
        ObjectLock lock(this);
        // The sum is formed in 64 bits because start 2147483647 plus 1 would overflow an int. With
        // 5 lines, start 5 and count 0 pass this test and then succeed without writing.
        if (u_inStartIndex < 0 || int64_t(u_inStartIndex) + u_inNrOfLines > m_inNrOfLines)
            Raise(OMBRA_E_INDEX);
        if (u_inNrOfLines <= 0)
            return;
        if (!u_pvItf)
            Raise(OMBRA_E_NULLPOINTER);
        for (int i = 0; i < u_inNrOfLines; ++i) {
            ILineData* line = m_lines->At(u_inStartIndex + i);
            ThrowIfFailed(line->QueryInterface(IID_ILineData, reinterpret_cast<void**>(&u_pvItf[i])), line);
        }
    });
}

HRESULT CLineData::InitLines(int u_inStartIndex, int u_inNrOfLines, unsigned int u_uiUncompressedSize,
                             char u_boCompressed)
{
    return OmbraMethodBody(this, __FILE__, __LINE__, [&] {
        if (u_inStartIndex < 0)
            Raise(OMBRA_E_INDEX);
        ObjectLock lock(this);
        const int64_t end = int64_t(u_inStartIndex) + u_inNrOfLines;
        // Past this test end fits the int that BuildLines and At take.
        if (end > INT32_MAX)
            Raise(OMBRA_E_INDEX);
        if (end > m_inNrOfLines) {
            // Before Create there is no line whose width a new set could take.
            if (!m_lines)
                Raise(OMBRA_E_FAILURE);
            ILineData* first = m_lines->At(0);
            short bytesPerPixel = 0;
            ThrowIfFailed(first->GetBytesPerPixel(&bytesPerPixel), first);
            BuildLines(bytesPerPixel, int(end));
        }
        for (int64_t i = u_inStartIndex; i < end; ++i) {
            ILineData* line = m_lines->At(int(i));
            ThrowIfFailed(line->InitLine(u_uiUncompressedSize, u_boCompressed), line);
        }
    });
}

HRESULT WINAPI CLineData::QueryFirstLine(void* pThis, REFIID, void** object, DWORD_PTR)
{
    auto* self = static_cast<CLineData*>(pThis);
    ObjectLock lock(self);
    if (!self->m_lines) {
        self->SetError(OMBRA_E_FAILURE, __LINE__, StripSourcePath(__FILE__));
        return E_FAIL;
    }
    ILineData* first = self->m_lines->At(0);
    // This counts the whole object, since a line forwards AddRef to its owner.
    first->AddRef();
    *object = first;
    return S_OK;
}
