// The LUT appliers' inner objects: CLutApplierLUT maps a stretch of a grey line in place through a
// table, a compressed stretch in its compressed form (one lookup per run), a whole line in its own
// units and a part of one through a scratch line kept with the object; CLutApplierLUTToLUT and CLutApplierTrcToLUT map 32-bit values into a grey
// line. Stretches are not cyclic and are checked against the lines before anything changes.
#include <algorithm>
#include <cmath>

#include "Basic/APP/MathKit/MathKitKernels.h"
#include "Basic/APP/Modifier/lineworks/detail/LineAccess.h"
#include "Basic/APP/Modifier/lineworks/detail/LineWorksClasses.h"
#include "Defines/AtlExt.h"
#include "platform/com/TaskMem.h"

using lineworks_detail::Raise;

namespace {

// The table of an 8-bit or 12-bit line.
template <class T>
struct GreyTable {
    static constexpr int32_t kEntries = sizeof(T) == 1 ? 256 : 4096;
    static constexpr int32_t kMaxValue = kEntries - 1;
    // The entry of a pixel value: a 16-bit unit from a file may hold more than 12 bits, and such
    // values map through the last entry rather than past the table.
    static constexpr size_t IndexOf(T value) { return std::min<size_t>(value, size_t(kMaxValue)); }
};

// Half away from zero, for the non-negative values of the graph arithmetic.
inline double RoundHalfUp(double x)
{
    return std::trunc(x + 0.5);
}

template <class T, bool kCompressed>
class CLutApplierLUTT final : public CLineOperationInner<ILutApplierLUT> {
    using Table = GreyTable<T>;
    using Format = linekit::LineFormat<T>;

public:
    CLutApplierLUTT(CLineOperationRoot* owner, int32_t) : CLineOperationInner(owner) {}

    HRESULT STDMETHODCALLTYPE PrepareGraph(const unsigned short* u_pGraph, int u_inSize, int u_inMaxValue,
                                           void** u_pvLUT) override
    {
        // A call that succeeds takes no lock and leaves the error record alone; a refusal is
        // recorded under the lock like any other error.
        int refusal = 0;
        if (!u_pGraph || !u_pvLUT)
            refusal = OMBRA_E_NULLPOINTER;
        else if (u_inSize <= 0 || u_inMaxValue <= 0)
            refusal = OMBRA_E_INVALIDVALUE;
        // The new table is made before the old one is freed, so a failed allocation leaves the
        // caller's table as it was.
        T* table = refusal ? nullptr : static_cast<T*>(CoTaskMemAlloc(sizeof(T) * Table::kEntries));
        if (!refusal && !table)
            refusal = OMBRA_E_OUTOFMEMORY;
        if (refusal)
            return Run(__FILE__, __LINE__, [&] { Raise(refusal); });
        for (int32_t i = 0; i < Table::kEntries; ++i) {
            const double x = double(i) * double(u_inSize) / double(Table::kEntries);
            // A graph of at most half the table's points would have its last entries read the
            // point u_inSize, one past the graph: they read the last point.
            const int64_t k = std::min<int64_t>(int64_t(RoundHalfUp(x)), int64_t(u_inSize) - 1);
            const double y = double(u_pGraph[k]) * double(Table::kMaxValue) / double(u_inMaxValue);
            // Graph values above the full scale would wrap to their low bits in the entry; they
            // are held at the table's maximum.
            table[i] = T(std::min(RoundHalfUp(y), double(Table::kMaxValue)));
        }
        CoTaskMemFree(*u_pvLUT);
        *u_pvLUT = table;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE Do(ILineData* u_pSrcLineData, int u_inSrcStart, int u_inPixels, const void* u_pvLUT,
                                 _EOptimizeMode u_eOptimize) override
    {
        return Run(__FILE__, __LINE__, [&] {
            ILineData* line = u_pSrcLineData;
            if (!line)
                Raise(OMBRA_E_EXCEPTION);
            if (!u_pvLUT)
                Raise(OMBRA_E_NULLPOINTER);
            lineworks_detail::RequireWidth<T>(line);
            lineworks_detail::RequireStretch(line, u_inSrcStart, u_inPixels);
            const T* const table = static_cast<const T*>(u_pvLUT);
            lineworks_detail::BringIntoForm(line, kCompressed);
            const lineworks_detail::LineUnits<T> view = lineworks_detail::CheckedUnits<T>(line);
            if (u_inPixels == 0)
                return;
            if constexpr (kCompressed) {
                if (u_inSrcStart == 0 && uint32_t(u_inPixels) == view.length) {
                    // A whole line (the importers' call) is mapped in its own units, which the
                    // check above passed: moving it through the scratch line would copy it twice.
                    MapStretch(view, view.length, table);
                    ThrowIfFailed(line->Optimize(u_eOptimize, 0, 0), line);
                    return;
                }
                ILineData* scratch = Scratch(view.length);
                ThrowIfFailed(line->CopyPart(uint32_t(u_inSrcStart), scratch, 0, uint32_t(u_inPixels),
                                             OptimizeMode_None),
                              line);
                MapStretch(lineworks_detail::TrustedUnits<T>(scratch), uint32_t(u_inPixels), table);
                ThrowIfFailed(scratch->CopyPart(0, line, uint32_t(u_inSrcStart), uint32_t(u_inPixels), u_eOptimize),
                              scratch);
            } else if constexpr (sizeof(T) == 1) {
                // Every byte has its entry: MathKit's row look-up, which works a word or a vector
                // at a time.
                ApplyLUTToL08(view.units, view.length, 1, uint32_t(u_inSrcStart), 0, uint32_t(u_inPixels), 1,
                              table);
            } else {
                // Not MathKit's: it would read an entry for every 16-bit value, past the 4096 the
                // table has. The count in a local: a store may alias anything, so a bound read
                // through the lambda's reference would be reloaded for every pixel.
                T* const pixels = view.units + u_inSrcStart;
                const uint32_t count = uint32_t(u_inPixels);
                for (uint32_t i = 0; i < count; ++i)
                    pixels[i] = table[Table::IndexOf(pixels[i])];
            }
        });
    }

private:
    // The scratch line, made on the first call as the one line of a LineData object, and given
    // the line's length and the compressed form on every call. Re-initialising it (rather than
    // only growing its buffer) matters: a part copied into a line keeps the line's length, so a
    // scratch line still of an earlier, shorter length would cut the stretch.
    ILineData* Scratch(uint32_t length)
    {
        if (!m_scratch) {
            LineDataCreateInfo info{int32_t(sizeof(T)), 1};
            CComPtr<IQueryLine> lines;
            CreateTemplateComponent(lines, CLSID_LineData, &info);
            ThrowIfFailed(lines->InitLines(0, 1, length, TRUE), lines);
            CComPtr<ILineData> line;
            ThrowIfFailed(lines->QueryLine(&line, 0), lines);
            m_scratch = line;
        } else {
            ThrowIfFailed(m_scratch->InitLine(length, TRUE), m_scratch);
        }
        return m_scratch;
    }

    // Maps every stored value of the first `pixels` pixels of a compressed line once. The walk
    // stops at the used units, so it never reads or writes past them.
    static void MapStretch(const lineworks_detail::LineUnits<T>& view, uint32_t pixels, const T* table)
    {
        T* const units = view.units;
        const uint32_t used = view.used;
        if (used < 2)
            return;
        if (units[0] == Format::kUniformHeader) {
            units[1] = table[Table::IndexOf(units[1])];
            return;
        }
        if (units[0] == Format::kRawHeader) {
            const uint32_t end = std::min<uint32_t>(used, pixels + 1);
            for (uint32_t i = 1; i < end; ++i)
                units[i] = table[Table::IndexOf(units[i])];
            return;
        }
        // Runs, the common segment, map their one value without entering a loop.
        uint32_t covered = 0;
        size_t at = 0;
        while (covered < pixels && at < used) {
            const T header = units[at];
            const uint32_t count = linekit::HeaderCount(header);
            if (!linekit::IsLiteral(header)) {
                if (at + 2 > used)
                    break;
                units[at + 1] = table[Table::IndexOf(units[at + 1])];
                at += 2;
            } else {
                if (at + 1 + count > used)
                    break;
                T* const values = units + at + 1;
                for (uint32_t i = 0; i < count; ++i)
                    values[i] = table[Table::IndexOf(values[i])];
                at += 1 + size_t(count);
            }
            covered += count;
        }
    }

    CComPtr<ILineData> m_scratch;
};

// The operation of both 32-bit-index classes, for the interface Itf.
template <class Itf>
struct LutToLut {
    template <class T, bool kCompressed>
    class Inner final : public CLineOperationInner<Itf> {
    public:
        Inner(CLineOperationRoot* owner, int32_t) : CLineOperationInner<Itf>(owner) {}

        HRESULT STDMETHODCALLTYPE Do(ILineData* u_pSrcLineData, int u_inSrcStart, ILineData* u_pDstLineData,
                                     int u_inDstStart, int u_inPixels, const void* u_pvLUT,
                                     _EOptimizeMode) override
        {
            return this->Run(__FILE__, __LINE__, [&]() -> HRESULT {
                if constexpr (kCompressed) {
                    return E_NOTIMPL;
                } else {
                    ILineData* src = u_pSrcLineData;
                    ILineData* dst = u_pDstLineData;
                    if (!src || !dst)
                        Raise(OMBRA_E_EXCEPTION);
                    if (!u_pvLUT)
                        Raise(OMBRA_E_NULLPOINTER);
                    lineworks_detail::RequireWidth<uint32_t>(src);
                    lineworks_detail::RequireWidth<T>(dst);
                    lineworks_detail::RequireStretch(src, u_inSrcStart, u_inPixels);
                    lineworks_detail::RequireStretch(dst, u_inDstStart, u_inPixels);
                    ThrowIfFailed(src->Uncompress(), src);
                    ThrowIfFailed(dst->Uncompress(), dst);
                    const uint32_t* const s = lineworks_detail::CheckedUnits<uint32_t>(src).units + u_inSrcStart;
                    T* const d = lineworks_detail::CheckedUnits<T>(dst).units + u_inDstStart;
                    const T* const table = static_cast<const T*>(u_pvLUT);
                    // A colour pixel's top byte (alpha) would index up to 2^32 entries; the
                    // index is the low 24 bits, so a table of 2^24 entries always suffices.
                    const uint32_t count = uint32_t(u_inPixels);
                    for (uint32_t i = 0; i < count; ++i)
                        d[i] = table[s[i] & 0xFFFFFFu];
                    return S_OK;
                }
            });
        }
    };
};

}  // namespace

std::unique_ptr<CLutApplierLUT::Inner> CLutApplierLUT::MakeInner(int32_t type, CLineOperationRoot* owner)
{
    return lineworks_detail::MakeGreyTypedInner<CLutApplierLUTT, Inner>(type, owner);
}

std::unique_ptr<CLutApplierLUTToLUT::Inner> CLutApplierLUTToLUT::MakeInner(int32_t type, CLineOperationRoot* owner)
{
    return lineworks_detail::MakeGreyTypedInner<LutToLut<ILutApplierLUTToLUT>::Inner, Inner>(type, owner);
}

std::unique_ptr<CLutApplierTrcToLUT::Inner> CLutApplierTrcToLUT::MakeInner(int32_t type, CLineOperationRoot* owner)
{
    return lineworks_detail::MakeGreyTypedInner<LutToLut<ILutApplierTrcToLUT>::Inner, Inner>(type, owner);
}
