// What the LineWorks tests share: a scope that enters an apartment and registers Lines and
// LineWorks in the test's own data root, operation objects made the way callers make them (by
// CLSID with a 4-byte creation info, then asked for the operation interface), and lines of a
// given content. The line helpers of the Lines tests (Install, UnitsOf, PixelsOf, ErrorOf,
// IsValidLine) serve here too.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Basic/APP/Modifier/lineworks/LineWorksItf.h"
#include "Basic/APP/lines/tests/LinesTestSupport.h"
#include "Defines/AtlExt.h"
#include "platform/com/Activation.h"
#include "platform/com/Apartment.h"

namespace lineworkstest {

using namespace linestest;

// A single-threaded apartment on the test's thread with both modules registered.
class LineWorksScope {
public:
    LineWorksScope() : lineWorks_(com::RegisterServerModule(TARVO_LINEWORKS_SERVER)) {}

    bool Registered() const { return lines_.Registration() == S_OK && lineWorks_ == S_OK; }

private:
    LinesScope lines_;  // the apartment and Lines, first in, last out
    HRESULT lineWorks_;
};

// The class created by CLSID, Create(type) with a 4-byte info, and its interface Itf; empty when
// any step fails.
template <class Itf>
CComPtr<Itf> MakeOperation(REFCLSID clsid, int32_t type)
{
    CComPtr<Itf> out;
    CComPtr<IOmbraCreate> create;
    if (CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IOmbraCreate,
                         reinterpret_cast<void**>(&create)) != S_OK)
        return out;
    if (create->Create(reinterpret_cast<BYTE*>(&type), sizeof(type)) != S_OK)
        return out;
    create->QueryInterface(com::IidOf<Itf>(), reinterpret_cast<void**>(&out));
    return out;
}

// A line of a new LineData object holding the units of that many pixels in the form.
template <class T>
CComPtr<ILineData> LineOf(const std::vector<T>& units, uint32_t pixels, bool compressed)
{
    CComPtr<ILineData> line = MakeLine<T>();
    Install<T>(line, units, pixels, compressed);
    return line;
}

// An expanded line of the pixels.
template <class T>
CComPtr<ILineData> ExpandedLine(const std::vector<T>& pixels)
{
    return LineOf<T>(pixels, uint32_t(pixels.size()), false);
}

// A compressed line of the pixels, compressed by the line itself.
template <class T>
CComPtr<ILineData> CompressedLine(const std::vector<T>& pixels)
{
    CComPtr<ILineData> line = ExpandedLine<T>(pixels);
    EXPECT_EQ(line->Compress(), S_OK);
    return line;
}

// The line is compressed and its units form a valid line of its length (the segments only; the
// pixel values are not judged).
template <class T>
::testing::AssertionResult IsSoundCompressed(ILineData* line)
{
    const LineSizes sizes = SizesOf(line);
    if (!sizes.compressed)
        return ::testing::AssertionFailure() << "expanded";
    const std::vector<T> units = UnitsOf<T>(line);
    if (sizes.alloc < sizes.used || units.size() != sizes.used)
        return ::testing::AssertionFailure() << "used " << sizes.used << " beyond alloc " << sizes.alloc;
    const LineFault fault = ValidateCompressedLine(units.data(), sizes.used, sizes.length);
    if (fault != LineFault::Ok)
        return ::testing::AssertionFailure() << "ValidateCompressedLine gives " << int(fault);
    return ::testing::AssertionSuccess();
}

// The pixmap type of a unit width and form.
template <class T>
constexpr int32_t PixmapTypeFor(bool compressed)
{
    const int32_t expanded = sizeof(T) == 1 ? PixmapType_L08Expanded
                             : sizeof(T) == 2 ? PixmapType_L12Expanded
                                              : PixmapType_TrCExpanded;
    return compressed ? expanded - 1 : expanded;
}

}  // namespace lineworkstest
