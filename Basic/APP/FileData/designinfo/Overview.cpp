/*
 * Keeps a square picture of m_size x m_size 32-bit pixels and draws patterns into it or into new
 * buffers for the caller. SetSizeAndClear fixes the edge length, which SetOverviewTRC then draws
 * at; GetColorwayOverview and CreateOverviewTRC take their own size and leave the held picture
 * alone. All three get their proportions from ComputeFit and draw through a new renderer over a
 * filled background. The pixel count stays the square of m_size, and changing the size or starting
 * a new drawing clears the valid flag until a drawing succeeds.
 */
#include "Basic/APP/FileData/designinfo/Overview.h"

#include <cmath>
#include <cstring>
#include <memory>

#include "Basic/APP/FileData/designinfo/RecordSupport.h"
#include "Basic/APP/MathKit/MathKitKernels.h"
#include "Basic/APP/PatternKit/PatternKit.h"
#include "Basic/APP/coreio/BinFileArchiver.h"
#include "Includes/ColorInfoItf.h"
#include "Includes/RawDataItf.h"
#include "Includes/RepeaterItf.h"
#include "platform/com/Activation.h"
#include "platform/com/TaskMem.h"
#include "platform/overviewrenderer/OverviewRendererItf.h"

namespace {

// Exchanges the lowest and third bytes, keeps the second and clears the top one: 0x11223344
// becomes 0x00443322.
uint32_t SwapRedBlue(uint32_t p)
{
    return (p & 0x0000FF00u) | ((p >> 16) & 0xFFu) | ((p & 0xFFu) << 16);
}

// A task-memory block of n x n pixels (null for n 0).
unsigned int* NewTaskPixels(unsigned int n)
{
    if (n == 0)
        return nullptr;
    // The pixels are not initialised, so each caller fills or overwrites the whole block. Null
    // also comes back when memory is out.
    return static_cast<unsigned int*>(CoTaskMemAlloc(uint64_t{n} * n * 4));
}

CComPtr<IOverviewRenderer> NewRenderer()
{
    CComPtr<IOverviewRenderer> renderer;
    ThrowIfFailedChecked(CoCreateInstance(CLSID_OverviewRenderer, nullptr, CLSCTX_INPROC_SERVER, IID_IOverviewRenderer,
                                          reinterpret_cast<void**>(&renderer)),
                         nullptr);
    return renderer;
}

// Lets unique_ptr free the position lists that the PatternKit calls hand out, also when a later
// call throws.
struct PositionsDelete {
    void operator()(_ModelPosition* p) const { ::operator delete(p); }
};
using Positions = std::unique_ptr<_ModelPosition, PositionsDelete>;

// The line is passed in so that the error names the calling method's place, not this helper's.
void RequirePattern(IPattern* pattern, int line)
{
    if (!pattern)
        designinfo::Raise(OMBRA_E_NULLPOINTER, __FILE__, line);
}

}  // namespace

// Fits the design into a square of the given size, with its longer side filling the square. The
// proportions come from the millimetres, because design pixels need not be square. A design 640 x
// 320 mm with 3200 x 3200 pixels at size 150 gives 150 x 75, scaleX 0.046875 and scaleY 0.0234375.
COverview::Fit COverview::ComputeFit(IPattern* pattern, unsigned int size)
{
    CComPtr<IRawData> raw;
    ThrowIfFailed(pattern->GetRawData(&raw), pattern);
    if (!raw)
        designinfo::Raise(OMBRA_E_NULLPOINTER, __FILE__, __LINE__);
    unsigned int W = 0, H = 0;
    double Wmm = 0, Hmm = 0;
    ThrowIfFailed(raw->GetWidthPixel(&W), raw);
    ThrowIfFailed(raw->GetHeightPixel(&H), raw);
    ThrowIfFailed(raw->GetWidthmm(&Wmm), raw);
    ThrowIfFailed(raw->GetHeightmm(&Hmm), raw);
    {
        CComPtr<IRepeater> repeater;
        ThrowIfFailed(pattern->GetRepeater(&repeater), pattern);
    }
    // A design without a size would divide by zero below.
    if (W == 0 || H == 0 || !(Wmm > 0) || !(Hmm > 0) || !std::isfinite(Wmm) || !std::isfinite(Hmm))
        designinfo::Raise(OMBRA_E_INVALIDVALUE, __FILE__, __LINE__);
    // The negated comparisons above also turn away NaN, which a plain test for <= 0 would let
    // through.
    Fit fit;
    if (Wmm > Hmm) {
        fit.w = size;
        fit.h = static_cast<unsigned int>(std::trunc(size * Hmm / Wmm));
    } else {
        fit.h = size;
        fit.w = static_cast<unsigned int>(std::trunc(size * Wmm / Hmm));
    }
    // A very narrow design truncates to 0: 2 mm by 1000 mm at size 150 gives 0.3. One pixel keeps
    // the side and its scale above zero.
    if (fit.w == 0)
        fit.w = 1;
    if (fit.h == 0)
        fit.h = 1;
    fit.scaleX = static_cast<double>(fit.w) / W;
    fit.scaleY = static_cast<double>(fit.h) / H;
    return fit;
}

HRESULT COverview::IsValid(char* u_pboValid)
{
    if (!u_pboValid)
        return E_POINTER;
    *u_pboValid = m_valid ? 1 : 0;
    return S_OK;
}

HRESULT COverview::GetSize(unsigned int* u_puiSize)
{
    if (!u_puiSize)
        return E_POINTER;
    *u_puiSize = m_size;
    return S_OK;
}

// Clears the picture even when the size stays the same.
HRESULT COverview::SetSizeAndClear(unsigned int u_uiSize)
{
    return OmbraMethodBody(this, __FILE__, __LINE__, [&] {
        if (u_uiSize != m_size) {
            // The new buffer is made before any member changes, so running out of memory keeps the
            // old picture and size.
            std::vector<uint32_t> pixels(uint64_t{u_uiSize} * u_uiSize);
            m_pixels.swap(pixels);
            m_size = u_uiSize;
        }
        // memset repeats a single byte, so all four bytes of a pixel get the low byte of
        // kButtonFace.
        if (!m_pixels.empty())
            std::memset(m_pixels.data(), static_cast<int>(kButtonFace & 0xFF), m_pixels.size() * 4);
        m_valid = false;
    });
}

// Changes the held pixels in place, so a second call puts the colour order back. The top byte is
// cleared and the valid flag stays as it was.
HRESULT COverview::SetI8000Overview()
{
    for (uint32_t& p : m_pixels)
        p = SwapRedBlue(p);
    return S_OK;
}

HRESULT COverview::GetOverviewTRC(unsigned int* u_puiCount, unsigned int** u_ppuiPixels)
{
    if (!u_puiCount || !u_ppuiPixels)
        return E_POINTER;
    *u_ppuiPixels = NewTaskPixels(m_size);
    if (!*u_ppuiPixels)
        return E_OUTOFMEMORY;
    // Copied in stored row and colour order. The caller frees the block with CoTaskMemFree; the
    // count is in pixels, so size 150 gives 22500.
    std::memcpy(*u_ppuiPixels, m_pixels.data(), m_pixels.size() * 4);
    *u_puiCount = static_cast<unsigned int>(m_pixels.size());
    return S_OK;
}

// Draws the pattern's current colorway into the held picture at m_size.
HRESULT COverview::SetOverviewTRC(IPattern* u_pIPattern)
{
    return OmbraMethodBody(this, __FILE__, __LINE__, [&] {
        RequirePattern(u_pIPattern, __LINE__);
        // Done before the fill, so a pattern without usable dimensions leaves the held picture and
        // its flag alone.
        const Fit fit = ComputeFit(u_pIPattern, m_size);
        if (m_size)
            FillTRCBuffer(m_pixels.data(), m_size, m_size, 0, 0, m_size, m_size, kButtonFace);
        // Stays false if anything below throws, since the buffer then holds background or part of
        // a drawing.
        m_valid = false;
        CComPtr<IOverviewRenderer> renderer = NewRenderer();
        CComPtr<IColorInfo> colorInfo;
        ThrowIfFailed(u_pIPattern->GetColorInfo(&colorInfo), u_pIPattern);
        if (!colorInfo)
            designinfo::Raise(OMBRA_E_NULLPOINTER, __FILE__, __LINE__);
        USHORT colorway = 0, screens = 0;
        ThrowIfFailed(colorInfo->GetCurrentColorway(&colorway), colorInfo);
        ThrowIfFailed(colorInfo->GetNumberOfScreens(0, &screens), colorInfo);
        _ModelPosition* list = nullptr;
        // More than one screen draws the screens that are switched on; otherwise the picture is
        // drawn.
        const USHORT count = screens > 1
                                 ? GetArrayForScreensOnInAllPackages(u_pIPattern, &list, 255, DisplayMode_Normal)
                                 : GetArrayForPictureOnInAllPackages(u_pIPattern, &list, 0, DisplayMode_Normal);
        // Owns the list from here on, so it is freed however the drawing ends; it lives until
        // after Render.
        Positions positions(list);
        ThrowIfFailed(renderer->SetSource(u_pIPattern, colorway, count, positions.get()), renderer);
        ThrowIfFailed(renderer->Render(0, 0, m_pixels.data(), 0, m_size, m_size, fit.w, fit.h, fit.scaleX, fit.scaleY),
                      renderer);
        m_valid = true;
    });
}

// Resamples the held picture to another size, turning it upside down and exchanging red and blue
// on the way. Size 0 succeeds with a null result.
HRESULT COverview::GetScaledRGBOverview(unsigned int u_uiSize, unsigned int** u_ppuiPixels)
{
    if (!u_ppuiPixels)
        return E_POINTER;
    *u_ppuiPixels = nullptr;
    return OmbraMethodBody(this, __FILE__, __LINE__, [&] {
        if (u_uiSize == 0)
            return;
        // An empty picture has no pixel to sample.
        if (m_size == 0)
            designinfo::Raise(OMBRA_E_NULLPOINTER, __FILE__, __LINE__);
        unsigned int* out = NewTaskPixels(u_uiSize);
        if (!out)
            designinfo::Raise(OMBRA_E_OUTOFMEMORY, __FILE__, __LINE__);
        // Source pixels per target pixel, with the nearest lower one taken and no blending. From
        // 150 to 100 the factor is 1.5: target row 1 reads source row 1, row 2 reads row 3, and
        // row 99 reads row 148.
        const double f = static_cast<double>(m_size) / u_uiSize;
        for (unsigned int r = 0; r < u_uiSize; ++r) {
            const uint32_t* row = m_pixels.data() + uint64_t{static_cast<unsigned int>(r * f)} * m_size;
            // Rows are written from the bottom up: with size 100, r 0 goes to row 99 and r 99 to
            // row 0.
            unsigned int* target = out + uint64_t{u_uiSize} * (u_uiSize - 1 - r);
            for (unsigned int i = 0; i < u_uiSize; ++i) {
                const uint32_t p = row[static_cast<unsigned int>(i * f)];
                target[i] = ((p & 0xFF) << 16) | (p & 0xFF00) | ((p >> 16) & 0xFF);
            }
        }
        *u_ppuiPixels = out;
    });
}

// Draws one chosen colorway into a new block that the caller frees with CoTaskMemFree. The held
// picture and its flag are not used.
HRESULT COverview::GetColorwayOverview(IPattern* u_pIPattern, USHORT u_usColorway, unsigned int u_uiSize,
                                       unsigned int** u_ppuiPixels)
{
    if (!u_ppuiPixels)
        return E_POINTER;
    *u_ppuiPixels = nullptr;
    return OmbraMethodBody(this, __FILE__, __LINE__, [&] {
        RequirePattern(u_pIPattern, __LINE__);
        const Fit fit = ComputeFit(u_pIPattern, u_uiSize);
        // The deleter frees the block if a later step throws; release() passes it to the caller
        // only after the drawing succeeds.
        std::unique_ptr<unsigned int, void (*)(unsigned int*)> buffer(NewTaskPixels(u_uiSize),
                                                                        [](unsigned int* p) { CoTaskMemFree(p); });
        if (u_uiSize && !buffer)
            designinfo::Raise(OMBRA_E_OUTOFMEMORY, __FILE__, __LINE__);
        if (u_uiSize)
            FillTRCBuffer(buffer.get(), u_uiSize, u_uiSize, 0, 0, u_uiSize, u_uiSize, SwapRedBlue(kButtonFace));
        CComPtr<IOverviewRenderer> renderer = NewRenderer();
        _ModelPosition* list = nullptr;
        const USHORT count = GetArrayForScreensOnInAllPackages(u_pIPattern, &list, 255, DisplayMode_Normal);
        Positions positions(list);
        // With no screen switched on the renderer is not called, and the caller gets the plain
        // background.
        if (count) {
            ThrowIfFailed(renderer->SetSource(u_pIPattern, u_usColorway, count, positions.get()), renderer);
            ThrowIfFailed(renderer->Render(0, 0, buffer.get(), 0, u_uiSize, u_uiSize, fit.w, fit.h, fit.scaleX,
                                           fit.scaleY),
                          renderer);
        }
        *u_ppuiPixels = buffer.release();
    });
}

// No length is passed, so the caller must supply the full 150 x 150 x 4 = 90000 bytes. They are
// taken over without exchanging colours, and the valid flag is not changed.
HRESULT COverview::SetI8000G08Overview(const BYTE* u_pbyPixels)
{
    return OmbraMethodBody(this, __FILE__, __LINE__, [&] {
        // The copy is 150 x 150 pixels, so it fits only a picture of that size.
        if (!u_pbyPixels)
            designinfo::Raise(OMBRA_E_NULLPOINTER, __FILE__, __LINE__);
        if (m_size != kI8000Size)
            designinfo::Raise(OMBRA_E_INVALIDVALUE, __FILE__, __LINE__);
        std::memcpy(m_pixels.data(), u_pbyPixels, m_pixels.size() * 4);
    });
}

// The caller chooses the positions and the colorway. The position list remains the caller's and is
// not freed here.
HRESULT COverview::CreateOverviewTRC(IPattern* u_pIPattern, _ModelPosition* u_pPositions, USHORT u_usCount,
                                     USHORT u_usColorway, unsigned int u_uiSize, unsigned int** u_ppuiPixels)
{
    if (!u_ppuiPixels)
        return E_POINTER;
    *u_ppuiPixels = nullptr;
    return OmbraMethodBody(this, __FILE__, __LINE__, [&]() -> HRESULT {
        RequirePattern(u_pIPattern, __LINE__);
        const Fit fit = ComputeFit(u_pIPattern, u_uiSize);
        CComPtr<IOverviewRenderer> renderer = NewRenderer();
        ThrowIfFailed(renderer->SetSource(u_pIPattern, u_usColorway, u_usCount, u_pPositions), renderer);
        std::unique_ptr<unsigned int, void (*)(unsigned int*)> buffer(NewTaskPixels(u_uiSize),
                                                                        [](unsigned int* p) { CoTaskMemFree(p); });
        if (!buffer)
            return E_OUTOFMEMORY;
        // The drawing covers only fit.w x fit.h pixels, so the rest of the square needs a colour
        // first.
        FillTRCBuffer(buffer.get(), u_uiSize, u_uiSize, 0, 0, u_uiSize, u_uiSize, kButtonFace);
        ThrowIfFailed(renderer->Render(0, 0, buffer.get(), 0, u_uiSize, u_uiSize, fit.w, fit.h, fit.scaleX, fit.scaleY),
                      renderer);
        *u_ppuiPixels = buffer.release();
        return S_OK;
    });
}

// ---- the record --------------------------------------------------------------------------------

uint64_t COverview::GetSavedBytes()
{
    const uint64_t pixels = m_pixels.size() * 4;
    // Has to match what SaveAsTagObj writes. At size 150 the form with the length flag takes 4 +
    // 90000 + 1 = 90005 bytes; the other ends with a 4-byte count and kExtraBytes bytes instead of
    // the flag byte.
    const uint64_t bytes = (GetMainID() & kLengthFlag) ? 4 + pixels + 1 : 4 + pixels + 4 + kExtraBytes;
    SetLength(bytes);
    return bytes;
}

void COverview::SaveAsTagObj(CBinFileArchiver* archive)
{
    archive->SaveValue(static_cast<uint32_t>(m_size));
    if (!m_pixels.empty())
        archive->SaveBuffer(reinterpret_cast<const char*>(m_pixels.data()), static_cast<UINT>(m_pixels.size() * 4));
    if (GetMainID() & kLengthFlag) {
        archive->SaveValue(static_cast<uint8_t>(m_valid ? 1 : 0));
        return;
    }
    // This form has no place for the valid flag, so a picture loaded from it counts as not valid.
    archive->SaveValue(kExtraBytes);
    const std::vector<char> zeros(kExtraBytes, 0);
    archive->SaveBuffer(zeros.data(), kExtraBytes);
}

void COverview::LoadAsTagObj(CBinFileArchiver* archive)
{
    const uint64_t room = designinfo::BodyRoom(*this, archive);
    // The header form decides how the tail behind the pixels is read.
    const bool wide = (GetMainID() & kLengthFlag) != 0;
    designinfo::RequireRoom(room, 4, __FILE__, __LINE__);
    uint32_t size = 0;
    archive->LoadValue(size);
    // The picture must fit the body before its buffer is made.
    const uint64_t pixelBytes = uint64_t{size} * size * 4;
    // Records with the length flag have the valid byte only above version 100; older ones end with
    // the pixels. The other form needs room for its extra count.
    const uint64_t tail = wide ? (GetVersion() > 100 ? 1 : 0) : 4;
    designinfo::RequireRoom(room, 4 + pixelBytes + tail, __FILE__, __LINE__);
    std::vector<uint32_t> pixels(uint64_t{size} * size);
    if (pixelBytes)
        archive->LoadBuffer(reinterpret_cast<char*>(pixels.data()), static_cast<UINT>(pixelBytes));
    bool valid = false;
    if (!wide) {
        int32_t extra = 0;
        archive->LoadValue(extra);
        // The count comes from the file, so it is checked against the body before the position
        // moves over those bytes. Zero or a negative count skips nothing.
        if (extra > 0) {
            designinfo::RequireRoom(room, 4 + pixelBytes + 4 + uint64_t(extra), __FILE__, __LINE__);
            archive->Seek(extra, 1, false);
        }
        // SwapRedBlue clears the top byte, so it is put back from the old value: 0x11223344
        // becomes 0x11443322.
        for (uint32_t& p : pixels)
            p = SwapRedBlue(p) | (p & 0xFF000000u);
    } else if (GetVersion() > 100) {
        uint8_t stored = 0;
        archive->LoadValue(stored);
        valid = stored != 0;
    }
    // Members change only after all reading is done, so a failed load keeps the previous picture.
    m_pixels.swap(pixels);
    m_size = size;
    m_valid = valid;
    // Set last, because the version tests above need the number stored in the file.
    SetVersion(kVersion);
}
