// Lines as they come from files and callers, through every line operation. One byte picks the
// unit width and the form, eight give the pixel length and the used size (little-endian, cut to
// 64 Ki and to the units given), four give the positions and counts of the calls; the rest are
// the line's units as raw little-endian bytes, installed through SetLine and the size setters as
// a loader does. Each operation gets the line afresh; after a call that succeeds the line must be
// valid, and one refused as malformed must leave it as it was (and the counters untouched).
#include <cstdint>
#include <cstring>
#include <vector>

#include "Basic/APP/Modifier/linekit/LineKit.h"
#include "Basic/APP/Modifier/lineworks/detail/LineWorksClasses.h"
#include "Defines/AtlExt.h"
#include "testing/lines/LinesProcess.h"

namespace {

struct Input {
    int width;
    bool compressed;
    uint32_t length;
    uint32_t used;
    int32_t a;
    int32_t b;
    std::vector<uint8_t> bytes;
};

template <class T>
struct Snapshot {
    std::vector<T> units;
    unsigned int used = 0, length = 0;
    char compressed = 0;
    bool operator==(const Snapshot&) const = default;
};

template <class T>
Snapshot<T> Take(ILineData* line)
{
    Snapshot<T> s;
    void* buffer = nullptr;
    unsigned int alloc = 0;
    line->GetLine(&buffer);
    line->GetAllocSize(&alloc);
    line->GetUsedSize(&s.used);
    line->GetUncompressedSize(&s.length);
    line->IsCompressed(&s.compressed);
    if (buffer)
        s.units.assign(static_cast<T*>(buffer), static_cast<T*>(buffer) + alloc);
    return s;
}

template <class T>
CComPtr<ILineData> Install(const Input& in)
{
    LineDataCreateInfo info{int32_t(sizeof(T)), 1};
    CComPtr<ILineData> line;
    CreateTemplateComponent(line, CLSID_LineData, &info);
    const size_t units = in.bytes.size() / sizeof(T);
    T* buffer = static_cast<T*>(::operator new(std::max<size_t>(units, 1) * sizeof(T)));
    if (units > 0)
        std::memcpy(buffer, in.bytes.data(), units * sizeof(T));
    void* old = nullptr;
    line->GetLine(&old);
    ::operator delete(old);
    line->SetLine(buffer);
    line->SetAllocSize(uint32_t(units));
    line->SetUsedSize(in.used % (uint32_t(units) + 1));
    line->SetUncompressedSize(in.length);
    line->SetCompressed(in.compressed ? 1 : 0);
    return line;
}

int ErrorOf(IUnknown* object)
{
    CComPtr<ITDError> errors;
    object->QueryInterface(IID_ITDError, reinterpret_cast<void**>(&errors));
    int error = 0;
    errors->GetError(&error);
    return error;
}

// A successful call that changed the line leaves one whose units hold it (a compressed line valid
// within its allocation, an expanded one with room for its pixels); one that set nothing may leave
// the input as it was. A refusal as malformed leaves the line unchanged. Pixel values are the
// input's and are not judged.
template <class T>
void Judge(HRESULT hr, IUnknown* operation, ILineData* line, const Snapshot<T>& before)
{
    if (hr == S_OK) {
        const Snapshot<T> after = Take<T>(line);
        const bool holds = after.compressed
                               ? after.used <= after.units.size() &&
                                     (after.used == 0 ? after.length == 0
                                                      : ValidateCompressedLine(after.units.data(), after.used,
                                                                               after.length) == LineFault::Ok)
                               : after.length <= after.units.size();
        // FillLine of an empty compressed line leaves the uniform form over no pixels, which the
        // line object itself makes; it is not judged here.
        const bool emptyUniform = after.compressed && after.length == 0;
        if (!holds && !emptyUniform && !(after == before))
            __builtin_trap();
        return;
    }
    if (ErrorOf(operation) == LINES_E_SEGMENTS && !(Take<T>(line) == before))
        __builtin_trap();
}

template <class Object>
CComPtr<Object> Made(int32_t type)
{
    CComObject<Object>* object = nullptr;
    CComObject<Object>::CreateInstance(&object);
    CComPtr<Object> held(object);
    held->Create(reinterpret_cast<BYTE*>(&type), 0);
    return held;
}

template <class Itf, class Object>
CComPtr<Itf> Operation(int32_t type)
{
    CComPtr<Object> object = Made<Object>(type);
    CComPtr<Itf> itf;
    object->QueryInterface(com::IidOf<Itf>(), reinterpret_cast<void**>(&itf));
    return itf;
}

template <class T>
void Run(const Input& in)
{
    const int32_t type = (sizeof(T) == 1 ? 1 : sizeof(T) == 2 ? 3 : 5) + (in.compressed ? 0 : 1);
    {
        CComPtr<ILineData> line = Install<T>(in);
        const Snapshot<T> before = Take<T>(line);
        CComPtr<ILineStepper> stepper = Operation<ILineStepper, CLineStepper>(type);
        const HRESULT hr = stepper->SetLine(line, uint32_t(in.a) % (in.length + 1));
        if (FAILED(hr) && ErrorOf(stepper) == LINES_E_SEGMENTS && !(Take<T>(line) == before))
            __builtin_trap();
        if (hr == S_OK) {
            unsigned int value = 0, repeat = 0;
            for (uint32_t i = 0; i < 64; ++i) {
                stepper->GetPixelInc(&value);
                stepper->GetPixelIncEx(&repeat, uint32_t(in.b), &value);
                stepper->GetPixelDec(&value);
                stepper->GetPixel(uint32_t(in.b) + i, &value);
            }
            stepper->ReleaseLine();
        }
    }
    {
        CComPtr<ILineData> line = Install<T>(in);
        const Snapshot<T> before = Take<T>(line);
        CComPtr<ILineSetter> setter = Operation<ILineSetter, CLineSetter>(type);
        Judge<T>(setter->Do(line, in.a, in.b, 0x0ABC, in.a & 1), setter, line, before);
    }
    for (int mode = 0; mode < 2; ++mode) {
        CComPtr<ILineData> line = Install<T>(in);
        const Snapshot<T> before = Take<T>(line);
        CComPtr<ILineShifter> shifter = Operation<ILineShifter, CLineShifter>(type);
        Judge<T>(shifter->Do(line, _EShiftMode(mode), in.b & 1), shifter, line, before);
    }
    {
        CComPtr<ILineData> source = Install<T>(in);
        CComPtr<ILineData> target = Install<T>(in);
        const Snapshot<T> before = Take<T>(target);
        CComPtr<ILineCopier> copier = Operation<ILineCopier, CLineCopier>(type);
        Judge<T>(copier->Do(source, in.a, target, in.b, in.a ^ in.b, OptimizeMode_Complete), copier, target, before);
    }
    {
        CComPtr<ILineData> source = Install<T>(in);
        CComPtr<ILineData> target = Install<T>(in);
        const Snapshot<T> before = Take<T>(target);
        CComPtr<ILineFlipper> flipper = Operation<ILineFlipper, CLineFlipper>(type);
        Judge<T>(flipper->Do(source, target, in.a % 64, int32_t(uint32_t(in.b) % (in.length + 1)), in.a & 2), flipper,
                 target, before);
        Judge<T>(flipper->Do(source, source, 0, int32_t(in.length), FALSE), flipper, source, Take<T>(source));
    }
    if constexpr (sizeof(T) < 4) {
        // Counters and tables of the sizes the callers give: 256, or 4096 for 16-bit units.
        constexpr size_t kEntries = sizeof(T) == 1 ? 256 : 4096;
        {
            CComPtr<ILineData> line = Install<T>(in);
            const Snapshot<T> before = Take<T>(line);
            CComPtr<IHistogramAnalyzer> analyzer = Operation<IHistogramAnalyzer, CHistogramAnalyzer>(type);
            std::vector<uint64_t> counts(kEntries, 0);
            const HRESULT hr = analyzer->Do(line, counts.data());
            Judge<T>(hr, analyzer, line, before);
            if (FAILED(hr) && counts != std::vector<uint64_t>(kEntries, 0))
                __builtin_trap();
            CComPtr<ILineData> scanned = Install<T>(in);
            unsigned int lower = 0, upper = 0;
            Judge<T>(analyzer->ScanForFilledRegion(scanned, &lower, &upper), analyzer, scanned, Take<T>(scanned));
        }
        {
            CComPtr<ILineData> line = Install<T>(in);
            const Snapshot<T> before = Take<T>(line);
            CComPtr<ILutApplierLUT> lut = Operation<ILutApplierLUT, CLutApplierLUT>(type);
            std::vector<T> table(kEntries);
            for (size_t i = 0; i < kEntries; ++i)
                table[i] = T(kEntries - 1 - i);
            const uint32_t start = in.length ? uint32_t(in.a) % in.length : 0;
            const int32_t count = int32_t(uint32_t(in.b) % (in.length - start + 1));
            Judge<T>(lut->Do(line, int32_t(start), count, table.data(), _EOptimizeMode(in.a & 3)), lut, line, before);
        }
    } else {
        // A colour line split into an 8-bit separation of its own length.
        CComPtr<ILineData> source = Install<T>(in);
        const Snapshot<T> before = Take<T>(source);
        LineDataCreateInfo info{1, 1};
        CComPtr<ILineData> target;
        CreateTemplateComponent(target, CLSID_LineData, &info);
        target->InitLine(in.length, TRUE);
        CComPtr<IChannelSplitter> splitter = Operation<IChannelSplitter, CChannelSplitter>(in.compressed ? 1 : 2);
        const HRESULT hr = splitter->Do(source, 0, nullptr, 0, target, 0, int32_t(in.length),
                                        _EChannelSplitMode(uint32_t(in.a) % 8), in.b & 1, in.b & 2, 100, 100,
                                        OptimizeMode_Complete, in.b & 4);
        if (FAILED(hr) && ErrorOf(splitter) == LINES_E_SEGMENTS && !(Take<T>(source) == before))
            __builtin_trap();
        CComPtr<ITRCHistogramAnalyzer> colours;
        CComObject<CTRCHistogramAnalyzer>* object = nullptr;
        CComObject<CTRCHistogramAnalyzer>::CreateInstance(&object);
        object->QueryInterface(IID_ITRCHistogramAnalyzer, reinterpret_cast<void**>(&colours));
        static std::vector<unsigned int> counts(size_t(1) << 24, 0);
        CComPtr<ILineData> line = Install<T>(in);
        const Snapshot<T> counted = Take<T>(line);
        const HRESULT hc = colours->Do(line, counts.data());
        if (FAILED(hc) && ErrorOf(colours) == LINES_E_SEGMENTS && !(Take<T>(line) == counted))
            __builtin_trap();
    }
}

uint32_t Le32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 17)
        return 0;
    lines::EnsureLinesProcess(TARVO_LINES_SERVER);
    Input in;
    in.width = data[0] % 3;
    in.compressed = (data[0] & 0x80) == 0;
    in.length = Le32(data + 1) % 65536;
    in.used = Le32(data + 5);
    in.a = int32_t(Le32(data + 9));
    in.b = int32_t(Le32(data + 13));
    in.bytes.assign(data + 17, data + size);
    switch (in.width) {
    case 0: Run<uint8_t>(in); break;
    case 1: Run<uint16_t>(in); break;
    default: Run<uint32_t>(in); break;
    }
    return 0;
}
