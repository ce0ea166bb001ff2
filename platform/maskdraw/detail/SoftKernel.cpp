// The soft kernel: an n x n byte kernel held as n expanded 8-bit lines of a LineData object.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Basic/APP/lines/LineDataItf.h"
#include "Defines/AtlExt.h"
#include "Includes/OmbraException.h"
#include "platform/maskdraw/detail/Components.h"
#include "platform/maskdraw/detail/PixelPolygon.h"

namespace maskdraw {

namespace {

constexpr double kPi = 3.14159265358979323846;

// The profile of the soft type at r in [0, 1].
double Profile(_ESoftType type, double r)
{
    // Each curve runs from 0 at r = 0 to 1 at r = 1, so it blends from the first kernel value to
    // the second. At r = 0.5 the sphere gives about 0.13, its inverse about 0.87 and the other
    // three 0.5. An unlisted type falls back to linear.
    switch (type) {
    case SoftType_Sphere:
        return 1.0 - std::sqrt(std::max(0.0, 1.0 - r * r));
    case SoftType_SphereInvers:
        return std::sqrt(std::max(0.0, 1.0 - (1.0 - r) * (1.0 - r)));
    case SoftType_Cosinus:
        return (1.0 - std::cos(kPi * r)) / 2.0;
    case SoftType_SoftCurve:
        return 3.0 * r * r - 2.0 * r * r * r;
    case SoftType_Linear:
    default:
        return r;
    }
}

// Holds the finished lines and hands them out by index. CreateKernel sets both fields after
// creating the object; until then size is 0 and GetRow rejects every index.
class ATL_NO_VTABLE CSoftKernelRows : public CComObjectRootEx<CComSingleThreadModel>,
                                      public ITDErrorImpl,
                                      public ISoftKernelRows {
public:
    BEGIN_COM_MAP(CSoftKernelRows)
    COM_INTERFACE_ENTRY(ISoftKernelRows)
    COM_INTERFACE_ENTRY(ITDError)
    END_COM_MAP()

    HRESULT STDMETHODCALLTYPE GetRow(ILineData** u_ppRow, int u_inRow) override
    {
        // Tested before the method body, so this failure returns E_POINTER and not the body's
        // E_FAIL.
        if (!u_ppRow)
            return E_POINTER;
        return OmbraMethodBody(this, kSource, __LINE__, [&] {
            if (u_inRow < 0 || u_inRow >= size)
                Raise(OMBRA_E_INDEX, __LINE__);
            ThrowIfFailed(rows->QueryLine(u_ppRow, u_inRow), rows);
        });
    }

    CComPtr<IQueryLine> rows;
    int size = 0;
};

}  // namespace

HRESULT CSoftKernel::CreateKernel(int u_inWidth, int u_inHeight, int, int u_inFirst, int u_inSecond,
                                  _ESoftType u_eSoftType, _EBodyType u_eBodyType, int, ISoftKernelRows** u_ppKernel)
{
    if (!u_ppKernel)
        return E_POINTER;
    return OmbraMethodBody(this, kSource, __LINE__, [&] {
        const int n = u_inWidth;
        // Only square kernels are accepted, because one centre and one radius serve both axes.
        if (n < 1 || u_inHeight != n)
            Raise(OMBRA_E_INVALIDVALUE, __LINE__);
        LineDataCreateInfo info{1, n};
        CComPtr<IQueryLine> rows;
        CreateTemplateComponent(rows, CLSID_LineData, &info);
        ThrowIfFailed(rows->InitLines(0, n, static_cast<unsigned int>(n), 0), rows);
        // For n = 5 the centre is 2.0 and the radius 2.5, so the middle cell has r = 0 and the
        // middle of an edge r = 0.8.
        const double centre = (n - 1) / 2.0;
        const double radius = n / 2.0;
        for (int j = 0; j < n; ++j) {
            CComPtr<ILineData> row;
            ThrowIfFailed(rows->QueryLine(&row, j), rows);
            void* buffer = nullptr;
            ThrowIfFailed(row->GetLine(&buffer), row);
            auto* cells = static_cast<uint8_t*>(buffer);
            for (int i = 0; i < n; ++i) {
                const double dx = std::abs(i - centre), dy = std::abs(j - centre);
                // The box distance never exceeds (n - 1) / 2, so r stays below 1 and each cell
                // gets a profile value. With the round distance the corner for n = 5 has r = 1.13.
                const double d = u_eBodyType == BodyType_Box ? std::max(dx, dy) : std::sqrt(dx * dx + dy * dy);
                const double r = d / radius;
                // Cells beyond the radius stay 0, whatever the second value is.
                double value = 0.0;
                if (r <= 1.0)
                    value = std::round(u_inFirst + (u_inSecond - u_inFirst) * Profile(u_eSoftType, r));
                // Clamped before the cast, since converting an out-of-range double to a byte is
                // undefined. First 255, second 0 and linear r = 0.8 give 51.
                cells[i] = static_cast<uint8_t>(std::clamp(value, 0.0, 255.0));
            }
        }
        CComObject<CSoftKernelRows>* kernel = nullptr;
        ThrowIfFailedNoItf(CComObject<CSoftKernelRows>::CreateInstance(&kernel));
        // CreateInstance returns the object with no reference counted; this pointer takes the
        // first one, and Detach passes it to the caller.
        CComPtr<ISoftKernelRows> held(kernel);
        kernel->rows = rows;
        kernel->size = n;
        *u_ppKernel = held.Detach();
    });
}

}  // namespace maskdraw
