// A focus table of the optics boards: (x, y) points, as many as the caller gives, a count and a
// loaded flag; values between points come from trvasm32's linear interpolation.
#pragma once

#include <vector>

#include "platform/win32/WinTypes.h"

namespace card7000 {

class FocusTable {
public:
    // Takes n points (xs[i], ys[i]). A null array with n > 0 or a value that is not finite
    // leaves the table as it was and returns false (the caller logs and records).
    bool Set(const double* ys, const double* xs, WORD n);
    // The interpolated y at x; 0 for an empty table.
    double Value(double x) const;
    WORD Count() const { return m_wCount; }
    int IsLoaded() const { return m_bLoaded; }

private:
    std::vector<double> m_xs;
    std::vector<double> m_ys;
    WORD m_wCount = 0;
    int m_bLoaded = 0;
};

}  // namespace card7000
