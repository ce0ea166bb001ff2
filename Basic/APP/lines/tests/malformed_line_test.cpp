// Lines that break the format, as a file or a caller's setters may hand them over: every method
// that reads the whole line refuses them with 4242 and leaves them as they were, and nothing is
// read or written outside the line's buffer and the caller's range. The buffers are exactly as
// large as the units they hold, so the sanitizers see any step past them.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Basic/APP/lines/tests/LinesTestSupport.h"
#include "testing/lines/LineContent.h"
#include "testing/lines/LineModel.h"

using namespace linestest;

namespace {

template <class T>
class LinesMalformed : public ::testing::Test {
protected:
    LinesScope scope_;
};
TYPED_TEST_SUITE(LinesMalformed, UnitTypes);

// One damaged line: its units, the pixel count it claims and, where it matters, a buffer size that
// disagrees with the units.
template <class T>
struct Broken {
    const char* name;
    std::vector<T> units;
    uint32_t length;
    uint32_t alloc;  // 0: as many as the units
};

// A header with only the top bit set or with 0 is valid just as the first unit of a whole line, so
// both are errors behind the run 2, 7. The units 2, 7, 3, 8 hold 2 + 3 = 5 pixels: claiming 4 or 6
// is wrong, and with 5 claimed an extra unit is left over. The uniform form must have two units,
// and the raw form as many pixels behind its header as claimed, so three do not fit 5 or 2.
template <class T>
std::vector<Broken<T>> BrokenLines()
{
    const T top = kTop<T>;
    return {
        {"header 0 inside", {2, 7, 0, 7}, 4, 0},
        {"header T inside", {2, 7, top, 1, 2}, 4, 0},
        {"run past used", {2, 7, 3}, 5, 0},
        {"literal group past used", {2, 7, T(top + 4), 1, 2}, 6, 0},
        {"too many pixels", {2, 7, 3, 8}, 4, 0},
        {"too few pixels", {2, 7, 3, 8}, 6, 0},
        {"trailing units", {2, 7, 3, 8, 1}, 5, 0},
        {"uniform of 3 units", {0, 7, 7}, 10, 0},
        {"raw too short", {top, 1, 2, 3}, 5, 0},
        {"raw too long", {top, 1, 2, 3}, 2, 0},
        {"no units for the pixels", {}, 3, 0},
        {"buffer below used", {2, 7, 2, 8}, 4, 2},
    };
}

// A buffer with guard units on both sides of the caller's range.
template <class T>
struct Guarded {
    static constexpr size_t kGuard = 16;
    static constexpr T kMark = T(0xA5);
    // All units, the range included, start as the mark, with 16 more on each side of the n usable
    // ones.
    explicit Guarded(size_t n) : units(n + 2 * kGuard, kMark) {}
    T* data() { return units.data() + kGuard; }
    // Expects the same n that the buffer was built with, since the rear guard is found from it. A
    // stray write is noticed only if it changes the mark; stray reads are not seen here.
    bool GuardsIntact(size_t n) const
    {
        for (size_t i = 0; i < kGuard; ++i)
            if (units[i] != kMark || units[kGuard + n + i] != kMark)
                return false;
        return true;
    }
    std::vector<T> units;
};

template <class T>
void InstallBroken(ILineData* line, const Broken<T>& b)
{
    const uint32_t alloc = b.alloc ? b.alloc : uint32_t(b.units.size());
    // Only the units that fit the wanted buffer are installed: for an alloc of 2 just the first
    // two of four. The setters below then claim all four as used, which gives the mismatch without
    // a buffer that really holds them.
    Install(line, std::vector<T>(b.units.begin(), b.units.begin() + std::min<size_t>(alloc, b.units.size())),
            b.length, true);
    line->SetUsedSize(uint32_t(b.units.size()));
    line->SetAllocSize(alloc);
}

TYPED_TEST(LinesMalformed, WholeLineMethodsRefuseAndChangeNothing)
{
    using T = TypeParam;
    CComPtr<IQueryLine> object = MakeLineData(int(sizeof(T)), 3);
    CComPtr<ILineData> line = LineAt(object, 0);
    CComPtr<ILineData> other = LineAt(object, 1);
    std::vector<T> good(40);
    for (size_t i = 0; i < good.size(); ++i)
        good[i] = T(i / 4);

    struct Method {
        const char* name;
        std::function<HRESULT(ILineData*, uint32_t)> call;  // the broken line, its length
        // The error is recorded on the line whose method was called. That is the broken line,
        // except where it is the target of CopyPart or the source of CopyFrom; there it is the
        // other line.
        ILineData* failing;                                // whose record gets the error
    };
    // 64 units hold the longest length claimed in the table, which is 10.
    Guarded<T> target(64);
    const Method methods[] = {
        {"GetUncompressedPart",
         [&](ILineData* l, uint32_t n) { return l->GetUncompressedPart(0, target.data(), 0, n); }, line},
        {"GetCompressedPart",
         [&](ILineData* l, uint32_t n) {
             // The pointer starts as null so that it can be freed even when the call refuses and
             // hands out no buffer.
             void* buffer = nullptr;
             unsigned int used = 0, alloc = 0;
             HRESULT hr = l->GetCompressedPart(0, &buffer, &used, &alloc, n);
             ::operator delete(buffer);
             return hr;
         },
         line},
        {"SetPixel", [](ILineData* l, uint32_t) { return l->SetPixel(0, 1); }, line},
        {"Uncompress", [](ILineData* l, uint32_t) { return l->Uncompress(); }, line},
        {"Optimize Joinings", [](ILineData* l, uint32_t) { return l->Optimize(OptimizeMode_Joinings, 0, 0); }, line},
        {"Optimize Complete", [](ILineData* l, uint32_t) { return l->Optimize(OptimizeMode_Complete, 0, 0); }, line},
        {"Optimize UniColored", [](ILineData* l, uint32_t) { return l->Optimize(OptimizeMode_UniColored, 0, 0); },
         line},
        {"CompressTo", [&](ILineData* l, uint32_t) { return l->CompressTo(other); }, line},
        {"UnCompressTo", [&](ILineData* l, uint32_t) { return l->UnCompressTo(other); }, line},
        {"CopyPart into expanded",
         [&](ILineData* l, uint32_t n) {
             Install(other.p, good, uint32_t(good.size()), false);
             return l->CopyPart(0, other, 0, n, OptimizeMode_None);
         },
         line},
        {"CopyPart into compressed, whole target",
         [&](ILineData* l, uint32_t n) {
             // The target is a valid single run of n pixels and the copy covers all of them, so
             // nothing of its old contents has to be kept.
             Install(other.p, std::vector<T>{T(n), 4}, n, true);
             return l->CopyPart(0, other, 0, n, OptimizeMode_Complete);
         },
         line},
        {"CopyPart into compressed, whole source",
         [&](ILineData* l, uint32_t n) {
             // The target is ten pixels longer than the source and the copy starts at pixel 5, so
             // the whole source fits (5 + n is below n + 10) and target pixels remain on both
             // sides.
             Install(other.p, std::vector<T>{T(n + 10), 4}, n + 10, true);
             return l->CopyPart(0, other, 5, n, OptimizeMode_Joinings);
         },
         line},
        {"CopyPart into it",
         [&](ILineData* l, uint32_t n) {
             Install(other.p, good, uint32_t(good.size()), false);
             // Starts at pixel 1 and leaves out pixel 0, so part of the broken line has to be
             // preserved and its units must be read. The maximum keeps the unsigned size from
             // wrapping below zero.
             return other->CopyPart(0, l, 1, std::max<uint32_t>(n, 2) - 1, OptimizeMode_Joinings);
         },
         other},
        {"CopyFrom it", [&](ILineData* l, uint32_t) { return other->CopyFrom(l); }, other},
    };

    for (const Broken<T>& broken : BrokenLines<T>()) {
        for (const Method& method : methods) {
            SCOPED_TRACE(testing::Message() << broken.name << ": " << method.name);
            // Installed anew for each method, so that a change made by one cannot hide or cause a
            // failure in the next.
            InstallBroken(line.p, broken);
            const LineSizes sizes = SizesOf(line);
            const std::vector<T> units = UnitsOf<T>(line.p);
            // A line of fewer than two pixels has no pixel 1 at which this copy could start.
            if (std::string(method.name) == "CopyPart into it" && broken.length < 2)
                continue;
            HRESULT hr = method.call(line, broken.length);
            EXPECT_EQ(hr, E_FAIL);
            EXPECT_EQ(ErrorOf(method.failing), LINES_E_SEGMENTS);
            EXPECT_EQ(SizesOf(line), sizes);
            // Where more units are claimed than the buffer holds, the full set cannot be compared;
            // then only the sizes are.
            if (sizes.used <= sizes.alloc) {
                EXPECT_EQ(UnitsOf<T>(line.p), units);
            }
            EXPECT_TRUE(target.GuardsIntact(64));
        }
    }
}

TYPED_TEST(LinesMalformed, PixelAccessStaysInTheBuffer)
{
    using T = TypeParam;
    CComPtr<ILineData> line = MakeLine<T>();
    for (const Broken<T>& broken : BrokenLines<T>()) {
        SCOPED_TRACE(broken.name);
        InstallBroken(line.p, broken);
        const std::vector<T> units = UnitsOf<T>(line.p);
        // Single pixels may lie in front of the damage: in 2, 7, 0, 7 the first run can still be
        // read for pixels 0 and 1. Each position may therefore succeed or refuse, but must not
        // touch the units around the one it writes.
        for (uint32_t at = 0; at < broken.length; ++at) {
            Guarded<T> target(1);
            const HRESULT hr = line->GetPixelPart(at, target.data(), 0);
            EXPECT_TRUE(hr == S_OK || ErrorOf(line) == LINES_E_SEGMENTS) << at;
            EXPECT_TRUE(target.GuardsIntact(1));
        }
        // Appending needs the line's start only, but a whole-line form of the wrong size is
        // refused before it is split.
        T pixel = 3;
        // Taken just before the append, so that a refusal can be shown to leave the sizes as they
        // were; a successful append is free to change them.
        const LineSizes sizes = SizesOf(line);
        const HRESULT hr = line->AppendPixels(&pixel, 5, 1);
        if (hr != S_OK) {
            EXPECT_EQ(ErrorOf(line), LINES_E_SEGMENTS);
            EXPECT_EQ(SizesOf(line), sizes);
        }
    }
}

// The line's buffer holds its units and they form a line of its pixel count (flipped bits may
// leave pixel values that Check would count, which is no fault of the structure).
template <class T>
bool IsWellFormed(ILineData* line)
{
    const LineSizes sizes = SizesOf(line);
    if (sizes.alloc < sizes.used)
        return false;
    if (!sizes.compressed)
        return sizes.used == sizes.length;
    const std::vector<T> units = UnitsOf<T>(line);
    // A line without units is right only if it has no pixels, and it is settled here without
    // calling the validator.
    return sizes.used == 0 ? sizes.length == 0
                           : ValidateCompressedLine(units.data(), sizes.used, sizes.length) == LineFault::Ok;
}

// Random bits of valid lines flipped: every method either works or refuses with the line as it
// was; none reads or writes outside the buffers.
TYPED_TEST(LinesMalformed, FlippedBitsAreHandled)
{
    using T = TypeParam;
    CComPtr<IQueryLine> object = MakeLineData(int(sizeof(T)), 2);
    CComPtr<ILineData> line = LineAt(object, 0);
    CComPtr<ILineData> other = LineAt(object, 1);
    // A fixed seed, so that the round number in the trace leads to the same units and the same
    // method in each run.
    lines::LineRandom random(31337);
    for (int round = 0; round < 400; ++round) {
        const uint32_t length = 1 + uint32_t(random.Below(300));
        const auto kind = lines::kAllLineContents[random.Below(4)];
        const std::vector<T> pixels = lines::MakeLineContent<T>(kind, length, random.Next());
        Install(line.p, pixels, length, false);
        ASSERT_EQ(line->Compress(), S_OK);
        std::vector<T> units = UnitsOf<T>(line);
        for (int flips = 1 + int(random.Below(3)); flips > 0; --flips) {
            // The same bit can be drawn twice and flip back, and a flip in a pixel value leaves
            // the structure whole, so the line may still be valid afterwards.
            const size_t at = random.Below(units.size());
            units[at] = T(units[at] ^ (T(1) << random.Below(sizeof(T) * 8)));
        }
        // Now and then a pixel count that does not fit the units either.
        const uint32_t claimed =
            random.Below(8) == 0 ? uint32_t(std::max<int64_t>(1, int64_t(length) + int64_t(random.Below(5)) - 2))
                                 : length;
        // Validity is worked out before the call from the units and the claimed count together, as
        // the flips alone do not decide it.
        const bool valid = ValidateCompressedLine(units.data(), uint32_t(units.size()), claimed) == LineFault::Ok;
        const int method = int(random.Below(8));
        SCOPED_TRACE(testing::Message() << "round " << round << " method " << method);
        Install(line.p, units, claimed, true);
        // Four extra units leave room for method 1, which writes two pixels at offset 2 even if
        // only one pixel is claimed.
        Guarded<T> target(claimed + 4);
        HRESULT hr = S_OK;
        switch (method) {
        case 0: hr = line->GetUncompressedPart(0, target.data(), 0, claimed); break;
        case 1: hr = line->GetUncompressedPart(uint32_t(random.Below(claimed + 1)), target.data(), 2, 2); break;
        // The position may equal the claimed count, so a valid line can refuse as well; it must
        // then be unchanged too.
        case 2: hr = line->SetPixel(uint32_t(random.Below(claimed + 1)), 5); break;
        case 3: hr = line->Optimize(_EOptimizeMode(random.Below(4)), uint32_t(random.Below(claimed + 1)), 7); break;
        case 4: hr = line->Uncompress(); break;
        case 5: hr = line->CopyPart(uint32_t(random.Below(claimed)), other, 0, 50, OptimizeMode_Complete); break;
        case 6: {
            Install(other.p, pixels, length, false);
            // Here the damaged line is the target, and the source is the undamaged line with the
            // same pixels.
            ASSERT_EQ(other->Compress(), S_OK);
            hr = other->CopyPart(0, line, uint32_t(random.Below(claimed)), 20, OptimizeMode_Joinings);
            break;
        }
        default: {
            unsigned int a = 0, b = 0, c = 0;
            LONG d = 0;
            hr = line->Check(0, 1, &a, &b, &c, &d, nullptr);
            break;
        }
        }
        EXPECT_TRUE(target.GuardsIntact(claimed + 4));
        // These two methods read the whole line, so they must succeed exactly when it is valid.
        // The others may need only a part and can succeed in spite of damage elsewhere.
        if (method == 0 || method == 4) {
            EXPECT_EQ(hr == S_OK, valid);
        }
        // Check is called so that it repairs, which makes it the one method that has to leave a
        // well-formed line whatever the damage was.
        if (method == 7) {
            EXPECT_TRUE(IsWellFormed<T>(line)) << "a repaired line";
        } else if (hr != S_OK) {
            EXPECT_EQ(UnitsOf<T>(line), units);
            EXPECT_EQ(SizesOf(line).length, claimed);
        } else if (valid) {
            EXPECT_TRUE(IsWellFormed<T>(line));
        }
    }
}

}  // namespace
