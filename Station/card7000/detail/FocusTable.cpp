/*
 * Keeps checked points as two parallel arrays and passes them with their shared count to the
 * linear interpolation.
 */
#include "Station/card7000/detail/FocusTable.h"

#include <cmath>

#include "platform/ports/Trvasm32.h"

namespace card7000 {

bool FocusTable::Set(const double* ys, const double* xs, WORD n)
{
    if (n > 0 && (ys == nullptr || xs == nullptr))
        return false;
    // Checking every point before the first assignment keeps a refused call from mixing old and
    // new points.
    for (WORD i = 0; i < n; ++i)
        if (!std::isfinite(xs[i]) || !std::isfinite(ys[i]))
            return false;
    m_xs.assign(xs, xs + n);
    m_ys.assign(ys, ys + n);
    m_wCount = n;
    // A call with n = 0 also gets here, null arrays included: loaded, yet empty.
    m_bLoaded = 1;
    return true;
}

double FocusTable::Value(double x) const
{
    // The routine takes its arrays as writable; it only reads them.
    return ASM_GetLinearInterpoliertenWert(const_cast<double*>(m_xs.data()), const_cast<double*>(m_ys.data()),
                                           m_wCount, x);
}

}  // namespace card7000
