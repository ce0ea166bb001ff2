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

    // Calls put(i, values) for every block column i of the file positions xs, with values[j] the
    // model's value (of Unit) at (xs[i], ys[j]) placed into the repeat. The placement is the one
    // of SetInRapp, taken once a column (side drop, no drop) or once a row (head drop) and
    // carried to the others: within a column of side drop every position moves by the same
    // amount, as within a row of head drop.
    template <class Unit, class Put>
    void Sample(const std::vector<int>& xs, const std::vector<int>& ys, Put&& put)
    {
        const int W = static_cast<int>(m_width);
        const int H = static_cast<int>(m_height);
        const size_t rows = ys.size();
        std::vector<int> rowX(rows, 0);
        std::vector<int> rowY(rows, 0);
        std::vector<Unit> column(rows);
        // Plain pointers: the stores into the column may alias anything of their byte type, and
        // locals whose address is never taken stay in registers across them.
        Unit* const values = column.data();
        const int* const ry = rowY.data();
        const int* const rx = rowX.data();
        if (m_kind == DropKind_Side || m_kind == DropKind_None) {
            for (size_t j = 0; j < rows; ++j)
                SetInRapp(0, ys[j], m_width, m_height, 0, DropKind_None, &rowX[j], &rowY[j]);
            for (size_t i = 0; i < xs.size(); ++i) {
                int px = 0;
                int shift = 0;  // where pixel 0 of the column lands
                SetInRapp(xs[i], 0, m_width, m_height, m_drop, m_kind, &px, &shift);
                Hold(px);
                if (const Unit* pixels = static_cast<const Unit*>(m_pixels)) {
                    const unsigned int size = m_size;
                    for (size_t j = 0; j < rows; ++j) {
                        int py = ry[j] + shift;
                        if (py >= H)
                            py -= H;
                        const auto at = static_cast<unsigned int>(py);
                        values[j] = at < size ? pixels[at] : Unit{0};
                    }
                } else {
                    for (size_t j = 0; j < rows; ++j) {
                        int py = ry[j] + shift;
                        if (py >= H)
                            py -= H;
                        values[j] = Pixel<Unit>(py);
                    }
                }
                put(i, static_cast<const Unit*>(values));
            }
        } else if (m_kind == DropKind_Head) {
            for (size_t j = 0; j < rows; ++j)
                SetInRapp(0, ys[j], m_width, m_height, m_drop, m_kind, &rowX[j], &rowY[j]);
            for (size_t i = 0; i < xs.size(); ++i) {
                int column0 = 0;
                int unused = 0;
                SetInRapp(xs[i], 0, m_width, m_height, 0, DropKind_None, &column0, &unused);
                for (size_t j = 0; j < rows; ++j) {
                    int px = column0 + rx[j];
                    if (px >= W)
                        px -= W;
                    Hold(px);
                    values[j] = Pixel<Unit>(ry[j]);
                }
                put(i, static_cast<const Unit*>(values));
            }
        } else {
            for (size_t i = 0; i < xs.size(); ++i) {
                for (size_t j = 0; j < rows; ++j) {
                    int px = 0;
                    int py = 0;
                    SetInRapp(xs[i], ys[j], m_width, m_height, m_drop, m_kind, &px, &py);
                    Hold(px);
                    values[j] = Pixel<Unit>(py);
                }
                put(i, static_cast<const Unit*>(values));
            }
        }
    }

private:
    // Pixel y of the held line (0 beyond its end).
    template <class Unit>
    Unit Pixel(int y)
    {
        const auto at = static_cast<unsigned int>(y);
        if (m_pixels)
            return at < m_size ? static_cast<const Unit*>(m_pixels)[at] : Unit{0};
        Unit value{0};
        ThrowIfFailed(m_line->GetPixel(at, &value), m_line);
        return value;
    }
    // Makes line x the held one.
    void Hold(int x)
    {
        if (m_held && x == m_lineNr)
            return;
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

// A model value as one byte: 8 bits as stored, 12 bits shifted down by 4, a colour as the mean
// of its three colour bytes.
inline uint8_t ToByte(uint8_t v) { return v; }
inline uint8_t ToByte(uint16_t v) { return static_cast<uint8_t>(std::min(v >> 4, 0xFF)); }
inline uint8_t ToByte(uint32_t v)
{
    return static_cast<uint8_t>(((v & 0xFF) + ((v >> 8) & 0xFF) + ((v >> 16) & 0xFF)) / 3);
}

// The units of a well-formed expanded line of Unit's width that holds at least `needed` of
// them; null for any other line.
template <class Unit>
Unit* ExpandedUnits(ILineData* line, unsigned int needed)
{
    char compressed = 1;
    short bytesPerPixel = 0;
    unsigned int size = 0;
    unsigned int used = 0;
    unsigned int allocated = 0;
    void* buffer = nullptr;
    if (FAILED(line->IsCompressed(&compressed)) || compressed || FAILED(line->GetBytesPerPixel(&bytesPerPixel)) ||
        bytesPerPixel != static_cast<short>(sizeof(Unit)) || FAILED(line->GetUncompressedSize(&size)) ||
        FAILED(line->GetUsedSize(&used)) || FAILED(line->GetAllocSize(&allocated)) || FAILED(line->GetLine(&buffer)) ||
        !buffer)
        return nullptr;
    return size >= needed && used == size && allocated >= used ? static_cast<Unit*>(buffer) : nullptr;
}

// Runs f with a value of the unit type of the bytes per pixel (1, 2 or 4).
template <class F>
void ByUnit(int bytesPerPixel, F&& f)
{
    switch (bytesPerPixel) {
    case 1: f(uint8_t{}); break;
    case 2: f(uint16_t{}); break;
    default: f(uint32_t{}); break;
    }
}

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
        BYTE* base = u_pbyBuffer + (origin + int64_t{u_inBufStartX + columns.first} * stepX +
                                    int64_t{u_inBufStartY + rows.first} * stepY);
        ByUnit(source.BytesPerPixel(), [&](auto unit) {
            using Unit = decltype(unit);
            const size_t rowCount = ys.size();
            source.Sample<Unit>(xs, ys, [&](size_t i, const Unit* values) {
                // Locals, not the captured references: the byte stores could alias those.
                BYTE* at = base + static_cast<int64_t>(i) * stepX;
                const int64_t step = stepY;
                const size_t count = rowCount;
                int64_t offset = 0;
                for (size_t j = 0; j < count; ++j, offset += step)
                    at[offset] = ToByte(values[j]);
            });
        });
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
        ILineData** first = u_ppLines + u_inLinesStartX + columns.first;
        const auto firstPixel = static_cast<unsigned int>(u_inLinesStartY + rows.first);
        ByUnit(source.BytesPerPixel(), [&](auto unit) {
            using Unit = decltype(unit);
            // An expanded line of the model's width that holds every pixel of the block is
            // written in place; any other line pixel by pixel, with the line's own checks.
            std::vector<Unit*> direct(xs.size(), nullptr);
            for (size_t i = 0; i < xs.size(); ++i)
                direct[i] = ExpandedUnits<Unit>(first[i], firstPixel + static_cast<unsigned int>(ys.size()));
            const size_t rowCount = ys.size();
            source.Sample<Unit>(xs, ys, [&](size_t i, const Unit* values) {
                if (direct[i]) {
                    std::memcpy(direct[i] + firstPixel, values, rowCount * sizeof(Unit));
                    return;
                }
                for (size_t j = 0; j < rowCount; ++j)
                    ThrowIfFailed(first[i]->SetPixel(firstPixel + static_cast<unsigned int>(j), values[j]), first[i]);
            });
        });
    });
}
