// What the tests of the Lines module share: a scope that enters an apartment and registers the
// module in the test's own data root, LineData objects made the way callers make them, and
// reading and installing a line's content through ILineData.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Defines/AtlExt.h"
#include "Includes/OmbraItf.h"
#include "Basic/APP/Modifier/linekit/LineKit.h"
#include "platform/com/Activation.h"
#include "platform/com/Apartment.h"
#include "platform/com/AtlBase.h"
#include "Basic/APP/lines/LineDataItf.h"

namespace linestest {

using UnitTypes = ::testing::Types<uint8_t, uint16_t, uint32_t>;

template <class T>
constexpr uint32_t kMaxCount = uint32_t(T(T(1) << (sizeof(T) * 8 - 1)) - 1);
template <class T>
constexpr T kTop = T(T(1) << (sizeof(T) * 8 - 1));

// A single-threaded apartment on the test's thread with the Lines module registered.
class LinesScope {
public:
    LinesScope()
    {
        apartment_ = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        registered_ = com::RegisterServerModule(TARVO_LINES_SERVER);
    }
    ~LinesScope()
    {
        CoFreeUnusedLibraries();
        if (SUCCEEDED(apartment_))
            CoUninitialize();
    }
    LinesScope(const LinesScope&) = delete;
    LinesScope& operator=(const LinesScope&) = delete;

    HRESULT Registration() const { return registered_; }

private:
    HRESULT apartment_ = E_FAIL;
    HRESULT registered_ = E_FAIL;
};

// A LineData object of `count` lines of `bytesPerPixel`, made with CreateTemplateComponent.
template <class Itf = IQueryLine>
CComPtr<Itf> MakeLineData(int bytesPerPixel, int count)
{
    LineDataCreateInfo info{bytesPerPixel, count};
    CComPtr<Itf> out;
    CreateTemplateComponent(out, CLSID_LineData, &info);
    return out;
}

inline CComPtr<ILineData> LineAt(IQueryLine* lines, int index)
{
    CComPtr<ILineData> line;
    EXPECT_EQ(lines->QueryLine(&line, index), S_OK);
    return line;
}

// One line of a new LineData object of T; the line holds the object.
template <class T>
CComPtr<ILineData> MakeLine()
{
    return MakeLineData<ILineData>(int(sizeof(T)), 1);
}

// The error number in the record of the object, or -1 when it holds none.
inline int ErrorOf(IUnknown* object)
{
    CComPtr<ITDError> errors;
    if (FAILED(object->QueryInterface(IID_ITDError, reinterpret_cast<void**>(&errors))))
        return -2;
    int error = -1;
    errors->GetError(&error);
    return error;
}

struct LineSizes {
    uint32_t alloc = 0;
    uint32_t used = 0;
    uint32_t length = 0;
    bool compressed = false;
    bool operator==(const LineSizes&) const = default;
};

inline LineSizes SizesOf(ILineData* line)
{
    LineSizes sizes;
    char compressed = 0;
    line->GetAllocSize(&sizes.alloc);
    line->GetUsedSize(&sizes.used);
    line->GetUncompressedSize(&sizes.length);
    line->IsCompressed(&compressed);
    sizes.compressed = compressed != 0;
    return sizes;
}

// Gives the line these units (with `spare` units of room behind them), pixel count and form
// through SetLine and the setters, as a loader of lines from files does; the old buffer is freed.
template <class T>
void Install(ILineData* line, const std::vector<T>& units, uint32_t pixels, bool compressed, uint32_t spare = 0)
{
    void* old = nullptr;
    line->GetLine(&old);
    ::operator delete(old);
    T* buffer = static_cast<T*>(::operator new((units.size() + spare) * sizeof(T)));
    if (!units.empty())
        std::memcpy(buffer, units.data(), units.size() * sizeof(T));
    line->SetLine(buffer);
    line->SetAllocSize(uint32_t(units.size() + spare));
    line->SetUsedSize(uint32_t(units.size()));
    line->SetUncompressedSize(pixels);
    line->SetCompressed(compressed ? 1 : 0);
}

// The line's used units (those the buffer holds).
template <class T>
std::vector<T> UnitsOf(ILineData* line)
{
    void* buffer = nullptr;
    unsigned int used = 0;
    unsigned int alloc = 0;
    line->GetLine(&buffer);
    line->GetUsedSize(&used);
    line->GetAllocSize(&alloc);
    const T* units = static_cast<const T*>(buffer);
    return units ? std::vector<T>(units, units + std::min(used, alloc)) : std::vector<T>();
}

// The line's pixels, through GetUncompressedPart.
template <class T>
std::vector<T> PixelsOf(ILineData* line)
{
    unsigned int length = 0;
    line->GetUncompressedSize(&length);
    std::vector<T> pixels(length);
    static T none;
    EXPECT_EQ(line->GetUncompressedPart(0, pixels.empty() ? &none : pixels.data(), 0, length), S_OK);
    return pixels;
}

// The line passes Check without repair and without core (counters unchanged) and LineKit's
// validation when compressed.
inline ::testing::AssertionResult PassesCheck(ILineData* line)
{
    unsigned int mem = 0, size = 0, rle = 0;
    LONG illegal = 0;
    if (HRESULT hr = line->Check(0, 0, &mem, &size, &rle, &illegal, nullptr); hr != S_OK)
        return ::testing::AssertionFailure() << "Check gives error " << ErrorOf(line);
    return ::testing::AssertionSuccess();
}

template <class T>
::testing::AssertionResult IsValidLine(ILineData* line)
{
    const LineSizes sizes = SizesOf(line);
    if (sizes.alloc < sizes.used)
        return ::testing::AssertionFailure() << "alloc " << sizes.alloc << " below used " << sizes.used;
    if (sizes.compressed && sizes.used > 0) {
        const std::vector<T> units = UnitsOf<T>(line);
        const LineFault fault = ValidateCompressedLine(units.data(), sizes.used, sizes.length);
        if (fault != LineFault::Ok)
            return ::testing::AssertionFailure() << "ValidateCompressedLine gives " << int(fault);
    }
    return PassesCheck(line);
}

// Units from a list of numbers, for goldens.
template <class T>
std::vector<T> U(std::initializer_list<uint32_t> values)
{
    std::vector<T> out;
    for (uint32_t v : values)
        out.push_back(T(v));
    return out;
}

}  // namespace linestest
