/*
 * Paints scaled-down models of a pattern into a caller's pixel buffer. SetSource stores what to
 * draw; Render checks its arguments, clips the picture to the buffer and passes a Target to
 * PaintModel for each stored position. PaintModel picks the element width and blend from the
 * pixmap type, then walks the picture columns, holding one design line at a time and letting
 * PaintColumn write from it. Screen models blend with what the buffer already holds, so the order
 * of the list and the caller's background both show in the result.
 */
#include "platform/overviewrenderer/OverviewRenderer.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "Basic/APP/lines/LineDataItf.h"
#include "Includes/ColorInfoItf.h"
#include "Includes/ColorwayItf.h"
#include "Includes/RawDataItf.h"
#include "Includes/ScreenInfoItf.h"

namespace {

// Throws a pointer to a heap object, so a handler has to catch COmbraException* and not a
// reference.
[[noreturn]] void Raise(int error, int line)
{
    throw new COmbraException(error, StripSourcePath(__FILE__), line);
}

// One design line handed out by ReadLines and given back with DiscardLines when it goes.
class HeldLine {
public:
    // Only an expanded line gets m_pixels and m_size; for a compressed one both keep their
    // defaults and Pixel asks the line object each time.
    HeldLine(IImageModel* model, int x) : m_model(model), m_x(x)
    {
        ILineData* line = nullptr;
        ThrowIfFailed(model->ReadLines(x, 1, &line), model);
        // Attach takes over the reference ReadLines handed out without adding another.
        m_line.Attach(line);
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
    // The body runs before the members go, so the lines are discarded while m_line still holds its
    // reference. m_model is a plain pointer, so the model has to outlive this object.
    ~HeldLine() { m_model->DiscardLines(m_x, 1); }
    HeldLine(const HeldLine&) = delete;
    HeldLine& operator=(const HeldLine&) = delete;

    // Pixel y of an element width of T (0 beyond the line).
    template <class T>
    T Pixel(unsigned int y) const
    {
        if (m_pixels)
            return y < m_size ? static_cast<const T*>(m_pixels)[y] : T{0};
        T value{};
        // A pixel that can't be read counts as 0, which leaves a screen's destination colour as it
        // was.
        if (FAILED(m_line->GetPixel(y, &value)))
            return T{0};
        return value;
    }

    // The line's own pixels when it holds them expanded, else null; Size() counts them.
    const void* Pixels() const { return m_pixels; }
    unsigned int Size() const { return m_size; }

private:
    IImageModel* m_model;
    int m_x;
    CComPtr<ILineData> m_line;
    const void* m_pixels = nullptr;
    unsigned int m_size = 0;
};

// dst moved toward base by v / Full (v at most Full), each byte truncated toward dst.
template <int Full>
uint32_t Blend(uint32_t dst, uint32_t base, uint32_t v)
{
    const int weight = static_cast<int>(v);
    uint32_t out = dst & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const int d = static_cast<int>((dst >> shift) & 0xFF);
        const int b = static_cast<int>((base >> shift) & 0xFF);
        out |= static_cast<uint32_t>(d + (b - d) * weight / Full) << shift;
    }
    return out;
}

// Design index of picture index i at scale s, clamped to the last one (n > 0).
unsigned int Sample(unsigned int i, double scale, unsigned int n)
{
    const double at = static_cast<double>(i) / scale;
    return at >= static_cast<double>(n - 1) ? n - 1 : static_cast<unsigned int>(at);
}

// Paints one column from a held line: T is the element width, Kind 0 a picture, 1 an 8-bit and
// 2 a 12-bit screen.
template <class T, int Kind>
void PaintColumn(const HeldLine& line, unsigned int* column, unsigned int stride, const std::vector<unsigned int>& rows,
                 uint32_t base, std::vector<T>& values)
{
    const T* pixels = static_cast<const T*>(line.Pixels());
    const unsigned int size = line.Size();
    const unsigned int height = static_cast<unsigned int>(rows.size());
    // The caller passes the same vector for each column, so its storage is reused after the first
    // one.
    values.resize(height);
    // The choice between direct and per-pixel access is made once per column, outside the loops.
    // Rows beyond the line's size read as 0 and never touch the memory behind it.
    if (pixels) {
        for (unsigned int j = 0; j < height; ++j)
            values[j] = rows[j] < size ? pixels[rows[j]] : T{0};
    } else {
        for (unsigned int j = 0; j < height; ++j)
            values[j] = line.Pixel<T>(rows[j]);
    }
    for (unsigned int j = 0; j < height; ++j) {
        // The index is computed in 64 bits, since j * stride could wrap in 32 bits for a large
        // buffer.
        unsigned int& pixel = column[uint64_t{j} * stride];
        if constexpr (Kind == 0)
            pixel = static_cast<uint32_t>(values[j]) & 0x00FFFFFFu;
        else if constexpr (Kind == 1)
            pixel = Blend<255>(pixel, base, values[j]);
        else
            pixel = Blend<4095>(pixel, base, std::min<uint32_t>(values[j], 4095));
    }
}

}  // namespace

HRESULT COverviewRenderer::SetSource(IPattern* u_pIPattern, USHORT u_usColorway, USHORT u_usCount,
                                     _ModelPosition* u_pPositions)
{
    return OmbraMethodBody(this, __FILE__, __LINE__, [&] {
        if (!u_pIPattern || (u_usCount && !u_pPositions))
            Raise(OMBRA_E_NULLPOINTER, __LINE__);
        // A count of 0 may come with a null array; the list is then empty and Render paints
        // nothing.
        m_positions.assign(u_pPositions, u_pPositions + u_usCount);
        m_pPattern = u_pIPattern;
        m_usColorway = u_usColorway;
    });
}

// Goes from the pattern's colour information to the colourway's header, asks that for its
// IColorwayColor interface and takes the screen's colour there. A missing object on the way is an
// error, not a default colour. The cast to USHORT needs a screen of 0 or more, which PaintModel
// has checked.
uint32_t COverviewRenderer::BaseColor(short screen)
{
    CComPtr<IColorInfo> colorInfo;
    ThrowIfFailed(m_pPattern->GetColorInfo(&colorInfo), m_pPattern);
    if (!colorInfo)
        Raise(OMBRA_E_NULLPOINTER, __LINE__);
    CComPtr<IColorwayHeader> header;
    ThrowIfFailed(colorInfo->GetColorwayHeader(m_usColorway, &header), colorInfo);
    if (!header)
        Raise(OMBRA_E_NULLPOINTER, __LINE__);
    CComPtr<IColorwayColor> colors;
    ThrowIfFailed(header->QueryInterface(IID_IColorwayColor, reinterpret_cast<void**>(&colors)), header);
    CComPtr<IBaseColor> base;
    ThrowIfFailed(colors->GetColor(static_cast<USHORT>(screen), &base), colors);
    if (!base)
        Raise(OMBRA_E_NULLPOINTER, __LINE__);
    uint32_t trc = 0;
    ThrowIfFailed(base->GetTrcColor(&trc), base);
    return trc;
}

// A missing container or model is skipped silently, while a failing call throws and ends the whole
// Render, leaving earlier models painted.
void COverviewRenderer::PaintModel(const _ModelPosition& position, const Target& target)
{
    if (position.usModelPosition == 0xFFFF)
        return;  // the background entry: the caller's fill
    CComPtr<IImageModelContainer> container;
    ThrowIfFailed(m_pPattern->GetImageModelContainer(position.usPackageNr, &container), m_pPattern);
    if (!container)
        return;
    CComPtr<IImageModel> model;
    ThrowIfFailed(container->GetImageModel(&model, position.usModelPosition), container);
    if (!model)
        return;
    _EPixmapType type = PixmapType_None;
    ThrowIfFailed(model->GetPixmapType(&type), model);
    CComPtr<IScreenInfoHeader> screens;
    ThrowIfFailed(m_pPattern->GetScreenInfoHeader(&screens), m_pPattern);
    // Stays -1 when the pattern has no screen header, so only pictures can be painted then.
    short screen = -1;
    if (screens)
        ThrowIfFailed(screens->GetScreenNrFromPosition(position.usModelPosition, position.usPackageNr, &screen),
                      screens);
    const bool eightBit = type == PixmapType_L08Compressed || type == PixmapType_L08Expanded;
    const bool twelveBit = type == PixmapType_L12Compressed || type == PixmapType_L12Expanded;
    const bool picture = type == PixmapType_TrCCompressed || type == PixmapType_TrCExpanded;
    const bool screenModel = screen >= 0 && (eightBit || twelveBit);
    if (!screenModel && !picture)
        return;
    // Looked up once per model and only for screens, so a picture needs no colourway.
    const uint32_t base = screenModel ? BaseColor(screen) : 0;
    // The design rows are the same for each column, so the divisions are done once per picture
    // row.
    std::vector<unsigned int> rows(target.height);
    for (unsigned int j = 0; j < target.height; ++j)
        rows[j] = Sample(j, target.scaleY, target.designHeight);
    std::vector<uint32_t> wide;
    std::vector<uint16_t> twelve;
    std::vector<uint8_t> eight;
    // No design column is -1, so the first picture column always reads its line.
    int heldX = -1;
    std::unique_ptr<HeldLine> line;
    for (unsigned int i = 0; i < target.width; ++i) {
        const int x = static_cast<int>(Sample(i, target.scaleX, target.designWidth));
        // Sampled columns never decrease, so comparing with the last one is enough to read each
        // line once. At x scale 2, picture columns 0 and 1 both use design column 0.
        if (x != heldX) {
            // Gives the old line back before the next is read; assigning alone would construct the
            // new HeldLine first and hold two at once.
            line.reset();
            line = std::make_unique<HeldLine>(model, x);
            heldX = x;
        }
        unsigned int* column = target.buffer + i;
        if (picture)
            PaintColumn<uint32_t, 0>(*line, column, target.stride, rows, base, wide);
        else if (eightBit)
            PaintColumn<uint8_t, 1>(*line, column, target.stride, rows, base, eight);
        else
            PaintColumn<uint16_t, 2>(*line, column, target.stride, rows, base, twelve);
    }
}

HRESULT COverviewRenderer::Render(int, int, unsigned int* u_puiBuffer, int, unsigned int u_uiBufferWidth,
                                  unsigned int u_uiBufferHeight, unsigned int u_uiWidth, unsigned int u_uiHeight,
                                  double u_dbScaleX, double u_dbScaleY)
{
    return OmbraMethodBody(this, __FILE__, __LINE__, [&] {
        if (!m_pPattern || !u_puiBuffer)
            Raise(OMBRA_E_NULLPOINTER, __LINE__);
        // Written as a negated comparison so that NaN is refused along with zero and negative
        // scales.
        if (!(u_dbScaleX > 0) || !(u_dbScaleY > 0))
            Raise(OMBRA_E_INVALIDVALUE, __LINE__);
        CComPtr<IRawData> raw;
        ThrowIfFailed(m_pPattern->GetRawData(&raw), m_pPattern);
        if (!raw)
            Raise(OMBRA_E_NULLPOINTER, __LINE__);
        // The stride stays the full buffer width while width and height are clipped, so a picture
        // larger than the buffer is cut off at its right and bottom edges.
        Target target{u_puiBuffer, u_uiBufferWidth, std::min(u_uiWidth, u_uiBufferWidth),
                      std::min(u_uiHeight, u_uiBufferHeight), u_dbScaleX, u_dbScaleY, 0, 0};
        ThrowIfFailed(raw->GetWidthPixel(&target.designWidth), raw);
        ThrowIfFailed(raw->GetHeightPixel(&target.designHeight), raw);
        // An empty design succeeds without painting. Sample relies on this, because it computes n
        // - 1 on unsigned sizes.
        if (target.designWidth == 0 || target.designHeight == 0)
            return;
        for (const _ModelPosition& position : m_positions)
            PaintModel(position, target);
    });
}
