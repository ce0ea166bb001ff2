#include "platform/repeater/RepeaterStandIn.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Basic/APP/MathKit/MathKitRepeat.h"
#include "Basic/APP/lines/LineDataItf.h"
#include "Includes/ImageModelItf.h"
#include "Includes/OmbraException.h"
#include "Includes/RawDataItf.h"

namespace {

[[noreturn]] void Raise(int error, int line)
{
    throw new COmbraException(error, StripSourcePath(__FILE__), line);
}

// The columns (or rows) of a block that land inside a destination of `extent` from `start`:
// block indices [first, last).
struct Span {
    int first = 0;
    int last = 0;
    bool Empty() const { return first >= last; }
};

Span Clip(int size, int start, int extent)
{
    const int64_t first = std::max<int64_t>(0, -int64_t{start});
    const int64_t last = std::min<int64_t>(size, int64_t{extent} - start);
    return {static_cast<int>(first), static_cast<int>(std::max(first, last))};
}

// The checks both copies share; the pattern itself is checked by the caller.
void CheckBlock(int width, int height, int destWidth, int destHeight, double zoomX, double zoomY)
{
    if (width < 0 || height < 0 || destWidth < 0 || destHeight < 0)
        Raise(OMBRA_E_INVALIDVALUE, __LINE__);
    if (!(zoomX > 0.0) || !(zoomY > 0.0) || !std::isfinite(zoomX) || !std::isfinite(zoomY))
        Raise(OMBRA_E_INVALIDVALUE, __LINE__);
}

// The file positions of block indices [span.first, span.last): start + floor(i / zoom); 6 when
// one does not fit an int.
std::vector<int> FilePositions(int start, Span span, double zoom)
{
    std::vector<int> positions;
    positions.reserve(static_cast<size_t>(span.last - span.first));
    for (int i = span.first; i < span.last; ++i) {
        const double position = static_cast<double>(start) + std::floor(static_cast<double>(i) / zoom);
        if (position > static_cast<double>(INT_MAX) || position < static_cast<double>(INT_MIN))
            Raise(OMBRA_E_INVALIDVALUE, __LINE__);
        positions.push_back(static_cast<int>(position));
    }
    return positions;
}

// One model of the pattern with the repeat its positions are placed into. It holds one line at a
// time (ReadLines) and gives it back (DiscardLines) when another is needed and at the end.
class Source {
public:
    Source(IPattern* pattern, USHORT packageNr, USHORT modelNr, _EDropKind kind) : m_kind(kind)
    {
        CComPtr<IRawData> raw;
        ThrowIfFailed(pattern->GetRawData(&raw), pattern);
        if (!raw)
            Raise(OMBRA_E_NULLPOINTER, __LINE__);
        ThrowIfFailed(raw->GetWidthPixel(&m_width), raw);
        ThrowIfFailed(raw->GetHeightPixel(&m_height), raw);
        int drop = 0;
        ThrowIfFailed(raw->GetDropPixel(1, &drop), raw);
        // A design without pixels has nothing to place a position into.
        if (m_width == 0 || m_height == 0 || m_width > INT_MAX || m_height > INT_MAX)
            Raise(OMBRA_E_INVALIDVALUE, __LINE__);
        m_drop = static_cast<unsigned>(std::max(drop, 0));
        CComPtr<IImageModelContainer> package;
        ThrowIfFailed(pattern->GetImageModelContainer(packageNr, &package), pattern);
        if (!package)
            Raise(OMBRA_E_NULLPOINTER, __LINE__);
        ThrowIfFailed(package->GetImageModel(&m_model, modelNr), package);
        if (!m_model)
            Raise(OMBRA_E_NULLPOINTER, __LINE__);
        ThrowIfFailed(m_model->GetBytesPerPixel(&m_bytesPerPixel), m_model);
        if (m_bytesPerPixel != 1 && m_bytesPerPixel != 2 && m_bytesPerPixel != 4)
            Raise(OMBRA_E_INVALIDVALUE, __LINE__);
    }
    ~Source() { Let(); }
    Source(const Source&) = delete;
    Source& operator=(const Source&) = delete;

    int BytesPerPixel() const { return m_bytesPerPixel; }

    // The model's value at file position (x, y), placed into the repeat.
    uint32_t Value(int x, int y)
    {
        int px = 0;
        int py = 0;
        SetInRapp(x, y, m_width, m_height, m_drop, m_kind, &px, &py);
        if (px != m_lineNr || !m_line)
            Hold(px);
        const auto at = static_cast<unsigned int>(py);
        if (m_pixels) {
            if (at >= m_size)
                return 0;
            switch (m_bytesPerPixel) {
            case 1: return static_cast<const uint8_t*>(m_pixels)[at];
            case 2: return static_cast<const uint16_t*>(m_pixels)[at];
            default: return static_cast<const uint32_t*>(m_pixels)[at];
            }
        }
        uint32_t value = 0;
        uint8_t unit[4] = {0, 0, 0, 0};
        ThrowIfFailed(m_line->GetPixel(at, unit), m_line);
        switch (m_bytesPerPixel) {
        case 1: value = unit[0]; break;
        case 2: {
            uint16_t v16 = 0;
            std::memcpy(&v16, unit, sizeof v16);
            value = v16;
            break;
        }
        default: std::memcpy(&value, unit, sizeof value); break;
        }
        return value;
    }

    // The value as one byte: 8 bits as stored, 12 bits shifted down by 4, a colour as the mean
    // of its three colour bytes.
    uint8_t Byte(int x, int y)
    {
        const uint32_t v = Value(x, y);
        switch (m_bytesPerPixel) {
        case 1: return static_cast<uint8_t>(v);
        case 2: return static_cast<uint8_t>(std::min<uint32_t>(v >> 4, 0xFF));
        default: return static_cast<uint8_t>(((v & 0xFF) + ((v >> 8) & 0xFF) + ((v >> 16) & 0xFF)) / 3);
        }
    }

private:
    void Hold(int x)
    {
        Let();
        ILineData* line = nullptr;
        ThrowIfFailed(m_model->ReadLines(x, 1, &line), m_model);
        m_lineNr = x;
        m_line.Attach(line);
        m_held = true;
        if (!m_line)
            Raise(OMBRA_E_NULLPOINTER, __LINE__);
        char compressed = 0;
        ThrowIfFailed(m_line->IsCompressed(&compressed), m_line);
        if (!compressed) {
            void* buffer = nullptr;
            ThrowIfFailed(m_line->GetLine(&buffer), m_line);
            ThrowIfFailed(m_line->GetUsedSize(&m_size), m_line);
            m_pixels = buffer;
        }
    }
    void Let()
    {
        m_pixels = nullptr;
        m_size = 0;
        m_line.Release();
        if (m_held)
            m_model->DiscardLines(m_lineNr, 1);
        m_held = false;
    }

    _EDropKind m_kind;
    unsigned int m_width = 0;
    unsigned int m_height = 0;
    unsigned int m_drop = 0;
    CComPtr<IImageModel> m_model;
    int m_bytesPerPixel = 1;
    CComPtr<ILineData> m_line;
    bool m_held = false;  // m_lineNr is read and must be given back
    int m_lineNr = 0;
    const void* m_pixels = nullptr;  // the held line's units when it is expanded
    unsigned int m_size = 0;
};

}  // namespace

HRESULT CRepeaterStandIn::Create(BYTE* u_pbyCreateInfo, unsigned int uiBytes)
{
    return OmbraMethodBody(this, __FILE__, __LINE__, [&] {
        if (!u_pbyCreateInfo)
            Raise(OMBRA_E_NULLPOINTER, __LINE__);
        if (uiBytes != sizeof(RepeaterCreateInfo) || m_pPattern)
            Raise(OMBRA_E_INVALIDVALUE, __LINE__);
        RepeaterCreateInfo info;
        std::memcpy(&info, u_pbyCreateInfo, sizeof info);
        if (!info.pattern)
            Raise(OMBRA_E_NULLPOINTER, __LINE__);
        ObserveObject(info.pattern);
        m_pPattern = info.pattern;
        m_eDropKind = info.dropKind;
    });
}

HRESULT CRepeaterStandIn::InformedAction(ULONG u_ulInfoSource, _EObserverEvent u_eReason, void*, int)
{
    if (inInformedAction || u_eReason != ObserverEvent_Destroy || !m_pPattern)
        return S_OK;
    if (!HasObserverID(u_ulInfoSource, m_pPattern))
        return S_OK;
    // Leaving the pattern drops the observer's reference, which may be the last one.
    CComPtr<IUnknown> keepAlive(GetUnknown());
    InformedActionScope busy(*this);
    IPattern* pattern = m_pPattern;
    m_pPattern = nullptr;
    return OmbraMethodBody(this, __FILE__, __LINE__, [&] { UnobserveObject(pattern, true); });
}

HRESULT CRepeaterStandIn::CopyBlockToBuffer(USHORT u_usPackageNr, USHORT u_usModelNr, int u_inFileStartX,
                                            int u_inFileStartY, BYTE* u_pbyBuffer, int u_inBufWidth,
                                            int u_inBufHeight, int u_inBufStartX, int u_inBufStartY, int u_inWidth,
                                            int u_inHeight, double u_dbZoomX, double u_dbZoomY,
                                            _EBufferMode u_eBufferMode)
{
    return OmbraMethodBody(this, __FILE__, __LINE__, [&] {
        if (!m_pPattern || !u_pbyBuffer)
            Raise(OMBRA_E_NULLPOINTER, __LINE__);
        CheckBlock(u_inWidth, u_inHeight, u_inBufWidth, u_inBufHeight, u_dbZoomX, u_dbZoomY);
        if (u_eBufferMode < BufferMode_VertLines_OrgLB || u_eBufferMode > BufferMode_HorizLines_OrgLT)
            Raise(OMBRA_E_INVALIDVALUE, __LINE__);
        const Span columns = Clip(u_inWidth, u_inBufStartX, u_inBufWidth);
        const Span rows = Clip(u_inHeight, u_inBufStartY, u_inBufHeight);
        if (columns.Empty() || rows.Empty())
            return;
        const std::vector<int> xs = FilePositions(u_inFileStartX, columns, u_dbZoomX);
        const std::vector<int> ys = FilePositions(u_inFileStartY, rows, u_dbZoomY);
        Source source(m_pPattern, u_usPackageNr, u_usModelNr, m_eDropKind);

        const int64_t width = u_inBufWidth;
        const int64_t height = u_inBufHeight;
        const bool horizontal =
            u_eBufferMode == BufferMode_HorizLines_OrgLB || u_eBufferMode == BufferMode_HorizLines_OrgLT;
        const bool fromBottom =
            u_eBufferMode == BufferMode_HorizLines_OrgLB || u_eBufferMode == BufferMode_VertLines_OrgLB;
        // Buffer offset of (column, row) counted from the buffer's top left: one step along x and
        // one along y, from the offset of (0, 0).
        const int64_t stepX = horizontal ? 1 : height;
        const int64_t stepRow = horizontal ? width : 1;
        const int64_t stepY = fromBottom ? -stepRow : stepRow;
        const int64_t origin = fromBottom ? (height - 1) * stepRow : 0;
        for (int i = columns.first; i < columns.last; ++i) {
            const int x = xs[static_cast<size_t>(i - columns.first)];
            BYTE* column = u_pbyBuffer + origin + (int64_t{u_inBufStartX} + i) * stepX;
            for (int j = rows.first; j < rows.last; ++j)
                column[(int64_t{u_inBufStartY} + j) * stepY] = source.Byte(x, ys[static_cast<size_t>(j - rows.first)]);
        }
    });
}

HRESULT CRepeaterStandIn::CopyBlockToLines(USHORT u_usPackageNr, USHORT u_usModelNr, int u_inFileStartX,
                                           int u_inFileStartY, ILineData** u_ppLines, int u_inLinesWidth,
                                           int u_inLinesHeight, int u_inLinesStartX, int u_inLinesStartY,
                                           int u_inWidth, int u_inHeight, char, double u_dbZoomX, double u_dbZoomY)
{
    return OmbraMethodBody(this, __FILE__, __LINE__, [&] {
        if (!m_pPattern || !u_ppLines)
            Raise(OMBRA_E_NULLPOINTER, __LINE__);
        CheckBlock(u_inWidth, u_inHeight, u_inLinesWidth, u_inLinesHeight, u_dbZoomX, u_dbZoomY);
        const Span columns = Clip(u_inWidth, u_inLinesStartX, u_inLinesWidth);
        const Span rows = Clip(u_inHeight, u_inLinesStartY, u_inLinesHeight);
        if (columns.Empty() || rows.Empty())
            return;
        for (int i = columns.first; i < columns.last; ++i) {
            if (!u_ppLines[u_inLinesStartX + i])
                Raise(OMBRA_E_NULLPOINTER, __LINE__);
        }
        const std::vector<int> xs = FilePositions(u_inFileStartX, columns, u_dbZoomX);
        const std::vector<int> ys = FilePositions(u_inFileStartY, rows, u_dbZoomY);
        Source source(m_pPattern, u_usPackageNr, u_usModelNr, m_eDropKind);
        for (int i = columns.first; i < columns.last; ++i) {
            ILineData* line = u_ppLines[u_inLinesStartX + i];
            const int x = xs[static_cast<size_t>(i - columns.first)];
            for (int j = rows.first; j < rows.last; ++j) {
                const uint32_t value = source.Value(x, ys[static_cast<size_t>(j - rows.first)]);
                ThrowIfFailed(line->SetPixel(static_cast<unsigned int>(u_inLinesStartY + j), value), line);
            }
        }
    });
}
