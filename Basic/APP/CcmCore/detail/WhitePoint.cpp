/*
 * Turns a block of the CIE table into a white point: checks the block's sums, scales the white,
 * and reduces the table's rows to 16 sample weights. SharedWhitePoint builds each pair once, under
 * its own flag, and keeps it for good, so pointers to a white point can be compared to tell
 * whether two objects use the same pair.
 */
#include "Basic/APP/CcmCore/detail/WhitePoint.h"

#include <cmath>
#include <new>

#include "Basic/APP/CcmCore/detail/CIETable.h"
#include "Basic/APP/CcmCore/detail/Errors.h"

IWhitePoint::~IWhitePoint() = default;

namespace ccm::detail {

namespace {

constexpr double kChecksumTolerance = 0.0005;
constexpr double kMinimum = 0.0001;
// Rows 2 to 17 (400 to 700 nm) are the samples; the rows outside fold into the end samples.
constexpr int kFirstSampleRow = 2;

}  // namespace

// Indexes the table unchecked, so both numbers must be in range already; SharedWhitePoint sees to
// that.
CIEWhitePoint::CIEWhitePoint(int illuminant, int observer)
    : illuminant_(static_cast<CIEIlluminant>(illuminant)), observer_(static_cast<CIEObserver>(observer))
{
    const double* block = CIETable[illuminant][observer];
    for (int c = 0; c < 3; ++c) {
        double sum = 0;
        for (int row = 0; row < kCIERows; ++row)
            sum += block[kCIEWeightsOffset + 3 * row + c];
        if (!(std::fabs(sum - block[kCIESumsOffset + c]) < kChecksumTolerance))  // NaN fails too
            ThrowChecksumError(illuminant, observer);
    }
    for (int c = 0; c < 3; ++c) {
        // The table holds percentages: an entry of 100 becomes 1.0.
        white_[c] = block[kCIEWhiteOffset + c] * 0.01;
        min_[c] = kMinimum;
    }
    // The loop below adds several rows into the end samples, so the weights must start at zero.
    for (auto& sample : weights_)
        for (double& weight : sample)
            weight = 0;
    for (int row = 0; row < kCIERows; ++row) {
        // Row 5 becomes sample 3; rows 0 and 1 give -2 and -1 and are added to sample 0, and a row
        // 18 would give 16 and go to sample 15. Folding keeps the total of the weights equal to
        // the checked sums.
        int sample = row - kFirstSampleRow;
        if (sample < 0)
            sample = 0;
        else if (sample > 15)
            sample = 15;
        for (int c = 0; c < 3; ++c)
            weights_[sample][c] += block[kCIEWeightsOffset + 3 * row + c];
    }
    for (auto& sample : weights_)
        for (double& weight : sample)
            weight *= 0.01;
}

CIEWhitePoint::~CIEWhitePoint() = default;

void CIEWhitePoint::clip(double (&xyz)[3]) const
{
    ClipXYZ(xyz, min_, white_);
}

const CIEWhitePoint& SharedWhitePoint(int illuminant, int observer)
{
    if (illuminant < 0 || illuminant >= kCIEIlluminants || observer < 0 || observer >= kCIEObservers)
        ThrowOutOfRange();
    static std::once_flag built[kCIEIlluminants][kCIEObservers];
    static const CIEWhitePoint* points[kCIEIlluminants][kCIEObservers];
    // A throw (damaged table, no memory) leaves the flag unset, so the next first use checks again.
    std::call_once(built[illuminant][observer], [&] {
        const CIEWhitePoint* point = new (std::nothrow) CIEWhitePoint(illuminant, observer);
        if (!point)
            ThrowOutOfMemory();
        points[illuminant][observer] = point;
    });
    return *points[illuminant][observer];
}

}  // namespace ccm::detail
