// Drawing a polygon into a mask's image model: the fill, and the soft edge that the line walker
// lays around the outline through ProcessLine.
#include <algorithm>
#include <cstdint>

#include "Basic/APP/FileData/ColorInfo/screeninfounit/MaskInfoHeader.h"
#include "Basic/APP/FileData/ColorInfo/screeninfounit/detail/MaskHeaderGuard.h"
#include "Basic/APP/lines/LineDataItf.h"
#include "Includes/CoordPolygonItf.h"
#include "Includes/RawDataItf.h"
#include "platform/mfc/ModuleState.h"

using maskinfo_detail::Raise;

namespace {

// Ends the progress display and lets go of the drawing state on every way out.
template <class Done>
struct AtExit {
    // Runs in the destructor, so it must not let an exception out: destructors are noexcept by
    // default, and one thrown here would end the program.
    Done done;
    ~AtExit() { done(); }
};
// Deduction guide, so that a lambda, whose type has no name, can initialise an AtExit without
// template arguments.
template <class Done>
AtExit(Done) -> AtExit<Done>;

}  // namespace

// Stores the drawing parameters in members before it calls DrawPolygon, because the walker later
// calls ProcessLine with nothing but positions; direction, inner value and soft range must reach
// it through the object.
HRESULT CMaskInfoHeader::SetPolygon(USHORT u_usMaskNr, int u_inX, int u_inY, ICoordPolygon* u_pIPolygon,
                                    unsigned int u_uiSoftDistance, _ESoftType u_eSoftType, int u_inSoftBegin,
                                    int u_inSoftEnd, _EBodyType u_eCursorType, _EPolygonMaskDirection u_eDirection,
                                    unsigned int u_uiInternalColor, char u_boExternalColor,
                                    unsigned int u_uiExternalColor)
{
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    return OnMask(u_usMaskNr, __LINE__, [&](CMaskInfo& mask) {
        if (!u_pIPolygon)
            Raise(OMBRA_E_NULLPOINTER, __LINE__);
        m_pMaskModel.Release();
        m_progress.Begin(nullptr);
        // Declared after Begin, so End runs only for a progress display that was really begun.
        // From here on, a normal return and an exception take the same way out.
        AtExit cleanup{[this] {
            // After a successful drawing the window is already written and empty. After a failure
            // it still holds half-processed lines, which are dropped without a write. The model
            // goes last, after the lines read from it.
            ReleaseWindow(false);
            m_kernelRows.clear();
            m_kernelPixels.clear();
            m_pMaskModel.Release();
            try {
                m_progress.End();
            } catch (COmbraException* e) {
                e->Delete();
            }
        }};
        m_progress.SetRange(0, 100);
        m_inInnerValue = static_cast<int>(u_uiInternalColor);
        m_eDirection = u_eDirection;
        m_inSoftBegin = u_inSoftBegin;
        m_inSoftEnd = u_inSoftEnd;
        DrawPolygon(mask, u_usMaskNr, u_inX, u_inY, u_pIPolygon, u_uiSoftDistance, u_eSoftType, u_eCursorType,
                    u_boExternalColor, u_uiExternalColor);
    });
}

// Fills the polygon first and softens it afterwards: ProcessLine works on the pixels the fill has
// left in the model, so the two steps cannot be swapped. A soft distance of 0, or a direction
// other than Both and In, ends with the hard fill.
void CMaskInfoHeader::DrawPolygon(CMaskInfo& mask, USHORT maskNr, int x, int y, ICoordPolygon* polygon,
                                  unsigned int softDistance, _ESoftType softType, _EBodyType bodyType, char outside,
                                  unsigned int outsideValue)
{
    IPattern* pattern = PatternOrRaise(__LINE__);
    CComPtr<IRawData> raw;
    ThrowIfFailed(pattern->GetRawData(&raw), pattern);
    if (!raw)
        Raise(OMBRA_E_NULLPOINTER, __LINE__);
    unsigned int height = 0, width = 0;
    double resX = 0;
    ThrowIfFailed(raw->GetHeightPixel(&height), raw);
    ThrowIfFailed(raw->GetWidthPixel(&width), raw);
    ThrowIfFailed(raw->GetResX(&resX), raw);
    m_inDesignHeight = static_cast<int>(height);
    m_inDesignWidth = static_cast<int>(width);
    // Nothing is drawn for a mask without model or a kernel larger than the design itself; the
    // checks come before the first change.
    if (mask.ModelNr() == -1)
        Raise(MASKINFO_E_NOMASK, __LINE__);
    const bool soft = softDistance != 0 && (m_eDirection == PolygonMaskDirection_Both ||
                                            m_eDirection == PolygonMaskDirection_In);
    // Both uses a kernel as wide as the distance, In one that reaches the distance to either side
    // of a centre pixel. A distance of 5 gives n = 5 for Both and n = 11 for In, with the centre
    // at index 5.
    const uint64_t n = m_eDirection == PolygonMaskDirection_Both ? uint64_t{softDistance}
                                                                : 2 * uint64_t{softDistance} + 1;
    if (soft && n * n > uint64_t{width} * height)
        Raise(OMBRA_E_INVALIDVALUE, __LINE__);
    if (resX <= 0)
        Raise(OMBRA_E_INVALIDVALUE, __LINE__);
    // The distance counts pixels for the kernel but is stored divided by the resolution: 24 at a
    // resX of 12 becomes 2.0. This is why resX must be above 0.
    mask.SetSoftDistance(softDistance / resX);

    // MoveToOrigin changes the polygon it is called on, so it gets a copy and the caller's polygon
    // keeps its coordinates. The position is passed separately as x and y, to the fill and to the
    // walker alike.
    CComPtr<ICoordPolygon> copy;
    ThrowIfFailedChecked(CoCreateInstance(CLSID_CoordPolygon, nullptr, CLSCTX_INPROC_SERVER, IID_ICoordPolygon,
                                          reinterpret_cast<void**>(&copy)),
                         nullptr);
    ThrowIfFailed(polygon->CopyTo(copy), polygon);
    ThrowIfFailed(copy->MoveToOrigin(), copy);
    CComPtr<IPolygonFill> fill;
    ThrowIfFailedChecked(CoCreateInstance(CLSID_PolygonFill, nullptr, CLSCTX_INPROC_SERVER, IID_IPolygonFill,
                                          reinterpret_cast<void**>(&fill)),
                         nullptr);
    CComPtr<IImageModelContainer> container;
    ThrowIfFailed(pattern->GetImageModelContainer(0, &container), pattern);
    if (!container)
        Raise(OMBRA_E_NULLPOINTER, __LINE__);
    ThrowIfFailed(container->GetImageModel(&m_pMaskModel, static_cast<USHORT>(mask.ModelNr())), container);
    if (!m_pMaskModel)
        Raise(OMBRA_E_NULLPOINTER, __LINE__);
    ThrowIfFailed(fill->Fill(0, static_cast<USHORT>(mask.ModelNr()), copy, x, y, pattern,
                             static_cast<unsigned int>(m_inInnerValue), outside, outsideValue, 0, 1, 0),
                  fill);

    if (soft) {
        m_inKernelSize = static_cast<int>(n);
        CComPtr<ISoftKernel> maker;
        ThrowIfFailedChecked(CoCreateInstance(CLSID_SoftKernel, nullptr, CLSCTX_INPROC_SERVER, IID_ISoftKernel,
                                              reinterpret_cast<void**>(&maker)),
                             nullptr);
        CComPtr<ISoftKernelRows> kernel;
        // For Both the kernel is made with half the inner value, the same half at which
        // ProcessLine decides whether a pixel is raised or lowered. In passes the outside value
        // and the full inner value instead.
        if (m_eDirection == PolygonMaskDirection_Both)
            ThrowIfFailed(maker->CreateKernel(m_inKernelSize, m_inKernelSize, 0, m_inInnerValue / 2,
                                              static_cast<int>(outsideValue), softType, bodyType, 1, &kernel),
                          maker);
        else
            ThrowIfFailed(maker->CreateKernel(m_inKernelSize, m_inKernelSize, 0, static_cast<int>(outsideValue),
                                              m_inInnerValue, softType, bodyType, 1, &kernel),
                          maker);
        if (!kernel)
            Raise(OMBRA_E_NULLPOINTER, __LINE__);
        // m_kernelPixels holds bare pointers obtained from the rows, so m_kernelRows keeps the
        // rows referenced for as long as ProcessLine reads through them.
        m_kernelRows.assign(static_cast<size_t>(m_inKernelSize), nullptr);
        m_kernelPixels.assign(static_cast<size_t>(m_inKernelSize), nullptr);
        for (int i = 0; i < m_inKernelSize; ++i) {
            ThrowIfFailed(kernel->GetRow(&m_kernelRows[static_cast<size_t>(i)], i), kernel);
            ILineData* row = m_kernelRows[static_cast<size_t>(i)];
            if (!row)
                Raise(OMBRA_E_NULLPOINTER, __LINE__);
            ThrowIfFailed(row->Uncompress(), row);
            unsigned int size = 0;
            ThrowIfFailed(row->GetUncompressedSize(&size), row);
            // Every kernel row is read at n positions: a shorter one is no kernel of this size.
            if (size < static_cast<unsigned int>(m_inKernelSize))
                Raise(OMBRA_E_INVALIDVALUE, __LINE__);
            void* buffer = nullptr;
            ThrowIfFailed(row->GetLine(&buffer), row);
            m_kernelPixels[static_cast<size_t>(i)] = static_cast<const uint8_t*>(buffer);
        }
        // Starts the walk with no held lines and the flag cleared, so the first ProcessLine call
        // loads its window whatever line number an earlier drawing ended on.
        ReleaseWindow(false);
        m_bWindowStarted = false;
        CComPtr<IPolygonLineWalker> walker;
        ThrowIfFailedChecked(CoCreateInstance(CLSID_PolygonLineWalker, nullptr, CLSCTX_INPROC_SERVER,
                                              IID_IPolygonLineWalker, reinterpret_cast<void**>(&walker)),
                             nullptr);
        // The walker follows the polygon where it was filled, not the copy at the origin, or the
        // soft edge would lie beside the filled region.
        ThrowIfFailed(walker->Walk(copy, x, y, 0, 0, 0, 0, 0, 0, static_cast<IPolygonLineSink*>(this)), walker);
        // MoveWindow writes back only the lines that leave the window. The last n lines are still
        // held when the walk ends and would be lost in the cleanup without this write.
        ReleaseWindow(true);
    }
    // Comes after the last write, so that the overview is updated from the finished lines, soft
    // edge included.
    ThrowIfFailed(UpdateMaskOverview(maskNr), static_cast<IMaskInfoHeader*>(this));
}

// Empties the window, writing its lines to the model first if asked. The swap leaves m_window
// empty even when a write throws, so the cleanup that follows finds nothing to release twice.
void CMaskInfoHeader::ReleaseWindow(bool write)
{
    std::vector<HeldLine> held;
    held.swap(m_window);
    if (!write)
        return;
    for (const HeldLine& line : held)
        ThrowIfFailed(m_pMaskModel->WriteLines(line.line, 1), m_pMaskModel);
}

void CMaskInfoHeader::MoveWindow(int first)
{
    const int n = m_inKernelSize;
    std::vector<HeldLine> next(static_cast<size_t>(n));
    // Lines that stay are kept as they are, the others go back to the model once.
    for (HeldLine& line : m_window) {
        const int j = line.line - first;
        if (j >= 0 && j < n && !next[static_cast<size_t>(j)].data) {
            next[static_cast<size_t>(j)] = std::move(line);
        } else if (line.data) {
            CComPtr<ILineData> going = std::move(line.data);
            ThrowIfFailed(m_pMaskModel->WriteLines(line.line, 1), m_pMaskModel);
        }
    }
    m_window.clear();
    for (int j = 0; j < n; ++j) {
        HeldLine& line = next[static_cast<size_t>(j)];
        if (line.data)
            continue;
        line.line = first + j;
        ILineData* read = nullptr;
        ThrowIfFailed(m_pMaskModel->ReadLines(line.line, 1, &read), m_pMaskModel);
        // Attach takes over the reference that ReadLines handed out without adding another, so
        // releasing the held line balances it.
        line.data.Attach(read);
        if (!line.data)
            Raise(OMBRA_E_NULLPOINTER, __LINE__);
        ThrowIfFailed(line.data->Uncompress(), line.data);
        unsigned int size = 0;
        ThrowIfFailed(line.data->GetUncompressedSize(&size), line.data);
        void* buffer = nullptr;
        ThrowIfFailed(line.data->GetLine(&buffer), line.data);
        line.pixels = static_cast<uint8_t*>(buffer);
        // Limits later pixel access to the shorter of the buffer and the design height;
        // ProcessLine clips the kernel against this length.
        line.length = std::min(static_cast<int>(size), m_inDesignHeight);
    }
    m_window = std::move(next);
}

// Called back by the walker for a point of the outline: lays the kernel over the held lines there
// and changes their pixels in memory. They reach the model when the window moves on or is
// released.
HRESULT CMaskInfoHeader::ProcessLine(int u_inLine, int u_inPosition, int, int, int u_inCut)
{
    return Guarded(__LINE__, [&] {
        // Leaves out cuts strictly between end and begin: with begin 100 and end 20, cuts 21 to 99
        // stay hard, while 20 and 100 are softened. A -1 in either bound switches this off.
        if (m_inSoftBegin != -1 && m_inSoftEnd != -1 && m_inSoftEnd < u_inCut && u_inCut < m_inSoftBegin)
            return;
        const int n = m_inKernelSize;
        if (n <= 0 || !m_pMaskModel || static_cast<int>(m_kernelPixels.size()) != n)
            Raise(OMBRA_E_NULLPOINTER, __LINE__);
        const bool both = m_eDirection == PolygonMaskDirection_Both;
        const int first = both ? u_inLine : u_inLine - n / 2;
        // A step of more than one line rebuilds the window where a shift by one entry would
        // leave it on the wrong lines; MoveWindow does both.
        if (!m_bWindowStarted || u_inLine != m_inLastLine || static_cast<int>(m_window.size()) != n)
            MoveWindow(first);
        m_bWindowStarted = true;
        m_inLastLine = u_inLine;
        const int inner = m_inInnerValue;
        const int half = inner / 2;
        const int shift = both ? 0 : n / 2;
        for (int j = 0; j < n; ++j) {
            HeldLine& line = m_window[static_cast<size_t>(j)];
            const uint8_t* k = m_kernelPixels[static_cast<size_t>(j)];
            // The columns of the kernel whose pixel lies on the line.
            const int from = std::max(0, shift - u_inPosition);
            // With n = 7, shift = 3 and a line of 100 pixels, position 1 starts at kernel column
            // 2, which is pixel 0, and position 98 stops before column 5, so the last pixel
            // touched is 99.
            const int to = std::min(n, line.length - u_inPosition + shift);
            const int base = u_inPosition - shift;
            uint8_t* pixels = line.pixels;
            if (both) {
                for (int i = from; i < to; ++i) {
                    if (k[i] == 0)
                        continue;
                    const uint8_t pixel = pixels[base + i];
                    // Dark pixels are only raised and bright ones only lowered, so overlapping
                    // kernels keep the strongest effect instead of adding up. With inner = 200 and
                    // k = 60, a pixel of 0 becomes 60 and one of 200 becomes 140.
                    if (pixel < half)
                        pixels[base + i] = std::max(pixel, k[i]);
                    else
                        pixels[base + i] = std::min(pixel, static_cast<uint8_t>(inner - k[i]));
                }
            } else {
                // Takes the minimum, so this direction never brightens a pixel, and a second pass
                // over the same place with the same kernel value changes nothing. Kernel zeros
                // mean no effect, not black.
                for (int i = from; i < to; ++i) {
                    if (k[i] != 0)
                        pixels[base + i] = std::min(pixels[base + i], k[i]);
                }
            }
        }
    });
}

// A return of 1 asks for the walk to end, whether through a cancel or a failed display; in the
// second case the error is kept in m_pError before the exception is deleted.
char CMaskInfoHeader::StepProgress(int u_inPosition)
{
    try {
        return m_progress.StepAndCheckCancel(u_inPosition) ? 1 : 0;
    } catch (COmbraException* e) {
        // A progress display that fails cannot show the walk; the walk ends.
        OmbraExc2Error(&m_pError, e);
        e->Delete();
        return 1;
    }
}
